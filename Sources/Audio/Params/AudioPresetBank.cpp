/*
 * Streams and copies banks of presets. save writes the name, the preset count and each preset's
 * record in index order. load reads the same layout: it checks the count against the stream,
 * reuses the presets already in the bank and adds the rest as their records arrive.
 * loadFromResource does this from one compressed block, and the copy helpers build deep copies,
 * optionally ordered by compareNames.
 */
#include "Sources/Audio/Params/AudioPresetBank.h"

#include "Sources/Core/Streams/ByteOrder.h"
#include "Sources/Core/Streams/MemoryReader.h"

#include <cstdlib>

namespace zan {

namespace {

constexpr uint32_t kBankId = makeBlockId("abnk");
// The least a preset record takes: an empty name and a zero count.
constexpr uint64_t kMinPresetBytes = 4 + 4;

} // namespace

void CAudioPresetBank::setPresetCount(int32_t n)
{
  // A negative count is treated as zero, so the bank empties.
  if (n < 0)
    n = 0;
  while (mPresets.count() > n)
    mPresets.removeAt(mPresets.count() - 1);
  while (mPresets.count() < n)
    mPresets.addNew();
}

CError* CAudioPresetBank::save(COutputStream& stream) const
{
  CError* e = stream.writeString(mName);
  if (!e)
    e = stream.writeValue(uint32_t(mPresets.count()));
  for (int32_t i = 0; !e && i < mPresets.count(); ++i)
    e = mPresets[i].save(stream);
  if (e)
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CAudioPresetBank::load(CInputStream& stream)
{
  int32_t count = 0;
  CError* e = stream.readString(mName);
  if (!e)
    e = stream.readValue(count);
  if (!e && count > 0)
    e = stream.checkCountLeft(uint64_t(count), kMinPresetBytes);
  if (e)
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Presets past the count go now; new ones are added as they are read, so
  // a stream that cannot tell its size sizes nothing ahead.
  if (count < mPresets.count())
    setPresetCount(count);
  for (int32_t i = 0; i < count; ++i) {
    // A preset reused in place loses its old entries, since CAudioPreset::load empties its state
    // map before reading.
    CAudioPreset* preset = i < mPresets.count() ? &mPresets[i] : mPresets.addNew();
    if (CError* e2 = preset->load(stream))
      return ZAN_ERROR_PASS(e2, gEmptyString);
  }
  return nullptr;
}

CError* CAudioPresetBank::loadFromResource(const CString& name)
{
  CByteBuffer payload;
  if (CError* e = CAudioPreset::readResourceBlock(name, kBankId, payload))
    return ZAN_ERROR_PASS(e, gEmptyString);
  CMemoryReader record(payload.data(), int32_t(payload.size()));
  if (CError* e = load(record))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

void CAudioPresetBank::copyPresets(CPresetArray& destination, const CAudioPresetBank& source)
{
  // Copying an array onto itself would clear it before reading it; this check turns that case into
  // a no-op.
  if (&destination == &source.mPresets)
    return;
  destination.clear();
  for (int32_t i = 0; i < source.mPresets.count(); ++i)
    destination.addNew(source.mPresets[i]);
}

int CAudioPresetBank::compareNames(const void* a, const void* b)
{
  // qsort hands pointers to the array's elements, which are themselves preset pointers, hence the
  // double dereference.
  const CAudioPreset* left = *static_cast<const CAudioPreset* const*>(a);
  const CAudioPreset* right = *static_cast<const CAudioPreset* const*>(b);
  // Both names are lower-cased on every comparison, so "Pad" and "pad" compare equal and their
  // relative order is not fixed.
  return left->getName().toLower().compare(right->getName().toLower());
}

void CAudioPresetBank::copySorted(const CAudioPresetBank& source, CAudioPresetBank& destination)
{
  if (&source == &destination) {
    // Sorting the owned pointers is the same as replacing them by sorted
    // copies.
    if (destination.mPresets.count() > 1)
    std::qsort(destination.mPresets.data(), size_t(destination.mPresets.count()), sizeof(CAudioPreset*),
               compareNames);
    return;
  }
  CArray<const CAudioPreset*> order;
  for (int32_t i = 0; i < source.mPresets.count(); ++i)
    order.add(&source.mPresets[i]);
  // qsort is not stable: presets whose lower-cased names match may come out in either order.
  if (order.count() > 1)
    std::qsort(order.data(), size_t(order.count()), sizeof(const CAudioPreset*), compareNames);
  destination.mName = source.mName;
  // source is a different bank here, so the pointers in order stay valid while destination is
  // cleared and refilled.
  destination.mPresets.clear();
  for (const CAudioPreset* preset : order)
    destination.mPresets.addNew(*preset);
}

} // namespace zan
