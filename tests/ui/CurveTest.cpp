// The curve routines: the choice table, the one-pixel polyline, the column
// runs of graph curves and the gradient fills.

#include "Sources/Other/Raster/Brush.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/CurveInfo.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "tests/ui/RasterTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using zan::CBrush;
using zan::CColor;
using zan::CCurveInfo;
using zan::CCurvePoint;
using zan::CCurveRoutine;
using zan::CIntRect;
using zan::CLinearBitmap;
using zan::CPixel;
using zantest::pixelsOf;
using zantest::kBlack;
using zantest::prepare;

namespace {


// The bitmap as rows of '#' (changed from the background) and '.'.
std::vector<std::string> marks(const CLinearBitmap& bitmap, CPixel background = kBlack)
{
  std::vector<std::string> rows;
  for (int32_t y = 0; y < int32_t(bitmap.getHeight()); ++y) {
    std::string row;
    for (int32_t x = 0; x < int32_t(bitmap.getWidth()); ++x)
      row += bitmap.getPixel(x, y) == background ? '.' : '#';
    rows.push_back(row);
  }
  return rows;
}

// Samples at consecutive columns from x0 with these rows.
std::vector<CCurvePoint> graph(const std::vector<double>& rows, double x0 = 0)
{
  std::vector<CCurvePoint> points;
  for (size_t i = 0; i < rows.size(); ++i)
    points.push_back(CCurvePoint{x0 + double(i), rows[i]});
  return points;
}

CCurveInfo curveOf(const std::vector<CCurvePoint>& points, CCurveRoutine routine, double opacity = 1.0)
{
  CCurveInfo curve;
  curve.routine = routine;
  curve.points = points.data();
  curve.count = int32_t(points.size());
  curve.opacity = opacity;
  return curve;
}

TEST(CurveRoutine, ChoiceFollowsTheFlags)
{
  CBrush pen;
  pen.build(4, 2.0);
  struct Case
  {
    int32_t count;
    bool thin, graph, gradient, withPen;
    CCurveRoutine expected;
  };
  const Case cases[] = {
      {1, true, false, false, true, &CLinearBitmap::drawNothing},
      {0, false, true, true, true, &CLinearBitmap::drawNothing},
      {2, true, false, false, false, &CLinearBitmap::drawPolyline},
      {2, true, false, true, false, &CLinearBitmap::drawPolyline},
      {2, true, true, false, false, &CLinearBitmap::drawGraph},
      {2, true, true, true, false, &CLinearBitmap::fillUnderCurveGradient},
      {2, false, false, false, false, &CLinearBitmap::drawNothing},
      {2, false, true, true, false, &CLinearBitmap::drawNothing},
      {2, false, false, false, true, &CLinearBitmap::strokeCurve},
      {2, false, false, true, true, &CLinearBitmap::strokeCurve},
      {2, false, true, false, true, &CLinearBitmap::strokeGraph},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << (c.thin ? " thin" : "") << (c.graph ? " graph" : "")
                                      << (c.gradient ? " gradient" : "") << (c.withPen ? " pen" : ""));
    EXPECT_TRUE(CCurveInfo::chooseRoutine(c.count, c.thin, c.graph, c.gradient, c.withPen ? &pen : nullptr) ==
                c.expected);
  }
}

TEST(CurveRoutine, OnePointDrawsNothingWhateverTheRoutine)
{
  CBrush pen;
  pen.build(4, 6.0);
  const std::vector<CCurvePoint> point{{4, 4}};
  const CCurveRoutine routines[] = {&CLinearBitmap::drawPolyline, &CLinearBitmap::drawGraph,
                                    &CLinearBitmap::fillUnderCurveGradient, &CLinearBitmap::strokeCurve,
                                    &CLinearBitmap::strokeGraph};
  for (CCurveRoutine routine : routines) {
    CCurveInfo curve = curveOf(point, routine);
    curve.pen = &pen;
    curve.areaHeight = 8;
    curve.featheredEdge = 1;
    CLinearBitmap bitmap;
    prepare(bitmap, 8, 8, kBlack);
    curve.draw(bitmap, 0, 0, CIntRect{0, 0, 8, 8});
    EXPECT_EQ(pixelsOf(bitmap), std::vector<CPixel>(64, kBlack));
  }
}

