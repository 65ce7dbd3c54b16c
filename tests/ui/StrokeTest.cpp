// Anti-aliased strokes: segment clipping, the coverage buffer's spans and
// maximum rule, the blend through the coverage, and the limits of the
// fixed-point stamp positions.

#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Other/Raster/Brush.h"
#include "Sources/Other/Raster/ClipSegment.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/CurveInfo.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/Other/Raster/StrokeCoverage.h"
#include "tests/ui/RasterTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <utility>
#include <vector>

using zan::CBrush;
using zan::CClipBounds;
using zan::CCurveInfo;
using zan::CCurvePoint;
using zan::CIntRect;
using zan::CLinearBitmap;
using zan::CPixel;
using zan::CStrokeCoverage;
using zantest::pixelsOf;
using zantest::kBlack;
using zantest::prepare;

namespace {


// A pen read from a record: size s, sub-pixel bits, radius field, width and
// the stamp bytes.
void readPen(CBrush& pen, uint32_t size, uint32_t bits, double radius, double width, const std::vector<uint8_t>& stamps)
{
  std::vector<uint8_t> record(28);
  const uint32_t count = uint32_t(stamps.size());
  std::memcpy(&record[0], &radius, 8);
  std::memcpy(&record[8], &width, 8);
  std::memcpy(&record[16], &size, 4);
  std::memcpy(&record[20], &bits, 4);
  std::memcpy(&record[24], &count, 4);
  record.insert(record.end(), stamps.begin(), stamps.end());
  zan::CMemoryReader reader(record.data(), int32_t(record.size()));
  ASSERT_EQ(pen.read(reader), nullptr);
}

// One pixel, no sub-positions, radius field 0: a point (x, y) covers exactly
// bitmap pixel (x, y). Of no width, it lays one stamp per segment.
void pointPen(CBrush& pen, uint8_t value)
{
  readPen(pen, 1, 0, 0.0, 0.0, {value});
}

// Coverage of bitmap pixel (x, y), margins included; 0 outside the span.
int coverageAt(const CStrokeCoverage& coverage, int32_t x, int32_t y)
{
  const uint8_t* row = coverage.row(y + CStrokeCoverage::kMargin);
  const int32_t column = x + CStrokeCoverage::kMargin;
  if (CStrokeCoverage::start(row) < 0 || column < CStrokeCoverage::start(row) || column >= CStrokeCoverage::end(row))
    return 0;
  return CStrokeCoverage::bytes(row)[column];
}

// Every covered pixel of the buffer, margins included.
std::set<std::pair<int32_t, int32_t>> coveredPixels(const CStrokeCoverage& coverage)
{
  std::set<std::pair<int32_t, int32_t>> out;
  const int32_t m = CStrokeCoverage::kMargin;
  for (int32_t y = -m; y < int32_t(coverage.height) + m; ++y)
    for (int32_t x = -m; x < int32_t(coverage.width) + m; ++x)
      if (coverageAt(coverage, x, y) > 0)
        out.insert({x, y});
  return out;
}

std::vector<int> coverageOf(const CStrokeCoverage& coverage)
{
  std::vector<int> out;
  const int32_t m = CStrokeCoverage::kMargin;
  for (int32_t y = -m; y < int32_t(coverage.height) + m; ++y)
    for (int32_t x = -m; x < int32_t(coverage.width) + m; ++x)
      out.push_back(coverageAt(coverage, x, y));
  return out;
}

CCurveInfo strokeOf(const std::vector<CCurvePoint>& points, const CBrush& pen, double opacity = 1.0)
{
  CCurveInfo curve;
  curve.points = points.data();
  curve.count = int32_t(points.size());
  curve.pen = &pen;
  curve.opacity = opacity;
  return curve;
}

TEST(ClipSegment, CutsToTheRectangle)
{
  const CClipBounds box{0, 0, 10, 10};
  struct Case
  {
    const char* what;
    double in[4];
    bool nothing;
    double out[4];
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"inside", {1, 2, 9, 8}, false, {1, 2, 9, 8}},
      {"on the edges", {0, 0, 10, 10}, false, {0, 0, 10, 10}},
      {"left of it", {-5, 1, -1, 9}, true, {}},
      {"below it", {1, 11, 9, 20}, true, {}},
      {"across the left edge", {-10, 0, 10, 10}, false, {0, 5, 10, 10}},
      {"across both sides", {-10, 5, 20, 5}, false, {0, 5, 10, 5}},
      {"in through a corner's two edges", {-4, -2, 6, 8}, false, {-0, 2, 6, 8}},
      {"past a corner", {-5, 4, 4, -5}, true, {}},
      {"from below to the right", {6, 15, 15, 6}, true, {}},
      {"vertical through", {5, -5, 5, 15}, false, {5, 0, 5, 10}},
      {"not a number", {nan, 1, 2, 3}, true, {}},
      {"infinite end", {1, 1, inf, 1}, true, {}},
      {"huge ends", {-1e308, -1e308, 1e308, 1e308}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double x1 = c.in[0], y1 = c.in[1], x2 = c.in[2], y2 = c.in[3];
    EXPECT_EQ(zan::clipSegment(box, x1, y1, x2, y2), c.nothing);
    if (c.nothing)
      continue;
    EXPECT_DOUBLE_EQ(x1, c.out[0]);
    EXPECT_DOUBLE_EQ(y1, c.out[1]);
    EXPECT_DOUBLE_EQ(x2, c.out[2]);
    EXPECT_DOUBLE_EQ(y2, c.out[3]);
  }
}

TEST(Stroke, HorizontalStrokeAtAnIntegerRowIsSymmetricAboutIt)
{
  CBrush pen;
  pen.build(4, 2.0);
  CLinearBitmap bitmap;
  prepare(bitmap, 40, 20, kBlack);
  CStrokeCoverage* coverage = bitmap.strokeCoverage();
  ASSERT_NE(coverage, nullptr);
  const std::vector<CCurvePoint> line{{5, 10}, {30, 10}};
  CLinearBitmap::strokePolyline(*coverage, line.data(), 2, pen, 0, 0);
  for (int32_t x = 5; x <= 30; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(coverageAt(*coverage, x, 10), 255);
    EXPECT_GT(coverageAt(*coverage, x, 9), 0);
    EXPECT_EQ(coverageAt(*coverage, x, 9), coverageAt(*coverage, x, 11));
    EXPECT_EQ(coverageAt(*coverage, x, 8), 0);
    EXPECT_EQ(coverageAt(*coverage, x, 12), 0);
  }
  // The ends are round and fade the same way on both sides of the row.
  EXPECT_GT(coverageAt(*coverage, 4, 10), 0);
  EXPECT_EQ(coverageAt(*coverage, 4, 9), coverageAt(*coverage, 4, 11));
  EXPECT_EQ(coverageAt(*coverage, 3, 10), 0);
}

// Stamps laid at chosen columns against the rule every row keeps: its span
// runs from the leftmost to the rightmost stamp byte laid, each byte the
// largest laid on it, 0 where none was (stale bytes of an earlier stroke
// never show).
TEST(Stroke, CoverageRowsKeepTheirSpanAndTheLargestValue)
{
  const int32_t s = 4;
  const std::vector<uint8_t> stamp{10, 200, 120, 30, 40, 90, 250, 5, 1, 2, 3, 4, 60, 60, 60, 60};
  CBrush pen;
  readPen(pen, s, 0, 0.0, 1.0, stamp);
  struct Case
  {
    const char* what;
    std::vector<int32_t> columns;
  };
  const Case cases[] = {
      {"an empty row", {10}},
      {"inside the span", {10, 14, 12}},
      {"overlapping its end", {10, 12}},
      {"after a gap", {10, 20}},
      {"touching its end", {10, 14}},
      {"overlapping its start", {20, 17}},
      {"before a gap", {20, 12}},
      {"at the buffer's edges", {0, 40 + 32 - s}},
      {"back and forth", {30, 26, 33, 22, 29, 29}},
  };
  CLinearBitmap bitmap;
  prepare(bitmap, 40, 8, kBlack);
  CStrokeCoverage* coverage = bitmap.strokeCoverage();
  ASSERT_NE(coverage, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(coverage->data, 0xAA, size_t(coverage->rowLength) * coverage->rowCount());
    coverage->setPen(pen.getStamps(), s, 0);
    coverage->clearRows();
    const int32_t y = 3;
    for (int32_t column : c.columns)
      CLinearBitmap::accumulateStrokeCoverage(*coverage, column << 20, y << 20, 0, 0, 1);
    for (int32_t r = 0; r < s; ++r) {
      std::vector<int> expected(40 + 32, -1);
      int32_t from = 1 << 30, to = -1;
      for (int32_t column : c.columns) {
        from = std::min(from, column);
        to = std::max(to, column + s);
        for (int32_t i = 0; i < s; ++i)
          expected[size_t(column + i)] = std::max(expected[size_t(column + i)], int(stamp[size_t(r * s + i)]));
      }
      const uint8_t* row = coverage->row(y + r);
      ASSERT_EQ(CStrokeCoverage::start(row), from) << "row " << r;
      ASSERT_EQ(CStrokeCoverage::end(row), to) << "row " << r;
      for (int32_t x = from; x < to; ++x)
        EXPECT_EQ(int(CStrokeCoverage::bytes(row)[x]), std::max(expected[size_t(x)], 0)) << "row " << r << " x " << x;
    }
    EXPECT_LT(CStrokeCoverage::start(coverage->row(y - 1)), 0);
    EXPECT_LT(CStrokeCoverage::start(coverage->row(y + s)), 0);
  }
}

TEST(Stroke, DoublingBackDrawsNoDarkerWhileDirectStampsCompound)
{
  CBrush pen;
  pen.build(4, 2.0);
  const CCurvePoint a{5.3, 10.2};
  const CCurvePoint b{30.7, 12.9};
  CLinearBitmap bitmap;
  prepare(bitmap, 40, 24, kBlack);
  CStrokeCoverage* coverage = bitmap.strokeCoverage();
  ASSERT_NE(coverage, nullptr);
  const auto stroke = [&](const std::vector<CCurvePoint>& points) {
    CLinearBitmap::strokePolyline(*coverage, points.data(), int32_t(points.size()), pen, 0, 0);
    return coverageOf(*coverage);
  };
  const std::vector<int> forward = stroke({a, b});
  const std::vector<int> backward = stroke({b, a});
  const std::vector<int> doubled = stroke({a, b, a});
  for (size_t i = 0; i < doubled.size(); ++i)
    ASSERT_EQ(doubled[i], std::max(forward[i], backward[i])) << i;

  // Through the coverage the overlap is blended once: the full middle of a
  // line at half opacity is half white either way.
  const CIntRect whole{0, 0, 40, 24};
  const std::vector<CCurvePoint> oneWay{{5, 10}, {30, 10}};
  const std::vector<CCurvePoint> backAgain{{5, 10}, {30, 10}, {5, 10}};
  CLinearBitmap once;
  prepare(once, 40, 24, kBlack);
  once.strokeCurve(strokeOf(oneWay, pen, 0.5), 0, 0, whole);
  CLinearBitmap twice;
  prepare(twice, 40, 24, kBlack);
  twice.strokeCurve(strokeOf(backAgain, pen, 0.5), 0, 0, whole);
  EXPECT_EQ(pixelsOf(twice), pixelsOf(once));
  EXPECT_EQ(twice.getPixel(18, 10), (CPixel{127, 127, 127, 255}));

  // Stamped straight into the pixels the same overlap compounds.
  CLinearBitmap directOnce;
  prepare(directOnce, 40, 24, kBlack);
  directOnce.strokePolylineDirect(oneWay.data(), 2, pen, 0, 0, whole, nullptr, 255, 0.1);
  CLinearBitmap directTwice;
  prepare(directTwice, 40, 24, kBlack);
  directTwice.strokePolylineDirect(backAgain.data(), 3, pen, 0, 0, whole, nullptr, 255, 0.1);
  EXPECT_GT(directOnce.getPixel(18, 10).r, 0);
  EXPECT_GT(directTwice.getPixel(18, 10).r, directOnce.getPixel(18, 10).r);
  // Only the three colour bytes change.
  EXPECT_EQ(directTwice.getPixel(18, 10).a, 255);
}

TEST(Stroke, DirectStampsStayInsideTheClip)
{
  CBrush pen;
  pen.build(4, 6.0);
  CLinearBitmap bitmap;
  zantest::preparePattern(bitmap, 40, 24);
  const std::vector<CPixel> before = pixelsOf(bitmap);
  const CIntRect clip{10, 6, 12, 8};
  const std::vector<CCurvePoint> line{{-30, 2}, {15, 10}, {60, 30}};
  bitmap.strokePolylineDirect(line.data(), 3, pen, 0, 0, clip, nullptr, 255, 1.0);
  bool changed = false;
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const bool inside = x >= clip.x && x < clip.x + clip.width && y >= clip.y && y < clip.y + clip.height;
      const bool same = bitmap.getPixel(x, y) == before[size_t(y * 40 + x)];
      if (!inside) {
        ASSERT_TRUE(same) << x << ", " << y;
      }
      changed = changed || !same;
    }
  EXPECT_TRUE(changed);
}

