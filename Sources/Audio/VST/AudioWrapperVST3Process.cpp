// The adapter's processing: set-up, the processing switch and process,
// which turns the host's block into one call of the wrapper's block
// processing.

#include "Sources/Audio/VST/AudioWrapperVST3.h"

#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/Processes/ModOutput.h"
#include "Sources/Platform/UnfairLock.h"
#include "vst3/ParameterChanges.h"

namespace zan {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

uint32_t clampCount(int32 count, uint32_t limit)
{
  return count <= 0 ? 0 : (uint32_t(count) < limit ? uint32_t(count) : limit);
}

} // namespace

tresult PLUGIN_API CAudioWrapperVST3::setupProcessing(ProcessSetup& setup)
{
  stopProcessing();
  setSampleRate(setup.sampleRate);
  setOffline(setup.processMode == kOffline);
  processSetup = setup;
  startProcessing();
  return kResultOk;
}

tresult PLUGIN_API CAudioWrapperVST3::setProcessing(TBool state)
{
  if (state)
    startProcessing();
  else
    stopProcessing();
  return kResultOk;
}

void CAudioWrapperVST3::queueHostChanges(IParameterChanges* hostChanges)
{
  if (!hostChanges || !extParamList)
    return;
  const int32 queues = hostChanges->getParameterCount();
  const int64_t params = extParamList->count();
  for (int32 i = 0; i < queues; ++i) {
    IParamValueQueue* queue = hostChanges->getParameterData(i);
    if (!queue)
      continue;
    const ParamID id = queue->getParameterId();
    if (int64_t(id) >= params)
      continue;
    const int32 n = queue->getPointCount();
    if (n <= 0)
      continue;
    const int32 m = n < kChangesPerHostParam ? n : kChangesPerHostParam;
    auto take = [&](int32 point) {
      int32 offset = 0;
      ParamValue value = 0.0;
      if (queue->getPoint(point, offset, value) != kResultOk)
        return;
      // A negative offset counts as the block's start, not as a huge one.
      (void)queueChange({offset > 0 ? uint32_t(offset) : 0u, 1u, int32_t(id), value});
    };
    for (int32 j = 0; j + 1 < m; ++j)
      take(int32(int64_t(j) * n / m));
    take(n - 1);
  }
}

tresult PLUGIN_API CAudioWrapperVST3::process(ProcessData& data)
{
  if (!audioEnv)
    return kResultOk;
  setOffline(data.processMode == kOffline);
  if (data.processContext && useHostBpm)
    setHostTempo(data.processContext->tempo);
  queueHostChanges(data.inputParameterChanges);
  if (data.numInputs <= 0 || data.numOutputs <= 0 || !data.inputs || !data.outputs) {
    applyQueuedChanges();
    return kResultOk;
  }
  const bool is64 = data.symbolicSampleSize == kSample64;

  const AudioBusBuffers& mainIn = data.inputs[0];
  const uint32_t mainChannels = clampCount(mainIn.numChannels, kMaxInputSlots);
  uint32_t sidechain = 0;
  if (data.numInputs >= 2 && data.inputs[1].numChannels > 0) {
    const AudioBusBuffers& bus = data.inputs[1];
    const uint32_t c = uint32_t(bus.numChannels);
    const uint64_t mask = c >= 64 ? ~uint64_t(0) : (uint64_t(1) << c) - 1;
    sidechainBuffers = reinterpret_cast<const void* const*>(bus.channelBuffers32);
    if (bus.channelBuffers32 && (bus.silenceFlags & mask) != mask)
      sidechain = clampCount(bus.numChannels, kMaxInputSlots - mainChannels);
  }
  inputIs64 = is64;
  inputInterleaved = false;
  sidechainIs64 = sidechain > 0 && is64;
  sidechainInterleaved = false;

  AudioBusBuffers& mainOut = data.outputs[0];
  const uint32_t outputs = clampCount(mainOut.numChannels, kMaxOutputChannels);
  outputIs64 = is64;
  outputInterleaved = false;
  bool relayout = false;
  {
    CUnfairLockGuard spin(audioEnv->lock);
    if (mainChannels + sidechain != inputChannelCount || sidechain != sidechainChannelCount) {
      inputChannelCount = mainChannels + sidechain;
      sidechainChannelCount = sidechain;
      layoutChanged = true;
    }
    if (outputs != outputChannelCount) {
      outputChannelCount = outputs;
      layoutChanged = true;
    }
    relayout = layoutChanged;
  }
  modOutput->outputIs64 = outputIs64;
  modOutput->outputInterleaved = outputInterleaved;
  modOutput->outputChannelCount = outputs;
  mainOut.silenceFlags = 0;
  updateChannelLayout();
  if (relayout)
    updateRoutingLabelsTry();

  if (data.numSamples <= 0) {
    applyQueuedChanges();
    return kResultOk;
  }
  processBlock(mainChannels > 0 ? reinterpret_cast<const void* const*>(mainIn.channelBuffers32) : nullptr,
               outputs > 0 ? reinterpret_cast<void* const*>(mainOut.channelBuffers32) : nullptr, data.numSamples);
  return kResultOk;
}

} // namespace zan