TEST(Polyline, OnePixelSegmentsEndOnTheirLastPixel)
{
  const std::vector<CCurvePoint> points{{1.5, 1.5}, {6.2, 1.9}, {6.5, 5.7}};
  CLinearBitmap bitmap;
  prepare(bitmap, 8, 8, kBlack);
  curveOf(points, &CLinearBitmap::drawPolyline).draw(bitmap, 0, 0, CIntRect{0, 0, 8, 8});
  const std::vector<std::string> expected{
      "........", ".######.", "......#.", "......#.", "......#.", "......#.", "........", "........",
  };
  EXPECT_EQ(marks(bitmap), expected);
  EXPECT_EQ(bitmap.getPixel(6, 5), CPixel::white());

  // Half opacity blends with form B (toward white from black: 127), the
  // fourth byte untouched; the origin shifts the points.
  prepare(bitmap, 8, 8, CPixel{0, 0, 0, 9});
  curveOf(points, &CLinearBitmap::drawPolyline, 0.5).draw(bitmap, -1, 1, CIntRect{0, 0, 8, 8});
  EXPECT_EQ(bitmap.getPixel(0, 2), (CPixel{127, 127, 127, 9}));
  EXPECT_EQ(bitmap.getPixel(5, 6), (CPixel{127, 127, 127, 9}));
  EXPECT_EQ(bitmap.getPixel(6, 6), (CPixel{0, 0, 0, 9}));
}

TEST(Polyline, SegmentsAreCutToTheClip)
{
  const CIntRect clip{2, 1, 4, 5};
  struct Case
  {
    const char* what;
    std::vector<CCurvePoint> points;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"crossing it", {{0.5, 3.5}, {7.5, 3.5}},
       {"........", "........", "........", "..####..", "........", "........", "........", "........"}},
      // The end pixel belongs to a last segment that was drawn.
      {"last segment outside", {{3.5, 1.5}, {3.5, 4.5}, {3.5, 7.5}, {7.5, 7.5}},
       {"........", "...#....", "...#....", "...#....", "...#....", "........", "........", "........"}},
      {"wholly outside", {{0.5, 0.5}, {7.5, 0.5}, {7.5, 7.5}}, std::vector<std::string>(8, "........")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLinearBitmap bitmap;
    prepare(bitmap, 8, 8, kBlack);
    curveOf(c.points, &CLinearBitmap::drawPolyline).draw(bitmap, 0, 0, clip);
    EXPECT_EQ(marks(bitmap), c.expected);
  }
}

