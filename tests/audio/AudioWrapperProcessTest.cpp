// Block processing through the effect on the fixture product: host blocks
// cut at change records, the records the host's queues give, the host's
// busses, processing states, latency, sample rates, and the conversion of
// host samples to the graph and back.

#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Processes/ModOutput.h"
#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "tests/audio/WrapperTestUtil.h"
#include "tests/vst3/Unowned.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"
#include "vst3/helpers/IPtr.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Change = zan::CAudioWrapper::CChangeRecord;

// The effect with its applied records recorded (where in the host block,
// which parameter, which value); a kind-0 record moves the latency by its
// index, as a module changing its latency mid-block would.
struct ProbeEffect : zan::CAudioWrapperVST3
{
  // One applied record: blockPosition at that moment, plus the record's index and value.
  struct Applied
  {
    uint32_t position;
    int32_t index;
    double value;
    bool operator==(const Applied& o) const { return position == o.position && index == o.index && value == o.value; }
  };

  static ProbeEffect* make()
  {
    // Allocated from CMemPool and placement-constructed; a failed allocation gives null. The
    // fixture ends it with release().
    void* block = zan::CMemPool::allocate(sizeof(ProbeEffect));
    return block ? ::new (block) ProbeEffect() : nullptr;
  }
  void setParamValue(const Change& record) override
  {
    // Noted before forwarding to the base, so applied keeps the order in which the wrapper applied
    // records.
    applied.push_back({blockPosition, record.index, record.value});
    CAudioWrapperVST3::setParamValue(record);
  }
  // Does not call the base: the record's index is added to the latency instead.
  void applyKind0Change(const Change& record) override { audioEnv->latency += uint32_t(record.index); }

  std::vector<Applied> applied;
};

// Stands in for the main graph: notes each sub-block (length, position, the
// audio side of the oversampling parameter) and runs the real graph.
struct RecordingMain : zan::CAudioProcessBase
{
  struct Sub
  {
    uint32_t length;
    uint32_t position;
    double mode;
  };
  void process() override
  {
    // Read before the real graph runs, so mode is the audio-side value this sub-block sees.
    subs.push_back({wrapper->inputLink->blockLength, wrapper->blockPosition,
                    zan::CAudioParam::readValue(wrapper->hostOversamplingModeParam->getAudioValues(), 0, 0)});
    real->process();
  }
  std::vector<uint32_t> lengths() const
  {
    std::vector<uint32_t> out;
    for (const Sub& s : subs)
      out.push_back(s.length);
    return out;
  }
  zan::CAudioWrapper* wrapper = nullptr;
  zan::CAudioProcessBase* real = nullptr;
  std::vector<Sub> subs;
};

// Host changes as given, offsets unchecked (the test host's queues refuse
// negative ones): one queue per entry, in entry order.
class RawChanges final : public zantest::Unowned<IParameterChanges>
{
public:
  struct Queue final : zantest::Unowned<IParamValueQueue>
  {
    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return int32(points.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override
    {
      // Indices outside 0 to count - 1 give kResultFalse.
      if (index < 0 || size_t(index) >= points.size())
        return kResultFalse;
      offset = points[size_t(index)].first;
      value = points[size_t(index)].second;
      return kResultOk;
    }
    // Refuses every new point: each queue holds only what the test built.
    tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kResultFalse; }

    ParamID id = 0;
    std::vector<std::pair<int32, double>> points;
  };

  explicit RawChanges(std::vector<Queue> q) : queues(std::move(q)) {}
  int32 PLUGIN_API getParameterCount() override { return int32(queues.size()); }
  IParamValueQueue* PLUGIN_API getParameterData(int32 index) override { return &queues[size_t(index)]; }
  IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) override { return nullptr; }

  std::vector<Queue> queues;
};

RawChanges::Queue queue(ParamID id, std::vector<std::pair<int32, double>> points)
{
  RawChanges::Queue q;
  q.id = id;
  q.points = std::move(points);
  return q;
}

class WrapperProcessTest : public zantest::WrapperWorld
{
protected:
  void SetUp() override
  {
    // Each test starts from a fresh probe effect. SetUp does not chain to WrapperWorld, while
    // TearDown does.
    effect = ProbeEffect::make();
    ASSERT_NE(effect, nullptr);
  }
  void TearDown() override
  {
    // The real graph is put back before release, so the effect no longer points at recorder when
    // it ends.
    if (effect) {
      unprobe();
      effect->release();
    }
    WrapperWorld::TearDown();
  }

