// The product through the effect's process on the audio thread: after the
// first call, host blocks of 1 to 4096 samples with automation at random
// offsets while another thread sets host parameters. Nothing comes from the
// system and nothing is written; the only locks are those the audio thread
// may take (RealtimeAudioLocks.h), the mutexes a bounded number per applied
// point, and a call without changes waits on none.

#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/Params/AudioParamChangeList.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "tests/audio/EffectTestUtil.h"
#include "tests/audio/PoolDrain.h"
#include "tests/audio/RealtimeAudioLocks.h"
#include "Sources/Core/Runtime/MokHash.h"
#include "tests/audio/RealtimeProbe.h"
#include "tests/audio/RandomAutomationBlocks.h"
#include "tests/audio/RealtimeProducer.h"
#include "tests/tools/ProductTestUtil.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"
#include "vst3/helpers/IPtr.h"

#include <atomic>
#include <cmath>
#include <random>
#include <vector>

namespace zantest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

using RealtimeWrapper = ProductWorld;

TEST_F(RealtimeWrapper, HostCallsOfEveryLengthWithAutomation)
{
  ProcessingEffects effects;
  zan::CAudioWrapperVST3* effect = effects.make(48000.0, kSample32);
  ASSERT_NE(effect, nullptr);
  zan::CAudioExtParamList* list = effect->extParamList;
  const int32 params = list->count();
  ASSERT_GT(params, 1);

  // Everything the calls use is made before the probe starts.
  constexpr int kCalls = 10000;
  constexpr int kRoundBound = 400000; // calls waiting for the other thread's round
  constexpr int kPointsPerCall = 3;
  struct Call
  {
    int32 samples;
    ParamID id[kPointsPerCall];
    int32 offset[kPointsPerCall];
    double value[kPointsPerCall];
  };
  std::vector<Call> calls(kCalls);
  std::mt19937 random(2024);
  for (Call& c : calls) {
    c.samples = std::uniform_int_distribution<int32>(1, 4096)(random);
    for (int p = 0; p < kPointsPerCall; ++p) {
      c.id[p] = ParamID(std::uniform_int_distribution<int32>(0, params - 1)(random));
      c.offset[p] = std::uniform_int_distribution<int32>(0, c.samples - 1)(random);
      c.value[p] = std::uniform_real_distribution<double>(0.0, 1.0)(random);
    }
  }
  zan::CProcessBuffers buffers;
  buffers.configure(kSample32, 4096, {2}, {2});
  zan::CMokHash noise;
  noise.start(17);
  for (int32 ch = 0; ch < 2; ++ch)
    for (int32 i = 0; i < 4096; ++i)
      buffers.input32(0, ch)[i] = float(double(int64_t(noise.step() >> 40) - (int64_t(1) << 23)) * 0x1p-26);
  IPtr<zan::CHostParameterChanges> changes = owned(new zan::CHostParameterChanges(params, 16));
  auto run = [&](const Call& c, bool automate) {
    changes->clear();
    if (automate)
      for (int p = 0; p < kPointsPerCall; ++p)
        changes->addPoint(c.id[p], c.offset[p], c.value[p]);
    return effect->process(buffers.data(c.samples, changes.get()));
  };

  // The most locks one applied point takes, counted once per parameter.
  ASSERT_EQ(run(calls[0], true), kResultOk);
  int locksPerPoint = 0;
  for (int32 p = 0; p < params; ++p) {
    RealtimeProbe probe;
    list->at(p)->setNormalized(0.25);
    const RealtimeViolations one = probe.stop();
    locksPerPoint = one.waits > locksPerPoint ? one.waits : locksPerPoint;
  }
  ASSERT_LE(locksPerPoint, 4) << "a few locks per change";

  // Another thread sets a parameter after each call, as an editor would
  // while the host plays: the queue between the two never holds more than
  // a few records, so the framework pool has them in stock. It makes at
  // most one change per call, and the calls are counted.
  std::atomic<int> callsDone{0};
  std::mt19937 values(99);
  int seen = 0;
  RealtimeProducer producer(2 * kRoundBound, [&](int i) {
    const int now = callsDone.load(std::memory_order_acquire);
    if (now == seen)
      return false;
    seen = now;
    list->at(i % params)->setNormalized(std::uniform_real_distribution<double>(0.0, 1.0)(values));
    return true;
  });
  auto call = [&](const Call& c, bool automate) {
    run(c, automate);
    callsDone.fetch_add(1, std::memory_order_release);
  };
  // The producer is running before the probe starts.
  int warmUp = 0;
  ASSERT_TRUE(producer.stepUntilProduced(
      2 * params, [&] { call(calls[size_t(warmUp++) % calls.size()], false); }, "calls before the probe"));
  int producedBefore = producer.produced();

  double sum = 0.0;
  RealtimeProbe automated;
  int automatedCalls = 1;
  for (; automatedCalls < kCalls ||
         (producer.produced() < producedBefore + 2 * params && automatedCalls < kRoundBound);
       ++automatedCalls) {
    const Call& c = calls[size_t(automatedCalls) % calls.size()];
    call(c, true);
    sum += double(buffers.output32(0, 0)[0]) + double(buffers.output32(0, 1)[c.samples - 1]);
  }
  const RealtimeViolations withChanges = automated.stop();
  EXPECT_GE(producer.produced(), producedBefore + 2 * params) << "the other thread's changes kept coming";
  producedBefore = producer.produced();

  // Calls without changes, the other thread still setting parameters: on a
  // busy machine go on until it made a round of every parameter, bounded.
  RealtimeProbe plain;
  for (int i = 0; i < kCalls || (producer.produced() < producedBefore + 2 * params && i < kRoundBound); ++i)
    call(calls[size_t(i) % calls.size()], false);
  const RealtimeViolations withoutChanges = plain.stop();
  producer.stop();

  EXPECT_EQ(withChanges.allocations, 0);
  EXPECT_EQ(withChanges.io, 0);
  EXPECT_LE(withChanges.waits, locksPerPoint * kPointsPerCall * automatedCalls) << "a few per change";
  expectOnlyAudioThreadLocks(withChanges, "host calls with automation");
  expectNoViolations(withoutChanges, "host calls without changes");
  expectOnlyAudioThreadLocks(withoutChanges, "host calls without changes");
  EXPECT_GE(producer.produced(), producedBefore + 2 * params) << "the changes kept coming";
  EXPECT_TRUE(std::isfinite(sum));
}

