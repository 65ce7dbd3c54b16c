// The product through the effect against the product's graph run directly:
// the same input in the same sub-blocks gives the same output, and the
// 64-bit render rounded to 32 bits is the 32-bit render. The values a host
// reads follow every program and state, and the band layout goes with the
// state.

#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/MokHash.h"
#include "tests/audio/EffectTestUtil.h"
#include "tests/tools/BandLayoutUtil.h"
#include "tests/tools/ProductTestUtil.h"
#include "tools/vst3host/ComponentHandler.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/ProcessBuffers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zantest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class WrapperProduct : public ProductWorld
{
protected:
  zan::CAudioWrapperVST3* makeEffect(double rate, int32 sampleSize) { return effects.make(rate, sampleSize); }

  // An impulse, then noise that float holds exactly.
  static Stereo testSignal(size_t frames)
  {
    Stereo s = silence(frames);
    zan::CMokHash noise;
    noise.start(5);
    s[0][0] = 1.0;
    for (auto& channel : s)
      for (size_t i = 64; i < frames; ++i)
        channel[i] = double(float(double(int64_t(noise.step() >> 40) - (int64_t(1) << 23)) * 0x1p-25));
    return s;
  }

  ProcessingEffects effects;
};

uint64_t bitsOf(double v)
{
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

const int32 kBlocks[] = {1300, 700, 1, 1000, 4096, 37};
constexpr size_t kFrames = 1300 + 700 + 1 + 1000 + 4096 + 37;

// input through a 64-bit effect in the blocks of kBlocks.
Stereo render64(zan::CAudioWrapperVST3* effect, const Stereo& input)
{
  Stereo out = silence(kFrames);
  zan::CProcessBuffers buffers;
  buffers.configure(kSample64, 4096, {2}, {2});
  size_t at = 0;
  for (int32 n : kBlocks) {
    for (int c = 0; c < 2; ++c)
      std::memcpy(buffers.input64(0, c), input[size_t(c)].data() + at, size_t(n) * sizeof(double));
    EXPECT_EQ(effect->process(buffers.data(n, nullptr)), kResultOk);
    for (int c = 0; c < 2; ++c)
      std::memcpy(out[size_t(c)].data() + at, buffers.output64(0, c), size_t(n) * sizeof(double));
    at += size_t(n);
  }
  return out;
}

// The graph host runs first and is gone before the effect is made: a
// convolver takes the phase slot that the fewest living convolvers of the
// process use, and the slot moves where its frames start, which changes the
// last bits. One at a time, both take the same slots.
TEST_F(WrapperProduct, AHostBlockMatchesTheGraphRunDirectly)
{
  // The two start differently (the effect's start-up runs the flush pass
  // more than once, the host primes once), and what the start-up set in
  // motion settles within a second of silence.
  const Stereo quiet = silence(4096);
  const Stereo input = testSignal(kFrames);
  Stereo direct = silence(kFrames);
  {
    std::unique_ptr<zan::CGraphHost> host = makeHost(48000.0, 0);
    ASSERT_TRUE(host);
    Stereo discard = silence(4096);
    for (int k = 0; k < 12; ++k) {
      const double* in[2] = {quiet[0].data(), quiet[1].data()};
      double* out[2] = {discard[0].data(), discard[1].data()};
      host->process(in, out, 4096);
    }
    size_t at = 0;
    for (int32 n : kBlocks) {
      const double* in[2] = {input[0].data() + at, input[1].data() + at};
      double* out[2] = {direct[0].data() + at, direct[1].data() + at};
      host->process(in, out, uint32_t(n));
      at += size_t(n);
    }
  }
  zan::CAudioWrapperVST3* effect = makeEffect(48000.0, kSample64);
  ASSERT_NE(effect, nullptr);
  ASSERT_FALSE(effect->useDenorm);
  zan::CProcessBuffers buffers;
  buffers.configure(kSample64, 4096, {2}, {2});
  for (int k = 0; k < 12; ++k)
    ASSERT_EQ(effect->process(buffers.data(4096, nullptr)), kResultOk);
  size_t at = 0;
  for (int32 n : kBlocks) {
    SCOPED_TRACE(n);
    for (int c = 0; c < 2; ++c)
      std::memcpy(buffers.input64(0, c), input[size_t(c)].data() + at, size_t(n) * sizeof(double));
    ASSERT_EQ(effect->process(buffers.data(n, nullptr)), kResultOk);
    for (int c = 0; c < 2; ++c)
      for (int32 i = 0; i < n; ++i)
        ASSERT_EQ(bitsOf(buffers.output64(0, c)[i]), bitsOf(direct[size_t(c)][at + size_t(i)]))
          << "channel " << c << " frame " << at + size_t(i);
    at += size_t(n);
  }
  double energy = 0.0;
  for (const auto& channel : direct)
    for (double v : channel)
      energy += v * v;
  EXPECT_GT(energy, 0.0);
}

// Two instances render the same input from the same state to the same bits,
// the second made after allocations of odd sizes took the blocks the first
// gave back, so every buffer of its graph lies elsewhere. (One after the
// other: two living at once take different phase slots.)
TEST_F(WrapperProduct, TwoInstancesRenderTheSameBits)
{
  const Stereo input = testSignal(kFrames);
  Stereo first;
  {
    ProcessingEffects one;
    zan::CAudioWrapperVST3* effect = one.make(48000.0, kSample64);
    ASSERT_NE(effect, nullptr);
    first = render64(effect, input);
  }
  std::vector<void*> pooled, system;
  for (int i = 0; i < 3000; ++i) {
    pooled.push_back(zan::CMemPool::allocateOrAbort(uint64_t(8 + 24 * (i % 170))));
    system.push_back(std::malloc(size_t(40 + 8 * (i % 613))));
  }
  Stereo second;
  {
    ProcessingEffects two;
    zan::CAudioWrapperVST3* effect = two.make(48000.0, kSample64);
    ASSERT_NE(effect, nullptr);
    second = render64(effect, input);
  }
  for (void* p : pooled)
    zan::CMemPool::free(p);
  for (void* p : system)
    std::free(p);
  for (int c = 0; c < 2; ++c)
    for (size_t i = 0; i < kFrames; ++i)
      ASSERT_EQ(bitsOf(first[size_t(c)][i]), bitsOf(second[size_t(c)][i])) << "channel " << c << " frame " << i;
}

TEST_F(WrapperProduct, TheSixtyFourBitRenderRoundsToTheThirtyTwoBitOne)
{
  zan::CAudioWrapperVST3* wide = makeEffect(44100.0, kSample64);
  zan::CAudioWrapperVST3* narrow = makeEffect(44100.0, kSample32);
  ASSERT_TRUE(wide && narrow);
  zan::CProcessBuffers buffers64;
  buffers64.configure(kSample64, 4096, {2}, {2});
  zan::CProcessBuffers buffers32;
  buffers32.configure(kSample32, 4096, {2}, {2});
  const Stereo input = testSignal(kFrames);
  size_t at = 0;
  for (int32 n : kBlocks) {
    SCOPED_TRACE(n);
    for (int c = 0; c < 2; ++c)
      for (int32 i = 0; i < n; ++i) {
        buffers64.input64(0, c)[i] = input[size_t(c)][at + size_t(i)];
        buffers32.input32(0, c)[i] = float(input[size_t(c)][at + size_t(i)]);
      }
    ASSERT_EQ(wide->process(buffers64.data(n, nullptr)), kResultOk);
    ASSERT_EQ(narrow->process(buffers32.data(n, nullptr)), kResultOk);
    for (int c = 0; c < 2; ++c)
      for (int32 i = 0; i < n; ++i) {
        // Within one float step: two living instances take different phase
        // slots in their convolvers, which changes the last bits.
        const float wideSample = float(buffers64.output64(0, c)[i]);
        const float narrowSample = buffers32.output32(0, c)[i];
        ASSERT_TRUE(wideSample == narrowSample || std::nextafter(wideSample, narrowSample) == narrowSample) << c << " " << i;
      }
    at += size_t(n);
  }
}

// The normalised value of what host parameter i's element holds: what the
// plug-in plays.
double playedValue(zan::CAudioWrapperVST3* effect, int32_t i)
{
  zan::CAudioExtParam* ext = effect->extParamList->at(i);
  zan::CAudioParamLock lock(ext->getParam(), nullptr);
  const zan::CAudioParamInfo* info = ext->getParam()->getInfo();
  const double v = zan::CAudioParam::readValue(ext->getParam()->getValues(), ext->getGroup(), ext->getElementIndex());
  return info->getConverter(0)->valueToNormalised(*info, 0, v);
}

std::vector<uint8_t> stateOf(zan::CAudioWrapperVST3* effect)
{
  IPtr<zan::CMemoryStream> stream = owned(new zan::CMemoryStream);
  EXPECT_EQ(effect->getState(stream.get()), kResultOk);
  return stream->bytes();
}

// For every program, and after switching between every two of them (by the
// program parameter, as a host switches, and by a state), each host
// parameter reads through the controller what its element holds, and every
// value that changed reached the component handler with its new value.
// Programs store two or three EQ bands: a band a program leaves out falls
// back to 0 dB, and the host must hear of it.
TEST_F(WrapperProduct, HostValuesFollowEveryProgramAndState)
{
  zan::CAudioWrapperVST3* effect = makeEffect(48000.0, kSample32);
  ASSERT_NE(effect, nullptr);
  IPtr<zan::CRecordingComponentHandler> handler = owned(new zan::CRecordingComponentHandler);
  ASSERT_EQ(effect->setComponentHandler(handler.get()), kResultOk);
  const int32_t params = effect->extParamList->count();
  const int32_t programs = effect->paramRegistry->getProgramCount();
  ASSERT_EQ(programs, 18);
  ParameterInfo programInfo{};
  ASSERT_EQ(effect->getParameterInfo(params, programInfo), kResultOk);
  ASSERT_EQ(programInfo.flags & ParameterInfo::kIsProgramChange, ParameterInfo::kIsProgramChange);

  std::vector<std::vector<uint8_t>> states;
  for (int32_t p = 0; p < programs; ++p) {
    ASSERT_EQ(effect->setParamNormalized(programInfo.id, double(p) / (programs - 1)), kResultOk);
    states.push_back(stateOf(effect));
  }

  auto check = [&](const std::string& what, const std::vector<double>& before, bool tick) {
    // The host call pump's next tick; a restored state is told before
    // setState returns, so a host without a run loop hears it too.
    if (tick)
      effect->deliverHostCalls();
    EXPECT_FALSE(effect->processContext.collector->hasPendingHostNotifications()) << what;
    const std::vector<zan::CRecordingComponentHandler::CCall> calls = handler->calls();
    for (int32_t i = 0; i < params; ++i) {
      const double shown = effect->getParamNormalized(ParamID(i));
      ASSERT_NEAR(shown, playedValue(effect, i), 1e-12) << what << ", parameter " << i;
      if (shown == before[size_t(i)])
        continue;
      double told = -1.0;
      for (const auto& call : calls)
        if (call.kind == zan::CRecordingComponentHandler::CCall::kPerformEdit && call.id == i)
          told = call.value;
      ASSERT_EQ(told, shown) << what << ", parameter " << i << ": the host was not told";
    }
  };
  auto shownValues = [&] {
    std::vector<double> v;
    for (int32_t i = 0; i < params; ++i)
      v.push_back(effect->getParamNormalized(ParamID(i)));
    return v;
  };
  for (int32_t from = 0; from < programs; ++from)
    for (int32_t to = 0; to < programs; ++to) {
      if (to == from)
        continue;
      const std::string pair = std::to_string(from) + " to " + std::to_string(to);
      for (const bool byState : {false, true}) {
        ASSERT_EQ(effect->setParamNormalized(programInfo.id, double(from) / (programs - 1)), kResultOk);
        std::vector<double> before = shownValues();
        handler->clear();
        if (byState) {
          IPtr<zan::CMemoryStream> stream = owned(new zan::CMemoryStream(states[size_t(to)]));
          ASSERT_EQ(effect->setState(stream.get()), kResultOk);
        } else {
          ASSERT_EQ(effect->setParamNormalized(programInfo.id, double(to) / (programs - 1)), kResultOk);
        }
        check(pair + (byState ? " by state" : " by the program parameter"), before, !byState);
      }
    }
}

std::vector<double> layoutOf(zan::CAudioWrapperVST3* effect)
{
  return bandLayoutOf(effect->processContext.collector);
}

void setLayout(zan::CAudioWrapperVST3* effect, const std::vector<double>& values)
{
  setBandLayout(effect->processContext.collector, values);
}

void giveState(zan::CAudioWrapperVST3* effect, const std::vector<uint8_t>& state)
{
  IPtr<zan::CMemoryStream> stream = owned(new zan::CMemoryStream(state));
  EXPECT_EQ(effect->setState(stream.get()), kResultOk);
}

// A band layout set through its parameters goes with the host's state: a
// fresh instance given that state holds the layout, saves the same state
// and renders the same bits, which differ from the default layout's. A
// state saved before the layout was kept resets it. The states are given
// before the set-up, as a host restores a project; each instance renders
// alone (two living at once take different phase slots).
TEST_F(WrapperProduct, TheBandLayoutTravelsWithTheState)
{
  const std::vector<double>& defaults = kDefaultBandLayout;
  const std::vector<double>& narrow = kNarrowBandLayout;
  const Stereo input = testSignal(kFrames);
  std::vector<uint8_t> state;
  Stereo first;
  {
    ProcessingEffects one;
    zan::CAudioWrapperVST3* effect = one.make(48000.0, kSample64, [&](zan::CAudioWrapperVST3* e) {
      ASSERT_EQ(layoutOf(e), defaults);
      setLayout(e, narrow);
    });
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(layoutOf(effect), narrow);
    state = stateOf(effect);
    first = render64(effect, input);
  }
  Stereo second;
  {
    ProcessingEffects two;
    zan::CAudioWrapperVST3* effect =
        two.make(48000.0, kSample64, [&](zan::CAudioWrapperVST3* e) { giveState(e, state); });
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(layoutOf(effect), narrow);
    EXPECT_EQ(stateOf(effect), state);
    second = render64(effect, input);
  }
  Stereo plain;
  {
    ProcessingEffects three;
    zan::CAudioWrapperVST3* effect = three.make(48000.0, kSample64);
    ASSERT_NE(effect, nullptr);
    plain = render64(effect, input);
  }
  for (int c = 0; c < 2; ++c)
    for (size_t i = 0; i < kFrames; ++i)
      ASSERT_EQ(bitsOf(first[size_t(c)][i]), bitsOf(second[size_t(c)][i])) << "channel " << c << " frame " << i;
  EXPECT_NE(first, plain) << "the layout is not heard";

  zan::CAudioWrapperVST3* effect = makeEffect(48000.0, kSample64);
  ASSERT_NE(effect, nullptr);
  setLayout(effect, narrow);
  giveState(effect, stateWithoutBandLayout(state));
  EXPECT_EQ(layoutOf(effect), defaults);
}

} // namespace
} // namespace zantest
