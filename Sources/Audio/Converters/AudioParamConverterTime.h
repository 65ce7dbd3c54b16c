#pragma once
// "audio:cvt-time": times whose display number is the plain value divided
// by "scale" (0.001 shows seconds as milliseconds). The mapping is squared
// unless "is-log" or "is-exact" is set.

#include "Sources/Audio/Params/AudioParamConverter.h"

namespace zan {

class CAudioParamConverterTime : public CAudioParamConverter
{
public:
  static CObject* createObject();

  // Reads "is-log", "scale" (required, above 0), "is-exact" and
  // "is-precise".
  [[nodiscard]] CError* init() override;

  // A display number times the scale, else lo; clamped.
  double parseText(const CAudioParamInfo& desc, int32_t element, const CString& text, bool* ok) const override;
  // A display number (else 0) times the scale.
  double parseTextUnbounded(const CAudioParamInfo& desc, int32_t element, const CString& text,
                            bool* ok) const override;
  // Fewer decimals as the display number grows; compact texts from 999.5 on
  // are thousands marked with "*" (1.5* for 1500). Precise adds a decimal.
  CString formatText(const CAudioParamInfo& desc, int32_t element, const CAudioParamData* data, uint32_t mode,
                     double value) const override;
  double normalisedToValue(const CAudioParamInfo& desc, int32_t element, double n) const override;
  double valueToNormalised(const CAudioParamInfo& desc, int32_t element, double v) const override;
  double normalisedToDisplay(const CAudioParamInfo& desc, int32_t element, double n) const override;
  double displayToNormalised(const CAudioParamInfo& desc, int32_t element, double d) const override;

  double getScale() const { return mScale; }

private:
  bool mIsLog = false;
  double mScale = 1.0;
  bool mIsExact = false;
  int32_t mIsPrecise = 0; // extra decimals, 0 or 1
};

} // namespace zan
