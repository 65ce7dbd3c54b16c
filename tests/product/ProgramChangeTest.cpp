// Program changes heard through the built bundle as a host makes them: a
// sine of 440 Hz at 0.25 through the effect at 48 kHz in blocks of 256, the
// program switched between two blocks through the program-change parameter,
// every ordered pair of the 18 programs once. The output high-passed at
// 3 kHz holds nearly nothing of the sine (about -63 dB against the output's
// RMS), so any step, kink or burst a change makes stands out; every change
// must stay 50 dB below the output. The bypass switch is held to the same.

#include "tests/product/ClickMeter.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/Programs.h"
#include "tools/vst3host/Render.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zantest {
namespace {

using namespace Steinberg;

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 256;
constexpr int32_t kPrograms = 18;
// Changes come this many blocks apart (0.6 s); the first after 2 s.
constexpr int64_t kChangeBlocks = 113;
constexpr int64_t kWarmBlocks = 375;
constexpr double kLimitDb = -50.0;

// A walk through every ordered pair (a, b), a != b, once each: an Euler
// circuit of the complete directed graph (Hierholzer's).
std::vector<int32_t> everyPair(int32_t n)
{
  std::vector<std::vector<int32_t>> next(static_cast<size_t>(n));
  for (int32_t a = 0; a < n; ++a)
    for (int32_t b = n - 1; b >= 0; --b)
      if (b != a)
        next[size_t(a)].push_back(b);
  std::vector<int32_t> stack = {0};
  std::vector<int32_t> walk;
  while (!stack.empty()) {
    std::vector<int32_t>& out = next[size_t(stack.back())];
    if (out.empty()) {
      walk.push_back(stack.back());
      stack.pop_back();
    } else {
      stack.push_back(out.back());
      out.pop_back();
    }
  }
  return std::vector<int32_t>(walk.rbegin(), walk.rend());
}

// The input of the render, which also acts as the host between blocks: at
// the start of block k it runs what is scheduled for k.
class ScheduledSource : public zan::CMemorySource
{
public:
  ScheduledSource(StereoSamples samples, std::map<int64_t, std::function<void()>> schedule)
      : CMemorySource(std::move(samples)), mSchedule(std::move(schedule))
  {
  }
  zan::CError* read(double* const* out, int32_t count, int32_t n) override
  {
    const auto at = mSchedule.find(mBlock++);
    if (at != mSchedule.end())
      at->second();
    return CMemorySource::read(out, count, n);
  }

private:
  std::map<int64_t, std::function<void()>> mSchedule;
  int64_t mBlock = 0;
};

class ProgramChange : public ::testing::Test
{
protected:
  void SetUp() override
  {
    zan::CError* e = module.load(ZAN_PRODUCT_BUNDLE, host->unknownCast());
    ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e);
    plan.rate = kRate;
    plan.block = kBlock;
  }
  void TearDown() override { module.unload(); }

  // The sine through the effect for `blocks` blocks, the schedule run
  // between blocks.
  StereoSamples render(int64_t blocks, zan::CVst3Instance& instance,
                       std::map<int64_t, std::function<void()>> schedule)
  {
    ScheduledSource source(sineSignal(size_t(blocks * kBlock), kRate), std::move(schedule));
    zan::CMemorySink sink;
    zan::CError* e = zan::renderThroughInstance(instance, plan, source, blocks * kBlock, sink);
    EXPECT_EQ(e, nullptr) << zan::takeFirstLine(e);
    return sink.samples;
  }

  // What a change at block k reads, from 50 ms before it to `until`.
  static ClickReading readChange(const ClickMeter& meter, int64_t block, size_t until)
  {
    const size_t at = size_t(block * kBlock);
    return meter.read(at - size_t(0.05 * kRate), until);
  }

  IPtr<zan::CHostApplication> host = owned(new zan::CHostApplication);
  zan::CVst3Module module;
  zan::CRenderPlan plan;
};

TEST_F(ProgramChange, NoProgramChangeClicks)
{
  const std::vector<int32_t> walk = everyPair(kPrograms);
  ASSERT_EQ(walk.size(), size_t(kPrograms * (kPrograms - 1) + 1));
  zan::CVst3Instance instance;
  plan.program = walk[0];
  ASSERT_EQ(zan::startFirstEffect(module, host->unknownCast(), instance, plan), nullptr);
  std::map<int64_t, std::function<void()>> schedule;
  for (size_t i = 1; i < walk.size(); ++i) {
    const int32_t program = walk[i];
    schedule[kWarmBlocks + int64_t(i - 1) * kChangeBlocks] = [&instance, program] {
      zan::CError* e = zan::selectProgram(instance.controller(), program);
      EXPECT_EQ(e, nullptr) << zan::takeFirstLine(e);
    };
  }
  const int64_t changes = int64_t(walk.size()) - 1;
  const StereoSamples out = render(kWarmBlocks + changes * kChangeBlocks + kChangeBlocks, instance, schedule);
  const ClickMeter meter(out, kRate);

  ClickReading worst;
  std::string worstPair;
  for (int64_t i = 0; i < changes; ++i) {
    const int64_t block = kWarmBlocks + i * kChangeBlocks;
    // Up to the next change's window: a change may be heard late (a new
    // diffusion is faded in once its convolution is whole).
    const ClickReading r = readChange(meter, block, size_t((block + kChangeBlocks) * kBlock - 0.05 * kRate));
    const std::string pair = std::to_string(walk[size_t(i)]) + " to " + std::to_string(walk[size_t(i) + 1]);
    EXPECT_LE(r.db, kLimitDb) << pair << ": " << (double(r.at) / kRate - double(block * kBlock) / kRate) * 1000.0
                              << " ms after the change";
    if (r.db > worst.db) {
      worst = r;
      worstPair = pair;
    }
  }
  std::printf("loudest change: %s at %.1f dB\n", worstPair.c_str(), worst.db);
}

TEST_F(ProgramChange, TheBypassSwitchStaysClean)
{
  zan::CVst3Instance instance;
  plan.program = 4;
  ASSERT_EQ(zan::startFirstEffect(module, host->unknownCast(), instance, plan), nullptr);
  std::map<int64_t, std::function<void()>> schedule;
  for (int64_t i = 0; i < 4; ++i)
    schedule[kWarmBlocks + i * kChangeBlocks] = [&instance, i] {
      EXPECT_EQ(instance.controller()->setParamNormalized(0, i % 2 == 0 ? 1.0 : 0.0), kResultOk);
    };
  const StereoSamples out = render(kWarmBlocks + 5 * kChangeBlocks, instance, schedule);
  const ClickMeter meter(out, kRate);
  for (int64_t i = 0; i < 4; ++i) {
    const int64_t block = kWarmBlocks + i * kChangeBlocks;
    const ClickReading r = readChange(meter, block, size_t((block + kChangeBlocks) * kBlock - 0.05 * kRate));
    EXPECT_LE(r.db, kLimitDb) << (i % 2 == 0 ? "bypass on" : "bypass off");
    std::printf("bypass %s: %.1f dB\n", i % 2 == 0 ? "on" : "off", r.db);
  }
}

} // namespace
} // namespace zantest