TEST(Stroke, CoverageAndOpacitySetTheBlend)
{
  struct Case
  {
    uint8_t coverage;
    double opacity;
    double colorOpacity;
    uint8_t expected; // white over black
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {1, 1.0, 1.0, 0},     {2, 1.0, 1.0, 0},   {3, 1.0, 1.0, 3},      {255, 1.0, 1.0, 254},
      {255, 0.5, 1.0, 127}, {255, 1.0, 0.5, 127}, {255, 0.25, 1.0, 64}, {255, 4.0, 1.0, 254},
      {255, nan, 1.0, 0},   {128, 0.5, 1.0, 64},
  };
  zan::CColor white;
  white.setLinear(255, 255, 255);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.coverage) << " at " << c.opacity << " x " << c.colorOpacity);
    CBrush pen;
    pointPen(pen, c.coverage);
    white.setOpacity(c.colorOpacity);
    CLinearBitmap bitmap;
    prepare(bitmap, 8, 8, kBlack);
    const std::vector<CCurvePoint> point{{3, 4}, {3, 4}};
    CCurveInfo curve = strokeOf(point, pen, c.opacity);
    curve.color = &white;
    bitmap.strokeCurve(curve, 0, 0, CIntRect{0, 0, 8, 8});
    EXPECT_EQ(bitmap.getPixel(3, 4), (CPixel{c.expected, c.expected, c.expected, 255}));
    EXPECT_EQ(bitmap.getPixel(4, 4), kBlack);
  }
}

