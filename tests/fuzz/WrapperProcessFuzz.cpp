// The effect's process under whatever a host may hand it: bus and channel
// counts beyond the slots, null bus, channel and sample arrays, silence
// flags, sample sizes and modes of any value, negative and huge sample
// offsets, parameter IDs of any value, point counts up to 2^31 - 1 and
// points that fail to read; now and then a new set-up (any rate, those the
// effect ignores among them) or a processing switch. The instance is the
// wrapper tests' fixture product, started once for the run.

#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "product/Startup.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzTempFile.h"
#include "tests/vst3/Unowned.h"
#include "vst3/ParameterChanges.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/lsan_interface.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr int32 kMaxSamples = 4096;
constexpr int32 kMaxChannels = 40;

// Points made up from the queue's seed; nothing is stored per point.
class FuzzQueue final : public zantest::Unowned<IParamValueQueue>
{
public:
  ParamID PLUGIN_API getParameterId() override { return id; }
  int32 PLUGIN_API getPointCount() override { return count; }
  tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) override
  {
    if (index < 0 || index >= count)
      return kResultFalse;
    uint64_t x = seed ^ (uint64_t(uint32_t(index)) * 0x9E3779B97F4A7C15ull);
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    if ((x & 15) == 0)
      return kResultFalse;
    switch ((x >> 4) & 3) {
    case 0:
      sampleOffset = int32(x >> 32); // anything, negative and huge among them
      break;
    case 1:
      sampleOffset = -int32((x >> 40) & 0xFFFF);
      break;
    default:
      sampleOffset = int32((x >> 40) % uint64_t(kMaxSamples + 16));
      break;
    }
    value = double((x >> 8) & 0xFFFFFF) / double(0xFFFFFF) * 1.5 - 0.25;
    return kResultOk;
  }
  tresult PLUGIN_API addPoint(int32, ParamValue, int32& index) override
  {
    index = -1;
    return kResultFalse;
  }

  ParamID id = 0;
  int32 count = 0;
  uint64_t seed = 0;
};

class FuzzChanges final : public zantest::Unowned<IParameterChanges>
{
public:
  int32 PLUGIN_API getParameterCount() override { return count; }
  IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
  {
    return index >= 0 && index < int32(queues.size()) && present[size_t(index)] ? &queues[size_t(index)] : nullptr;
  }
  IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32& index) override
  {
    index = -1;
    return nullptr;
  }

  int32 count = 0;
  std::vector<FuzzQueue> queues;
  std::vector<bool> present;
};

struct World
{
  World()
  {
    setenv("XDG_CONFIG_HOME", zanfuzz::settingsFolderRemovedAtExit(), 1);
    zan::runStartup(&keep);
    effect = static_cast<zan::CAudioWrapperVST3*>(
        static_cast<IAudioProcessor*>(zan::CAudioWrapperVST3::createInstance(nullptr)));
    zanfuzz::check(effect != nullptr);
    zanfuzz::check(effect->initialize(nullptr) == kResultOk);
    ProcessSetup setup{kRealtime, kSample32, kMaxSamples, 48000.0};
    zanfuzz::check(effect->setupProcessing(setup) == kResultOk);
    samples.assign(size_t(kMaxChannels) * 2 * 3, std::vector<double>(kMaxSamples));
  }
  // Teardowns are left to the process's end: the world lives for the run.
  static void keep(void (*)()) {}

  zan::CAudioWrapperVST3* effect = nullptr;
  std::vector<std::vector<double>> samples;
};

// One bus as the data describe it; pointers into world samples.
void makeBus(FuzzedDataProvider& in, World& world, size_t firstBlock, AudioBusBuffers& bus,
             std::vector<void*>& pointers)
{
  bus.numChannels = in.ConsumeIntegralInRange<int32>(-2, kMaxChannels);
  bus.silenceFlags = in.ConsumeIntegral<uint64_t>();
  const int32 made = bus.numChannels > 0 ? bus.numChannels : 0;
  pointers.assign(size_t(made), nullptr);
  for (int32 c = 0; c < made; ++c)
    if (in.ConsumeIntegralInRange<int>(0, 7) != 0)
      pointers[size_t(c)] = world.samples[firstBlock + size_t(c)].data();
  const bool nullArray = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  bus.channelBuffers32 = nullArray || made == 0 ? nullptr : reinterpret_cast<Sample32**>(pointers.data());
}

} // namespace

