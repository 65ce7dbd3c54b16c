/*
 * Converts bandwidth parameters between text, plain values and normalised positions. Reading
 * clamps a parsed number into the element's range, and writing gives two or three decimals. The
 * position mapping is handed to the base class's squared helpers in both directions.
 */
#include "Sources/Audio/Converters/AudioParamConverterBW.h"

#include "Sources/Audio/Params/AudioParamInfo.h"

#include <cmath>

namespace zan {

CObject* CAudioParamConverterBW::createObject()
{
  return createInPool<CAudioParamConverterBW>();
}

double CAudioParamConverterBW::parseText(const CAudioParamInfo& desc, int32_t element, const CString& text,
                                         bool* ok) const
{
  // The element's minimum is the fallback for an unreadable text, and that fallback passes through
  // the same clamp as a typed number.
  return desc.clampToRange(element, parseNumber(text, 1, desc.getMinValue(element), ok));
}

double CAudioParamConverterBW::parseTextUnbounded(const CAudioParamInfo&, int32_t, const CString& text, bool* ok) const
{
  // There is no range on this path, so 0.001 is returned for a text that is not a number, and
  // nothing is clamped.
  return parseNumber(text, 1, 0.001, ok);
}

CString CAudioParamConverterBW::formatText(const CAudioParamInfo&, int32_t, const CAudioParamData*, uint32_t mode,
                                           double value) const
{
  if (!std::isfinite(value))
    return CString();
  // NaN and infinities have already given an empty text above; 1.23456 shows as 1.23, or 1.235 in
  // precise mode.
  return formatDecimals(value, mode == kDisplayPrecise ? 3 : 2);
}

double CAudioParamConverterBW::normalisedToValue(const CAudioParamInfo& desc, int32_t element, double n) const
{
  return squaredToValue(desc, element, n);
}

double CAudioParamConverterBW::valueToNormalised(const CAudioParamInfo& desc, int32_t element, double v) const
{
  return valueToSquared(desc, element, v);
}

} // namespace zan
