/*
 * Stores an IAttributeList's values in a map keyed by the id's text, each value a CValue tagged
 * with its kind. Each set replaces any earlier value under that id, whatever its kind, and each
 * get answers only a value of the kind it asks for. Strings and byte blocks are copied in with
 * caps on their size. getBinary hands out a pointer into the stored vector, which lasts until that
 * id is set again or the list is destroyed.
 */
#include "tools/vst3host/AttributeList.h"

#include "Sources/Core/Runtime/Error.h"

#include <cstring>

using namespace Steinberg;

namespace zan {

namespace {

// Outside strings are read up to this many units (a missing zero stops there).
constexpr size_t kMaxStringUnits = 1 << 16;
// Outside blocks up to this size.
constexpr uint32 kMaxBinaryBytes = 1 << 24;

} // namespace

// Both pointers are checked before queryFace; any interface other than IAttributeList is left to
// FObject.
tresult PLUGIN_API CHostAttributeList::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  if (queryFace<Vst::IAttributeList>(this, iid, object))
    return kResultOk;
  return FObject::queryInterface(iid, object);
}

// A value of another kind is treated as missing.
const CHostAttributeList::CValue* CHostAttributeList::find(Vst::AttrID id, EKind kind) const
{
  const auto found = mValues.find(id);
  return found != mValues.end() && found->second.kind == kind ? &found->second : nullptr;
}

tresult PLUGIN_API CHostAttributeList::setInt(Vst::AttrID id, int64 value)
{
  ZAN_CHECK_RETURN(id != nullptr, kInvalidArgument);
  // Assigning a fresh CValue clears the fields of whatever kind the id held before.
  CValue& v = mValues[id] = CValue();
  v.kind = EKind::kInt;
  v.integer = value;
  return kResultTrue;
}

tresult PLUGIN_API CHostAttributeList::getInt(Vst::AttrID id, int64& value)
{
  ZAN_CHECK_RETURN(id != nullptr, kInvalidArgument);
  const CValue* v = find(id, EKind::kInt);
  if (!v)
    return kResultFalse;
  value = v->integer;
  return kResultTrue;
}

tresult PLUGIN_API CHostAttributeList::setFloat(Vst::AttrID id, double value)
{
  ZAN_CHECK_RETURN(id != nullptr, kInvalidArgument);
  CValue& v = mValues[id] = CValue();
  v.kind = EKind::kFloat;
  v.number = value;
  return kResultTrue;
}

tresult PLUGIN_API CHostAttributeList::getFloat(Vst::AttrID id, double& value)
{
  ZAN_CHECK_RETURN(id != nullptr, kInvalidArgument);
  const CValue* v = find(id, EKind::kFloat);
  if (!v)
    return kResultFalse;
  value = v->number;
  return kResultTrue;
}

tresult PLUGIN_API CHostAttributeList::setString(Vst::AttrID id, const Vst::TChar* string)
{
  ZAN_CHECK_RETURN(id != nullptr && string != nullptr, kInvalidArgument);
  size_t n = 0;
  // The scan stops at the cap, so a longer string, or one whose zero never comes, is stored cut to
  // 65536 units.
  while (n < kMaxStringUnits && string[n])
    ++n;
  CValue& v = mValues[id] = CValue();
  v.kind = EKind::kString;
  v.text.assign(string, n);
  return kResultTrue;
}

tresult PLUGIN_API CHostAttributeList::getString(Vst::AttrID id, Vst::TChar* string, uint32 sizeInBytes)
{
  ZAN_CHECK_RETURN(id != nullptr && string != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(sizeInBytes >= sizeof(Vst::TChar), kInvalidArgument);
  const CValue* v = find(id, EKind::kString);
  if (!v)
    return kResultFalse;
  // Room in units, less one for the zero. For example, 10 bytes give 5 units, so 4 characters plus
  // the zero. The check above keeps this at zero or more.
  const size_t room = sizeInBytes / sizeof(Vst::TChar) - 1;
  const size_t n = v->text.size() < room ? v->text.size() : room;
  std::memcpy(string, v->text.data(), n * sizeof(Vst::TChar));
  string[n] = 0;
  return kResultTrue;
}

tresult PLUGIN_API CHostAttributeList::setBinary(Vst::AttrID id, const void* data, uint32 sizeInBytes)
{
  ZAN_CHECK_RETURN(id != nullptr, kInvalidArgument);
  // Null data is accepted only with a size of zero, which stores an empty block.
  ZAN_CHECK_RETURN(data != nullptr || sizeInBytes == 0, kInvalidArgument);
  ZAN_CHECK_RETURN(sizeInBytes <= kMaxBinaryBytes, kInvalidArgument);
  CValue& v = mValues[id] = CValue();
  v.kind = EKind::kBinary;
  if (sizeInBytes > 0)
    v.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + sizeInBytes);
  return kResultTrue;
}

tresult PLUGIN_API CHostAttributeList::getBinary(Vst::AttrID id, const void*& data, uint32& sizeInBytes)
{
  ZAN_CHECK_RETURN(id != nullptr, kInvalidArgument);
  const CValue* v = find(id, EKind::kBinary);
  if (!v)
    return kResultFalse;
  // An empty block answers size 0 with the data pointer of an empty vector.
  data = v->bytes.data();
  sizeInBytes = uint32(v->bytes.size());
  return kResultTrue;
}

} // namespace zan
