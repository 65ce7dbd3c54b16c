/*
 * Keeps the module's class table and answers the host's factory queries from it. Each
 * registerClass form funnels into makeEntry, which stores the record twice, as an 8-bit
 * PClassInfo2 and a 16-bit PClassInfoW, and addEntry then refuses a null create function or a
 * class id already present. The getClassInfo calls only read back whichever stored form matches
 * their record, so no text is converted at query time. createInstance finds the entry by class id,
 * calls its create function with the stored context and hands out the requested face. The
 * destructor clears gPluginFactory under gPluginFactoryMutex only while it still names this
 * factory.
 */
#include "vst3/helpers/PluginFactory.h"

#include "Sources/Core/Runtime/Error.h"
#include "vst3/helpers/Fuid.h"

#include <cstring>

namespace Steinberg {

std::atomic<CPluginFactory*> gPluginFactory{nullptr};
std::mutex gPluginFactoryMutex;

namespace {

// Each copies at most N - 1 units of a field that may lack its zero, and
// zeroes the rest, so what the host reads always ends in a zero.
template <int32 N>
void copyField(char8 (&out)[N], const char8 (&text)[N])
{
  // With N = 4 and text "abcdef" the loop stops at n = 3, copies "abc" and memset zeroes one byte;
  // with "ab" it stops at n = 2 and zeroes bytes 2 and 3.
  int32 n = 0;
  for (; n < N - 1 && text[n]; ++n)
    out[n] = text[n];
  std::memset(out + n, 0, size_t(N - n));
}

// The low byte of each unit.
template <int32 N>
void copyField(char8 (&out)[N], const char16 (&text)[N])
{
  int32 n = 0;
  // Masking keeps only the low byte, so unit 0x00E9 becomes 0xE9 and unit 0x4E2D becomes 0x2D.
  for (; n < N - 1 && text[n]; ++n)
    out[n] = char8(text[n] & 0xFF);
  std::memset(out + n, 0, size_t(N - n));
}

// One unit per byte.
template <int32 N>
void copyField(char16 (&out)[N], const char8 (&text)[N])
{
  int32 n = 0;
  // Going through uint8 keeps a byte above 0x7F from sign-extending where char8 is signed: 0xE9
  // becomes unit 0x00E9, not 0xFFE9.
  for (; n < N - 1 && text[n]; ++n)
    out[n] = char16(uint8(text[n]));
  std::memset(out + n, 0, size_t(N - n) * sizeof(char16));
}

// Unit for unit.
template <int32 N>
void copyField(char16 (&out)[N], const char16 (&text)[N])
{
  int32 n = 0;
  for (; n < N - 1 && text[n]; ++n)
    out[n] = text[n];
  // memset counts bytes, so the remaining unit count is scaled by sizeof(char16).
  std::memset(out + n, 0, size_t(N - n) * sizeof(char16));
}

// One form of a class record from another (PClassInfo2 and PClassInfoW
// share their field names).
template <typename Out, typename In>
void copyClassInfo(Out& out, const In& in)
{
  // The class id is copied as raw bytes, with no text handling.
  std::memcpy(out.cid, in.cid, sizeof(TUID));
  out.cardinality = in.cardinality;
  out.classFlags = in.classFlags;
  copyField(out.category, in.category);
  copyField(out.name, in.name);
  copyField(out.subCategories, in.subCategories);
  copyField(out.vendor, in.vendor);
  copyField(out.version, in.version);
  copyField(out.sdkVersion, in.sdkVersion);
}

} // namespace

template <typename Info>
CPluginFactory::CClassEntry CPluginFactory::makeEntry(const Info& info, CreateFunction create, void* context)
{
  CClassEntry entry{};
  // Both forms come from the same source, so overload resolution on each field pair picks the
  // copyField that widens, narrows or copies unit for unit.
  copyClassInfo(entry.info8, info);
  copyClassInfo(entry.info16, info);
  entry.create = create;
  entry.context = context;
  return entry;
}

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : mFactoryInfo(info) {}

CPluginFactory::~CPluginFactory()
{
  // compare_exchange_strong writes null only if the global still holds this; if another factory
  // was stored meanwhile it is left in place.
  std::lock_guard<std::mutex> lock(gPluginFactoryMutex);
  CPluginFactory* self = this;
  gPluginFactory.compare_exchange_strong(self, nullptr);
}

bool CPluginFactory::registerClass(const PClassInfo* info, CreateFunction create, void* context)
{
  if (!info)
    return false;
  // A PClassInfo has no flags, sub-categories, vendor or versions, so those stay zero, that is
  // empty texts, in the converted record.
  PClassInfo2 info2{};
  std::memcpy(info2.cid, info->cid, sizeof(TUID));
  info2.cardinality = info->cardinality;
  copyField(info2.category, info->category);
  copyField(info2.name, info->name);
  // Forwarding keeps a single path through makeEntry and addEntry, so the null-function and
  // duplicate-id checks apply to this form too.
  return registerClass(&info2, create, context);
}

bool CPluginFactory::registerClass(const PClassInfo2* info, CreateFunction create, void* context)
{
  // The null check short-circuits before makeEntry dereferences the record.
  return info && addEntry(makeEntry(*info, create, context));
}

bool CPluginFactory::registerClass(const PClassInfoW* info, CreateFunction create, void* context)
{
  return info && addEntry(makeEntry(*info, create, context));
}

bool CPluginFactory::addEntry(const CClassEntry& entry)
{
  // Duplicates are found through the 8-bit form, whose cid holds the same bytes as the 16-bit one.
  if (!entry.create || isClassRegistered(entry.info8.cid))
    return false;
  mClasses.push_back(entry);
  return true;
}

bool CPluginFactory::isClassRegistered(const TUID cid) const
{
  // A linear scan in registration order; the first matching entry wins.
  for (const CClassEntry& entry : mClasses)
    if (iidEqual(entry.info8.cid, cid))
      return true;
  return false;
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  if (queryFace<IPluginFactory>(this, iid, object) || queryFace<IPluginFactory2>(this, iid, object) ||
      queryFace<IPluginFactory3>(this, iid, object))
    return kResultOk;
  return FObject::queryInterface(iid, object);
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
  ZAN_CHECK_RETURN(info != nullptr, kInvalidArgument);
  *info = mFactoryInfo;
  return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses()
{
  return int32(mClasses.size());
}

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
  ZAN_CHECK_RETURN(info != nullptr, kInvalidArgument);
  // A negative index or one at or past the count is refused before mClasses is indexed.
  ZAN_CHECK_RETURN(index >= 0 && index < countClasses(), kInvalidArgument);
  const PClassInfo2& from = mClasses[size_t(index)].info8;
  std::memcpy(info->cid, from.cid, sizeof(TUID));
  info->cardinality = from.cardinality;
  // The stored texts were cut and zero-padded at registration, so a whole-field copy carries their
  // terminating zero.
  std::memcpy(info->category, from.category, sizeof info->category);
  std::memcpy(info->name, from.name, sizeof info->name);
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
  ZAN_CHECK_RETURN(info != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(index >= 0 && index < countClasses(), kInvalidArgument);
  *info = mClasses[size_t(index)].info8;
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
  ZAN_CHECK_RETURN(info != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(index >= 0 && index < countClasses(), kInvalidArgument);
  *info = mClasses[size_t(index)].info16;
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString interfaceId, void** object)
{
  ZAN_CHECK_RETURN(cid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(interfaceId != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  *object = nullptr;
  for (const CClassEntry& entry : mClasses) {
    if (!iidEqual(entry.info8.cid, cid))
      continue;
    FUnknown* instance = entry.create(entry.context);
    if (!instance)
      return kOutOfMemory;
    // The face takes its own reference; the creation reference goes.
    const tresult result = instance->queryInterface(interfaceId, object);
    instance->release();
    // A successful answer that still leaves a null pointer counts as a missing face.
    if (result != kResultOk || !*object) {
      *object = nullptr;
      return kNoInterface;
    }
    return kResultOk;
  }
  // No registered entry has this class id.
  return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown* context)
{
  mHostContext.reset(context);
  return kResultOk;
}

} // namespace Steinberg
