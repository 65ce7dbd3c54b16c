#pragma once
// Effects made as a host makes them, for tests that drive process in
// process: a set of effects initialised, set up and processing, released
// together.

#include "Sources/Audio/VST/AudioWrapperVST3.h"

#include <functional>
#include <vector>

namespace zantest {

class ProcessingEffects
{
public:
  ProcessingEffects() = default;
  ~ProcessingEffects()
  {
    for (zan::CAudioWrapperVST3* e : mEffects)
      e->release();
  }
  ProcessingEffects(const ProcessingEffects&) = delete;
  ProcessingEffects& operator=(const ProcessingEffects&) = delete;

  // A new effect processing at rate with that sample size (blocks up to
  // 4096 samples); null when a step fails. beforeStart runs between
  // initialize and the set-up, where a host restores a project's state.
  zan::CAudioWrapperVST3* make(double rate, Steinberg::int32 sampleSize,
                               const std::function<void(zan::CAudioWrapperVST3*)>& beforeStart = nullptr)
  {
    using namespace Steinberg;
    using namespace Steinberg::Vst;
    auto* effect = static_cast<zan::CAudioWrapperVST3*>(
        static_cast<IAudioProcessor*>(zan::CAudioWrapperVST3::createInstance(nullptr)));
    if (!effect)
      return nullptr;
    mEffects.push_back(effect);
    ProcessSetup setup{kRealtime, sampleSize, 4096, rate};
    if (effect->initialize(nullptr) != kResultOk)
      return nullptr;
    if (beforeStart)
      beforeStart(effect);
    if (effect->setupProcessing(setup) != kResultOk || effect->setProcessing(1) != kResultOk)
      return nullptr;
    return effect;
  }

private:
  std::vector<zan::CAudioWrapperVST3*> mEffects;
};

} // namespace zantest
