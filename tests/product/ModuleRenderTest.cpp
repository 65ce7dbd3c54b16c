// The built bundle rendered by vst3host as the main command renders it:
// clicks through the default preset at 48 kHz stereo in blocks of 256, the
// effect's tail included, and the same at random block sizes in 64 bits;
// the two sample sizes agree; bus arrangements asked on the command line.

#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tests/core/ProgramRun.h"
#include "tests/core/TempFolder.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/Render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;

constexpr int64_t kRate = 48000;
// "plugin-tail" of the product's data, 10.4 s.
constexpr int64_t kTail = 499200;

// The latency the started effect reports at 48 kHz.
int64_t latency()
{
  IPtr<zan::CHostApplication> host = owned(new zan::CHostApplication);
  zan::CVst3Module module;
  zan::CVst3Instance instance;
  zan::CRenderPlan plan;
  zan::CError* e = module.load(ZAN_PRODUCT_BUNDLE, host->unknownCast());
  if (!e)
    e = zan::startFirstEffect(module, host->unknownCast(), instance, plan);
  EXPECT_EQ(e, nullptr) << zan::takeFirstLine(e);
  const int64_t frames = e ? 0 : int64_t(instance.processor()->getLatencySamples());
  instance.destroy();
  module.unload();
  return frames;
}

std::vector<std::vector<double>> readWave(const std::string& path)
{
  zan::CWaveFile file;
  std::vector<std::vector<double>> samples;
  zan::CError* e = file.openFile(zan::CString(path.c_str()));
  EXPECT_EQ(e, nullptr) << zan::takeFirstLine(e);
  if (e)
    return samples;
  EXPECT_EQ(file.sampleRate(), double(kRate));
  samples.assign(size_t(file.channelCount()), std::vector<double>(size_t(file.frameCount())));
  std::vector<double*> targets;
  for (auto& channel : samples)
    targets.push_back(channel.data());
  uint32_t delivered = 0;
  e = file.readSamples(targets.data(), uint32_t(file.frameCount()), delivered);
  EXPECT_EQ(e, nullptr) << zan::takeFirstLine(e);
  EXPECT_EQ(int64_t(delivered), file.frameCount());
  return samples;
}

double peakOf(const std::vector<std::vector<double>>& samples, int64_t from, int64_t to)
{
  double peak = 0.0;
  for (const auto& channel : samples)
    for (int64_t i = from; i < to && i < int64_t(channel.size()); ++i)
      peak = std::max(peak, std::fabs(channel[size_t(i)]));
  return peak;
}

TEST(ProductModuleRender, ClicksThroughTheDefaultPresetRingOnAndDecay)
{
  const int64_t frames = 3 * kRate + kTail + latency();
  zantest::TempFolder folder;
  struct Case
  {
    const char* name;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"the main command's render", {"--block=256"}},
      {"random blocks, 64-bit, offline", {"--block=random", "--seed=5", "--bits=64", "--mode=offline"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = folder.path() + "/out.wav";
    std::vector<std::string> words = {"render", ZAN_PRODUCT_BUNDLE, out, "--signal=clicks", "--length=3", "--rate=48000"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const zantest::ProgramRun run = zantest::runProgram(ZAN_VST3HOST_PATH, words);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Rendered " + std::to_string(frames) + " frames (144000 of input"), std::string::npos)
        << run.out;
    const auto samples = readWave(out);
    ASSERT_EQ(samples.size(), 2u);
    ASSERT_EQ(int64_t(samples[0].size()), frames);
    for (const auto& channel : samples)
      for (double x : channel)
        ASSERT_TRUE(std::isfinite(x));
    // Both channels answer the clicks; the reverberation goes on after the
    // input and dies away by the end of the tail.
    EXPECT_GT(peakOf({samples[0]}, 0, 3 * kRate), 1e-3);
    EXPECT_GT(peakOf({samples[1]}, 0, 3 * kRate), 1e-3);
    const double ringing = peakOf(samples, 3 * kRate, 4 * kRate);
    EXPECT_GT(ringing, 1e-4);
    EXPECT_LT(peakOf(samples, frames - kRate, frames), ringing / 10.0);
  }
}

// The 64-bit render of an impulse, rounded to 32 bits as the file stores
// it, is the 32-bit render to the bit.
TEST(ProductModuleRender, SixtyFourBitsRoundToTheThirtyTwoBitRender)
{
  zantest::TempFolder folder;
  std::vector<std::vector<double>> renders[2];
  for (int i = 0; i < 2; ++i) {
    const std::string out = folder.path() + "/out" + std::to_string(i) + ".wav";
    const zantest::ProgramRun run =
        zantest::runProgram(ZAN_VST3HOST_PATH, {"render", ZAN_PRODUCT_BUNDLE, out, "--signal=impulse", "--length=1",
                                                "--tail=0", "--rate=48000", i ? "--bits=64" : "--bits=32"});
    ASSERT_EQ(run.status, 0) << run.err;
    renders[i] = readWave(out);
  }
  ASSERT_EQ(renders[0].size(), 2u);
  EXPECT_GT(peakOf(renders[0], 1, kRate), 1e-3) << "the reverberation answers the impulse";
  EXPECT_EQ(renders[0], renders[1]);
}

} // namespace

// --arrangement asks the effect for its busses before set-up; one it adapts
// is asked again as proposed, and the render follows what was taken.
TEST(ProductModuleRender, ArrangementsAreNegotiatedBeforeSetUp)
{
  zantest::TempFolder folder;
  struct Case
  {
    const char* arrangement;
    int status;
    const char* adapted;  // the line's counts, or null for no such line
    size_t channels;
  };
  const Case cases[] = {
      {"2,2", 0, nullptr, 2}, {"1,2", 0, nullptr, 2}, {"2,1", 0, "1,2", 2}, {"5,2", 0, "2,2", 2},
      {"2,2,2", 1, nullptr, 0},  // the product has no side-chain bus
      {"0,2", 2, nullptr, 0},    {"2", 2, nullptr, 0},   {"2,2,2,2", 2, nullptr, 0}, {"33,2", 2, nullptr, 0},
      {"a,b", 2, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arrangement);
    const std::string out = folder.path() + "/out.wav";
    const zantest::ProgramRun run =
        zantest::runProgram(ZAN_VST3HOST_PATH, {"render", ZAN_PRODUCT_BUNDLE, out, "--signal=impulse", "--length=0.2",
                                                "--tail=0.1", std::string("--arrangement=") + c.arrangement});
    ASSERT_EQ(run.status, c.status) << run.err;
    const bool saysAdapted = run.out.find("adapted the arrangement to") != std::string::npos;
    EXPECT_EQ(saysAdapted, c.adapted != nullptr) << run.out;
    if (c.adapted) {
      EXPECT_NE(run.out.find(std::string("adapted the arrangement to ") + c.adapted + "\n"), std::string::npos)
          << run.out;
    }
    if (c.status != 0)
      continue;
    const auto samples = readWave(out);
    ASSERT_EQ(samples.size(), c.channels);
    // The impulse reaches both outputs whatever the input's width.
    EXPECT_GT(peakOf({samples[0]}, 0, kRate / 5), 1e-3);
    EXPECT_GT(peakOf({samples[1]}, 0, kRate / 5), 1e-3);
    remove(out.c_str());
  }
}
