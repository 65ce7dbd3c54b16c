/*
 * Converts gain parameters whose plain value is a linear factor but whose texts and display
 * numbers are decibels. init runs the logarithmic base setup and then reads the decimals attribute
 * into mDecimals, which formatText uses for the full and short texts. Parsing turns typed decibels
 * into a factor. The display pair goes through the base class's normalised mapping, with
 * toDecibels or toFactor applied on the display side.
 */
#include "Sources/Audio/Converters/AudioParamConverterGain.h"

#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Runtime/Rounding.h"

namespace zan {

CObject* CAudioParamConverterGain::createObject()
{
  return createInPool<CAudioParamConverterGain>();
}

CError* CAudioParamConverterGain::init()
{
  // A failure from the base's init or from reading the decimals is passed on under this object's
  // full name, and the decimals are read only once the base succeeds.
  if (CError* e = CAudioParamConverterLog::init())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = readDecimals(mDecimals, "@zanstr_CAudioParamConverterGain_init_InvalidDecimals Invalid 'decimals' "
                                          "attribute value %1 specified."))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

double CAudioParamConverterGain::parseText(const CAudioParamInfo& desc, int32_t element, const CString& text,
                                           bool* ok) const
{
  bool recognised = false;
  // Using a local flag lets an unreadable text fall back to the element's minimum factor instead
  // of toFactor(0), which is a factor of 1.
  const double decibels = parseNumber(text, 1, 0, &recognised);
  setOk(ok, recognised);
  return desc.clampToRange(element, recognised ? toFactor(decibels) : desc.getMinValue(element));
}

double CAudioParamConverterGain::parseTextUnbounded(const CAudioParamInfo&, int32_t, const CString& text,
                                                    bool* ok) const
{
  return toFactor(parseNumber(text, 1, 0, ok));
}

CString CAudioParamConverterGain::formatText(const CAudioParamInfo&, int32_t, const CAudioParamData*, uint32_t mode,
                                             double value) const
{
  // No decibel number for silence; NaN fails both tests.
  if (value <= 0)
    return CString("-inf");
  // A factor of +infinity gives infinite decibels, which the next test turns into an empty text.
  const double decibels = toDecibels(value);
  if (!std::isfinite(decibels))
    return CString();
  if (mode == kDisplayCompact) {
    const double a = std::fabs(decibels);
    // Magnitudes that round to 0.00, or to 10.0 and above, show as whole numbers: 12.34 dB as "12"
    // and 3.21 dB as "3.2".
    const bool whole = roundHalfAwayToInt64(100 * a) < 1 || roundHalfAwayToInt64(10 * a) >= 100;
    return formatDecimals(decibels, whole ? 0 : 1);
  }
  if (mode == kDisplayPrecise)
    return formatDecimals(decibels, 2);
  return formatDecimals(decibels, mDecimals);
}

double CAudioParamConverterGain::normalisedToDisplay(const CAudioParamInfo& desc, int32_t element, double n) const
{
  // The display number is in decibels, so a position that maps to a factor of 0.5 shows about
  // -6.02.
  return toDecibels(normalisedToValue(desc, element, n));
}

double CAudioParamConverterGain::displayToNormalised(const CAudioParamInfo& desc, int32_t element, double d) const
{
  // The factor is clamped before mapping, so decibels past the range land on its end; +40 dB first
  // becomes a factor of 100.
  return valueToNormalised(desc, element, desc.clampToRange(element, toFactor(d)));
}

} // namespace zan