TEST(Stroke, EndStampOnlyAfterALastSegmentThatRemains)
{
  struct Case
  {
    const char* what;
    std::vector<CCurvePoint> points;
    std::set<std::pair<int32_t, int32_t>> covered;
  };
  // One stamp per segment (a one-pixel pen of no width); the
  // buffer spans bitmap pixels -16 to 35 of the 20 x 20 bitmap.
  const Case cases[] = {
      {"inside", {{2, 2}, {12, 2}}, {{2, 2}, {12, 2}}},
      {"last segment cut at the margin", {{2, 2}, {12, 2}, {100, 2}}, {{2, 2}, {12, 2}, {34, 2}}},
      {"first point outside", {{2, -30}, {2, 2}}, {{2, -16}, {2, 2}}},
      {"last segment wholly outside", {{2, 2}, {2, -30}, {10, -30}}, {{2, 2}}},
      {"every segment outside", {{-40, 2}, {-40, 9}, {-50, 12}}, {}},
  };
  CBrush pen;
  pointPen(pen, 255);
  CLinearBitmap bitmap;
  prepare(bitmap, 20, 20, kBlack);
  CStrokeCoverage* coverage = bitmap.strokeCoverage();
  ASSERT_NE(coverage, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLinearBitmap::strokePolyline(*coverage, c.points.data(), int32_t(c.points.size()), pen, 0, 0);
    EXPECT_EQ(coveredPixels(*coverage), c.covered);
  }
}

