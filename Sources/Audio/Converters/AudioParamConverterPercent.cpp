/*
 * Converts fractional parameters to and from percent. Plain values stay fractions, while texts and
 * display numbers are a hundred times larger. Parsing lets parseSwitch claim the description's
 * switch text first, and formatText asks the description for a switch name before writing a
 * percentage. The normalised mapping is the base class's own, scaled only on the display side.
 */
#include "Sources/Audio/Converters/AudioParamConverterPercent.h"

#include "Sources/Audio/Params/AudioParamInfo.h"

#include <cmath>

namespace zan {

CObject* CAudioParamConverterPercent::createObject()
{
  return createInPool<CAudioParamConverterPercent>();
}

double CAudioParamConverterPercent::parseText(const CAudioParamInfo& desc, int32_t element, const CString& text,
                                              bool* ok) const
{
  double v = 0;
  if (!parseSwitch(desc, element, text, ok, v))
    v = parseNumber(text, 0.01, desc.getMinValue(element), ok);
  return desc.clampToRange(element, v);
}

double CAudioParamConverterPercent::parseTextUnbounded(const CAudioParamInfo& desc, int32_t element,
                                                       const CString& text, bool* ok) const
{
  double v = 0;
  if (parseSwitch(desc, element, text, ok, v))
    return v;
  // A number is read without clamping; any other text gives 0.
  return parseNumber(text, 0.01, 0, ok);
}

CString CAudioParamConverterPercent::formatText(const CAudioParamInfo& desc, int32_t, const CAudioParamData*,
                                                uint32_t mode, double value) const
{
  if (!std::isfinite(value))
    return CString();
  CString name;
  if (desc.getSwitchName(value, name))
    return name;
  // 0.756 shows as "75.6", or as "76" in compact mode.
  return formatDecimals(100 * value, mode == kDisplayCompact ? 0 : 1);
}

double CAudioParamConverterPercent::normalisedToDisplay(const CAudioParamInfo& desc, int32_t element, double n) const
{
  return 100 * normalisedToValue(desc, element, n);
}

double CAudioParamConverterPercent::displayToNormalised(const CAudioParamInfo& desc, int32_t element, double d) const
{
  // A display value of 150 becomes 1.5 and is clamped into the range before the mapping.
  return valueToNormalised(desc, element, desc.clampToRange(element, d * 0.01));
}

} // namespace zan
