/*
 * Converts plain numeric parameters, reading numbers without scaling and writing them with a
 * decimal count read at init. Until init runs, mDecimals is 0, so full texts are whole numbers.
 */
#include "Sources/Audio/Converters/AudioParamConverterReal.h"

#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <cmath>

namespace zan {

CObject* CAudioParamConverterReal::createObject()
{
  return createInPool<CAudioParamConverterReal>();
}

CError* CAudioParamConverterReal::init()
{
  // A failure from the base's init or from reading the decimals is passed on under this object's
  // full name.
  if (CError* e = CAudioParamConverter::init())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = readDecimals(mDecimals, "@zanstr_CAudioParamConverterReal_init_InvalidDecimals Invalid decimals %1 "
                                          "specified."))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

double CAudioParamConverterReal::parseText(const CAudioParamInfo& desc, int32_t element, const CString& text,
                                           bool* ok) const
{
  // An unreadable text gives the element's minimum, which is then clamped like any typed number.
  return desc.clampToRange(element, parseNumber(text, 1, desc.getMinValue(element), ok));
}

double CAudioParamConverterReal::parseTextUnbounded(const CAudioParamInfo&, int32_t, const CString& text,
                                                    bool* ok) const
{
  return parseNumber(text, 1, 0, ok);
}

CString CAudioParamConverterReal::formatText(const CAudioParamInfo&, int32_t, const CAudioParamData*, uint32_t mode,
                                             double value) const
{
  if (!std::isfinite(value))
    return CString();
  if (mode == kDisplayCompact)
    return formatDecimals(value, roundHalfAwayToInt64(10 * std::fabs(value)) >= 100 ? 0 : 1);
  return formatDecimals(value, mDecimals);
}

} // namespace zan
