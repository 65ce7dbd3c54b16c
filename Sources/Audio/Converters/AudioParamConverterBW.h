#pragma once
// "audio:cvt-bw": bandwidths (octaves in the product) on a squared mapping,
// so the narrow end gets more of the travel.

#include "Sources/Audio/Params/AudioParamConverter.h"

namespace zan {

class CAudioParamConverterBW : public CAudioParamConverter
{
public:
  static CObject* createObject();

  // A number, else lo; clamped.
  double parseText(const CAudioParamInfo& desc, int32_t element, const CString& text, bool* ok) const override;
  // A number, else 0.001.
  double parseTextUnbounded(const CAudioParamInfo& desc, int32_t element, const CString& text,
                            bool* ok) const override;
  // Two decimals, three when precise.
  CString formatText(const CAudioParamInfo& desc, int32_t element, const CAudioParamData* data, uint32_t mode,
                     double value) const override;
  // lo + n^2 (hi - lo) and back.
  double normalisedToValue(const CAudioParamInfo& desc, int32_t element, double n) const override;
  double valueToNormalised(const CAudioParamInfo& desc, int32_t element, double v) const override;
};

} // namespace zan