// Stamp positions are 20-bit fixed point: bitmaps of 2,016 pixels or more a
// side would wrap them outside the buffer, so nothing is drawn there (and,
// under the address sanitizer, nothing outside the bitmap is touched).
TEST(Stroke, LargeBitmapsDrawNothing)
{
  struct Case
  {
    uint32_t width;
    uint32_t height;
    bool draws;
  };
  const Case cases[] = {{2015, 6, true}, {2016, 6, false}, {6, 2016, false}, {4096, 8, false}};
  CBrush pen;
  pen.build(4, 2.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    CLinearBitmap bitmap;
    prepare(bitmap, c.width, c.height, kBlack);
    const std::vector<CCurvePoint> line{{-10, 3}, {double(c.width) + 10, double(c.height) - 3}};
    const CIntRect whole{0, 0, int32_t(c.width), int32_t(c.height)};
    bitmap.strokeCurve(strokeOf(line, pen), 0, 0, whole);
    bool changed = false;
    for (int32_t y = 0; y < int32_t(c.height) && !changed; ++y)
      for (int32_t x = 0; x < int32_t(c.width) && !changed; ++x)
        changed = bitmap.getPixel(x, y) != kBlack;
    EXPECT_EQ(changed, c.draws);
    EXPECT_EQ(bitmap.strokeCoverage() != nullptr, c.draws);
  }
}

