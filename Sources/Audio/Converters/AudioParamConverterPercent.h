#pragma once
// "audio:cvt-percent": a fraction shown as percent (0.75 as 75) on the
// linear mapping; the description's first switch value has a text of its
// own.

#include "Sources/Audio/Params/AudioParamConverter.h"

namespace zan {

class CAudioParamConverterPercent : public CAudioParamConverter
{
public:
  static CObject* createObject();

  // The switch name gives the switch value, a number p gives p / 100, else
  // lo; clamped.
  double parseText(const CAudioParamInfo& desc, int32_t element, const CString& text, bool* ok) const override;
  // The same, the switch value still clamped, else 0.
  double parseTextUnbounded(const CAudioParamInfo& desc, int32_t element, const CString& text,
                            bool* ok) const override;
  // The switch name near the switch value; else whole percent when compact,
  // one decimal otherwise.
  CString formatText(const CAudioParamInfo& desc, int32_t element, const CAudioParamData* data, uint32_t mode,
                     double value) const override;
  double normalisedToDisplay(const CAudioParamInfo& desc, int32_t element, double n) const override;
  double displayToNormalised(const CAudioParamInfo& desc, int32_t element, double d) const override;
};

} // namespace zan
