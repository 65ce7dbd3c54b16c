#pragma once
// "audio:cvt-freq": frequencies in hertz on the logarithmic mapping; texts
// switch to kilohertz ("1.00k") as the value grows, and a text ending in
// "k" or "K" is read as kilohertz. The description's first switch value
// has a text of its own.

#include "Sources/Audio/Params/AudioParamConverter.h"

namespace zan {

class CAudioParamConverterFreq : public CAudioParamConverterLog
{
public:
  static CObject* createObject();

  // The switch name, a kilohertz text or a number, else lo; clamped.
  double parseText(const CAudioParamInfo& desc, int32_t element, const CString& text, bool* ok) const override;
  // The same unclamped (the switch value still clamped), else 0.
  double parseTextUnbounded(const CAudioParamInfo& desc, int32_t element, const CString& text,
                            bool* ok) const override;
  // The switch name near the switch value, else formatFreq.
  CString formatText(const CAudioParamInfo& desc, int32_t element, const CAudioParamData* data, uint32_t mode,
                     double value) const override;

  // Full and short: 99.9, 641, 1.00k .. 9.99k, 10.0k; compact: 9.9, 999,
  // 1.0k .. 10.0k, 10k; precise: two decimals of hertz.
  static CString formatFreq(uint32_t mode, double hz);

private:
  // Steps 2 and 3 of reading: a kilohertz text or a number; fallback when
  // neither.
  static double parseHertz(const CString& text, double fallback, bool* ok);
};

} // namespace zan