  // Initialised, set up at rate and processing; main graph recorded.
  void start(double rate = 48000.0, int32 sampleSize = kSample32)
  {
    ASSERT_EQ(effect->initialize(nullptr), kResultOk);
    // Realtime, the given sample size, at most 4096 samples per block, at rate.
    ProcessSetup setup{kRealtime, sampleSize, 4096, rate};
    ASSERT_EQ(effect->setupProcessing(setup), kResultOk);
    ASSERT_EQ(effect->setProcessing(1), kResultOk);
    recorder.wrapper = effect;
    recorder.real = effect->modMain;
    // The recorder takes modMain's place and forwards each sub-block to the real graph; unprobe
    // undoes this.
    effect->modMain = &recorder;
    // One stereo input bus and one stereo output bus.
    buffers.configure(sampleSize, 4096, {2}, {2});
  }
  void unprobe()
  {
    if (recorder.real)
      effect->modMain = recorder.real;
    recorder.real = nullptr;
  }

  // One host block with the changes (parameter, offset, normalised value).
  void run(int32 samples, const std::vector<std::tuple<ParamID, int32, double>>& points = {})
  {
    // Cleared before each block, so points from earlier runs are not sent again.
    changes->clear();
    for (const auto& [id, offset, value] : points)
      ASSERT_TRUE(changes->addPoint(id, offset, value));
    ASSERT_EQ(effect->process(buffers.data(samples, changes.get())), kResultOk);
  }

  double modeValue() const
  {
    // Reads the loop-side values, whereas RecordingMain reads the audio-side ones.
    return zan::CAudioParam::readValue(effect->hostOversamplingModeParam->getValues(), 0, 0);
  }

  ProbeEffect* effect = nullptr;
  RecordingMain recorder;
  zan::CProcessBuffers buffers;
  IPtr<zan::CHostParameterChanges> changes = owned(new zan::CHostParameterChanges(4, 128));
};

TEST_F(WrapperProcessTest, HostBlocksAreCutIntoSubBlocksAtTheChanges)
{
  // Sub-blocks are at most 512 samples, and a change cuts its sub-block at its offset. 1300
  // samples give 512, 512, 276. A change at 100 in 600 gives 100 and 500. One at 512 in 1024 falls
  // on the existing boundary and adds no empty sub-block.
  const struct
  {
    const char* name;
    int32 samples;
    std::vector<std::tuple<ParamID, int32, double>> points;
    std::vector<uint32_t> lengths;
    std::vector<uint32_t> appliedAt;
  } cases[] = {
      {"no changes", 1300, {}, {512, 512, 276}, {}},
      {"one change", 600, {{0, 100, 1.0}}, {100, 500}, {100}},
      {"changes at 0 and 10", 20, {{0, 0, 0.0}, {0, 10, 1.0}}, {10, 10}, {0, 10}},
      {"beyond the block", 600, {{0, 700, 1.0}}, {512, 88}, {}},
      {"a change on a sub-block boundary", 1024, {{0, 512, 1.0}}, {512, 512}, {512}},
  };
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.subs.clear();
    effect->applied.clear();
    run(c.samples, c.points);
    EXPECT_EQ(recorder.lengths(), c.lengths);
    std::vector<uint32_t> at;
    for (const auto& a : effect->applied)
      at.push_back(a.position);
    EXPECT_EQ(at, c.appliedAt);
    EXPECT_EQ(effect->changes.count(), 0) << "every record is dropped at the end of the block";
  }
  // The record beyond the block never comes back.
  effect->applied.clear();
  run(600);
  EXPECT_TRUE(effect->applied.empty());
}

TEST_F(WrapperProcessTest, EachSubBlockStartingWithAChangeTakesTheParameterQueue)
{
  start();
  // Parameter 0 goes to 0.0 at offset 0 and to 1.0 at offset 10.
  run(20, {{0, 0, 0.0}, {0, 10, 1.0}});
  ASSERT_EQ(recorder.subs.size(), 2u);
  // The first change reached the graph before the first sub-block, the
  // second before the second: the queue was taken for both.
  EXPECT_EQ(recorder.subs[0].mode, -3.0);
  EXPECT_EQ(recorder.subs[1].mode, 3.0);
  EXPECT_EQ(modeValue(), 3.0);
}

