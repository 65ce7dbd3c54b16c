// The audio side applies queued value sets to its own copies of the
// parameter storages and clamps them: once the groups have their size,
// nothing comes from the system allocator, no mutex is waited on, no I/O.

#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Audio/Params/AudioParamStorage.h"
#include "tests/audio/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <cmath>

using zantest::RealtimeProbe;

namespace {

TEST(RealtimeParamStorage, ValueSetsAndClampingOnStoragesOfSteadySize)
{
  zan::CAudioParamLayout layout;
  layout.elementSize = 2;
  zan::CAudioParamInfo desc;
  desc.setLayout(layout);
  desc.addRange(0, 1);
  desc.addRange(-10, 10);

  const double band[] = {0.25, 3, 0.5, -3, 0.75, NAN, 0.125, 40};
  zan::CAudioParamValueSet whole;
  whole.group = zan::CAudioParamValueSet::kWholeStorage;
  whole.count = 4;
  whole.layout = layout;
  whole.values = band;
  zan::CAudioParamValueSet one = whole;
  one.group = 1;
  one.first = 2;
  one.count = 1;
  zan::CAudioParamValueSet grow = one;
  grow.first = 6; // a gap filled from the base values
  grow.truncate = true;

  zan::CAudioParamStorage storage;
  // Once through, so every block the sets need has been in the pool.
  auto round = [&] {
    storage.applyValues(whole);
    storage.applyValues(one);
    storage.applyValues(grow);
    storage.clampValues(desc);
  };
  round();
  round();
  RealtimeProbe probe;
  for (int i = 0; i < 16; ++i)
    round();
  zantest::expectNoViolations(probe.stop(), "value sets");
  ASSERT_EQ(storage.getGroupCount(), 2);
  EXPECT_EQ(storage.getElementCount(1), 7);
  EXPECT_EQ(storage.getGroupValues(0)[5], -10.0); // NaN clamped
}

} // namespace
