// The run-length image blit against pixman compositing the same pictures
// (premultiplied a8b8g8r8 images and a8 glyph masks, OVER) into the same
// 240 x 144 tile, in the same run: a 144 x 144 image of two shade-and-alpha
// layers (a shaded disc with an anti-aliased rim, a translucent shadow ring
// and highlight), and a line of 60 coverage glyphs (wrapped at the tile's
// edge), each at opacity 1 (the
// storing span operations) and 0.5 (the blending ones).
//
// Items are destination pixels walked: each layer's area, each glyph's box.
// Targets on one core: 1 Gpx/s at opacity 1, 200 Mpx/s at 0.5.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "tests/ui/ImageTestUtil.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using zan::CColor;
using zan::CImageDrawInfo;
using zan::CImageLayer;
using zan::CIntRect;
using zan::CLinearBitmap;
using zan::CPixel;
using zantest::Bytes;

constexpr int32_t kTileWidth = 240;
constexpr int32_t kTileHeight = 144;
constexpr int32_t kImageSize = 144;
// About the text font at scale 1: a 14.5-pixel ascent, glyph boxes of
// 9 x 14, advances of 7; the line wraps at the tile's edge.
constexpr int32_t kGlyphWidth = 9;
constexpr int32_t kGlyphHeight = 14;
constexpr int32_t kGlyphAdvance = 7;
constexpr int32_t kLineHeight = 18;
constexpr int32_t kGlyphCount = 60;
constexpr int32_t kGlyphShapes = 12;
const CIntRect kTile{0, 0, kTileWidth, kTileHeight};

// --- the pictures, in payload order (shade, alpha) and as coverage ----------------

uint8_t coverage(double distanceInside)
{
  return uint8_t(std::lround(std::min(1.0, std::max(0.0, distanceInside + 0.5)) * 255));
}

// Layer 0: a disc shaded from top to bottom with a one-pixel rim; layer 1: a
// shadow ring fading outward and a soft highlight near the top.
void knobLayers(Bytes& body, Bytes& glow)
{
  body.assign(size_t(kImageSize) * kImageSize * 2, 0);
  glow.assign(size_t(kImageSize) * kImageSize * 2, 0);
  const double centre = 71.5;
  for (int32_t y = 0; y < kImageSize; ++y)
    for (int32_t x = 0; x < kImageSize; ++x) {
      const double r = std::hypot(x - centre, y - centre);
      uint8_t* b = &body[(size_t(y) * kImageSize + size_t(x)) * 2];
      b[0] = uint8_t(90 + (x + y) / 2); // a diagonal shading: few repeats
      b[1] = coverage(60 - r);
      uint8_t* g = &glow[(size_t(y) * kImageSize + size_t(x)) * 2];
      const double ring = r > 60 && r < 71 ? (71 - r) / 11 : 0;
      const double highlight = std::max(0.0, 1 - std::hypot(x - centre, (y - 40) * 2.0) / 30) * 0.6;
      g[0] = ring > 0 ? 20 : 255;
      g[1] = uint8_t(std::lround(std::max(ring * 0.8, highlight) * 255));
    }
}

// Letter-like shapes: anti-aliased strokes 1.4 pixels wide, stems, bowls,
// diagonals and bars, the baseline at row 11.
Bytes glyphPixels(int32_t shape)
{
  Bytes pixels(size_t(kGlyphWidth) * kGlyphHeight, 0);
  const double half = 0.7;
  for (int32_t y = 0; y < kGlyphHeight; ++y)
    for (int32_t x = 0; x < kGlyphWidth; ++x) {
      const double u = x + 0.5;
      const double v = y + 0.5;
      const bool tall = shape % 2 == 0;
      const double top = tall ? 1 : 4;
      double inside = -1;
      if (v > top && v < 11)
        inside = std::max(inside, half - std::fabs(u - 1.8)); // a stem
      if (shape % 3 == 0 && v > 4)
        inside = std::max(inside, half - std::fabs(std::hypot(u - 4.5, (v - 7.5) * 0.9) - 3)); // a bowl
      if (shape % 3 == 1)
        inside = std::max(inside, half - std::fabs(u - 1.5 - (11 - v) * 0.55)); // a diagonal
      if (shape % 4 == 3 && std::fabs(v - 6.5) < 0.8 && u < 7)
        inside = 1; // a bar
      if (shape % 5 == 4 && v > 11)
        inside = std::max(inside, half - std::fabs(u - 6.5)); // a descender
      pixels[size_t(y) * kGlyphWidth + size_t(x)] = coverage(inside);
    }
  return pixels;
}