TEST(Stroke, CoverageFollowsTheBitmapSize)
{
  CBrush pen;
  pen.build(4, 2.0);
  CLinearBitmap bitmap;
  prepare(bitmap, 30, 10, kBlack);
  const std::vector<CCurvePoint> first{{2, 2}, {20, 6}};
  bitmap.strokeCurve(strokeOf(first, pen), 0, 0, CIntRect{0, 0, 30, 10});
  prepare(bitmap, 80, 60, kBlack);
  const std::vector<CCurvePoint> second{{40, 30}, {78, 58}};
  bitmap.strokeCurve(strokeOf(second, pen), 0, 0, CIntRect{0, 0, 80, 60});
  EXPECT_EQ(bitmap.strokeCoverage()->width, 80u);
  EXPECT_EQ(bitmap.strokeCoverage()->height, 60u);
  EXPECT_NE(bitmap.getPixel(78, 58), kBlack);
  EXPECT_EQ(bitmap.getPixel(2, 2), kBlack);
}

TEST(Stroke, OriginShiftsTheCurveAndTheClipBoundsTheBlend)
{
  CBrush pen;
  pen.build(4, 3.0);
  const std::vector<CCurvePoint> line{{-12, 20}, {30, 4}};
  CLinearBitmap shifted;
  prepare(shifted, 48, 32, kBlack);
  shifted.strokeCurve(strokeOf(line, pen), 10, 3, CIntRect{0, 0, 48, 32});
  CLinearBitmap moved;
  prepare(moved, 48, 32, kBlack);
  const std::vector<CCurvePoint> movedLine{{-2, 23}, {40, 7}};
  moved.strokeCurve(strokeOf(movedLine, pen), 0, 0, CIntRect{0, 0, 48, 32});
  EXPECT_EQ(pixelsOf(shifted), pixelsOf(moved));

  const CIntRect clip{8, 8, 20, 10};
  CLinearBitmap clipped;
  prepare(clipped, 48, 32, kBlack);
  clipped.strokeCurve(strokeOf(movedLine, pen), 0, 0, clip);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 48; ++x) {
      const bool inside = x >= clip.x && x < clip.x + clip.width && y >= clip.y && y < clip.y + clip.height;
      ASSERT_EQ(clipped.getPixel(x, y), inside ? moved.getPixel(x, y) : kBlack) << x << ", " << y;
    }
}

TEST(StrokeGraph, SamplesLieAtConsecutiveColumnsAndFarOnesAreDropped)
{
  CBrush pen;
  pen.build(4, 2.5);
  std::vector<CCurvePoint> samples;
  for (int32_t i = 0; i < 60; ++i)
    samples.push_back(CCurvePoint{3.6 + i, 12 + 8 * std::sin(i * 0.37)});
  std::vector<CCurvePoint> columns = samples;
  for (int32_t i = 0; i < 60; ++i)
    columns[size_t(i)].x = 3 + i;
  const CIntRect clip{20, 0, 16, 24};

  CLinearBitmap reference;
  prepare(reference, 64, 24, kBlack);
  reference.strokeCurve(strokeOf(columns, pen), 0, 0, clip);

  // Only the first x counts; samples beyond the pen's reach of the clip are
  // left out, so neither junk x values nor a wild far sample show.
  std::vector<CCurvePoint> junk = samples;
  for (size_t i = 1; i < junk.size(); ++i)
    junk[i].x = -1000;
  junk[50].y = 1e9;
  junk[2].y = -1e9;
  for (const std::vector<CCurvePoint>* curve : {&samples, &junk}) {
    CLinearBitmap graph;
    prepare(graph, 64, 24, kBlack);
    graph.strokeGraph(strokeOf(*curve, pen), 0, 0, clip);
    EXPECT_EQ(pixelsOf(graph), pixelsOf(reference));
  }

  // Beyond the last sample nothing is left to stroke.
  CLinearBitmap past;
  prepare(past, 64, 24, kBlack);
  const CIntRect right{64 - 4, 0, 4, 24};
  past.strokeGraph(strokeOf(samples, pen), -10, 0, right);
  EXPECT_EQ(pixelsOf(past), std::vector<CPixel>(64 * 24, kBlack));
}

} // namespace
