#pragma once
// "audio:cvt-text": text-valued parameters. The plain value is the id of a
// string item in the parameter's data items; the parameter itself stores
// typed or loaded text as a new item.

#include "Sources/Audio/Params/AudioParamConverter.h"

namespace zan {

class CAudioParamConverterText : public CAudioParamConverter
{
public:
  static CObject* createObject();

  // 0, recognised: the text itself is not a value.
  double parseText(const CAudioParamInfo& desc, int32_t element, const CString& text, bool* ok) const override;
  double parseTextUnbounded(const CAudioParamInfo& desc, int32_t element, const CString& text,
                            bool* ok) const override;
  // The string item whose id is the rounded value; empty without one.
  CString formatText(const CAudioParamInfo& desc, int32_t element, const CAudioParamData* data, uint32_t mode,
                     double value) const override;
};

} // namespace zan
