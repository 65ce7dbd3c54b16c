// The grid a curve leaves: straight lines exactly, the edge cases of the
// point count, the fill beyond the last point and the averaging down.

#include "Sources/Audio/Params/CubicInterpolator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zan::CCubicInterpolator;

TEST(CubicInterpolator, LinearWeightsDrawTheStraightLine)
{
  // Steps finer than a cell leave a cell the line's value at the step that
  // first lands in it, so within half a cell of the exact line; the ends are
  // exact.
  for (int32_t cells : {2, 7, 64}) {
    CCubicInterpolator interpolator;
    interpolator.init(static_cast<uint32_t>(cells), true, 0.5);
    const double x[] = {0.0, 1.0}, y[] = {-2.0, 6.0};
    const double perCell = 8.0 / (cells - 1);
    std::vector<double> out(static_cast<size_t>(cells), 99.0);
    interpolator.interpolate(x, y, 2, out.data(), cells, 1, 99.0);
    EXPECT_EQ(out.front(), -2.0);
    EXPECT_EQ(out.back(), 6.0);
    for (int32_t c = 0; c < cells; ++c)
      EXPECT_NEAR(out[c], -2.0 + c * perCell, 0.5 * perCell + 1e-12) << cells << " cells, cell " << c;
    for (int32_t c = 1; c < cells; ++c)
      EXPECT_GE(out[c], out[c - 1]) << cells << " cells, cell " << c;
  }
}

TEST(CubicInterpolator, CubicPassesThroughItsPointsAndFillsBeyondThem)
{
  CCubicInterpolator interpolator;
  interpolator.init(33, false, 0.5);
  const double x[] = {0.0, 0.25, 0.5}, y[] = {1.0, 3.0, 2.0};
  std::vector<double> out(33, 0.0);
  interpolator.interpolate(x, y, 3, out.data(), 33, 1, -7.0);
  // Cells take the first step that lands in them, so the points are met
  // within a step.
  EXPECT_NEAR(out[0], 1.0, 0.1);
  EXPECT_NEAR(out[8], 3.0, 0.1);
  EXPECT_NEAR(out[16], 2.0, 0.1);
  for (int32_t c = 17; c < 33; ++c)
    EXPECT_EQ(out[c], -7.0) << "cell " << c;
  // The spline bends: it overshoots the middle point on its way down.
  EXPECT_GT(out[9], 2.9);
}

TEST(CubicInterpolator, NoPointOrOnePointFillsTheOutput)
{
  CCubicInterpolator interpolator;
  interpolator.init(9, false, 0.5);
  const double x[] = {0.3}, y[] = {4.5};
  std::vector<double> out(9, -1.0);
  interpolator.interpolate(x, y, 0, out.data(), 9, 2, 3.0);
  EXPECT_EQ(out, (std::vector<double>{0, 0, 0, 0, 0, -1, -1, -1, -1}));
  interpolator.interpolate(x, y, 1, out.data(), 9, 1, 3.0);
  EXPECT_EQ(out, std::vector<double>(9, 4.5));
}

TEST(CubicInterpolator, ShortSegmentContributesItsEndOnly)
{
  // Density 0 makes every segment short: only the segment ends land, the
  // straight line between them fills the cells in between.
  CCubicInterpolator interpolator;
  interpolator.init(11, false, 0.0);
  const double x[] = {0.0, 0.5, 1.0}, y[] = {0.0, 10.0, 0.0};
  std::vector<double> out(11, 0.0);
  interpolator.interpolate(x, y, 3, out.data(), 11, 1, -1.0);
  const std::vector<double> tent{0, 2, 4, 6, 8, 10, 8, 6, 4, 2, 0};
  for (size_t c = 0; c < tent.size(); ++c)
    EXPECT_NEAR(out[c], tent[c], 1e-12) << "cell " << c;
}

TEST(CubicInterpolator, AveragingKeepsTheEdgesAndSkipsTheLastWindowGap)
{
  struct Case
  {
    int32_t cells, q;
    std::vector<double> expected;
  };
  // Cells 0..N-1 hold 0, 1, 2, ... (one step per segment draws the exact
  // line).
  const Case cases[] = {
      {5, 2, {0.0, 1.5, 4.0}},                     // cell 3 does not contribute
      {10, 3, {(0 * 1 + 0 + 1) / 3.0, 3.0, 6.0, (9 * 1 + 8 + 9) / 3.0}}, // h = 2
      {3, 5, {(2 * 2 + 0 + 1 + 2) / 5.0}},         // one value: the last formula wins
  };
  for (const Case& c : cases) {
    CCubicInterpolator interpolator;
    interpolator.init(static_cast<uint32_t>(c.cells), true, 0.0);
    const double x[] = {0.0, 1.0}, y[] = {0.0, static_cast<double>(c.cells - 1)};
    std::vector<double> out(static_cast<size_t>(c.cells), 0.0);
    interpolator.interpolate(x, y, 2, out.data(), c.cells, c.q, 0.0);
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_NEAR(out[i], c.expected[i], 1e-12) << c.cells << " cells by " << c.q << ", value " << i;
  }
}

} // namespace
