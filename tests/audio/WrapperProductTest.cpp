// The product through the effect against the product's graph run directly:
// the same input in the same sub-blocks gives the same output, and the
// 64-bit render rounded to 32 bits is the 32-bit render.

#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "tests/audio/EffectTestUtil.h"
#include "Sources/Core/Runtime/MokHash.h"
#include "tests/tools/ProductTestUtil.h"
#include "tools/vst3host/ProcessBuffers.h"

#include <cmath>
#include <cstring>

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

const int32 kBlocks[] = {1300, 700, 1, 1000, 4096, 37};
constexpr size_t kFrames = 1300 + 700 + 1 + 1000 + 4096 + 37;

TEST_F(WrapperProduct, AHostBlockMatchesTheGraphRunDirectly)
{
  zan::CAudioWrapperVST3* effect = makeEffect(48000.0, kSample64);
  ASSERT_NE(effect, nullptr);
  ASSERT_FALSE(effect->useDenorm);
  std::unique_ptr<zan::CGraphHost> host = makeHost(48000.0, 0);
  ASSERT_TRUE(host);
  zan::CProcessBuffers buffers;
  buffers.configure(kSample64, 4096, {2}, {2});
  // The two start differently (the effect's start-up runs the flush pass
  // more than once, the host primes once), and what the start-up set in
  // motion settles within a second of silence.
  const Stereo quiet = silence(4096);
  Stereo discard = silence(4096);
  for (int k = 0; k < 12; ++k) {
    ASSERT_EQ(effect->process(buffers.data(4096, nullptr)), kResultOk);
    const double* in[2] = {quiet[0].data(), quiet[1].data()};
    double* out[2] = {discard[0].data(), discard[1].data()};
    host->process(in, out, 4096);
  }
  const Stereo input = testSignal(kFrames);
  Stereo direct = silence(kFrames);
  size_t at = 0;
  for (int32 n : kBlocks) {
    SCOPED_TRACE(n);
    for (int c = 0; c < 2; ++c)
      std::memcpy(buffers.input64(0, c), input[size_t(c)].data() + at, size_t(n) * sizeof(double));
    ASSERT_EQ(effect->process(buffers.data(n, nullptr)), kResultOk);
    const double* in[2] = {input[0].data() + at, input[1].data() + at};
    double* out[2] = {direct[0].data() + at, direct[1].data() + at};
    host->process(in, out, uint32_t(n));
    // Two instances of the product differ in the last bits (the FFT
    // kernels' paths follow their buffers' alignment), so across instances
    // the match is to within those bits.
    for (int c = 0; c < 2; ++c)
      for (int32 i = 0; i < n; ++i)
        ASSERT_NEAR(buffers.output64(0, c)[i], out[c][i], 1e-12) << "channel " << c << " sample " << i;
    at += size_t(n);
  }
  double energy = 0.0;
  for (const auto& channel : direct)
    for (double v : channel)
      energy += v * v;
  EXPECT_GT(energy, 0.0);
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
        // Within one float step: the instances' last bits differ.
        const float wideSample = float(buffers64.output64(0, c)[i]);
        const float narrowSample = buffers32.output32(0, c)[i];
        ASSERT_TRUE(wideSample == narrowSample || std::nextafter(wideSample, narrowSample) == narrowSample) << c << " " << i;
      }
    at += size_t(n);
  }
}

} // namespace
} // namespace zantest
