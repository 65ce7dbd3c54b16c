#pragma once
// The description of a parameter: everything but its current values
// (layout, registry flags, names, one converter and range per element, state
// names, switch values, defaults). Built once on one thread (from a
// definition, or from a record on the editor side), then only read, by any
// thread, without a lock. It owns its texts, arrays and defaults, not the
// converters (objects of the shared definition data).

#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/OwnedPtr.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"

#include <cstdint>

namespace zan {

class CAudioParamConverter;

class CAudioParamInfo
{
public:
  CAudioParamInfo() = default;
  CAudioParamInfo(const CAudioParamInfo&) = delete;
  CAudioParamInfo& operator=(const CAudioParamInfo&) = delete;

  // Layout and registry flags.
  const CAudioParamLayout& getLayout() const { return mLayout; }
  void setLayout(const CAudioParamLayout& layout) { mLayout = layout; }
  int32_t getElementSize() const { return mLayout.elementSize; }
  uint32_t getDataType() const { return mLayout.dataType; }
  bool isGlobal() const { return mGlobal; }
  bool isStorable() const { return mStorable; }
  bool isPersistent() const { return mPersistent; }
  void setRegistryFlags(bool global, bool storable, bool persistent);

  const CString& getVisualName() const { return mVisualName; }
  const CString& getFullName() const { return mFullName; }
  const CString& getRegistryName() const { return mRegistryName; }
  void setNames(const CString& visualName, const CString& fullName, const CString& registryName);

  // Object paths of the converters, one per element, and the converters
  // they resolve to (parseConverterNames).
  const CStringArray& getConverterNames() const { return mConverterNames; }
  void addConverterName(const CString& path) { mConverterNames.add(path); }
  int32_t getConverterCount() const { return mConverters.count(); }
  const CAudioParamConverter* getConverter(int32_t element) const { return mConverters[element]; }

  // The defaults of every group; the base values are the first group.
  const CAudioParamStorage& getDefaults() const { return mDefaults; }
  CAudioParamStorage& defaults() { return mDefaults; }

  // The description record.
  [[nodiscard]] CError* save(COutputStream& stream) const;
  // Replaces every field from a record and resolves the converters; a
  // failure leaves the description partly filled.
  [[nodiscard]] CError* load(CInputStream& stream);
  // Loads into *info, made first when null; on failure *info is deleted
  // and set to null.
  [[nodiscard]] static CError* loadNew(COwnedPtr<CAudioParamInfo>& info, CInputStream& stream);

  // Resolves every converter name from the shared object ("shared::" paths
  // work too); each element needs one.
  [[nodiscard]] CError* parseConverterNames();
  // The ranges from a definition's texts, read through each element's
  // converter (so after parseConverterNames); string and raw parameters
  // get 0 .. 8388608.
  [[nodiscard]] CError* parseMinMaxValues(const CString& minText, const CString& maxText);

  // Ranges, one per element, in plain units. The minimum may be the larger
  // bound: the range is the closed interval between the two.
  int32_t getRangeCount() const { return mMinValues.count(); }
  double getMinValue(int32_t element) const { return mMinValues[element]; }
  double getMaxValue(int32_t element) const { return mMaxValues[element]; }
  void addRange(double minValue, double maxValue);
  void clearRanges();
  // v within the element's range; NaN stays NaN.
  double clampToRange(int32_t element, double v) const;

  // The names of the discrete states, long and short; the same count.
  const CStringArray& getStateNames() const { return mStateNames; }
  const CStringArray& getStateShortNames() const { return mStateShortNames; }
  void addStateName(const CString& name, const CString& shortName);
  void clearStateNames();

  // Special values shown and typed as a name; only the first one counts.
  void addSwitch(double value, const CString& name);
  void clearSwitches();
  int32_t getSwitchCount() const { return mSwitchValues.count(); }
  double getSwitchValueAt(int32_t i) const { return mSwitchValues[i]; }
  const CString& getSwitchNameAt(int32_t i) const { return mSwitchNames[i]; }
  // Switch value 0 when name equals switch name 0 unit by unit.
  bool getSwitchValue(const CString& name, double& value) const;
  // Switch name 0 when value lies within 0.005, or within 0.005 times
  // switch value 0, of switch value 0.
  bool getSwitchName(double value, CString& name) const;

private:
  // The defaults' storage record, always in the description's layout.
  [[nodiscard]] CError* saveDefaults(COutputStream& stream) const;

  CAudioParamLayout mLayout;
  bool mGlobal = false;
  bool mStorable = false;
  bool mPersistent = false;
  CString mVisualName;
  CString mFullName;
  CString mRegistryName;
  CStringArray mConverterNames;
  CArray<const CAudioParamConverter*> mConverters;
  CArray<double> mMaxValues;
  CArray<double> mMinValues;
  CStringArray mStateNames;
  CStringArray mStateShortNames;
  CArray<double> mSwitchValues;
  CStringArray mSwitchNames;
  CAudioParamStorage mDefaults;
};

} // namespace zan
