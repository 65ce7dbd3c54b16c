#pragma once
// A font: an image set whose slot c holds the glyph of character code c (one
// image, layer 0 the glyph, its advance the pen advance), with four metrics
// in pixels at scale 1. Slot 164 holds the glyph drawn for characters
// without one of their own. Data-set tag "font".
//
// Stream form: u32 version 1, the image set's stream form, then f64 ascent,
// descent, third metric and font height. A version other than 1 reads
// nothing and leaves the font as it was; so does a failed read.

#include "Sources/Other/Raster/ImageSet.h"

namespace zan {

class CFont : public CImageSet
{
public:
  static constexpr uint32_t kTypeTag = makeBlockId("font");

  CFont() = default;
  ~CFont() override = default;

  uint32_t getTypeTag() const override { return kTypeTag; }
  [[nodiscard]] CError* read(CInputStream* stream) override;
  [[nodiscard]] CError* write(COutputStream* stream) override;

  // Top of a line to the baseline.
  double ascent = 0;
  // Baseline to the bottom of a line; ascent + descent is the line height.
  double descent = 0;
  // Kept and written back; no text code reads it.
  double thirdMetric = 0;
  // Nominal glyph height; superscript rises by half of it.
  double fontHeight = 0;
};

} // namespace zan
