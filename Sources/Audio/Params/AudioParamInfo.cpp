#include "Sources/Audio/Params/AudioParamInfo.h"

#include <cmath>

namespace zan {

void CAudioParamInfo::addRange(double minValue, double maxValue)
{
  mMinValues.add(minValue);
  mMaxValues.add(maxValue);
}

void CAudioParamInfo::clearRanges()
{
  mMinValues.clear();
  mMaxValues.clear();
}

double CAudioParamInfo::clampToRange(int32_t element, double v) const
{
  double low = mMinValues[element];
  double high = mMaxValues[element];
  if (high < low) {
    const double t = low;
    low = high;
    high = t;
  }
  return v < low ? low : (v > high ? high : v);
}

void CAudioParamInfo::addStateName(const CString& name, const CString& shortName)
{
  mStateNames.add(name);
  mStateShortNames.add(shortName);
}

void CAudioParamInfo::clearStateNames()
{
  mStateNames.clear();
  mStateShortNames.clear();
}

void CAudioParamInfo::addSwitch(double value, const CString& name)
{
  mSwitchValues.add(value);
  mSwitchNames.add(name);
}

void CAudioParamInfo::clearSwitches()
{
  mSwitchValues.clear();
  mSwitchNames.clear();
}

bool CAudioParamInfo::getSwitchValue(const CString& name, double& value) const
{
  if (mSwitchValues.isEmpty() || name != mSwitchNames[0])
    return false;
  value = mSwitchValues[0];
  return true;
}

bool CAudioParamInfo::getSwitchName(double value, CString& name) const
{
  if (mSwitchValues.isEmpty())
    return false;
  const double s = mSwitchValues[0];
  const double distance = std::fabs(value - s);
  // The relative tolerance serves large switch values (1000 Hz and up).
  if (!(distance < 0.005 * s || distance < 0.005))
    return false;
  name = mSwitchNames[0];
  return true;
}

} // namespace zan