TEST(Graph, ColumnRunsReachHalfwayAndJoin)
{
  struct Case
  {
    const char* what;
    std::vector<double> rows;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"flat: one pixel a column", {4, 4, 4, 4, 4, 4, 4, 4},
       {"........", "........", "........", "........", "########", "........", "........", "........",
        "........", "........"}},
      // Jumps of 5 rows: 3 rows on each side, down and back up.
      {"jumps of five rows", {2, 2, 2, 7, 7, 7, 2, 2},
       {"........", "........", "###...##", "..#...#.", "..#...#.", "...#.#..", "...#.#..", "...###..",
        "........", "........"}},
      // Rows round half up before the run: 1.5 is 2, 6.4 is 6.
      {"a jump of four", {1.5, 6.4, 6.4, 6.4, 6.4, 6.4, 6.4, 6.4},
       {"........", "........", "#.......", "#.......", ".#......", ".#......", ".#######", "........",
        "........", "........"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLinearBitmap bitmap;
    prepare(bitmap, 8, 10, kBlack);
    const std::vector<CCurvePoint> samples = graph(c.rows);
    curveOf(samples, &CLinearBitmap::drawGraph).draw(bitmap, 0, 0, CIntRect{0, 0, 8, 10});
    EXPECT_EQ(marks(bitmap), c.expected);
  }
}

TEST(Graph, OneSampleLeftOfTheClipJoinsAndFarOnesAreDropped)
{
  const std::vector<double> rows{2, 2, 2, 7, 7, 7, 2, 2};
  const CIntRect clip{3, 0, 3, 10};
  CLinearBitmap whole;
  prepare(whole, 8, 10, kBlack);
  const std::vector<CCurvePoint> samples = graph(rows);
  curveOf(samples, &CLinearBitmap::drawGraph).draw(whole, 0, 0, CIntRect{0, 0, 8, 10});

  const auto drawClipped = [&](const std::vector<CCurvePoint>& points) {
    CLinearBitmap bitmap;
    prepare(bitmap, 8, 10, kBlack);
    curveOf(points, &CLinearBitmap::drawGraph, 0.5).draw(bitmap, 0, 0, clip);
    return marks(bitmap);
  };
  // The clip shows the columns of the whole graph, run for run.
  std::vector<std::string> expected = marks(whole);
  for (std::string& row : expected)
    for (int32_t x = 0; x < 8; ++x)
      if (x < clip.x || x >= clip.x + clip.width)
        row[size_t(x)] = '.';
  EXPECT_EQ(drawClipped(samples), expected);

  // Samples two or more columns off the clip do not count...
  std::vector<CCurvePoint> far = samples;
  far[0].y = 1e6;
  far[1].y = -1e6;
  far[7].y = 1e12;
  EXPECT_EQ(drawClipped(far), expected);
  // ...while the one just left of it starts the first visible run.
  std::vector<CCurvePoint> joined = samples;
  joined[2].y = 9;
  EXPECT_NE(drawClipped(joined), expected);
}

TEST(Graph, OpacityBelowStoreBlendsAndExtremeRowsStayBounded)
{
  CLinearBitmap bitmap;
  prepare(bitmap, 6, 6, kBlack);
  const std::vector<CCurvePoint> samples = graph({3, 3, 3, 3, 3, 3});
  curveOf(samples, &CLinearBitmap::drawGraph, 0.5).draw(bitmap, 0, 0, CIntRect{0, 0, 6, 6});
  EXPECT_EQ(bitmap.getPixel(2, 3), (CPixel{128, 128, 128, 255}));

  // A level of minus infinity or no number at all draws a bounded run.
  prepare(bitmap, 6, 6, kBlack);
  const std::vector<CCurvePoint> wild =
      graph({3, std::numeric_limits<double>::infinity(), 3, std::nan(""), -1e300, 3});
  curveOf(wild, &CLinearBitmap::drawGraph).draw(bitmap, 0, 0, CIntRect{0, 0, 6, 6});
  EXPECT_EQ(bitmap.getPixel(0, 3), CPixel::white());
  EXPECT_EQ(bitmap.getPixel(0, 5), CPixel::white());
  EXPECT_EQ(bitmap.getPixel(5, 3), CPixel::white());
  EXPECT_EQ(bitmap.getPixel(5, 4), kBlack);
}

struct GradientFixture
{
  CColor color;
  CLinearBitmap bitmap;
  std::vector<CCurvePoint> samples;
  std::vector<CCurvePoint> second;
  CCurveInfo curve;

  GradientFixture(uint32_t width, uint32_t height, const std::vector<double>& rows)
  {
    color.setLinear(200, 100, 40);
    prepare(bitmap, width, height, kBlack);
    samples = graph(rows);
    curve = curveOf(samples, &CLinearBitmap::fillUnderCurveGradient);
    curve.color = &color;
    curve.areaTop = 0;
    curve.areaHeight = height;
  }
  void draw(const CIntRect& clip, int32_t xOrigin = 0, int32_t yOrigin = 0)
  {
    curve.draw(bitmap, xOrigin, yOrigin, clip);
  }
  void draw() { draw(CIntRect{0, 0, int32_t(bitmap.getWidth()), int32_t(bitmap.getHeight())}); }
};

// The spectrum displays' settings: brighter than the colour near the area's
// top (clamped at 255), darker toward the base line, which g3 = 1 puts on
// the area's bottom edge: the factor stays there below it.
TEST(GradientFill, ColourModeScalesTheColourByRow)
{
  GradientFixture f(4, 20, {2, 2, 2, 2});
  f.curve.g1 = 1.35;
  f.curve.g2 = 0.85;
  f.curve.g3 = 1.0;
  f.curve.areaTop = 5;
  f.curve.areaHeight = 10;
  f.draw();
  for (int32_t y = 0; y <= 2; ++y)
    EXPECT_EQ(f.bitmap.getPixel(1, y), kBlack) << y;
  // Row 5 is the area's top edge: 1.35 times the colour.
  EXPECT_EQ(f.bitmap.getPixel(1, 5), (CPixel{255, 135, 54, 255}));
  EXPECT_EQ(f.bitmap.getPixel(1, 3).r, 255);
  for (int32_t y = 15; y < 20; ++y)
    EXPECT_EQ(f.bitmap.getPixel(1, y), (CPixel{170, 85, 34, 255})) << y;
  for (int32_t y = 6; y < 15; ++y)
    EXPECT_LT(f.bitmap.getPixel(1, y).g, f.bitmap.getPixel(1, y - 1).g) << y;
}

TEST(GradientFill, OpacityModeFillsTowardTheBaseLine)
{
  // Base line at row 10 (g3 0.5 of 20); the curve above it in the first
  // columns, crossing down, then below it.
  GradientFixture f(6, 20, {3, 3, 3, 15, 15, 15});
  f.color.setLinear(255, 255, 255);
  f.curve.mode = 1;
  f.curve.g1 = 1.0;
  f.curve.g2 = 0.2;
  f.curve.g3 = 0.5;
  f.draw();
  const std::vector<std::string> expected{
      "......", "......", "......", "......", "##....", "##....", "##....", "##....", "##....", "###...",
      "###.##", "....##", "....##", "....##", "....##", "....##", "......", "......", "......", "......",
  };
  EXPECT_EQ(marks(f.bitmap), expected);
  // The base line row is 0.2 of white; the fill grows toward g1 away from it.
  EXPECT_EQ(f.bitmap.getPixel(0, 10).r, 51);
  EXPECT_GT(f.bitmap.getPixel(0, 4).r, f.bitmap.getPixel(0, 9).r);
  EXPECT_GT(f.bitmap.getPixel(5, 15).r, f.bitmap.getPixel(5, 11).r);
}

// Tiles draw the same pixels as one big clip would, and the origin moves the
// samples and the base line alike.
TEST(GradientFill, ClipsAndOriginsAgreeWithOneWholeDrawing)
{
  for (uint8_t mode : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(int(mode));
    // Rows of 3 or more, so that the shifted samples round the same way.
    const std::vector<double> rows{3, 4, 6, 9, 13, 12, 8, 5, 3, 3.2, 3, 4, 7, 11, 15, 16};
    GradientFixture whole(16, 20, rows);
    whole.curve.mode = mode;
    whole.curve.g1 = 1.3;
    whole.curve.g2 = 0.4;
    whole.curve.g3 = 0.6;
    whole.curve.opacity = 0.8;
    whole.draw();

    GradientFixture tiled(16, 20, rows);
    tiled.curve = whole.curve;
    tiled.curve.points = tiled.samples.data();
    tiled.curve.color = &tiled.color;
    for (const CIntRect& tile : {CIntRect{0, 0, 7, 9}, CIntRect{7, 0, 9, 9}, CIntRect{0, 9, 7, 11},
                                 CIntRect{7, 9, 9, 11}})
      tiled.draw(tile);
    EXPECT_EQ(pixelsOf(tiled.bitmap), pixelsOf(whole.bitmap));

    GradientFixture shifted(16, 20, rows);
    for (CCurvePoint& p : shifted.samples) {
      p.x -= 2;
      p.y -= 3;
    }
    shifted.curve = whole.curve;
    shifted.curve.points = shifted.samples.data();
    shifted.curve.color = &shifted.color;
    shifted.curve.areaTop = -3;
    shifted.draw(CIntRect{0, 0, 16, 20}, 2, 3);
    EXPECT_EQ(pixelsOf(shifted.bitmap), pixelsOf(whole.bitmap));
  }
}

TEST(GradientFill, BetweenTwoCurves)
{
  struct Case
  {
    uint8_t mode;
    bool firstAbove;
  };
  for (const Case& c : {Case{0, true}, Case{1, true}, Case{1, false}}) {
    SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << (c.firstAbove ? ", first above" : ", first below"));
    GradientFixture f(3, 16, std::vector<double>(3, c.firstAbove ? 3 : 12));
    const std::vector<CCurvePoint> other = graph(std::vector<double>(3, c.firstAbove ? 12 : 3));
    f.color.setLinear(255, 255, 255);
    f.curve.secondPoints = other.data();
    f.curve.betweenCurves = 1;
    f.curve.mode = c.mode;
    f.curve.g1 = 1.0;
    f.curve.g2 = 0.2;
    f.curve.g3 = 1.0;
    f.draw();
    // From below the upper curve's row through the lower curve's row.
    for (int32_t y = 0; y < 16; ++y)
      EXPECT_EQ(f.bitmap.getPixel(1, y) != kBlack, y >= 4 && y <= 12) << y;
    if (c.mode == 0)
      continue;
    // g2 on the first curve's side, g1 on the second's.
    const int32_t nearFirst = c.firstAbove ? 4 : 12;
    const int32_t nearSecond = c.firstAbove ? 12 : 4;
    EXPECT_LE(f.bitmap.getPixel(1, nearFirst).r, 51);
    EXPECT_GT(f.bitmap.getPixel(1, nearSecond).r, 240);
    for (int32_t y = 5; y <= 12; ++y)
      EXPECT_EQ(f.bitmap.getPixel(1, y).r > f.bitmap.getPixel(1, y - 1).r, c.firstAbove) << y;
  }
}

