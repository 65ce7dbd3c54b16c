/*
 * Converts time parameters whose display number is the plain value divided by a scale read at
 * init. The mapping is chosen by two flags: logarithmic when "is-log" is set, else linear when
 * "is-exact" is set, else squared. init must run first, since the scale, flags and extra decimal
 * it stores drive the methods below. The display conversions divide or multiply by mScale around
 * normalisedToValue and valueToNormalised, so they follow the same choice of mapping.
 */
#include "Sources/Audio/Converters/AudioParamConverterTime.h"

#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <cmath>

namespace zan {

CObject* CAudioParamConverterTime::createObject()
{
  return createInPool<CAudioParamConverterTime>();
}

CError* CAudioParamConverterTime::init()
{
  if (CError* e = CAudioParamConverter::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mIsLog = getAttrBool("is-log");
  const double scale = getAttrDouble("scale");
  mIsExact = getAttrBool("is-exact");
  mIsPrecise = getAttrBool("is-precise") ? 1 : 0;
  // Writing the test as !(scale > 0) rejects NaN as well as zero and negative scales. mScale is
  // changed only when the scale passes.
  if (!(scale > 0))
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioParamConverterTime_init_InvalidScale Invalid scale %1 specified.",
                         formatFixedPoint(roundHalfAwayToInt64(scale * 10000), 4));
  mScale = scale;
  return nullptr;
}

double CAudioParamConverterTime::parseText(const CAudioParamInfo& desc, int32_t element, const CString& text,
                                           bool* ok) const
{
  return desc.clampToRange(element, parseNumber(text, mScale, desc.getMinValue(element), ok));
}

double CAudioParamConverterTime::parseTextUnbounded(const CAudioParamInfo&, int32_t, const CString& text,
                                                    bool* ok) const
{
  return parseNumber(text, mScale, 0, ok);
}

CString CAudioParamConverterTime::formatText(const CAudioParamInfo&, int32_t, const CAudioParamData*, uint32_t mode,
                                             double value) const
{
  // A NaN or infinite display number gives an empty text.
  const double d = value / mScale;
  if (!std::isfinite(d))
    return CString();
  const double a = std::fabs(d);
  const int64_t r = roundHalfAwayToInt64(a);
  if (mode == kDisplayCompact) {
    // Compact magnitudes under 0.05 show as whole numbers; 5 shows as "5.0" and 250 as "250". From
    // 999.5 on the text is in thousands with "*", so 2500 gives "2.5*" and 12000 gives "12*".
    if (roundHalfAwayToInt64(10 * a) <= 0)
      return formatDecimals(d, 0);
    if (r <= 9)
      return formatDecimals(d, 1);
    if (r <= 999)
      return formatDecimals(d, 0);
    CString text = formatDecimals(d / 1000, r >= 10000 ? 0 : 1);
    text.appendChar('*');
    return text;
  }
  // Below 9.5 in magnitude, or at any size when exact, two decimals are used (three if precise);
  // below 99.5 one (two); otherwise none (one). So 42 shows as "42.0" and 420 as "420".
  if (mIsExact || r <= 9)
    return formatDecimals(d, 2 + mIsPrecise);
  if (r <= 99)
    return formatDecimals(d, 1 + mIsPrecise);
  return formatDecimals(d, mIsPrecise);
}

double CAudioParamConverterTime::normalisedToValue(const CAudioParamInfo& desc, int32_t element, double n) const
{
  if (mIsLog) {
    // lo must be nonzero and share the sign of hi for the power to be defined. With lo 10 and hi
    // 1000, n = 0.5 gives 100.
    const double lo = desc.getMinValue(element);
    const double hi = desc.getMaxValue(element);
    // The top end is the bound itself, not lo (hi / lo) a step beside it.
    return n == 1 ? hi : lo * std::pow(hi / lo, n);
  }
  // Exact selects the linear helper, otherwise the squared one.
  return mIsExact ? linearToValue(desc, element, n) : squaredToValue(desc, element, n);
}

double CAudioParamConverterTime::valueToNormalised(const CAudioParamInfo& desc, int32_t element, double v) const
{
  if (mIsLog) {
    const double lo = desc.getMinValue(element);
    // This is the inverse of the power form: v = 100 with lo 10 and hi 1000 gives log 10 / log 100
    // = 0.5.
    return std::log(v / lo) / std::log(desc.getMaxValue(element) / lo);
  }
  return mIsExact ? valueToLinear(desc, element, v) : valueToSquared(desc, element, v);
}

double CAudioParamConverterTime::normalisedToDisplay(const CAudioParamInfo& desc, int32_t element, double n) const
{
  // With a scale of 0.001, a plain 0.25 shows as 250.
  return normalisedToValue(desc, element, n) / mScale;
}

double CAudioParamConverterTime::displayToNormalised(const CAudioParamInfo& desc, int32_t element, double x) const
{
  // The display number is scaled back and clamped before mapping, so 250 at scale 0.001 maps as
  // 0.25.
  return valueToNormalised(desc, element, desc.clampToRange(element, x * mScale));
}

} // namespace zan