World* gWorld = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  // Kept for the process, made before the first input and out of the leak
  // checker's sight.
  __lsan_disable();
  gWorld = new World;
  __lsan_enable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
  World& world = *gWorld;
  FuzzedDataProvider in(bytes, size);
  zan::CAudioWrapperVST3* effect = world.effect;

  switch (in.ConsumeIntegralInRange<int>(0, 15)) {
  case 0: {
    const double rates[] = {0.0,      -1.0,     999.0,    1000.0,  22050.0, 44100.0, 384000.0, 768000.0,
                            __builtin_nan(""), 10.0e6 + 1.0, 1.5e11};
    ProcessSetup setup{in.ConsumeIntegralInRange<int32>(0, 3), in.ConsumeIntegralInRange<int32>(0, 2), kMaxSamples,
                       rates[in.ConsumeIntegralInRange<size_t>(0, sizeof rates / sizeof rates[0] - 1)]};
    zanfuzz::check(effect->setupProcessing(setup) == kResultOk);
    break;
  }
  case 1:
    zanfuzz::check(effect->setProcessing(in.ConsumeBool()) == kResultOk);
    break;
  default:
    break;
  }

  FuzzChanges changes;
  const size_t queues = in.ConsumeIntegralInRange<size_t>(0, 8);
  changes.queues.resize(queues);
  changes.present.assign(queues, true);
  for (size_t q = 0; q < queues; ++q) {
    FuzzQueue& queue = changes.queues[q];
    queue.id = in.ConsumeBool() ? in.ConsumeIntegralInRange<ParamID>(0, 4) : in.ConsumeIntegral<ParamID>();
    queue.count = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32>(-1, 100) : in.ConsumeIntegral<int32>();
    queue.seed = in.ConsumeIntegral<uint64_t>();
    changes.present[q] = in.ConsumeIntegralInRange<int>(0, 7) != 0;
  }
  changes.count = int32(queues) + in.ConsumeIntegralInRange<int32>(-1, 2);

  ProcessContext context{};
  context.tempo = in.ConsumeFloatingPoint<double>();
  const int32 inputCount = in.ConsumeIntegralInRange<int32>(0, 3);
  const int32 outputCount = in.ConsumeIntegralInRange<int32>(0, 2);
  AudioBusBuffers inputs[3] = {};
  AudioBusBuffers outputs[2] = {};
  std::vector<void*> pointers[5];
  for (int32 b = 0; b < inputCount; ++b)
    makeBus(in, world, size_t(b) * kMaxChannels, inputs[b], pointers[b]);
  for (int32 b = 0; b < outputCount; ++b)
    makeBus(in, world, size_t(3 + b) * kMaxChannels, outputs[b], pointers[3 + b]);

  ProcessData data{};
  data.processMode = in.ConsumeIntegralInRange<int32>(-1, 3);
  data.symbolicSampleSize = in.ConsumeIntegralInRange<int32>(0, 2);
  data.numSamples = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32>(-3, kMaxSamples)
                                     : in.ConsumeIntegralInRange<int32>(0, 64);
  data.numInputs = inputCount;
  data.numOutputs = outputCount;
  data.inputs = in.ConsumeIntegralInRange<int>(0, 15) != 0 ? inputs : nullptr;
  data.outputs = in.ConsumeIntegralInRange<int>(0, 15) != 0 ? outputs : nullptr;
  data.inputParameterChanges = in.ConsumeBool() ? &changes : nullptr;
  data.processContext = in.ConsumeBool() ? &context : nullptr;
  zanfuzz::check(effect->process(data) == kResultOk);
  zanfuzz::check(effect->changes.count() == 0);
  return 0;
}
