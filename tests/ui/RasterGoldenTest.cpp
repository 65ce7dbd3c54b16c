// One small scene through every primitive of the bitmap, compared with a
// committed golden picture: a change in any primitive's pixels shows here
// even where the unit tables do not look.

#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "tests/ui/GoldenImage.h"
#include "tests/ui/RasterTestUtil.h"

#include <gtest/gtest.h>

using zan::CColor;
using zan::CIntRect;
using zan::CLinearBitmap;
using zan::CPixel;

namespace {

// Where the curved ramp is drawn; its bytes depend on the C library's pow and
// cbrt, so they may differ by one from the golden.
const CIntRect kCurvedArea{40, 2, 22, 10};

void drawScene(CLinearBitmap& scene)
{
  ASSERT_EQ(scene.resize(64, 48, true), nullptr);
  CColor slate;
  slate.setLinear(60, 70, 90);
  CColor orange;
  orange.setLinear(255, 128, 0);
  CColor teal;
  teal.setLinear(0, 160, 150);
  CColor curved;
  curved.setCurved(200, 40, 120, 0.5, 1.0, 0);
  CColor none;

  scene.fillRect(CIntRect{0, 0, 64, 48}, slate, 255, 1.0);
  // Opacities around the thresholds and shades of one colour.
  const double opacities[] = {0.0039, 0.004, 0.1, 0.5, 0.9, 0.9961};
  for (int i = 0; i < 6; ++i)
    scene.fillRect(CIntRect{2 + i * 6, 2, 5, 8}, orange, 255, opacities[i]);
  for (int i = 0; i < 6; ++i)
    scene.fillRect(CIntRect{2 + i * 6, 11, 5, 4}, teal, uint32_t(i * 51), 1.0);
  scene.fillRect(CIntRect{2, 16, 5, 3}, teal, 300, 1.0);
  scene.fillRect(CIntRect{8, 16, 5, 3}, none, 0, 0.5);
  for (int i = 0; i < 11; ++i)
    scene.fillRect(CIntRect{kCurvedArea.x + i * 2, kCurvedArea.y, 2, kCurvedArea.height}, curved, uint32_t(i * 25),
                   1.0);

  // Lines: stored, the blended walk and both straight kinds.
  scene.drawLine(0, 47, 63, 20, 255, 255, 255);
  scene.drawLine(63, 47, 40, 20, 255, 255, 0);
  scene.drawLineBlend(0, 20, 30, 30, 255, 0, 0, 16384);
  scene.drawHLine(2, 30, 22, 0, 255, 0, 20000);
  scene.drawVLine(34, 16, 40, 0, 0, 255, 32768);

  // Xor marks, one of them over the stored line.
  scene.xorRect(CIntRect{14, 16, 8, 3}, 255, 255, 255, 64);
  scene.xorRect(CIntRect{36, 30, 6, 10}, 0, 128, 0, 255);

  // A patterned tile copied, blitted partly off the edge and blended.
  CLinearBitmap tile;
  ASSERT_EQ(tile.resize(64, 48, true), nullptr);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x)
      tile.row(y)[x] = CPixel{uint8_t(x * 4), uint8_t(y * 5), uint8_t((x ^ y) * 8), 255};
  scene.blitRect(tile, -6, 20, CIntRect{0, 4, 16, 8});
  scene.blitRect(tile, 36, 40, CIntRect{20, 0, 12, 12});
  scene.blendRect(tile, CIntRect{2, 36, 28, 10}, 0.3);
  scene.blendRect(tile, CIntRect{44, 14, 18, 4}, 0.0039);
  scene.columnLinearRamp(62, 20, 40, 255, 255, 255, 0, 32767);
}

TEST(RasterGolden, SceneMatchesTheCommittedPicture)
{
  CLinearBitmap scene;
  drawScene(scene);
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(zantest::matchesGolden("raster-scene", scene.getPixels(), int32_t(scene.getWidth()),
                                     int32_t(scene.getHeight()), scene.getStride(),
                                     {{kCurvedArea.x, kCurvedArea.y, kCurvedArea.width, kCurvedArea.height, 1}}));
}

} // namespace
