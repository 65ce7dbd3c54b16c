#pragma once
// Comparing a drawn picture with a committed golden PNG (tests/ui/goldens).
// The picture is always written as <name>.png into the build tree's
// golden-output folder; on a mismatch <name>.diff.png goes beside it (red
// where a byte differs beyond the tolerance, the picture dimmed elsewhere).
// With ZAN_UPDATE_GOLDENS=1 in the environment the golden is rewritten
// instead: look at it before committing.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zantest {

// Bytes inside the area may differ by up to maxDifference (libm-dependent
// colour conversions, for instance); elsewhere they must be equal.
struct ImageTolerance
{
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t maxDifference;
};

::testing::AssertionResult matchesGolden(const std::string& name, const uint8_t* pixels, int32_t width,
                                         int32_t height, int32_t stride,
                                         const std::vector<ImageTolerance>& tolerances = {});

// Per pixel the largest channel difference: up to perChannel passes; at
// most fractionBeyond of the pixels may pass it, none hardLimit.
struct GoldenLimits
{
  int32_t perChannel = 2;
  double fractionBeyond = 0.001;
  int32_t hardLimit = 24;
};

// Compares with the golden within the limits. On failure <name>.actual.png,
// .expected.png and .diff.png go to the golden-output folder. Only the
// test program's switch --update-goldens rewrites the golden.
::testing::AssertionResult matchesGoldenWithin(const std::string& name, const uint8_t* pixels, int32_t width,
                                               int32_t height, int32_t stride, const GoldenLimits& limits = {});

} // namespace zantest
