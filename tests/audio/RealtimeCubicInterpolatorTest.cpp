// The interpolator's weight table is built by init; interpolate itself, with
// the grid in the caller's array, takes nothing from the system allocator,
// waits on nothing and does no I/O.

#include "Sources/Audio/Params/CubicInterpolator.h"
#include "tests/audio/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(RealtimeCubicInterpolator, InterpolateUsesOnlyTheCallersGrid)
{
  constexpr int32_t kCells = 257;
  const double x[] = {0.0, 0.1, 0.45, 0.5, 0.9};
  const double y[] = {0.0, 1.0, -0.5, 0.25, 2.0};
  double out[kCells];
  zan::CCubicInterpolator cubic;
  cubic.init(kCells, false, 0.5);

  zantest::RealtimeProbe probe;
  cubic.interpolate(x, y, 5, out, kCells, 1, 0.0);
  cubic.interpolate(x, y, 5, out, kCells, 4, -1.0);
  zantest::expectNoViolations(probe.stop(), "cubic curve, whole grid and averaged");

  for (int32_t i = 0; i <= (kCells - 1) / 4; ++i)
    ASSERT_TRUE(std::isfinite(out[i])) << i;
}

} // namespace
