// The framework's pseudo-random generator: its start from a seed and its
// sequence, which the dither, the diffusor's noise and the denormal guard
// rely on staying the same.

#include "Sources/Core/Runtime/MokHash.h"
#include "Sources/Core/Runtime/ProcessSeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// start(1) must give these three state words, so the whole sequence the other consumers depend on
// stays the same.
TEST(MokHash, StartFromOneGivesTheKnownState)
{
  zan::CMokHash g;
  g.start(1);
  EXPECT_EQ(g.seed, 0xF8E5A4ED9648A4F3ull);
  EXPECT_EQ(g.lcg, 0x442A5B4034B2890Cull);
  EXPECT_EQ(g.hash, 0xDF5D33BAEED505E5ull);
}

// The test draws one process seed itself. startFromProcessSeed must then match start with the next
// value, drawn + 1.
TEST(MokHash, ProcessSeedsStartConsecutiveValues)
{
  zan::initProcessSeed();
  const uint64_t drawn = zan::takeProcessSeed();
  zan::CMokHash fromProcess;
  fromProcess.startFromProcessSeed();
  zan::CMokHash expected;
  expected.start(drawn + 1);
  EXPECT_EQ(fromProcess.seed, expected.seed);
  EXPECT_EQ(fromProcess.lcg, expected.lcg);
  EXPECT_EQ(fromProcess.hash, expected.hash);
  zan::releaseProcessSeed();
}

// The noise of n values: which slices of which outputs, and how many steps
// the state moves on.
TEST(MokHash, DenormNoiseTakesSlicesFromTheLowestAndDropsTheRestOfTheLastStep)
{
  const double lowest = -2.2737367544323206e-13;
  const double highest = 2.2736673654932815e-13;
  EXPECT_EQ(double(0) * 0x1p-57 - 0x1p-42, lowest);
  EXPECT_EQ(double(0xFFFF) * 0x1p-57 - 0x1p-42, highest);
  // steps is n / 4 rounded up, since each step yields four values. For example n = 5 takes 2
  // steps, uses 5 of the 8 slices and drops the last 3; n = 0 takes no step.
  const struct
  {
    int n;
    int steps;
  } cases[] = {{1, 1}, {3, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}, {13, 4}, {16, 4}, {0, 0}};
  for (const auto& c : cases) {
    zan::CMokHash state;
    state.start(7);
    zan::CMokHash model = state;
    double out[16] = {};
    zan::fillDenormNoise(state, out, c.n);
    std::vector<double> expected;
    // Each 64-bit step is cut into four 16-bit slices, lowest first. Each slice s maps to s *
    // 2^-57 - 2^-42, so slice 0 gives the lowest value and 0xFFFF the highest.
    for (int s = 0; s < c.steps; ++s) {
      const uint64_t w = model.step();
      for (int k = 0; k < 4; ++k)
        expected.push_back(double((w >> (16 * k)) & 0xFFFF) * 0x1p-57 - 0x1p-42);
    }
    expected.resize(size_t(c.n));
    EXPECT_EQ(std::vector<double>(out, out + c.n), expected) << c.n;
    // The state matches the model only if fillDenormNoise stepped exactly as many times as the
    // model did, not more.
    EXPECT_EQ(state.seed, model.seed) << c.n;
    EXPECT_EQ(state.lcg, model.lcg) << c.n;
    EXPECT_EQ(state.hash, model.hash) << c.n;
  }
  // Over 4096 values from seed 1, every value must stay inside the range.
  zan::CMokHash state;
  state.start(1);
  std::vector<double> many(4096);
  zan::fillDenormNoise(state, many.data(), int32_t(many.size()));
  int zeros = 0;
  for (double v : many) {
    EXPECT_GE(v, lowest);
    EXPECT_LE(v, highest);
    zeros += v == 0.0;
  }
  EXPECT_LT(zeros, 4) << "slice 0x8000 is the only zero";
}

} // namespace

// The adding forms must add the same noise fillDenormNoise gives from the same start state. This
// holds with a separate output and with the output aliasing the source. The float form widens each
// source value to double before adding, and all forms advance the state the same way.
TEST(MokHash, AddingFormsAddTheSameNoiseInPlaceOrNot)
{
  for (int n : {1, 5, 8, 13}) {
    SCOPED_TRACE(n);
    zan::CMokHash start;
    start.start(11);
    double noise[16];
    zan::CMokHash plain = start;
    zan::fillDenormNoise(plain, noise, n);
    double source[16];
    float source32[16];
    for (int i = 0; i < n; ++i) {
      source[i] = 0.25 * (i + 1);
      source32[i] = float(-0.5 * i);
    }
    double out[16];
    zan::CMokHash s64 = start;
    zan::addDenormNoise64(s64, source, out, n);
    zan::CMokHash inPlace = start;
    double same[16];
    std::copy(source, source + n, same);
    zan::addDenormNoise64(inPlace, same, same, n);
    double out32[16];
    zan::CMokHash s32 = start;
    zan::addDenormNoise32(s32, source32, out32, n);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(out[i], source[i] + noise[i]);
      EXPECT_EQ(same[i], source[i] + noise[i]);
      EXPECT_EQ(out32[i], double(source32[i]) + noise[i]);
    }
    for (const zan::CMokHash* s : {&s64, &inPlace, &s32})
      EXPECT_TRUE(s->seed == plain.seed && s->lcg == plain.lcg && s->hash == plain.hash);
  }
}