TEST_F(WrapperProcessTest, TimeAdvancesByTheSamplesProcessed)
{
  start(48000.0);
  const double before = effect->audioEnv->processedTime;
  run(1024);
  EXPECT_EQ(recorder.lengths(), (std::vector<uint32_t>{512, 512}));
  // 1024 samples at 48 kHz add 1024 / 48000 s (about 21.3 ms) over the two sub-blocks together.
  EXPECT_DOUBLE_EQ(effect->audioEnv->processedTime - before, 1024.0 / 48000.0);
}

TEST_F(WrapperProcessTest, QueuesYieldSpreadPointsAndTheirLast)
{
  start();
  // One point per sample on parameter 1. With 100 points, 32 are applied: entry i is floor(i × 100
  // / 32) for i up to 30 (8 gives 25, 30 gives 93), and the 32nd is the last point, 99. Five
  // points or fewer are all taken.
  const struct
  {
    int32 points;
    std::vector<uint32_t> taken;
  } cases[] = {
      {100, {0,  3,  6,  9,  12, 15, 18, 21, 25, 28, 31, 34, 37, 40, 43, 46,
             50, 53, 56, 59, 62, 65, 68, 71, 75, 78, 81, 84, 87, 90, 93, 99}},
      {1, {0}},
      {5, {0, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    std::vector<std::tuple<ParamID, int32, double>> points;
    // Value i / 128 at offset i of a 128-sample block.
    for (int32 i = 0; i < c.points; ++i)
      points.emplace_back(1, i, i / 128.0);
    effect->applied.clear();
    run(128, points);
    std::vector<uint32_t> at;
    for (const auto& a : effect->applied)
      at.push_back(a.position);
    EXPECT_EQ(at, c.taken);
  }
}

TEST_F(WrapperProcessTest, QueuesOfUnknownParametersAreIgnored)
{
  start();
  // Parameter 2 and 0xFFFFFFFF are unknown to the fixture, so no record is applied.
  run(64, {{2, 5, 1.0}, {0xFFFFFFFFu, 6, 1.0}});
  EXPECT_TRUE(effect->applied.empty());
}

TEST_F(WrapperProcessTest, NegativeOffsetsCountAsTheStartAndEqualOffsetsKeepArrivalOrder)
{
  start();
  // A negative offset once sorted first as a huge one and stopped every
  // change behind it.
  RawChanges negative({queue(1, {{50, 0.5}}), queue(0, {{-5, 1.0}}), queue(0, {{INT32_MIN, 0.0}})});
  ASSERT_EQ(effect->process(buffers.data(256, &negative)), kResultOk);
  // Both negative offsets are applied at position 0 in arrival order, before the change at 50.
  EXPECT_EQ(effect->applied, (std::vector<ProbeEffect::Applied>{{0, 0, 1.0}, {0, 0, 0.0}, {50, 1, 0.5}}));
  effect->applied.clear();
  recorder.subs.clear();
  // At offset 10, parameter 1 arrived before parameter 0 and is applied first. Offsets 10, 20 and
  // 30 cut 256 samples into 10, 10, 10 and 226.
  run(256, {{1, 10, 0.25}, {1, 30, 0.75}, {0, 10, 0.0}, {0, 20, 1.0}});
  EXPECT_EQ(effect->applied,
            (std::vector<ProbeEffect::Applied>{{10, 1, 0.25}, {10, 0, 0.0}, {20, 0, 1.0}, {30, 1, 0.75}}));
  EXPECT_EQ(recorder.lengths(), (std::vector<uint32_t>{10, 10, 10, 226}));
}

TEST_F(WrapperProcessTest, ACallThatRunsNoBlockAppliesItsChangesAtOnce)
{
  start();
  const struct
  {
    const char* name;
    int32 samples;
    int32 inputs;
    int32 outputs;
  } cases[] = {{"no samples", 0, 1, 1}, {"no input bus", 64, 0, 1}, {"no output bus", 64, 1, 0}};
  double value = 0.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Alternates 1, 0, 1, so each case writes a value that differs from the last.
    value = 1.0 - value;
    // Arrival order is not offset order: the later parameter's queue
    // comes first.
    changes->clear();
    ASSERT_TRUE(changes->addPoint(1, 40, 0.5));
    ASSERT_TRUE(changes->addPoint(0, 20, value));
    ProcessData& data = buffers.data(c.samples, changes.get());
    data.numInputs = c.inputs;
    data.numOutputs = c.outputs;
    effect->applied.clear();
    recorder.subs.clear();
    // No sub-block runs, yet both records are applied at position 0 in offset order (parameter 0
    // at 20 before parameter 1 at 40) and then dropped.
    ASSERT_EQ(effect->process(data), kResultOk);
    EXPECT_TRUE(recorder.subs.empty());
    EXPECT_EQ(effect->applied, (std::vector<ProbeEffect::Applied>{{0, 0, value}, {0, 1, 0.5}}));
    EXPECT_EQ(effect->changes.count(), 0);
    // The loop side follows too: 1.0 reads 3 and 0.0 reads -3.
    EXPECT_EQ(modeValue(), value == 1.0 ? 3.0 : -3.0);
  }
}

TEST_F(WrapperProcessTest, ASideChainWithEverySilenceFlagSetCountsAsAbsent)
{
  start();
  // A second stereo bus serves as the side chain.
  buffers.configure(kSample32, 4096, {2, 2}, {2});
  const struct
  {
    uint64_t flags;
    uint32_t inputs;
    uint32_t sidechain;
  } cases[] = {{0x3, 2, 0}, {0x1, 4, 2}, {0x0, 4, 2}, {0x7, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    ProcessData& data = buffers.data(64, nullptr);
    data.inputs[1].silenceFlags = c.flags;
    ASSERT_EQ(effect->process(data), kResultOk);
    EXPECT_EQ(effect->getInputChannelCount(), c.inputs);
    EXPECT_EQ(effect->getSidechainChannelCount(), c.sidechain);
    EXPECT_EQ(effect->inputLink->channelCount(), c.inputs);
  }
}

TEST_F(WrapperProcessTest, HostCountsAreClampedAndNullArraysReadAsSilence)
{
  start();
  // 40 and 3 input channels with 20 output channels. The main input clamps to 32, the output to
  // 16, and the side chain reads as 0.
  buffers.configure(kSample32, 4096, {40, 3}, {20});
  ProcessData& data = buffers.data(300, nullptr);
  ASSERT_EQ(effect->process(data), kResultOk);
  EXPECT_EQ(effect->getInputChannelCount(), 32u);
  EXPECT_EQ(effect->getSidechainChannelCount(), 0u);
  EXPECT_EQ(effect->getOutputChannelCount(), 16u);

  buffers.configure(kSample32, 4096, {2}, {2});
  for (int32 c = 0; c < 2; ++c)
    for (int32 i = 0; i < 64; ++i)
      buffers.output32(0, c)[i] = 9.0f;
  ProcessData& nulls = buffers.data(64, nullptr);
  // A null input array reads as silence: every output sample becomes 0.
  nulls.inputs[0].channelBuffers32 = nullptr;
  ASSERT_EQ(effect->process(nulls), kResultOk);
  for (int32 c = 0; c < 2; ++c)
    for (int32 i = 0; i < 64; ++i)
      ASSERT_EQ(buffers.output32(0, c)[i], 0.0f) << c << " " << i;
  // A null output array is accepted as well.
  nulls.outputs[0].channelBuffers32 = nullptr;
  EXPECT_EQ(effect->process(nulls), kResultOk);
}

TEST_F(WrapperProcessTest, ProcessingStatesSwitchOnceAndRunTheFlushPass)
{
  ASSERT_EQ(effect->initialize(nullptr), kResultOk);
  zan::CAudioEnv* env = effect->audioEnv;
  EXPECT_FALSE(env->processingActive) << "initialisation starts and stops once";
  // Each start or stop that takes effect runs one flush pass, moving processedTime by one sample,
  // 1 / sampleRate.
  const double step = 1.0 / env->sampleRate;
  double before = env->processedTime;
  effect->startProcessing();
  EXPECT_TRUE(env->processingActive);
  EXPECT_DOUBLE_EQ(env->processedTime - before, step);
  // Started already: no second start (no "start-viz", no flush pass).
  effect->startProcessing();
  EXPECT_DOUBLE_EQ(env->processedTime - before, step);
  before = env->processedTime;
  ASSERT_EQ(effect->setProcessing(0), kResultOk);
  EXPECT_FALSE(env->processingActive);
  // A second stop adds nothing: the total is still one step.
  ASSERT_EQ(effect->setProcessing(0), kResultOk);
  EXPECT_DOUBLE_EQ(env->processedTime - before, step);
  // The switches of the SDK and the host may come in any order.
  EXPECT_EQ(effect->setActive(1), kResultOk);
  EXPECT_EQ(effect->setProcessing(1), kResultOk);
  EXPECT_EQ(effect->setActive(0), kResultOk);
  EXPECT_EQ(effect->setProcessing(0), kResultOk);
  EXPECT_FALSE(env->processingActive);
}

TEST_F(WrapperProcessTest, ALatencyChangeIsFlaggedUntilTheHostAsks)
{
  start();
  ASSERT_NE(effect->hostLatencyChangeParam, nullptr);
  auto flag = [&] { return zan::CAudioParam::readValue(effect->hostLatencyChangeParam->getValues(), 0, 0); };
  EXPECT_EQ(effect->getLatencySamples(), 0u);
  EXPECT_EQ(flag(), 0.0);
  // The queued record carries 64 as the index that ProbeEffect adds to the latency.
  ASSERT_TRUE(effect->queueChange({10, 0, 64, 0.0}));
  // Processing the block applies it and raises the host flag to 1.
  effect->processBlock(nullptr, nullptr, 32);
  EXPECT_EQ(flag(), 1.0);
  EXPECT_FALSE(effect->latencyAcknowledged);
  // Asking for the latency clears the flag and marks the change acknowledged.
  EXPECT_EQ(effect->getLatencySamples(), 64u);
  EXPECT_EQ(flag(), 0.0);
  EXPECT_TRUE(effect->latencyAcknowledged);
  // Nothing new: a second query changes nothing.
  effect->hostLatencyChangeParam->setValue(0, nullptr, nullptr, 0.5);
  EXPECT_EQ(effect->getLatencySamples(), 64u);
  EXPECT_EQ(flag(), 0.5);
}

TEST_F(WrapperProcessTest, SampleRatesThatAreNotFiniteOrOutside1000HzTo10MHzAreIgnored)
{
  start(48000.0);
  // Above 10 MHz the latency compensator's fade length, among others, would
  // leave 32 bits.
  for (double rate : {0.0, -44100.0, 999.0, std::nan(""), std::numeric_limits<double>::infinity(), 10.0e6 + 1.0,
                      1.5e11, 1e300}) {
    SCOPED_TRACE(rate);
    ProcessSetup setup{kRealtime, kSample32, 512, rate};
    // Each refused rate still returns kResultOk and keeps 48 kHz. The block run after it shows
    // that processing goes on.
    EXPECT_EQ(effect->setupProcessing(setup), kResultOk);
    EXPECT_EQ(effect->getSampleRate(), 48000.0);
    run(16);
  }
  // Both ends, 1000 Hz and 10 MHz, are accepted and reach the input link.
  for (double rate : {1000.0, 10.0e6}) {
    SCOPED_TRACE(rate);
    ProcessSetup setup{kRealtime, kSample32, 512, rate};
    EXPECT_EQ(effect->setupProcessing(setup), kResultOk);
    EXPECT_EQ(effect->getSampleRate(), rate);
    EXPECT_EQ(effect->inputLink->rate(), rate);
  }
}

TEST_F(WrapperProcessTest, HostTempoThatIsNotFiniteChangesNothing)
{
  start();
  // The fixture has no host-bpm: the window size stands in for it.
  effect->useHostBpm = true;
  effect->hostTempo = -1.0;
  effect->hostBpmParam = effect->mainWindowSizeParam;
  zan::CAudioParam* bpm = effect->hostBpmParam;
  ASSERT_NE(bpm, nullptr);
  auto value = [&] { return zan::CAudioParam::readValue(bpm->getValues(), 0, 0); };
  effect->setHostTempo(120.0);
  EXPECT_EQ(value(), 120.0);
  EXPECT_EQ(effect->hostTempo, 120.0);
  bpm->setValue(0, nullptr, nullptr, 500.0); // a write would show
  for (double tempo : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(tempo);
    effect->setHostTempo(tempo);
    EXPECT_EQ(value(), 500.0);
    // Non-finite tempos leave both the parameter and hostTempo untouched.
    EXPECT_EQ(effect->hostTempo, 120.0);
  }
  effect->setHostTempo(90.0);
  EXPECT_EQ(value(), 90.0);
}

// Host sample conversion -------------------------------------------------------

class WrapperConversionTest : public WrapperProcessTest
{
protected:
  // The graph input of slot k after readInputs.
  std::vector<double> slot(uint32_t k, uint32_t length)
  {
    // Slot k's buffer as a vector of length values, or empty if the slot has no buffer.
    const double* b = effect->inputLink->record(k).buffer;
    return b ? std::vector<double>(b, b + length) : std::vector<double>();
  }
};

TEST_F(WrapperConversionTest, WithoutTheGuardSamplesArriveExactlyAndAbsentOnesAsZeros)
{
  start();
  run(16); // two input slots
  const float in32[4] = {1.0f, -0.5f, 0.1f, 3.0e-39f};
  const double in64[4] = {1.0, -0.5, 0.1, 1e-310};
  const void* planar32[2] = {in32, nullptr};
  // Planar 32-bit, 3 frames from position 1. Slot 0 gets -0.5, 0.1f and 3e-39f, a float denormal
  // kept as it is. The null channel becomes zeros.
  effect->readInputs(planar32, 3, 1, false, false, 0, 2);
  EXPECT_EQ(slot(0, 3), (std::vector<double>{-0.5, double(0.1f), double(3.0e-39f)}));
  EXPECT_EQ(slot(1, 3), (std::vector<double>{0.0, 0.0, 0.0}));
  const void* planar64[2] = {nullptr, in64};
  // 64-bit from position 0: 1e-310, a double denormal, passes unchanged.
  effect->readInputs(planar64, 4, 0, false, true, 0, 2);
  EXPECT_EQ(slot(1, 4), (std::vector<double>(in64, in64 + 4)));
  // Interleaved: frames of two channels, from the frame at position on.
  const float frames[6] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
  const void* interleaved[1] = {frames};
  // Position 1 is the frame (3, 4), so channel 0 gets 3 and 5, and channel 1 gets 4 and 6.
  effect->readInputs(interleaved, 2, 1, true, false, 0, 2);
  EXPECT_EQ(slot(0, 2), (std::vector<double>{3.0, 5.0}));
  EXPECT_EQ(slot(1, 2), (std::vector<double>{4.0, 6.0}));
  // Gives back the buffers that readInputs took.
  effect->inputLink->releaseBuffers();
}

TEST_F(WrapperConversionTest, WithTheGuardInputsCarryTinyNoise)
{
  setProject("use-denorm", "true");
  start();
  run(16); // two input slots
  ASSERT_TRUE(effect->useDenorm);
  // The noise lies in [-2^-42, 2^-42 - 2^-57].
  const double lowest = -0x1p-42;
  const double highest = 0x1p-42 - 0x1p-57;
  // Only ones[0] is 1; the other 63 are 0.
  const float ones[64] = {1.0f};
  const void* planar[2] = {nullptr, ones};
  effect->readInputs(planar, 64, 0, false, false, 0, 2);
  const std::vector<double> silent = slot(0, 64);
  const std::vector<double> one = slot(1, 64);
  ASSERT_EQ(silent.size(), 64u);
  int distinct = 0;
  for (size_t i = 0; i < 64; ++i) {
    EXPECT_GE(silent[i], lowest);
    EXPECT_LE(silent[i], highest);
    distinct += i > 0 && silent[i] != silent[i - 1];
  }
  // More than half of the neighbours differ, so the noise varies per sample rather than being one
  // offset.
  EXPECT_GT(distinct, 32);
  EXPECT_GE(one[0] - 1.0, lowest);
  EXPECT_LE(one[0] - 1.0, highest);
  // The next channel of the next call takes the following noise.
  effect->readInputs(planar, 64, 0, false, false, 0, 1);
  EXPECT_NE(slot(0, 64), silent);
  effect->inputLink->releaseBuffers();
}

// Two channels of host samples in one of the forms readInputs takes (only
// that one: a double beyond the float range has no float).
struct HostSamples
{
  HostSamples(const std::vector<double> (&channels)[2], bool interleaved, bool is64)
  {
    // Planar channels go to wide[c] or narrow[c]. Interleaved ones all go into index 0, frame by
    // frame.
    const size_t frames = channels[0].size();
    for (size_t i = 0; i < frames; ++i)
      for (size_t c = 0; c < 2; ++c) {
        const double x = channels[c][i];
        const size_t to = interleaved ? 0 : c;
        if (is64)
          wide[to].push_back(x);
        else
          narrow[to].push_back(float(x));
      }
    for (size_t c = 0; c < 2; ++c)
      pointers[c] = is64 ? static_cast<const void*>(wide[c].data()) : static_cast<const void*>(narrow[c].data());
  }
  std::vector<double> wide[2];
  std::vector<float> narrow[2];
  const void* pointers[2] = {};
};

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
  // Compares bytes, so NaNs and signed zeros match only when bit-identical.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// A NaN, an infinity or a 64-bit sample beyond the float range enters the
// graph as 0 in every form a host sends, the guard's noise added as to a 0
// there: both slots equal those of the same input with that sample set to
// 0, to the bit. The float range's ends pass unchanged.
TEST_F(WrapperConversionTest, SamplesThatAreNotFiniteEnterTheGraphAsZeros)
{
  setProject("use-denorm", "true");
  start();
  run(16); // two input slots
  constexpr uint32_t kFrames = 6;
  constexpr uint32_t kPosition = 1;
  constexpr uint32_t kBad = 3; // a frame read, not the first
  const double inf = std::numeric_limits<double>::infinity();
  struct Form
  {
    const char* name;
    bool interleaved;
    bool is64;
  };
  const Form forms[] = {{"planar 32-bit", false, false},
                        {"planar 64-bit", false, true},
                        {"interleaved 32-bit", true, false},
                        {"interleaved 64-bit", true, true}};
  struct Sample
  {
    double value;
    bool zeroed;
    bool wideOnly; // beyond the float range: only 64-bit forms carry it
  };
  const Sample samples[] = {{std::nan(""), true, false},
                            {inf, true, false},
                            {-inf, true, false},
                            {1e300, true, true},
                            {-1e300, true, true},
                            {1e39, true, true},
                            {DBL_MAX, true, true},
                            {3e38, false, false},
                            {FLT_MAX, false, false},
                            {-FLT_MAX, false, false}};
  const std::vector<uint32_t> channelSets[] = {{0}, {1}, {0, 1}};
  for (bool guard : {false, true}) {
    effect->useDenorm = guard;
    for (const Form& form : forms)
      for (const Sample& sample : samples)
        for (const std::vector<uint32_t>& set : channelSets) {
          // A float cannot carry values beyond its range, so those samples are sent only in 64-bit
          // forms.
          if (sample.wideOnly && !form.is64)
            continue;
          const double bad = sample.value;
          SCOPED_TRACE(::testing::Message() << form.name << ", " << bad << " in " << set.size() << " channel(s) from "
                                            << set[0] << (guard ? ", with the guard" : ""));
          std::vector<double> clean[2];
          // Channel 0 holds 0.25, 0.5, … and channel 1 holds -0.125, -0.25, …. The clean copy gets
          // 0 where the poisoned one gets the bad value, or the value itself when it passes.
          for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < kFrames + kPosition; ++i)
              clean[c].push_back((c ? -0.125 : 0.25) * double(i + 1));
          std::vector<double> poisoned[2] = {clean[0], clean[1]};
          for (uint32_t c : set) {
            poisoned[c][kBad] = bad;
            clean[c][kBad] = sample.zeroed ? 0.0 : bad;
          }
          // The noise state is saved and restored, so both reads draw the same noise.
          const zan::CMokHash noise = effect->noiseState;
          const HostSamples sent(poisoned, form.interleaved, form.is64);
          effect->readInputs(sent.pointers, kFrames, kPosition, form.interleaved, form.is64, 0, 2);
          const std::vector<double> got[2] = {slot(0, kFrames), slot(1, kFrames)};
          effect->noiseState = noise;
          const HostSamples zeroed(clean, form.interleaved, form.is64);
          effect->readInputs(zeroed.pointers, kFrames, kPosition, form.interleaved, form.is64, 0, 2);
          for (uint32_t c = 0; c < 2; ++c) {
            EXPECT_TRUE(sameBits(got[c], slot(c, kFrames)))
                << "channel " << c << ": " << ::testing::PrintToString(got[c]);
            for (double x : got[c])
              EXPECT_TRUE(std::isfinite(x)) << "channel " << c;
          }
          // As sent, the guard's noise far below its last bit.
          const double asSent = form.is64 ? bad : double(float(bad));
          if (!sample.zeroed) {
            for (uint32_t c : set)
              EXPECT_TRUE(sameBits({got[c][kBad - kPosition]}, {asSent}))
                  << "channel " << c << ": " << got[c][kBad - kPosition];
          }
        }
  }
  effect->inputLink->releaseBuffers();
}

TEST_F(WrapperConversionTest, OutputsAreWrittenPerLaneAndChannelsWithoutOneAreZeroed)
{
  start();
  // One graph lane, carrying channel 1.
  zan::CAudioChannelRecord lane;
  // Lane id 1 routes the single graph lane to output channel 1.
  lane.id = 1;
  effect->inputLink->setLayout(&lane, 1, 48000.0);
  effect->inputChannelCount = 1;
  effect->sidechainChannelCount = 0;
  float input[8] = {0.5f, 0.25f, -1.0f, 2.0f, 0.125f, -0.5f, 1.5f, -2.0f};
  const void* inputs[1] = {input};
  zan::CModOutput* stage = effect->modOutput;

  float frames[16];
  std::fill(frames, frames + 16, 7.0f);
  void* interleaved[1] = {frames};
  stage->outputChannelCount = 2;
  stage->outputInterleaved = true;
  stage->outputIs64 = false;
  effect->processBlock(inputs, interleaved, 8);
  for (int i = 0; i < 8; ++i) {
    // Channel 0 has no lane and becomes 0; channel 1 carries the input.
    EXPECT_EQ(frames[2 * i], 0.0f) << i;
    EXPECT_EQ(frames[2 * i + 1], input[i]) << i;
  }

  // Planar 64-bit with a null channel: that one is left alone, the other
  // written.
  double right[8];
  std::fill(right, right + 8, 7.0);
  void* planar[2] = {nullptr, right};
  stage->outputInterleaved = false;
  stage->outputIs64 = true;
  effect->processBlock(inputs, planar, 8);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(right[i], double(input[i])) << i;
  // Channel 1 has no lane now, channel 0 zeroed only up to the block.
  lane.id = 0;
  effect->inputLink->setLayout(&lane, 1, 48000.0);
  double left[8];
  std::fill(left, left + 8, 7.0);
  std::fill(right, right + 8, 7.0);
  void* both[2] = {left, right};
  // A 6-sample block writes only the first 6 samples; samples 6 and 7 keep their 7.
  effect->processBlock(inputs, both, 6);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(left[i], i < 6 ? double(input[i]) : 7.0) << i;
    EXPECT_EQ(right[i], i < 6 ? 0.0 : 7.0) << i;
  }
}