// Where glyph i of the line lands: wrapped at the tile's edge.
void glyphPosition(int32_t i, int32_t& x, int32_t& y)
{
  const int32_t perLine = (kTileWidth - kGlyphWidth) / kGlyphAdvance + 1;
  x = (i % perLine) * kGlyphAdvance;
  y = 20 + (i / perLine) * kLineHeight;
}

// --- our side ---------------------------------------------------------------------

struct OurPictures
{
  CColor slate;
  CColor orange;
  CColor ink;
  CImageLayer knob[2];
  CImageLayer glyphs[kGlyphShapes];
  CLinearBitmap tile;

  OurPictures()
  {
    slate.setLinear(60, 70, 90);
    orange.setLinear(255, 128, 0);
    ink.setLinear(240, 240, 230);
    Bytes body;
    Bytes glow;
    knobLayers(body, glow);
    zantest::setEncoded(knob[0], kImageSize, kImageSize, 2, zantest::encodePixels(body, kImageSize, kImageSize, 2));
    zantest::setEncoded(knob[1], kImageSize, kImageSize, 2, zantest::encodePixels(glow, kImageSize, kImageSize, 2));
    for (int32_t i = 0; i < kGlyphShapes; ++i)
      zantest::setEncoded(glyphs[i], kGlyphWidth, kGlyphHeight, 1,
                          zantest::encodePixels(glyphPixels(i), kGlyphWidth, kGlyphHeight, 1), 0, -kGlyphHeight);
    zan::CError::destroy(tile.resize(kTileWidth, kTileHeight, false));
    for (int32_t y = 0; y < kTileHeight; ++y)
      for (int32_t x = 0; x < kTileWidth; ++x)
        tile.row(y)[x] = CPixel{uint8_t(x), uint8_t(y), 40, 255};
  }
};

void blitImage(benchmark::State& state)
{
  OurPictures p;
  const double opacity = double(state.range(0)) / 100;
  CImageDrawInfo records[2];
  CLinearBitmap::prepareImageDraw(records[0], p.knob[0], p.orange, false, opacity);
  CLinearBitmap::prepareImageDraw(records[1], p.knob[1], p.slate, false, opacity);
  for (auto _ : state) {
    p.tile.drawImage(records[0], 48, 0, kTile);
    p.tile.drawImage(records[1], 48, 0, kTile);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kImageSize * kImageSize);
}

