#pragma once
// A preset: a name ("<registry id>:<visible name>") and, per stored
// parameter, its state blob under its name relative to the registry. Takes
// no lock: its owner (the registry, the preset manager) serialises access.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"

#include <cstdint>

namespace zan {

class CAudioPreset : public CCheckedObject
{
public:
  // Keys in ascending CString::compare order.
  using CStateMap = CMap<CString, CByteBuffer>;
  using CEntry = CStateMap::Node;

  CAudioPreset() = default;
  // Deep copies: name, keys and blobs.
  CAudioPreset(const CAudioPreset& other) = default;
  CAudioPreset& operator=(const CAudioPreset& other) = default;

  const CString& getName() const { return mName; }
  void setName(const CString& name) { mName = name; }
  const CStateMap& getStates() const { return mStates; }
  uint32_t getEntryCount() const { return mStates.count(); }

  // Empties the state map; the name stays.
  void clear() { mStates.clear(); }
  // The entry of key, made with an empty blob when absent.
  CEntry* findOrAddEntry(const CString& key) { return mStates.findOrAdd(key); }
  const CEntry* findEntry(const CString& key) const { return mStates.find(key); }

  static void copyEntry(const CEntry& source, CStateMap& target);
  // target := a deep copy of source.
  static void copyStateTree(const CStateMap& source, CStateMap& target);

  // The preset record: name, u32 entry count, then per entry in ascending
  // key order the key and the blob (u32 length, bytes).
  [[nodiscard]] CError* save(COutputStream& stream) const;
  // Empties the map and reads a record, in any key order; a repeated key
  // keeps its last blob. A failure leaves what was read so far.
  [[nodiscard]] CError* load(CInputStream& stream);
  // One "aprs" zlib block from the embedded resource of that name or, when
  // there is none, the file.
  [[nodiscard]] CError* loadFromResource(const CString& name);
  // The payload of the zlib block with this id that starts the embedded
  // resource of that name or, when there is none, the file.
  [[nodiscard]] static CError* readResourceBlock(const CString& name, uint32_t id, CByteBuffer& payload);

private:
  CString mName;
  CStateMap mStates;
};

} // namespace zan
