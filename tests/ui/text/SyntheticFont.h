#pragma once
// Synthetic fonts for the text tests, fuzz target and benchmark: a glyph in
// every slot from 32 with one fixed advance, transparent pixels.

#include "Sources/Other/Raster/Font.h"
#include "tests/ui/ImageTestUtil.h"

#include <vector>

namespace texttest {

// An image of one encoded layer of width x height (all transparent).
inline zan::CImage* newImage(int32_t width, int32_t height, double advance = 0.0, double scale = 1.0)
{
  zan::CImage* image = new zan::CImage;
  zan::CImageLayer* layer = image->layers.addNew();
  std::vector<std::vector<zantest::PixelRun>> rows;
  for (int32_t y = 0; y < height; ++y)
    rows.push_back({zantest::transparent(width)});
  zantest::setEncoded(*layer, width, height, 1, width > 0 ? zantest::encodeBlock(rows) : zantest::Bytes{});
  layer->advance = advance;
  layer->setScale(scale);
  return image;
}

// count slots, every one from 32 a glyph of the advance (slot 164 too when
// it lies inside); metrics in points.
inline zan::CFont* makeFont(int32_t count, double advance, double ascent = 15.0, double descent = 5.0,
                            double height = 12.0)
{
  zan::CFont* font = new zan::CFont;
  for (int32_t c = 32; c < count; ++c)
    if (zan::CError* e = font->setImage(uint32_t(c), newImage(int32_t(advance), 4, advance)))
      zan::CError::destroy(e);
  font->ascent = ascent;
  font->descent = descent;
  font->fontHeight = height;
  return font;
}

} // namespace texttest
