// Program changes and operator-count changes while the effect processes:
// the main thread selects every program in turn through the edit controller
// (up and back down) and then sweeps the operator count through its range on
// its parameter, while the audio thread runs host blocks. Whatever the
// changes need (reverberation lines, impulses, convolver buffers) is made
// before they reach the blocks: nothing the probe counts happens there.

#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "tests/audio/EffectTestUtil.h"
#include "tests/audio/RealtimeAudioLocks.h"
#include "tests/audio/RealtimeProbe.h"
#include "tests/tools/ProductTestUtil.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"
#include "vst3/helpers/IPtr.h"

#include <functional>
#include <vector>

namespace zantest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

using RealtimeProgramChange = ProductWorld;

constexpr int32 kPrograms = 18;

// Host blocks on the audio thread while change(step) runs for every step.
RealtimeViolations runWhileChanging(zan::CAudioWrapperVST3* effect, int32 block, int steps,
                                    const std::function<void(int)>& change)
{
  zan::CProcessBuffers buffers;
  buffers.configure(kSample32, block, {2}, {2});
  for (int32 c = 0; c < 2; ++c)
    for (int32 i = 0; i < block; ++i)
      buffers.input32(0, c)[i] = (i % 97 == 0) ? 0.5f : 0.0f;
  IPtr<zan::CHostParameterChanges> changes = owned(new zan::CHostParameterChanges(1, 1));
  for (int i = 0; i < 8; ++i)
    effect->process(buffers.data(block, changes.get()));
  return probeWhileChanging([&] { effect->process(buffers.data(block, changes.get())); }, steps, change);
}

TEST_F(RealtimeProgramChange, ProgramsAndOperatorCountsTakeNothingFromTheSystemOnTheAudioThread)
{
  struct Case
  {
    double rate;
    int32 block;
  };
  ProcessingEffects effects;
  for (const Case& c : {Case{44100.0, 32}, Case{44100.0, 256}, Case{96000.0, 32}, Case{96000.0, 256}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, blocks of " << c.block);
    zan::CAudioWrapperVST3* effect = effects.make(c.rate, kSample32);
    ASSERT_NE(effect, nullptr);

    // Every program once on the way up, once on the way down.
    std::vector<int32> programs;
    for (int32 p = 1; p < kPrograms; ++p)
      programs.push_back(p);
    for (int32 p = kPrograms - 2; p >= 0; --p)
      programs.push_back(p);
    const RealtimeViolations bySelection =
        runWhileChanging(effect, c.block, int(programs.size()), [&](int step) {
          EXPECT_EQ(effect->setParamNormalized(zan::CAudioWrapperVST3::kProgramParamTag,
                                               double(programs[size_t(step)]) / (kPrograms - 1)),
                    kResultOk);
        });
    expectNoViolations(bySelection, "program changes");
    expectOnlyAudioThreadLocks(bySelection, "program changes");

    zan::CAudioParam* count =
        effect->processContext.collector->findParam("plugin.modMain.modBrindlehall.mode-params.op-count");
    ASSERT_NE(count->getInfo(), nullptr);
    std::vector<int> counts;
    for (int n = 3; n <= 60; ++n)
      counts.push_back(n);
    for (int n = 59; n >= 3; --n)
      counts.push_back(n);
    const RealtimeViolations bySweep = runWhileChanging(
        effect, c.block, int(counts.size()),
        [&](int step) { count->setValue(0, nullptr, nullptr, double(counts[size_t(step)])); });
    expectNoViolations(bySweep, "operator count sweep");
    expectOnlyAudioThreadLocks(bySweep, "operator count sweep");
  }
}

} // namespace
} // namespace zantest
