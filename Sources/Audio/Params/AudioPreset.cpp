/*
 * Reads and writes preset records and loads one from a resource. save streams the name, the entry
 * count, then each key and blob in map order, and load reads that layout back into an emptied map.
 * loadFromResource fetches one compressed block by id and feeds its bytes to load through a memory
 * reader. Every failure is passed up wrapped, and no step after the failing one runs.
 */
#include "Sources/Audio/Params/AudioPreset.h"

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/ResourceReader.h"

namespace zan {

void CAudioPreset::copyEntry(const CEntry& source, CStateMap& target)
{
  // Assigning through findOrAdd overwrites the blob of a key already in target, so a key never
  // appears twice.
  target.findOrAdd(source.key)->value = source.value;
}

void CAudioPreset::copyStateTree(const CStateMap& source, CStateMap& target)
{
  // Without this check, clear would empty source before the loop reads it.
  if (&source == &target)
    return;
  target.clear();
  for (auto& entry : source)
    copyEntry(entry, target);
}

CError* CAudioPreset::save(COutputStream& stream) const
{
  CError* e = stream.writeString(mName);
  if (!e)
    e = stream.writeValue(uint32_t(mStates.count()));
  // The loop condition stops at the first error, so a failed write is never followed by further
  // writes.
  for (auto it = mStates.begin(); !e && it != mStates.end(); ++it) {
    e = stream.writeString(it->key);
    if (!e)
      e = stream.writeBuffer(it->value);
  }
  if (e)
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CAudioPreset::load(CInputStream& stream)
{
  mStates.clear();
  int32_t count = 0;
  CError* e = stream.readString(mName);
  if (!e)
    e = stream.readValue(count);
  // Nothing is sized by the count: every entry brings its own bytes.
  for (int32_t i = 0; !e && i < count; ++i) {
    CString key;
    e = stream.readString(key);
    // A key read twice lands on the same entry, and its later blob replaces the earlier one.
    if (!e)
      e = stream.readBuffer(mStates.findOrAdd(key)->value);
  }
  if (e)
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CAudioPreset::readResourceBlock(const CString& name, uint32_t id, CByteBuffer& payload)
{
  CResourceReader reader;
  CError* e = reader.open(name);
  if (!e)
    e = reader.readCompressedData(payload, id);
  if (e)
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CAudioPreset::loadFromResource(const CString& name)
{
  CByteBuffer payload;
  if (CError* e = readResourceBlock(name, kAppDataPresetId, payload))
    return ZAN_ERROR_PASS(e, gEmptyString);
  CMemoryReader record(payload.data(), int32_t(payload.size()));
  if (CError* e = load(record))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace zan
