// One small scene through every primitive of the bitmap, compared with a
// committed golden picture: a change in any primitive's pixels shows here
// even where the unit tables do not look.

#include "Sources/Other/Raster/BrushCache.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/CurveInfo.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "tests/ui/GoldenImage.h"
#include "tests/ui/RasterTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

using zan::CColor;
using zan::CCurveInfo;
using zan::CCurvePoint;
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

namespace {

// A response-like curve: a peak and a dip on a level, in rational terms only
// so that every machine computes the same samples.
double bump(double x, double centre, double width)
{
  const double u = (x - centre) / width;
  return 1 / (1 + u * u);
}

std::vector<CCurvePoint> samples(double (*shape)(double))
{
  std::vector<CCurvePoint> points;
  for (int32_t x = 0; x < 256; ++x)
    points.push_back(CCurvePoint{double(x), shape(x)});
  return points;
}

double response(double x)
{
  return 70 - 38 * bump(x, 80, 14) + 30 * bump(x, 180, 22);
}

double lowShelf(double x)
{
  return 112 - 20 * bump(x, 40, 10) - 26 * bump(x, 215, 16);
}

double ripple(double x)
{
  return 18 + 10 * bump(x, 128, 30) - 6 * bump(x, 30, 8);
}

// Everything drawn twice, as two tiles of one bitmap, so that a seam shows.
void drawTiled(CLinearBitmap& scene, const CCurveInfo& curve, int32_t yOrigin = 0)
{
  curve.draw(scene, 0, yOrigin, CIntRect{0, 0, 128, 128});
  curve.draw(scene, 0, yOrigin, CIntRect{128, 0, 128, 128});
}

void drawCurveScene(CLinearBitmap& scene)
{
  ASSERT_EQ(scene.resize(256, 128, true), nullptr);
  CColor slate, teal, orange, white, yellow, rose, green, sky;
  slate.setLinear(30, 34, 44);
  teal.setLinear(0, 160, 150);
  orange.setLinear(255, 128, 0);
  white.setLinear(255, 255, 255);
  yellow.setLinear(250, 220, 60);
  rose.setLinear(240, 70, 110);
  green.setLinear(90, 230, 90);
  sky.setLinear(140, 190, 255);
  scene.fillRect(CIntRect{0, 0, 256, 128}, slate, 255, 1.0);
  zan::CBrushCache pens;

  const std::vector<CCurvePoint> responsePoints = samples(response);
  CCurveInfo fill;
  fill.routine = CCurveInfo::chooseRoutine(256, true, true, true, nullptr);
  fill.points = responsePoints.data();
  fill.count = 256;
  fill.color = &teal;
  fill.opacity = 0.7;
  fill.areaTop = 0;
  fill.areaHeight = 128;
  fill.mode = 1;
  fill.g1 = 1.0;
  fill.g2 = 0.25;
  fill.g3 = 0.55;
  drawTiled(scene, fill);

  const std::vector<CCurvePoint> shelfPoints = samples(lowShelf);
  CCurveInfo shelf = fill;
  shelf.points = shelfPoints.data();
  shelf.color = &orange;
  shelf.opacity = 0.8;
  shelf.areaTop = 64;
  shelf.areaHeight = 64;
  shelf.mode = 0;
  shelf.g1 = 1.35;
  shelf.g2 = 0.85;
  shelf.g3 = 1.0;
  drawTiled(scene, shelf);

  // The response stroked at three widths: as a graph, as a curve, and as a
  // coarser polyline at partial opacity.
  CCurveInfo thin;
  thin.routine = CCurveInfo::chooseRoutine(256, false, true, false, &pens.get(1.0));
  thin.points = responsePoints.data();
  thin.count = 256;
  thin.color = &white;
  thin.pen = &pens.get(1.0);
  drawTiled(scene, thin);

  CCurveInfo medium = thin;
  medium.routine = CCurveInfo::chooseRoutine(256, false, false, false, &pens.get(2.5));
  medium.color = &yellow;
  medium.pen = &pens.get(2.5);
  drawTiled(scene, medium, -16);

  std::vector<CCurvePoint> coarse;
  for (int32_t x = 0; x < 256; x += 6)
    coarse.push_back(CCurvePoint{double(x) + 0.5, response(x) + 0.25});
  CCurveInfo wide = medium;
  wide.points = coarse.data();
  wide.count = int32_t(coarse.size());
  wide.color = &rose;
  wide.opacity = 0.6;
  wide.pen = &pens.get(6.0);
  drawTiled(scene, wide, 18);

  // The aliased one-pixel routines.
  const std::vector<CCurvePoint> ripplePoints = samples(ripple);
  CCurveInfo line;
  line.routine = CCurveInfo::chooseRoutine(256, true, true, false, nullptr);
  line.points = ripplePoints.data();
  line.count = 256;
  line.color = &green;
  drawTiled(scene, line);

  const std::vector<CCurvePoint> zigzag{{4.5, 4.5}, {60.2, 26.7}, {110.5, 6.5}, {170.9, 40.1}, {251.5, 10.5}};
  CCurveInfo polyline;
  polyline.routine = CCurveInfo::chooseRoutine(5, true, false, false, nullptr);
  polyline.points = zigzag.data();
  polyline.count = 5;
  polyline.color = &sky;
  polyline.opacity = 0.6;
  drawTiled(scene, polyline);
}

TEST(RasterGolden, CurveSceneMatchesTheCommittedPicture)
{
  CLinearBitmap scene;
  drawCurveScene(scene);
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(zantest::matchesGolden("curve-scene", scene.getPixels(), int32_t(scene.getWidth()),
                                     int32_t(scene.getHeight()), scene.getStride()));
}

} // namespace
