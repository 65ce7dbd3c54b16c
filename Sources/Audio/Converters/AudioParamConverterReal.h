#pragma once
// "audio:cvt-real": plain numbers on the linear mapping, written with the
// converter's "decimals" (0 to 10).

#include "Sources/Audio/Params/AudioParamConverter.h"

namespace zan {

class CAudioParamConverterReal : public CAudioParamConverter
{
public:
  static CObject* createObject();

  // Reads "decimals"; outside 0..10 fails.
  [[nodiscard]] CError* init() override;

  // A number, else lo; clamped.
  double parseText(const CAudioParamInfo& desc, int32_t element, const CString& text, bool* ok) const override;
  // A number, else 0.
  double parseTextUnbounded(const CAudioParamInfo& desc, int32_t element, const CString& text,
                            bool* ok) const override;
  // Compact: one decimal below 9.95 in magnitude, whole above; otherwise
  // the converter's decimals.
  CString formatText(const CAudioParamInfo& desc, int32_t element, const CAudioParamData* data, uint32_t mode,
                     double value) const override;

  int32_t getDecimals() const { return mDecimals; }

private:
  int32_t mDecimals = 0;
};

} // namespace zan
