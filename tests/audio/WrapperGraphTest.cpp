// The effect against its graph run directly, on a fixture product whose main
// graph computes (a smoothed gain that host parameter 0 automates): host
// blocks of any length with changes at any offset give the graph host's
// output bit for bit, and the 64-bit render rounded to 32 bits is the
// 32-bit render.

#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "tests/audio/EffectTestUtil.h"
#include "Sources/Core/Runtime/MokHash.h"
#include "tests/audio/WrapperTestUtil.h"
#include "tools/graphhost/GraphHost.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"
#include "vst3/helpers/IPtr.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using zantest::firstLine;

const ::testing::Environment* const kStartup = ::testing::AddGlobalTestEnvironment(new zantest::StartupEnvironment);

struct Block
{
  int32 samples;
  std::vector<std::pair<int32, double>> points; // offset order, offsets distinct
};

// Blocks of 1 to 4096 samples with up to three gain changes each.
std::vector<Block> randomBlocks(int count, uint32_t seed)
{
  std::mt19937 random(seed);
  std::vector<Block> blocks(static_cast<size_t>(count));
  for (Block& b : blocks) {
    b.samples = std::uniform_int_distribution<int32>(1, 4096)(random);
    const int points = std::uniform_int_distribution<int>(0, 3)(random);
    std::vector<int32> offsets;
    for (int p = 0; p < points; ++p)
      offsets.push_back(std::uniform_int_distribution<int32>(0, b.samples - 1)(random));
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    for (int32 o : offsets)
      b.points.emplace_back(o, std::uniform_real_distribution<double>(0.0, 1.0)(random));
  }
  return blocks;
}

// A signal that float holds exactly.
double sample(zan::CMokHash& noise)
{
  return double(float(double(int64_t(noise.step() >> 40) - (int64_t(1) << 23)) * 0x1p-23));
}

class WrapperGraphTest : public zantest::WrapperWorld
{
protected:
  void TearDown() override
  {
    effects.reset(); // before the project is put back
    WrapperWorld::TearDown();
  }

  zan::CAudioWrapperVST3* makeEffect(double rate, int32 sampleSize) { return effects->make(rate, sampleSize); }

  // The block's changes for the effect.
  void fill(zan::CHostParameterChanges& changes, const Block& b)
  {
    changes.clear();
    for (const auto& [offset, value] : b.points)
      ASSERT_TRUE(changes.addPoint(0, offset, value));
  }

  std::unique_ptr<zantest::ProcessingEffects> effects = std::make_unique<zantest::ProcessingEffects>();
};

TEST_F(WrapperGraphTest, AHostBlockEqualsTheGraphRunDirectly)
{
  zan::CAudioWrapperVST3* effect = makeEffect(48000.0, kSample64);
  ASSERT_NE(effect, nullptr);
  zan::CGraphHost host;
  zan::CGraphHost::COptions options;
  options.sampleRate = 48000.0;
  options.program = -1;
  ASSERT_EQ(firstLine(host.init(options)), "");

  zan::CProcessBuffers buffers;
  buffers.configure(kSample64, 4096, {2}, {2});
  IPtr<zan::CHostParameterChanges> changes = owned(new zan::CHostParameterChanges(2, 8));
  std::vector<double> in[2] = {std::vector<double>(4096), std::vector<double>(4096)};
  std::vector<double> out[2] = {std::vector<double>(4096), std::vector<double>(4096)};
  zan::CMokHash noise;
  noise.start(3);
  int changed = 0;
  for (const Block& b : randomBlocks(80, 77)) {
    SCOPED_TRACE(b.samples);
    for (int c = 0; c < 2; ++c)
      for (int32 i = 0; i < b.samples; ++i)
        buffers.input64(0, c)[i] = in[c][size_t(i)] = sample(noise);
    fill(*changes.get(), b);
    ASSERT_EQ(effect->process(buffers.data(b.samples, changes.get())), kResultOk);

    // The graph host in the same sub-blocks: cut at each change, which
    // reaches the graph through the queue before the next sub-block.
    int32 done = 0;
    for (size_t p = 0; p <= b.points.size(); ++p) {
      const int32 end = p < b.points.size() ? b.points[p].first : b.samples;
      const double* pin[2] = {in[0].data() + done, in[1].data() + done};
      double* pout[2] = {out[0].data() + done, out[1].data() + done};
      if (end > done)
        host.process(pin, pout, uint32_t(end - done));
      done = end;
      if (p < b.points.size()) {
        host.extParams()->at(0)->setNormalized(b.points[p].second);
        ++changed;
      }
    }
    for (int c = 0; c < 2; ++c)
      for (int32 i = 0; i < b.samples; ++i)
        ASSERT_EQ(buffers.output64(0, c)[i], out[c][size_t(i)]) << "channel " << c << " sample " << i;
  }
  EXPECT_GT(changed, 60);
}

TEST_F(WrapperGraphTest, TheSixtyFourBitRenderRoundsToTheThirtyTwoBitOne)
{
  zan::CAudioWrapperVST3* wide = makeEffect(44100.0, kSample64);
  zan::CAudioWrapperVST3* narrow = makeEffect(44100.0, kSample32);
  ASSERT_TRUE(wide && narrow);
  zan::CProcessBuffers buffers64;
  buffers64.configure(kSample64, 4096, {2}, {2});
  zan::CProcessBuffers buffers32;
  buffers32.configure(kSample32, 4096, {2}, {2});
  IPtr<zan::CHostParameterChanges> changes = owned(new zan::CHostParameterChanges(2, 8));
  zan::CMokHash noise;
  noise.start(8);
  for (const Block& b : randomBlocks(40, 5)) {
    SCOPED_TRACE(b.samples);
    for (int c = 0; c < 2; ++c)
      for (int32 i = 0; i < b.samples; ++i) {
        const double s = sample(noise);
        buffers64.input64(0, c)[i] = s;
        buffers32.input32(0, c)[i] = float(s);
      }
    fill(*changes.get(), b);
    ASSERT_EQ(wide->process(buffers64.data(b.samples, changes.get())), kResultOk);
    ASSERT_EQ(narrow->process(buffers32.data(b.samples, changes.get())), kResultOk);
    for (int c = 0; c < 2; ++c)
      for (int32 i = 0; i < b.samples; ++i)
        ASSERT_EQ(float(buffers64.output64(0, c)[i]), buffers32.output32(0, c)[i]) << c << " " << i;
  }
}

} // namespace
