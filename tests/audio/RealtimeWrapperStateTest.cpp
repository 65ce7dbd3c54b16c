// The first host call after the arrangement and set-up: setBusArrangements
// stores the accepted channel counts, so the priming pass of setupProcessing
// lays out what the host's first block brings, and that block takes nothing
// from the system, waits on nothing and writes nothing.

#include "Sources/Audio/Graph/AudioProcessBase.h"
#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "tests/audio/RealtimeProbe.h"
#include "tests/tools/ProductTestUtil.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"
#include "vst3/helpers/IPtr.h"

namespace zantest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

using RealtimeWrapperState = ProductWorld;

TEST_F(RealtimeWrapperState, TheFirstCallAfterTheArrangementAllocatesNothing)
{
  struct Case
  {
    const char* name;
    SpeakerArrangement in;
    SpeakerArrangement out;
    int32 inChannels;
    int32 outChannels;
  };
  const Case cases[] = {
      {"stereo", SpeakerArr::kStereo, SpeakerArr::kStereo, 2, 2},
      {"mono to stereo", SpeakerArr::kMono, SpeakerArr::kStereo, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* effect = static_cast<zan::CAudioWrapperVST3*>(
        static_cast<IAudioProcessor*>(zan::CAudioWrapperVST3::createInstance(nullptr)));
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->initialize(nullptr), kResultOk);
    SpeakerArrangement in = c.in;
    SpeakerArrangement out = c.out;
    ASSERT_EQ(effect->setBusArrangements(&in, 1, &out, 1), kResultTrue);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    ASSERT_EQ(effect->setupProcessing(setup), kResultOk);
    ASSERT_EQ(effect->setActive(1), kResultOk);
    ASSERT_EQ(effect->setProcessing(1), kResultOk);
    // The priming pass laid out the arranged inputs already.
    EXPECT_EQ(effect->inputLink->channelCount(), uint32_t(c.inChannels));

    zan::CProcessBuffers buffers;
    buffers.configure(kSample32, 512, {c.inChannels}, {c.outChannels});
    for (int32 ch = 0; ch < c.inChannels; ++ch)
      buffers.input32(0, ch)[0] = 0.5f;
    IPtr<zan::CHostParameterChanges> changes = owned(new zan::CHostParameterChanges(effect->extParamList->count(), 4));
    ProcessData& data = buffers.data(512, changes.get());

    RealtimeProbe probe;
    const tresult answer = effect->process(data);
    const RealtimeViolations seen = probe.stop();
    EXPECT_EQ(answer, kResultOk);
    expectNoViolations(seen, c.name);
    EXPECT_EQ(effect->getInputChannelCount(), uint32(c.inChannels));
    EXPECT_EQ(effect->getOutputChannelCount(), uint32(c.outChannels));

    ASSERT_EQ(effect->setProcessing(0), kResultOk);
    ASSERT_EQ(effect->setActive(0), kResultOk);
    effect->release();
  }
}

} // namespace
} // namespace zantest
