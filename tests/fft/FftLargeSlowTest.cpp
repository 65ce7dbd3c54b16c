// The large-size transform from complex order 23 up: the recursion orders of
// every build, the far side of the tile-copy limits and the largest order.
// Arrays of 2^27 values take 2 GiB each; a test holds at most three of them
// and the setup. Spot bins and Parseval stand in for a full reference.

#include "FftLargeFixture.h"
#include "PerBuild.h"

#include <functional>

using namespace zan;
using namespace zan::test;

namespace {

uint64_t hashOf(const Values& v)
{
  uint64_t h = 1469598103934665603u;
  const uint64_t* p = reinterpret_cast<const uint64_t*>(v.data());
  for (uint64_t i = 0; i < 2 * v.count(); ++i)
    h = (h ^ p[i]) * 1099511628211u;
  return h;
}

// Forward out of place (source unchanged) and in place (same bits), spot
// bins and Parseval, then the inverse in place back to N times the input.
void checkTransform(const LargeBuild& build, int32_t m, std::initializer_list<uint64_t> bins,
                    const std::function<void(const FftSpec*)>& checkSetup = {})
{
  const std::string what = label(build, m);
  const uint64_t n = uint64_t(1) << m;
  LargeSetup setup(build, m);
  EXPECT_EQ(setup.get()->workBytes, workBytesOf(build, m)) << what;
  EXPECT_EQ(setup.get()->levelTables[1] != nullptr, m - build.outer[m - 15] > build.directMax) << what;
  EXPECT_EQ(setup.get()->levelTables[2], nullptr) << what;
  if (checkSetup)
    checkSetup(setup.get());
  Values x(n), X(n);
  x.fillRandom(unsigned(m));
  const uint64_t before = hashOf(x);
  build.fwd(setup.get(), x.data(), X.data(), m, setup.work());
  EXPECT_EQ(hashOf(x), before) << what << ": source changed";
  {
    Values inPlace(n);
    inPlace.copyFrom(x);
    build.fwd(setup.get(), inPlace.data(), inPlace.data(), m, setup.work());
    EXPECT_TRUE(inPlace.sameBits(X)) << what << ": in place differs from out of place";
  }
  expectSpotBinsAndParseval(x, X, m, -1, what, bins);
  build.inv(setup.get(), X.data(), X.data(), m, setup.work());
  expectTimesN(X, x, m, what);
}

// Each build's rows where this processor runs it.
TEST(FftLargeSlow, RecursionOrdersOfEveryBuild)
{
  FftBuildRows rows;
  if (rows.run(kLargeSse3.name))
    checkTransform(kLargeSse3, 23, {1, (1u << 22) + 7, (1u << 23) - 3});
  if (rows.run(kLargeSsse3.name))
    checkTransform(kLargeSsse3, 25, {1, (1u << 25) - 3});
  // Sse41: the inner twiddles of order 11, then level 1 (order 17), then level 0.
  if (rows.run(kLargeSse41.name))
    checkTransform(kLargeSse41, 25, {(1u << 24) + 7}, [](const FftSpec* setup) {
      const auto* twiddles = reinterpret_cast<const uint8_t*>(setup->cplxTwiddles);
      const auto* level1 = reinterpret_cast<const uint8_t*>(setup->levelTables[1]);
      const auto* level0 = reinterpret_cast<const uint8_t*>(setup->levelTables[0]);
      EXPECT_EQ(level1 - twiddles, 16 << 11);
      EXPECT_EQ(level0 - level1, 8 << 17);
    });
  if (rows.run(kLargeAvx.name))
    checkTransform(kLargeAvx, 26, {3, (1u << 26) - 1});
  ZAN_SKIP_FFT_ROWS_LEFT_OUT(rows);
}

// Sse41 and Avx copy tile by tile from the source up to 22 and copy first at 23.
TEST(FftLargeSlow, FarSideOfTheTileCopyLimit)
{
  FftBuildRows rows;
  if (rows.run(kLargeSse41.name))
    checkTransform(kLargeSse41, 23, {5, (1u << 23) - 9});
  if (rows.run(kLargeAvx.name))
    checkTransform(kLargeAvx, 23, {2, (1u << 22) + 1});
  ZAN_SKIP_FFT_ROWS_LEFT_OUT(rows);
}

TEST(FftLargeSlow, LargestOrder)
{
  ZAN_SKIP_UNLESS_FFT_BUILD_RUNS(kLargeAvx.name);
  checkTransform(kLargeAvx, 27, {(1u << 26) + 3, (1u << 27) - 1});
}

// 1/N is a power of two: the scaled result is the unscaled one times the
// factor to the bit, also when the inner blocks go through a level.
TEST(FftLargeSlow, ScalingThroughALevel)
{
  const int32_t m = 23;
  const uint64_t n = uint64_t(1) << m;
  LargeSetup plain(kLargeSse3, m), forward(kLargeSse3, m, kFftScaleForward),
    inverse(kLargeSse3, m, kFftScaleInverse);
  Values x(n), want(n), got(n);
  x.fillRandom(3);
  for (bool inv : {false, true}) {
    const auto run = inv ? kLargeSse3.inv : kLargeSse3.fwd;
    const LargeSetup& scaled = inv ? inverse : forward;
    run(plain.get(), x.data(), want.data(), m, plain.work());
    for (uint64_t i = 0; i < 2 * n; ++i)
      want.data()[i] *= scaled.get()->factor;
    run(scaled.get(), x.data(), got.data(), m, plain.work());
    EXPECT_TRUE(got.sameBits(want)) << (inv ? "inverse" : "forward");
  }
}

} // namespace