TEST(GradientFill, FeatheredEdgeFadesTheCurvesOwnRun)
{
  // Above the base line: one row higher, rising from nothing.
  GradientFixture above(3, 20, {5, 5, 5});
  above.curve.featheredEdge = 1;
  above.draw();
  const CPixel fill = above.bitmap.getPixel(1, 6);
  EXPECT_NE(fill, kBlack);
  EXPECT_EQ(above.bitmap.getPixel(1, 3), kBlack);
  EXPECT_EQ(above.bitmap.getPixel(1, 4), kBlack); // factor 0
  const CPixel edge = above.bitmap.getPixel(1, 5);
  EXPECT_GT(edge.r, 0);
  EXPECT_LT(edge.r, fill.r);

  // At or below the base line: fading out from the fill opacity.
  GradientFixture below(3, 20, {10, 10, 10});
  below.curve.featheredEdge = 1;
  below.curve.areaHeight = 4;
  below.curve.mode = 1;
  below.color.setLinear(255, 255, 255);
  below.draw();
  EXPECT_EQ(below.bitmap.getPixel(1, 9).r, 255);   // the fill up to the curve's top
  EXPECT_EQ(below.bitmap.getPixel(1, 10).r, 255);
  EXPECT_EQ(below.bitmap.getPixel(1, 11).r, 127);  // half the edge opacity
  EXPECT_EQ(below.bitmap.getPixel(1, 12), kBlack);
}

} // namespace
