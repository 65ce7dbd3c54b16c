// Renditions drawn: synthetic scale-2.0 layers (a checkerboard, a ramp and a
// disc, of 2 and 4 bytes per pixel) at drawing scales 1.0, 1.5 and 1.75,
// compared with a committed golden picture within 1 per channel (the
// resampler's sines come from libm). A line of the regular text font at
// 1.0, 1.5 and 2.0 is written beside it for review only.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/Font.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/Other/Raster/Renditions.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/ui/GoldenImage.h"
#include "tests/ui/PngImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using zan::CColor;
using zan::CImageDrawInfo;
using zan::CImageLayer;
using zan::CIntRect;
using zan::CLinearBitmap;
using zan::CPixel;

namespace {

constexpr int32_t kLayerWidth = 96;
constexpr int32_t kLayerHeight = 64;
const double kScales[] = {1.0, 1.5, 1.75};

enum Shape { kChecker, kRamp, kDisc };

// One raw pixel: a shade (P = 2) or blue, green, red (P = 4), and alpha.
void putPixel(uint8_t* p, int32_t bytesPerPixel, uint8_t shade, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
  if (bytesPerPixel == 2) {
    p[0] = shade;
    p[1] = alpha;
  } else {
    p[0] = blue;
    p[1] = green;
    p[2] = red;
    p[3] = alpha;
  }
}

void makeLayer(CImageLayer& layer, Shape shape, int32_t bytesPerPixel)
{
  std::vector<uint8_t> raw(size_t(kLayerWidth * kLayerHeight * bytesPerPixel));
  for (int32_t y = 0; y < kLayerHeight; ++y) {
    for (int32_t x = 0; x < kLayerWidth; ++x) {
      uint8_t* p = raw.data() + (y * kLayerWidth + x) * bytesPerPixel;
      if (shape == kChecker) {
        const bool light = ((x / 6) + (y / 6)) % 2 == 0;
        putPixel(p, bytesPerPixel, light ? 230 : 40, light ? 250 : 20, light ? 240 : 60, light ? 40 : 200, 255);
      } else if (shape == kRamp) {
        const uint8_t t = uint8_t(x * 255 / (kLayerWidth - 1));
        putPixel(p, bytesPerPixel, t, t, uint8_t(255 - t), uint8_t(y * 4), uint8_t(40 + y * 215 / (kLayerHeight - 1)));
      } else {
        // Coverage of a disc by 4 x 4 subsamples.
        int32_t inside = 0;
        for (int32_t sy = 0; sy < 4; ++sy)
          for (int32_t sx = 0; sx < 4; ++sx) {
            const double dx = x + (sx + 0.5) / 4 - 48.0;
            const double dy = y + (sy + 0.5) / 4 - 32.0;
            inside += dx * dx + dy * dy <= 29.0 * 29.0;
          }
        putPixel(p, bytesPerPixel, uint8_t(128 + x), uint8_t(255 - y * 3), uint8_t(x * 2), 180, uint8_t(inside * 255 / 16));
      }
    }
  }
  layer.clear();
  layer.setData(0, kLayerWidth, kLayerHeight, 1, 3, 0, 0, 0, bytesPerPixel, shape == kChecker ? -1 : 128, raw.data(),
                8 * bytesPerPixel, 2.0, 0.0);
  layer.ownedPixels.setSize(uint32_t(raw.size()));
  std::memcpy(layer.ownedPixels.data(), raw.data(), raw.size());
}

void fillBackground(CLinearBitmap& scene)
{
  for (int32_t y = 0; y < int32_t(scene.getHeight()); ++y)
    for (int32_t x = 0; x < int32_t(scene.getWidth()); ++x)
      scene.row(y)[x] = ((x / 5 + y / 5) % 2) ? CPixel{70, 70, 80, 255} : CPixel{110, 110, 120, 255};
}

void draw(CLinearBitmap& scene, const CImageLayer& rendition, const CColor& color, int32_t x, int32_t y)
{
  CImageDrawInfo record{};
  CLinearBitmap::prepareImageDraw(record, rendition, color, false, 1.0);
  scene.drawImage(record, x, y, CIntRect{0, 0, int32_t(scene.getWidth()), int32_t(scene.getHeight())});
}

class RenditionGolden : public ::testing::Test
{
protected:
  void SetUp() override { zan::setupRenditionStates(); }
  void TearDown() override { zan::teardownRenditionStates(); }
};

TEST_F(RenditionGolden, SyntheticLayersAtThreeScalesMatchTheCommittedPicture)
{
  CColor color;
  color.setLinear(250, 170, 60);
  constexpr int32_t kColumn = 92;
  constexpr int32_t kRow = 62;
  CLinearBitmap scene;
  ASSERT_EQ(scene.resize(4 + 3 * kColumn, 4 + 6 * kRow, true), nullptr);
  fillBackground(scene);
  int32_t row = 0;
  for (int32_t bytesPerPixel : {2, 4}) {
    for (Shape shape : {kChecker, kRamp, kDisc}) {
      CImageLayer layer;
      makeLayer(layer, shape, bytesPerPixel);
      for (int32_t column = 0; column < 3; ++column) {
        const CImageLayer* rendition = layer.getRendition(kScales[column]);
        ASSERT_EQ(rendition->encoded, 1);
        // Offset 1 rounds down to 0: the lost pixel widens the rendition.
        EXPECT_EQ(rendition->width, int32_t(std::ceil((kLayerWidth + 1) * kScales[column] / 2))) << kScales[column];
        draw(scene, *rendition, color, 2 + column * kColumn, 2 + row * kRow);
      }
      ++row;
    }
  }
  EXPECT_TRUE(zantest::matchesGolden("renditions", scene.getPixels(), int32_t(scene.getWidth()),
                                     int32_t(scene.getHeight()), scene.getStride(),
                                     {{0, 0, int32_t(scene.getWidth()), int32_t(scene.getHeight()), 1}}));
}

TEST_F(RenditionGolden, ALineOfTextIsWrittenForReview)
{
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(zantest::readFileBytes(std::string(ZAN_FONT_DIR) + "/base.fnt", bytes));
  zan::CByteBuffer buffer;
  buffer.setSize(uint32_t(bytes.size()));
  std::memcpy(buffer.data(), bytes.data(), bytes.size());
  zan::CFont font;
  ASSERT_EQ(zantest::takeMessage(font.loadFromMemory(buffer)), "");

  // "Brindlehall Plus: 0.75 dB ¤ Δ ÄÖü" with a code point without a glyph.
  const std::vector<uint32_t> text = {'B', 'r', 'i', 'n', 'd', 'l', 'e', 'h', 'a', 'l', 'l', ' ', 'P', 'l', 'u',
                                      's', ':', ' ', '0', '.', '7', '5', ' ', 'd', 'B', ' ', 164, ' ', 0x2206, ' ',
                                      196, 214, 252, ' ', 0x263A, '?'};
  CColor color;
  color.setLinear(235, 235, 225);
  CLinearBitmap scene;
  ASSERT_EQ(scene.resize(640, 150, true), nullptr);
  for (int32_t y = 0; y < 150; ++y)
    for (int32_t x = 0; x < 640; ++x)
      scene.row(y)[x] = CPixel{40, 42, 48, 255};
  double top = 4;
  for (double scale : {1.0, 1.5, 2.0}) {
    double pen = 6;
    const int32_t baseline = int32_t(std::lround(top + font.ascent * scale));
    for (uint32_t code : text) {
      const zan::CImage* glyph = font.getImage(int32_t(code));
      if (!glyph)
        glyph = font.getImage(164);
      ASSERT_NE(glyph, nullptr);
      const CImageLayer& layer = glyph->layers[0];
      draw(scene, *const_cast<CImageLayer&>(layer).getRendition(scale), color, int32_t(std::lround(pen)), baseline);
      pen += layer.advance * layer.inverseScale * scale;
    }
    top += (font.ascent + font.descent) * scale + 4;
  }
  const std::string path = std::string(ZAN_GOLDEN_OUTPUT_DIR) + "/rendition-text.png";
  EXPECT_TRUE(zantest::writeFileBytes(path, zantest::encodePng(scene.getPixels(), 640, 150, scene.getStride())));
  std::printf("text line written to %s\n", path.c_str());
}

} // namespace