TEST_F(WrapperConversionTest, SixtyFourBitRenderRoundsToTheThirtyTwoBitOne)
{
  std::vector<float> out32(1500);
  std::vector<double> out64(1500);
  // The same input is rendered once per sample size, each time on a fresh effect.
  for (int32 size : {kSample32, kSample64}) {
    SCOPED_TRACE(size);
    if (effect) {
      unprobe();
      effect->release();
    }
    effect = ProbeEffect::make();
    start(44100.0, size);
    for (int32 c = 0; c < 2; ++c)
      for (int32 i = 0; i < 1500; ++i) {
        // The input is float-valued in both runs, so both start from identical samples.
        const float v = float(std::sin(0.01 * i * (c + 1)));
        if (size == kSample32)
          buffers.input32(0, c)[i] = v;
        else
          buffers.input64(0, c)[i] = double(v);
      }
    // A change at 700 also cuts the block into sub-blocks.
    run(1500, {{0, 700, 0.5}});
    for (int32 i = 0; i < 1500; ++i) {
      if (size == kSample32)
        out32[size_t(i)] = buffers.output32(0, 1)[i];
      else
        out64[size_t(i)] = buffers.output64(0, 1)[i];
    }
  }
  for (size_t i = 0; i < out32.size(); ++i)
    ASSERT_EQ(float(out64[i]), out32[i]) << i;
  // A nonzero sample shows the comparison is not only between two silences.
  EXPECT_NE(out32[100], 0.0f);
}

} // namespace
