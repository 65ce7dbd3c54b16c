// The framework's pseudo-random generator: its start from a seed and its
// sequence, which the dither, the diffusor's noise and the denormal guard
// rely on staying the same.

#include "Sources/Core/Runtime/MokHash.h"
#include "Sources/Core/Runtime/ProcessSeed.h"

#include <gtest/gtest.h>

namespace {

TEST(MokHash, StartFromOneGivesTheKnownState)
{
  zan::CMokHash g;
  g.start(1);
  EXPECT_EQ(g.seed, 0xF8E5A4ED9648A4F3ull);
  EXPECT_EQ(g.lcg, 0x442A5B4034B2890Cull);
  EXPECT_EQ(g.hash, 0xDF5D33BAEED505E5ull);
}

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

} // namespace
