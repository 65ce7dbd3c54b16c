#include "Sources/Audio/Params/AudioParamConverter.h"

#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <cmath>

namespace zan {

namespace {

// A power this close to 1 is 1: the plain curve, without a call of pow.
bool isUnitPower(double p)
{
  return std::fabs(p - 1) <= (std::fabs(p) + 1) * 2.2204461e-16;
}

// From a at e = 0 to b at e = 1, geometrically. The ends are the bounds
// themselves: exp(log(a)) can miss a by a step, out of the range.
double logSegment(double a, double b, double e)
{
  if (e == 0)
    return a;
  if (e == 1)
    return b;
  return std::exp(std::log(b / a) * e + std::log(a));
}

} // namespace

// Base ------------------------------------------------------------------------------

CError* CAudioParamConverter::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  mLabel = getAttrString("label");
  mIsDiscrete = getAttrBool("is-discrete");
  return nullptr;
}

double CAudioParamConverter::linearToValue(const CAudioParamInfo& desc, int32_t element, double n)
{
  const double lo = desc.getMinValue(element);
  return lo + n * (desc.getMaxValue(element) - lo);
}

double CAudioParamConverter::valueToLinear(const CAudioParamInfo& desc, int32_t element, double v)
{
  const double lo = desc.getMinValue(element);
  return (v - lo) / (desc.getMaxValue(element) - lo);
}

double CAudioParamConverter::squaredToValue(const CAudioParamInfo& desc, int32_t element, double n)
{
  return linearToValue(desc, element, n * n);
}

double CAudioParamConverter::valueToSquared(const CAudioParamInfo& desc, int32_t element, double v)
{
  return std::sqrt(std::fabs(valueToLinear(desc, element, v)));
}

double CAudioParamConverter::normalisedToValue(const CAudioParamInfo& desc, int32_t element, double n) const
{
  return linearToValue(desc, element, n);
}

double CAudioParamConverter::valueToNormalised(const CAudioParamInfo& desc, int32_t element, double v) const
{
  return valueToLinear(desc, element, v);
}

double CAudioParamConverter::normalisedToDisplay(const CAudioParamInfo& desc, int32_t element, double n) const
{
  return normalisedToValue(desc, element, n);
}

double CAudioParamConverter::displayToNormalised(const CAudioParamInfo& desc, int32_t element, double d) const
{
  return valueToNormalised(desc, element, desc.clampToRange(element, d));
}

double CAudioParamConverter::parseNumber(const CString& text, double scale, double fallback, bool* ok)
{
  bool recognised = false;
  const double v = parseDouble(text, &recognised);
  setOk(ok, recognised);
  return recognised ? v * scale : fallback;
}

bool CAudioParamConverter::parseSwitch(const CAudioParamInfo& desc, int32_t element, const CString& text, bool* ok,
                                       double& value)
{
  double switchValue = 0;
  if (!desc.getSwitchValue(text, switchValue))
    return false;
  setOk(ok, true);
  value = desc.clampToRange(element, switchValue);
  return true;
}

CError* CAudioParamConverter::readDecimals(int32_t& decimals, const char* invalidMessage)
{
  const int32_t read = getAttrInt("decimals");
  if (read < 0 || read > 10)
    return ZAN_ERROR_NEW(getFullName(), invalidMessage, getAttrString("decimals"));
  decimals = read;
  return nullptr;
}

CString CAudioParamConverter::formatDecimals(double value, int32_t decimals)
{
  static const double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
  if (decimals <= 0)
    return CString::fromInt64(roundHalfAwayToInt64(value));
  if (decimals > 10)
    decimals = 10;
  return formatFixedPoint(roundHalfAwayToInt64(value * kScale[decimals]), uint32_t(decimals));
}

// Log -----------------------------------------------------------------------------------

CError* CAudioParamConverterLog::init()
{
  if (CError* e = CAudioParamConverter::init())
    return ZAN_ERROR_PASS(e, getFullName());
  bool ok = false;
  const CString& powerText = getAttrString("scale-power");
  double power = parseDouble(powerText, &ok);
  if (!ok)
    power = 1.0;
  if (power <= 0)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioParamConverterLog_init_InvalidScalePower Invalid 'scale-power' attribute value %1 "
                         "specified.",
                         powerText);
  const CString& thresholdText = getAttrString("scale-threshold");
  double threshold = parseDouble(thresholdText, &ok);
  if (!ok)
    threshold = -1.0;
  if (threshold > 1)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioParamConverterLog_init_InvalidScaleThreshold Invalid 'scale-threshold' attribute "
                         "value %1 specified.",
                         thresholdText);
  mScalePower = power;
  mScaleThreshold = threshold;
  return nullptr;
}

double CAudioParamConverterLog::normalisedToValue(const CAudioParamInfo& desc, int32_t element, double n) const
{
  const double lo = desc.getMinValue(element);
  const double hi = desc.getMaxValue(element);
  const double t = mScaleThreshold;
  const bool plain = isUnitPower(mScalePower);
  if (!(t > 0))
    return logSegment(lo, hi, plain ? n : std::pow(n, 1 / mScalePower));
  if (n >= t) {
    // With t = 1 the upper segment is empty; its formula would give 0 / 0.
    if (t >= 1)
      return hi;
    return logSegment(1, hi, (n - t) / (1 - t));
  }
  const double e = n / t;
  return logSegment(lo, 1, plain ? e : std::pow(e, 1 / mScalePower));
}

double CAudioParamConverterLog::valueToNormalised(const CAudioParamInfo& desc, int32_t element, double v) const
{
  const double lo = desc.getMinValue(element);
  const double hi = desc.getMaxValue(element);
  const double t = mScaleThreshold;
  const bool plain = isUnitPower(mScalePower);
  if (!(t > 0)) {
    const double r = std::log(v / lo) / std::log(hi / lo);
    return plain ? r : std::pow(r, mScalePower);
  }
  if (v >= 1)
    return (1 - t) * std::log(v) / std::log(hi) + t;
  const double r = std::log(v / lo) / std::log(1 / lo);
  return t * (plain ? r : std::pow(r, mScalePower));
}

// Round ---------------------------------------------------------------------------------

double CAudioParamConverterRound::normalisedToValue(const CAudioParamInfo& desc, int32_t element, double n) const
{
  return roundHalfAway(linearToValue(desc, element, n));
}

} // namespace zan
