/*
 * Owns the sample storage, channel pointer tables and AudioBusBuffers records for one VST3 process
 * call. configure sizes everything once through build, which gives each bus one contiguous block
 * of channels × maxSamples samples and points its record at a pointer table into that block.
 * data() then only resets the records and fills ProcessData around them for each block. configure
 * must come first; until then both bus sets are empty and data() reports no busses.
 */
#include "tools/vst3host/ProcessBuffers.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace zan {

void CProcessBuffers::configure(int32_t symbolicSampleSize, int32_t maxSamples,
                                const std::vector<int32_t>& inputBusChannels,
                                const std::vector<int32_t>& outputBusChannels)
{
  mSampleSize = symbolicSampleSize;
  // A negative maxSamples becomes 0, so the size_t products in build cannot wrap around.
  mMaxSamples = maxSamples > 0 ? maxSamples : 0;
  build(mInputs, inputBusChannels);
  build(mOutputs, outputBusChannels);
}

void CProcessBuffers::build(CBusSet& set, const std::vector<int32_t>& busChannels)
{
  // Replacing the whole set drops any earlier layout, so a second configure starts from nothing.
  set = CBusSet();
  const bool is64 = mSampleSize == kSample64;
  for (int32_t channels : busChannels) {
    const size_t n = size_t(channels > 0 ? channels : 0);
    // Only the configured sample size gets storage. The other vector is still pushed, empty, so
    // all five vectors keep one entry per bus at the same index.
    set.samples32.emplace_back(is64 ? 0 : n * size_t(mMaxSamples), 0.0f);
    set.samples64.emplace_back(is64 ? n * size_t(mMaxSamples) : 0, 0.0);
    set.pointers32.emplace_back(n, nullptr);
    set.pointers64.emplace_back(n, nullptr);
    // Channel c starts c × maxSamples into the bus's block: with 2 channels and 256 samples,
    // channel 1 begins at sample 256. When the outer vector grows, moving an inner vector keeps
    // its heap buffer, so these pointers stay valid.
    for (size_t c = 0; c < n; ++c) {
      if (is64)
        set.pointers64.back()[c] = set.samples64.back().data() + c * size_t(mMaxSamples);
      else
        set.pointers32.back()[c] = set.samples32.back().data() + c * size_t(mMaxSamples);
    }
    AudioBusBuffers bus{};
    bus.numChannels = int32(n);
    if (is64)
      bus.channelBuffers64 = set.pointers64.back().data();
    else
      bus.channelBuffers32 = set.pointers32.back().data();
    set.busses.push_back(bus);
  }
}

float* CProcessBuffers::channel32(CBusSet& set, int32_t bus, int32_t channel)
{
  if (mSampleSize != kSample32 || bus < 0 || size_t(bus) >= set.busses.size() || channel < 0 ||
      channel >= set.busses[size_t(bus)].numChannels)
    return nullptr;
  return set.pointers32[size_t(bus)][size_t(channel)];
}

double* CProcessBuffers::channel64(CBusSet& set, int32_t bus, int32_t channel)
{
  if (mSampleSize != kSample64 || bus < 0 || size_t(bus) >= set.busses.size() || channel < 0 ||
      channel >= set.busses[size_t(bus)].numChannels)
    return nullptr;
  return set.pointers64[size_t(bus)][size_t(channel)];
}

ProcessData& CProcessBuffers::data(int32_t numSamples, IParameterChanges* inputChanges,
                                   IParameterChanges* outputChanges, ProcessContext* context)
{
  // The plug-in may have changed the records (silence flags): start afresh.
  for (CBusSet* set : {&mInputs, &mOutputs}) {
    // Index b also indexes pointers32 and pointers64, because build pushes one entry to each of
    // them per bus.
    for (size_t b = 0; b < set->busses.size(); ++b) {
      set->busses[b].silenceFlags = 0;
      if (mSampleSize == kSample64)
        set->busses[b].channelBuffers64 = set->pointers64[b].data();
      else
        set->busses[b].channelBuffers32 = set->pointers32[b].data();
    }
  }
  mData.processMode = kRealtime;
  mData.symbolicSampleSize = mSampleSize;
  // Clamped to 0..maxSamples: 5000 with 4096 configured gives 4096, and -3 gives 0. The plug-in
  // therefore never reads past a channel's block.
  mData.numSamples = numSamples < 0 ? 0 : numSamples > mMaxSamples ? mMaxSamples : numSamples;
  mData.numInputs = int32(mInputs.busses.size());
  mData.numOutputs = int32(mOutputs.busses.size());
  // With no busses the array is null rather than a pointer into an empty vector.
  mData.inputs = mInputs.busses.empty() ? nullptr : mInputs.busses.data();
  mData.outputs = mOutputs.busses.empty() ? nullptr : mOutputs.busses.data();
  mData.inputParameterChanges = inputChanges;
  mData.outputParameterChanges = outputChanges;
  mData.inputEvents = nullptr;
  mData.outputEvents = nullptr;
  mData.processContext = context;
  return mData;
}

} // namespace zan