void blitGlyphLine(benchmark::State& state)
{
  OurPictures p;
  const double opacity = double(state.range(0)) / 100;
  CImageDrawInfo records[kGlyphShapes];
  for (int32_t i = 0; i < kGlyphShapes; ++i)
    CLinearBitmap::prepareImageDraw(records[i], p.glyphs[i], p.ink, false, opacity);
  for (auto _ : state) {
    for (int32_t i = 0; i < kGlyphCount; ++i) {
      int32_t x = 0;
      int32_t y = 0;
      glyphPosition(i, x, y);
      p.tile.drawImage(records[(i * 7) % kGlyphShapes], x, y, kTile);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kGlyphCount * kGlyphWidth * kGlyphHeight);
}

// --- pixman's side ------------------------------------------------------------------

struct PixmanImage
{
  std::vector<uint32_t> bits;
  pixman_image_t* image = nullptr;
  PixmanImage(pixman_format_code_t format, int32_t width, int32_t height, int32_t bytesPerPixel)
      : bits(size_t((width * bytesPerPixel + 3) / 4) * size_t(height))
  {
    image = pixman_image_create_bits(format, width, height, bits.data(), (width * bytesPerPixel + 3) / 4 * 4);
  }
  ~PixmanImage() { pixman_image_unref(image); }
  PixmanImage(const PixmanImage&) = delete;
  PixmanImage& operator=(const PixmanImage&) = delete;
};

struct PixmanPictures
{
  PixmanImage knob{PIXMAN_a8b8g8r8, kImageSize, kImageSize, 4};
  std::vector<std::unique_ptr<PixmanImage>> glyphs;
  PixmanImage tile{PIXMAN_a8b8g8r8, kTileWidth, kTileHeight, 4};
  pixman_image_t* ink;
  pixman_image_t* half;

  PixmanPictures()
  {
    // The two layers flattened into one premultiplied picture: pixman draws
    // one image where we draw two layers, so its side does less.
    CColor slate;
    CColor orange;
    slate.setLinear(60, 70, 90);
    orange.setLinear(255, 128, 0);
    Bytes body;
    Bytes glow;
    knobLayers(body, glow);
    for (size_t i = 0; i < size_t(kImageSize) * kImageSize; ++i) {
      const CPixel a = orange.getRamp()[body[2 * i]];
      const CPixel b = slate.getRamp()[glow[2 * i]];
      const double wa = body[2 * i + 1] / 255.0;
      const double wb = glow[2 * i + 1] / 255.0;
      const double alpha = wb + wa * (1 - wb);
      auto channel = [&](uint8_t ca, uint8_t cb) { return uint32_t(std::lround(cb * wb + ca * wa * (1 - wb))); };
      knob.bits[i] = channel(a.r, b.r) | channel(a.g, b.g) << 8 | channel(a.b, b.b) << 16 |
                     uint32_t(std::lround(alpha * 255)) << 24;
    }
    for (int32_t s = 0; s < kGlyphShapes; ++s) {
      glyphs.push_back(std::make_unique<PixmanImage>(PIXMAN_a8, kGlyphWidth, kGlyphHeight, 1));
      const Bytes pixels = glyphPixels(s);
      for (int32_t y = 0; y < kGlyphHeight; ++y)
        std::memcpy(reinterpret_cast<uint8_t*>(glyphs.back()->bits.data()) + y * ((kGlyphWidth + 3) / 4 * 4),
                    pixels.data() + y * kGlyphWidth, kGlyphWidth);
    }
    for (int32_t y = 0; y < kTileHeight; ++y)
      for (int32_t x = 0; x < kTileWidth; ++x)
        tile.bits[size_t(y) * kTileWidth + size_t(x)] = CPixel{uint8_t(x), uint8_t(y), 40, 255}.word();
    const pixman_color_t inkColor{uint16_t(240 * 257), uint16_t(240 * 257), uint16_t(230 * 257), 65535};
    ink = pixman_image_create_solid_fill(&inkColor);
    const pixman_color_t halfColor{0, 0, 0, 32768};
    half = pixman_image_create_solid_fill(&halfColor);
  }
  ~PixmanPictures()
  {
    pixman_image_unref(ink);
    pixman_image_unref(half);
  }
};

void pixmanBlitImage(benchmark::State& state)
{
  PixmanPictures p;
  pixman_image_t* mask = state.range(0) == 100 ? nullptr : p.half;
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, p.knob.image, mask, p.tile.image, 0, 0, 0, 0, 48, 0, kImageSize,
                             kImageSize);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kImageSize * kImageSize);
}

void pixmanBlitGlyphLine(benchmark::State& state)
{
  PixmanPictures p;
  pixman_image_t* source = p.ink;
  pixman_image_t* halfInk = nullptr;
  if (state.range(0) != 100) {
    const pixman_color_t color{uint16_t(120 * 257), uint16_t(120 * 257), uint16_t(115 * 257), 32768};
    halfInk = pixman_image_create_solid_fill(&color);
    source = halfInk;
  }
  for (auto _ : state) {
    for (int32_t i = 0; i < kGlyphCount; ++i) {
      int32_t x = 0;
      int32_t y = 0;
      glyphPosition(i, x, y);
      pixman_image_composite32(PIXMAN_OP_OVER, source, p.glyphs[size_t((i * 7) % kGlyphShapes)]->image,
                               p.tile.image, 0, 0, 0, 0, x, y - kGlyphHeight, kGlyphWidth, kGlyphHeight);
    }
    benchmark::ClobberMemory();
  }
  if (halfInk)
    pixman_image_unref(halfInk);
  state.SetItemsProcessed(state.iterations() * kGlyphCount * kGlyphWidth * kGlyphHeight);
}

BENCHMARK(blitImage)->Arg(100)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(pixmanBlitImage)->Arg(100)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(blitGlyphLine)->Arg(100)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(pixmanBlitGlyphLine)->Arg(100)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace
