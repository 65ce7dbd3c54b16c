/*
 * Converts frequency parameters in hertz, reading plain or kilohertz texts and writing texts that
 * change to a "k" suffix as the value grows. Both parse paths first let parseSwitch claim the
 * text, then fall back to parseHertz. formatText likewise asks the description for a switch name
 * before calling formatFreq.
 */
#include "Sources/Audio/Converters/AudioParamConverterFreq.h"

#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <cmath>

namespace zan {

CObject* CAudioParamConverterFreq::createObject()
{
  return createInPool<CAudioParamConverterFreq>();
}

double CAudioParamConverterFreq::parseHertz(const CString& text, double fallback, bool* ok)
{
  const int32_t n = text.length();
  // A trailing k or K is dropped and the rest is multiplied by 1000, so "2.5k" reads as 2500.
  if (n > 0 && (text.unitAt(n - 1) == 'k' || text.unitAt(n - 1) == 'K'))
    return parseNumber(text.substr(0, uint32_t(n - 1)), 1000, fallback, ok);
  return parseNumber(text, 1, fallback, ok);
}

double CAudioParamConverterFreq::parseText(const CAudioParamInfo& desc, int32_t element, const CString& text,
                                           bool* ok) const
{
  double v = 0;
  if (!parseSwitch(desc, element, text, ok, v))
    v = parseHertz(text, desc.getMinValue(element), ok);
  return desc.clampToRange(element, v);
}

double CAudioParamConverterFreq::parseTextUnbounded(const CAudioParamInfo& desc, int32_t element,
                                                    const CString& text, bool* ok) const
{
  double v = 0;
  // A switch text returns at once. Otherwise parseHertz is called with 0 as its fallback, and
  // nothing is clamped.
  if (parseSwitch(desc, element, text, ok, v))
    return v;
  return parseHertz(text, 0, ok);
}

CString CAudioParamConverterFreq::formatText(const CAudioParamInfo& desc, int32_t, const CAudioParamData*,
                                             uint32_t mode, double value) const
{
  CString name;
  if (desc.getSwitchName(value, name))
    return name;
  return formatFreq(mode, value);
}

CString CAudioParamConverterFreq::formatFreq(uint32_t mode, double hz)
{
  if (!std::isfinite(hz))
    return CString();
  // t is the value in tenths of a hertz, so the tests below see the value as it rounds to one
  // decimal: in compact mode 9.94 gives t = 99 and one decimal, 500 gives t = 5000 and no
  // decimals.
  const int64_t t = roundHalfAwayToInt64(10 * hz);
  const double k = hz * 0.001;
  if (mode == kDisplayPrecise)
    return formatDecimals(hz, 2);
  CString text;
  if (mode == kDisplayCompact) {
    if (t <= 99)
      return formatDecimals(hz, 1);
    if (t <= 9999)
      return formatDecimals(hz, 0);
    // Compact kilohertz: 1500 gives "1.5k", and from 9999.95 on whole kilohertz are shown, such as
    // 12000 as "12k".
    text = formatDecimals(k, t > 99999 ? 0 : 1);
  } else {
    if (t <= 999)
      return formatDecimals(hz, 1);
    if (roundHalfAwayToInt64(hz) <= 999)
      return formatDecimals(hz, 0);
    // Full and short kilohertz: 1234 gives "1.23k", and from 9995 on one decimal is shown, so
    // 12345 gives "12.3k".
    text = formatDecimals(k, roundHalfAwayToInt64(0.1 * hz) > 999 ? 1 : 2);
  }
  text.appendChar('k');
  return text;
}

} // namespace zan
