// A hand-built image set (pixels of 1, 2 and 4 bytes, every run kind, both
// header forms, transparent rows, two layers with their own colours) saved,
// loaded back and drawn at opacity 1, at 0.5 and clipped through the middle
// of its runs, compared with a committed golden picture to the byte.

#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/ui/GoldenImage.h"
#include "tests/ui/ImageTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

using zan::CColor;
using zan::CImage;
using zan::CImageDrawInfo;
using zan::CImageSet;
using zan::CIntRect;
using zan::CLinearBitmap;
using zan::CPixel;
using zantest::Bytes;
using zantest::PixelRun;

namespace {

constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 16;
constexpr int32_t kCell = 44;
constexpr int32_t kRowHeight = 20;

Bytes ramp(int32_t count, int32_t bytesPerPixel, int32_t seed)
{
  Bytes out;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t a = uint8_t(20 + (i * 230) / (count > 1 ? count - 1 : 1));
    if (bytesPerPixel == 1)
      out.push_back(a);
    if (bytesPerPixel == 2) {
      out.push_back(uint8_t(seed + i * 9));
      out.push_back(a);
    }
    if (bytesPerPixel == 4)
      zantest::putBytes(out, {uint8_t(seed + i * 11), uint8_t(200 - i * 5), uint8_t(i * 13), a});
  }
  return out;
}

Bytes opaques(int32_t count, int32_t bytesPerPixel, int32_t seed)
{
  Bytes out;
  for (int32_t i = 0; i < count; ++i) {
    if (bytesPerPixel == 2)
      out.push_back(uint8_t(seed + i * 17));
    if (bytesPerPixel == 4)
      zantest::putBytes(out, {uint8_t(255 - i * 20), uint8_t(seed + i * 7), uint8_t(90), 255});
  }
  return out;
}

Bytes one(int32_t bytesPerPixel, uint8_t value)
{
  if (bytesPerPixel == 1)
    return {};
  if (bytesPerPixel == 2)
    return {value};
  return {value, uint8_t(255 - value), uint8_t(value / 2), 255};
}

// Every run kind in each row, the mix shifting from row to row; row 6 is
// transparent throughout; the last rows carry runs of more than 31 pixels.
Bytes layerBlock(int32_t bytesPerPixel, int32_t seed)
{
  std::vector<std::vector<PixelRun>> rows;
  for (int32_t y = 0; y < kHeight; ++y) {
    std::vector<PixelRun> runs;
    if (y == 6) {
      rows.push_back(runs);
      continue;
    }
    if (y >= 12) {
      PixelRun wide = y % 2 ? zantest::repeat(34, one(bytesPerPixel, uint8_t(seed + y * 8)))
                            : zantest::opaque(34, opaques(34, bytesPerPixel, seed + y));
      runs = {zantest::transparent(3), wide, zantest::alpha(3, ramp(3, bytesPerPixel, seed))};
      rows.push_back(runs);
      continue;
    }
    const int32_t shift = y % 4;
    PixelRun shortRepeat = zantest::repeat(5, one(bytesPerPixel, uint8_t(seed + y * 12)));
    shortRepeat.longHeader = y == 3; // a two-byte header of a short run
    runs = {zantest::transparent(1 + shift),
            zantest::alpha(10, ramp(10, bytesPerPixel, seed + y)),
            zantest::opaque(8, opaques(8, bytesPerPixel, seed + y * 3)),
            shortRepeat,
            zantest::transparent(2),
            zantest::alpha(7, ramp(7, bytesPerPixel, seed + 40)),
            zantest::repeat(7 - shift, one(bytesPerPixel, uint8_t(seed + 100)))};
    rows.push_back(runs);
  }
  return zantest::encodeBlock(rows);
}

CImage* newImage(int32_t bytesPerPixel, int32_t layers)
{
  CImage* image = new CImage;
  for (int32_t i = 0; i < layers; ++i) {
    zan::CImageLayer* layer = image->layers.addNew();
    zantest::setEncoded(*layer, kWidth, kHeight, bytesPerPixel, layerBlock(bytesPerPixel, 30 + 70 * i), 2 * i, i);
    layer->colorSlot = i;
  }
  return image;
}

void drawImageScene(CLinearBitmap& scene)
{
  // The set goes through its stream form, so the layers draw from the body.
  CImageSet built;
  ASSERT_EQ(zantest::takeMessage(built.setImage(0, newImage(1, 1))), "");
  ASSERT_EQ(zantest::takeMessage(built.setImage(1, newImage(2, 2))), "");
  ASSERT_EQ(zantest::takeMessage(built.setImage(2, newImage(4, 1))), "");
  zan::CByteBuffer bytes;
  ASSERT_EQ(zantest::takeMessage(built.saveToBuffer(bytes)), "");
  CImageSet set;
  ASSERT_EQ(zantest::takeMessage(set.loadFromMemory(bytes)), "");

  CColor colors[2];
  colors[0].setLinear(255, 140, 20);
  colors[1].setLinear(40, 200, 230);
  ASSERT_EQ(scene.resize(3 * kCell + 4, 3 * kRowHeight + 4, true), nullptr);
  for (int32_t y = 0; y < int32_t(scene.getHeight()); ++y)
    for (int32_t x = 0; x < int32_t(scene.getWidth()); ++x)
      scene.row(y)[x] = ((x / 4 + y / 4) % 2) ? CPixel{70, 70, 80, 255} : CPixel{110, 110, 120, 255};

  const CIntRect whole{0, 0, int32_t(scene.getWidth()), int32_t(scene.getHeight())};
  for (int32_t slot = 0; slot < 3; ++slot) {
    const CImage* image = set.getImage(slot);
    ASSERT_NE(image, nullptr);
    for (int32_t variant = 0; variant < 3; ++variant) {
      const int32_t x = 2 + slot * kCell;
      const int32_t y = 2 + variant * kRowHeight;
      // The clip starts inside runs of every kind and ends inside others.
      const CIntRect clip = variant == 2 ? CIntRect{x + 5, y + 2, 23, 11} : whole;
      for (int32_t l = 0; l < image->layers.count(); ++l) {
        CImageDrawInfo record{};
        CLinearBitmap::prepareImageDraw(record, image->layers[l], colors[image->layers[l].colorSlot], false,
                                        variant == 1 ? 0.5 : 1.0);
        scene.drawImage(record, x, y, clip);
      }
    }
  }
}

TEST(ImageGolden, HandBuiltSetMatchesTheCommittedPicture)
{
  CLinearBitmap scene;
  drawImageScene(scene);
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(zantest::matchesGolden("image-blit", scene.getPixels(), int32_t(scene.getWidth()),
                                     int32_t(scene.getHeight()), scene.getStride()));
}

} // namespace
