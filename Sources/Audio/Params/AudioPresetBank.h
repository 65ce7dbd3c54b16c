#pragma once
// A bank: a name and an ordered list of owned presets; the index is the
// program number. Takes no lock: its owner serialises access.

#include "Sources/Audio/Params/AudioPreset.h"
#include "Sources/Core/Runtime/Array.h"

#include <cstdint>

namespace zan {

class CAudioPresetBank : public CCheckedObject
{
public:
  // Eight pointers inside the object, then the array growth rule.
  using CPresetArray = COwnedArray<CAudioPreset>;

  CAudioPresetBank() = default;
  CAudioPresetBank(const CAudioPresetBank&) = delete;
  CAudioPresetBank& operator=(const CAudioPresetBank&) = delete;

  const CString& getName() const { return mName; }
  void setName(const CString& name) { mName = name; }
  int32_t getPresetCount() const { return mPresets.count(); }
  CAudioPreset& getPreset(int32_t index) { return mPresets[index]; }
  const CAudioPreset& getPreset(int32_t index) const { return mPresets[index]; }
  CPresetArray& presets() { return mPresets; }
  const CPresetArray& getPresets() const { return mPresets; }

  // A new empty preset at the end.
  CAudioPreset* addPreset() { return mPresets.addNew(); }
  // A deep copy of preset at the end.
  CAudioPreset* addPresetCopy(const CAudioPreset& preset) { return mPresets.addNew(preset); }
  // Appends empty presets up to n or destroys them from the last down to n.
  void setPresetCount(int32_t n);

  // The bank record: name, u32 preset count, the preset records in order.
  [[nodiscard]] CError* save(COutputStream& stream) const;
  // Replaces name and presets. Presets already there below the count are
  // reloaded. A failure leaves the presets read so far; a count of 0 or
  // less gives a bank without presets.
  [[nodiscard]] CError* load(CInputStream& stream);
  // One "abnk" zlib block from the embedded resource of that name or, when
  // there is none, the file.
  [[nodiscard]] CError* loadFromResource(const CString& name);

  // destination := deep copies of source's presets in order; names of the
  // banks untouched.
  static void copyPresets(CPresetArray& destination, const CAudioPresetBank& source);
  // destination := source's name and deep copies of its presets sorted by
  // lower-cased name; source may be destination.
  static void copySorted(const CAudioPresetBank& source, CAudioPresetBank& destination);
  // qsort order of two CAudioPreset pointers: ASCII letters folded, then
  // CString::compare.
  static int compareNames(const void* a, const void* b);

private:
  CString mName;
  CPresetArray mPresets;
};

} // namespace zan
