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

// Fonts whose glyphs show: column x of code c lit where bit x % 7 of c is.
inline zan::CFont* patternFont()
{
  zan::CFont* font = new zan::CFont;
  const int32_t w = 8;
  const int32_t h = 11;
  for (int32_t c = 32; c < 128; ++c) {
    zantest::Bytes pixels(size_t(w) * h, 0);
    for (int32_t y = 2; y < h - 1; ++y)
      for (int32_t x = 1; x < w - 1; ++x)
        if (c != 32 && ((c >> (x % 7)) & 1))
          pixels[size_t(y) * w + x] = uint8_t(y == 2 ? 140 : 255);
    auto* image = new zan::CImage;
    zan::CImageLayer* layer = image->layers.addNew();
    zantest::setEncoded(*layer, w, h, 1, zantest::encodePixels(pixels, w, h, 1), 0, -10);
    layer->advance = w;
    if (zan::CError* e = font->setImage(uint32_t(c), image))
      zan::CError::destroy(e);
  }
  font->ascent = 13.0;
  font->descent = 4.0;
  font->fontHeight = 12.0;
  return font;
}

} // namespace texttest
