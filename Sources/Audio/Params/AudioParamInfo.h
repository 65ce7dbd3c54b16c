#pragma once
// The description of a parameter: everything but its current values. This
// holds what the value converters read (per-element ranges, state names,
// switch values); the layout, names, converters, defaults and the record
// join it with the definitions. Built once on one thread, then only read,
// by any thread, without a lock.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <cstdint>

namespace zan {

class CAudioParamInfo
{
public:
  CAudioParamInfo() = default;
  CAudioParamInfo(const CAudioParamInfo&) = delete;
  CAudioParamInfo& operator=(const CAudioParamInfo&) = delete;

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
  // Switch value 0 when name equals switch name 0 unit by unit.
  bool getSwitchValue(const CString& name, double& value) const;
  // Switch name 0 when value lies within 0.005, or within 0.005 times
  // switch value 0, of switch value 0.
  bool getSwitchName(double value, CString& name) const;

private:
  CArray<double> mMaxValues;
  CArray<double> mMinValues;
  CStringArray mStateNames;
  CStringArray mStateShortNames;
  CArray<double> mSwitchValues;
  CStringArray mSwitchNames;
};

} // namespace zan