// Short runs of host calls with automation while another thread sets host
// parameters as fast as it can and the pool's class for the queued copies
// runs dry just before: the audio thread's own copies (of the host's
// automation) still never reach the system, in every one of fifty runs, nor
// do the sections of the IIR bands the automation regenerates. Each run's
// probe sees the other thread's changes arrive.
TEST_F(RealtimeWrapper, AutomationWhileAnotherThreadDrainsThePool)
{
  ProcessingEffects effects;
  zan::CAudioWrapperVST3* effect = effects.make(48000.0, kSample32);
  ASSERT_NE(effect, nullptr);
  zan::CAudioExtParamList* list = effect->extParamList;
  const int32 params = list->count();
  RandomAutomationBlocks blocks(effect, 7);
  auto call = [&](bool automate) { return blocks.play(automate); };
  ASSERT_EQ(call(true), kResultOk);
  // The changes before the drain, then those while the probe watches:
  // enough to outlast its calls on an idle machine, and few enough that a
  // starved audio thread's calls apply them in bounded time.
  constexpr int kChangesBefore = 100;
  constexpr int kChangesPerRun = kChangesBefore + 2000;

  PoolClassDrain drain(zan::kReserveBlockBytes);
  int runsWithAllocations = 0;
  int runsWithoutChanges = 0;
  for (int run = 0; run < 50; ++run) {
    std::mt19937 values(uint32_t(5 + run));
    std::atomic<bool> probing{false};
    RealtimeProducer producer(
        kChangesPerRun,
        [&](int i) {
          if (i > kChangesBefore && !probing.load(std::memory_order_acquire))
            return false;
          list->at(1 + i % (params - 1))->setNormalized(std::uniform_real_distribution<double>(0.0, 1.0)(values));
          return true;
        },
        true);
    ASSERT_TRUE(producer.stepUntilProduced(kChangesBefore, [&] { call(false); }, "calls before the drain"));
    drain.drain();
    // A starved producer gets more calls to make its changes in, bounded.
    const int producedBefore = producer.produced();
    RealtimeProbe probe;
    probing.store(true, std::memory_order_release);
    for (int i = 0; i < 60 || (producer.produced() < producedBefore + 20 && !producer.ended() && i < 20000); ++i)
      call(true);
    const RealtimeViolations seen = probe.stop();
    if (producer.produced() == producedBefore)
      ++runsWithoutChanges;
    producer.stop();
    drain.giveBack();
    EXPECT_EQ(seen.io, 0);
    if (seen.allocations > 0)
      ++runsWithAllocations;
  }
  EXPECT_EQ(runsWithAllocations, 0) << "of 50 runs";
  EXPECT_EQ(runsWithoutChanges, 0) << "of 50 runs: the other thread set parameters while the probe watched";
}

} // namespace
} // namespace zantest
