#pragma once
// The audio side of one processing call as a host lays it out: planar
// channel buffers of 32- or 64-bit samples for each audio bus, the bus
// records pointing at them and the ProcessData around them. configure
// allocates (main thread); data() only fills in the record, so the host's
// audio thread may call it per block.

#include "vst3/AudioProcessor.h"

#include <vector>

namespace zan {

class CProcessBuffers
{
public:
  // One entry per audio bus: its channel count. Samples are zero.
  void configure(int32_t symbolicSampleSize, int32_t maxSamples, const std::vector<int32_t>& inputBusChannels,
                 const std::vector<int32_t>& outputBusChannels);

  int32_t maxSamples() const { return mMaxSamples; }
  int32_t sampleSize() const { return mSampleSize; }
  // Channel c of bus b; null outside what was configured or for the other
  // sample size.
  float* input32(int32_t bus, int32_t channel) { return channel32(mInputs, bus, channel); }
  double* input64(int32_t bus, int32_t channel) { return channel64(mInputs, bus, channel); }
  float* output32(int32_t bus, int32_t channel) { return channel32(mOutputs, bus, channel); }
  double* output64(int32_t bus, int32_t channel) { return channel64(mOutputs, bus, channel); }

  // The record of a block of numSamples (cut to maxSamples). Realtime
  // process mode; the caller may change any field afterwards.
  Steinberg::Vst::ProcessData& data(int32_t numSamples, Steinberg::Vst::IParameterChanges* inputChanges,
                                    Steinberg::Vst::IParameterChanges* outputChanges = nullptr,
                                    Steinberg::Vst::ProcessContext* context = nullptr);

private:
  struct CBusSet
  {
    std::vector<std::vector<float>> samples32;
    std::vector<std::vector<double>> samples64;
    std::vector<std::vector<float*>> pointers32;
    std::vector<std::vector<double*>> pointers64;
    std::vector<Steinberg::Vst::AudioBusBuffers> busses;
  };

  void build(CBusSet& set, const std::vector<int32_t>& busChannels);
  float* channel32(CBusSet& set, int32_t bus, int32_t channel);
  double* channel64(CBusSet& set, int32_t bus, int32_t channel);

  int32_t mSampleSize = Steinberg::Vst::kSample32;
  int32_t mMaxSamples = 0;
  CBusSet mInputs;
  CBusSet mOutputs;
  Steinberg::Vst::ProcessData mData{};
};

} // namespace zan
