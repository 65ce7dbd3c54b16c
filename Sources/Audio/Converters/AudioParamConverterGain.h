#pragma once
// "audio:cvt-gain": a linear gain factor on the logarithmic mapping, shown
// in decibels with the converter's "decimals" (0 to 10).

#include "Sources/Audio/Params/AudioParamConverter.h"

#include <cmath>

namespace zan {

class CAudioParamConverterGain : public CAudioParamConverterLog
{
public:
  static CObject* createObject();

  // 20 / ln 10: decibels per neper of the factor.
  static constexpr double kDecibelsPerNeper = 8.685889638065037;

  static double toDecibels(double factor) { return kDecibelsPerNeper * std::log(factor); }
  static double toFactor(double decibels) { return std::exp(decibels / kDecibelsPerNeper); }

  // The logarithmic settings, then "decimals"; outside 0..10 fails.
  [[nodiscard]] CError* init() override;

  // Decibels give their factor, else lo; clamped.
  double parseText(const CAudioParamInfo& desc, int32_t element, const CString& text, bool* ok) const override;
  // Decibels give their factor, else 1 (0 dB).
  double parseTextUnbounded(const CAudioParamInfo& desc, int32_t element, const CString& text,
                            bool* ok) const override;
  // Decibels: compact whole below 0.005 and from 9.95 in magnitude, else
  // one decimal; precise two decimals; otherwise the converter's decimals.
  // A factor of 0 or below is "-inf".
  CString formatText(const CAudioParamInfo& desc, int32_t element, const CAudioParamData* data, uint32_t mode,
                     double value) const override;
  double normalisedToDisplay(const CAudioParamInfo& desc, int32_t element, double n) const override;
  double displayToNormalised(const CAudioParamInfo& desc, int32_t element, double d) const override;

  int32_t getDecimals() const { return mDecimals; }

private:
  int32_t mDecimals = 0;
};

} // namespace zan
