#pragma once
// The host's automation of the real-time cases: blocks of 256 stereo samples
// for one effect, each carrying, when asked, four points of random
// parameters, offsets and values, the same ones for the same seed.

#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"
#include "vst3/helpers/IPtr.h"

#include <random>

namespace zantest {

class RandomAutomationBlocks
{
public:
  RandomAutomationBlocks(zan::CAudioWrapperVST3* effect, uint32_t seed)
      : mEffect(effect), mParams(effect->extParamList->count()),
        mChanges(Steinberg::owned(new zan::CHostParameterChanges(mParams, 4))), mRandom(seed)
  {
    mBuffers.configure(Steinberg::Vst::kSample32, 256, {2}, {2});
  }

  // One process call; without automate the block carries no points.
  Steinberg::tresult play(bool automate = true)
  {
    mChanges->clear();
    using Steinberg::int32;
    if (automate)
      for (int p = 0; p < 4; ++p)
        mChanges->addPoint(Steinberg::Vst::ParamID(std::uniform_int_distribution<int32>(1, mParams - 1)(mRandom)),
                           std::uniform_int_distribution<int32>(0, 255)(mRandom),
                           std::uniform_real_distribution<double>(0.0, 1.0)(mRandom));
    return mEffect->process(mBuffers.data(256, mChanges.get()));
  }

private:
  zan::CAudioWrapperVST3* mEffect;
  Steinberg::int32 mParams;
  zan::CProcessBuffers mBuffers;
  Steinberg::IPtr<zan::CHostParameterChanges> mChanges;
  std::mt19937 mRandom;
};

} // namespace zantest
