// Every factory program at every supported rate through 2 s of noise and
// 2 s of silence: every output sample is finite.

#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Core/Runtime/MokHash.h"
#include "tests/tools/ProductTestUtil.h"

namespace zantest {
namespace {

using ProductEdges = ProductWorld;

TEST_F(ProductEdges, EveryProgramStaysFiniteAtEveryRate)
{
  // The program count comes from one host at 44100 Hz with program 0, which is freed when this
  // block ends.
  int32_t programs = 0;
  {
    std::unique_ptr<zan::CGraphHost> host = makeHost(44100.0, 0);
    ASSERT_TRUE(host);
    programs = host->registry()->getProgramCount();
  }
  ASSERT_GT(programs, 0);
  for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0}) {
    const size_t frames = size_t(2.0 * rate);
    // Each channel holds 4 s, but only its first `frames` samples get noise, so the last 2 s stay
    // silent; at 48000 Hz that is 96000 noisy frames, then 96000 silent ones.
    Stereo input = silence(2 * frames);
    zan::CMokHash generator;
    // Seeding with the rate keeps one noise per rate, the same for every program.
    generator.start(uint64_t(rate));
    for (auto& channel : input)
      for (size_t i = 0; i < frames; ++i)
        channel[i] = (double(generator.step() >> 11) * 0x1p-53 - 0.5) * 1.8;
    for (int32_t program = 0; program < programs; ++program) {
      std::unique_ptr<zan::CGraphHost> host = makeHost(rate, program);
      ASSERT_TRUE(host);
      const Stereo out = render(*host, input, 512);
      size_t bad = 0;
      for (const auto& channel : out)
        for (double v : channel)
          bad += std::isfinite(v) ? 0 : 1;
      EXPECT_EQ(bad, 0u) << "program " << program << " at " << rate << " Hz";
    }
  }
}

} // namespace
} // namespace zantest
