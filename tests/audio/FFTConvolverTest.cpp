#include "Sources/Audio/Graph/FFTConvolver.h"

#include "Sources/Core/Runtime/Error.h"
#include "fft/Fft.h"
#include "tests/audio/SignalTestUtil.h"
#include "tests/fft/FftReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using zan::CAudioBufferPool;
using zan::CFFTConvolver;
using zan::test::randomDoubles;

class FFTConvolverTest : public ::testing::Test
{
protected:
  // The build this processor would run.
  static void SetUpTestSuite() { (void)zan::fftInitEntry(); }
};

void load(CFFTConvolver& convolver, const std::vector<double>& h, double scale)
{
  zan::CError* report = convolver.setImpulse(h.data(), int32_t(h.size()), scale);
  EXPECT_EQ(report, nullptr);
  zan::CError::destroy(report);
}

// The whole input through the convolver in calls of step samples.
std::vector<double> stream(CFFTConvolver& convolver, const std::vector<double>& x, int32_t step)
{
  std::vector<double> y(x.size(), -99.0);
  for (size_t t = 0; t < x.size(); t += size_t(step)) {
    const int32_t n = int32_t(std::min(x.size() - t, size_t(step)));
    convolver.process(x.data() + t, y.data() + t, n);
  }
  return y;
}

// Direct convolution in long double over the input's nonzero start.
std::vector<double> direct(const std::vector<double>& h, const std::vector<double>& x, size_t nonzero, double scale)
{
  std::vector<double> y(x.size());
  for (size_t n = 0; n < x.size(); ++n) {
    long double sum = 0;
    const size_t first = n >= nonzero ? n - nonzero + 1 : 0;
    const size_t last = std::min(n, h.size() - 1);
    for (size_t k = first; k <= last; ++k)
      sum += (long double)h[k] * (long double)x[n - k];
    y[n] = double(sum * scale);
  }
  return y;
}

using zantest::peak;

// The largest difference, and where.
std::pair<double, size_t> worst(const std::vector<double>& a, const std::vector<double>& b)
{
  std::pair<double, size_t> w{0.0, 0};
  for (size_t i = 0; i < a.size(); ++i)
    if (std::fabs(a[i] - b[i]) > w.first)
      w = {std::fabs(a[i] - b[i]), i};
  return w;
}

// Holds convolvers so that the next one takes a later phase slot.
std::vector<std::unique_ptr<CFFTConvolver>> occupySlots(CAudioBufferPool& pool, int32_t count)
{
  std::vector<std::unique_ptr<CFFTConvolver>> held;
  for (int32_t i = 0; i < count; ++i)
    held.emplace_back(new CFFTConvolver(&pool));
  return held;
}

struct StageLayout
{
  int32_t order;
  int32_t delay;
  int32_t partitions;
};

TEST_F(FFTConvolverTest, SplitsTheImpulseOverHeadAndStages)
{
  struct Case
  {
    int32_t length;
    int32_t headTaps;
    std::vector<StageLayout> stages;
  };
  // Blocks up to 256 are immediate (latency B), larger ones spread (2.5 B).
  const std::vector<StageLayout> full16 = {{4, 0, 3}, {6, 0, 3}, {8, 0, 9}, {10, 0, 8}};
  const std::vector<StageLayout> full32 = {{5, 0, 3}, {7, 0, 9}, {9, 0, 8}, {11, 256, 8}, {13, 1280, 6}};
  auto with = [](std::vector<StageLayout> stages, StageLayout last) {
    stages.push_back(last);
    return stages;
  };
  const std::vector<Case> cases = {
      {1, 1, {}},
      {16, 16, {}},
      {17, 16, {{4, 0, 1}}},
      {41, 16, {{4, 0, 2}}},
      {1000, 16, {{4, 0, 3}, {6, 0, 3}, {8, 0, 3}}},
      {10752, 16, full16},
      {10753, 16, with(full16, {12, 512, 1})},
      {20000, 16, with(full16, {12, 512, 3})},
      {65536, 16, with(full16, {12, 512, 14})},
      {65537, 32, full32},
      {70000, 32, full32},
  };
  CAudioBufferPool pool;
  for (const Case& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    CFFTConvolver convolver(&pool);
    load(convolver, std::vector<double>(size_t(c.length), 0.25), 1.0);
    EXPECT_EQ(convolver.head().tapCount(), c.headTaps);
    ASSERT_EQ(convolver.stageCount(), int32_t(c.stages.size()));
    int32_t start = c.headTaps;
    for (int32_t s = 0; s < convolver.stageCount(); ++s) {
      const zan::CFFTConvStage& stage = convolver.stage(s);
      EXPECT_EQ(stage.order(), c.stages[size_t(s)].order) << "stage " << s;
      EXPECT_EQ(stage.outputDelay(), c.stages[size_t(s)].delay) << "stage " << s;
      EXPECT_EQ(stage.partitionCount(), c.stages[size_t(s)].partitions) << "stage " << s;
      EXPECT_EQ(stage.isImmediate(), stage.order() <= CFFTConvolver::kLastImmediateOrder) << "stage " << s;
      // Zero latency: each stage's latency plus its delay reach exactly its start.
      EXPECT_EQ(stage.latency() + stage.outputDelay(), start) << "stage " << s;
      start += stage.partitionCount() * stage.blockSize();
    }
  }
}

TEST_F(FFTConvolverTest, StreamsEqualTheDirectConvolutionWithoutLatency)
{
  constexpr double kScale = 0.75;
  constexpr size_t kNoise = 4096;
  CAudioBufferPool pool;
  for (int32_t length : {1, 16, 17, 41, 1000, 20000, 65536, 65537, 70000}) {
    const std::vector<double> h = randomDoubles(size_t(length), unsigned(length));
    const size_t total = kNoise + size_t(length) + 64;
    std::vector<double> unit(total, 0.0);
    unit[0] = 1.0;
    std::vector<double> x = randomDoubles(kNoise, 99);
    x.resize(total, 0.0);
    const std::vector<double> expected = direct(h, x, kNoise, kScale);
    const double hPeak = peak(h) * kScale;
    const double yPeak = peak(expected);
    int32_t slotsHeld = 0;
    for (int32_t step : {1, 7, 64, 512, 4096}) {
      SCOPED_TRACE("length " + std::to_string(length) + ", calls of " + std::to_string(step));
      // Each call size also runs at another phase slot.
      auto held = occupySlots(pool, slotsHeld++);
      CFFTConvolver convolver(&pool);
      load(convolver, h, kScale);
      std::vector<double> response = stream(convolver, unit, step);
      std::vector<double> scaled(total, 0.0);
      for (size_t k = 0; k < h.size(); ++k)
        scaled[k] = h[k] * kScale;
      auto [error, at] = worst(response, scaled);
      EXPECT_LE(error, 1e-12 * hPeak) << "unit impulse, sample " << at << " of slot " << convolver.phaseSlot();

      convolver.reset();
      const std::vector<double> y = stream(convolver, x, step);
      std::tie(error, at) = worst(y, expected);
      EXPECT_LE(error, 1e-12 * yPeak) << "noise, sample " << at << " of slot " << convolver.phaseSlot();
    }
  }
}

// Per tap: start, block and phase shift of the stage that carries it (block 0
// for the head); empty when the stages do not reach length.
struct Carrier
{
  int32_t start, block, shift;
};

std::vector<Carrier> carriers(const CFFTConvolver& convolver, int32_t length)
{
  std::vector<Carrier> carrier(size_t(length), Carrier{0, 0, 0});
  int32_t start = convolver.head().tapCount();
  for (int32_t s = 0; s < convolver.stageCount(); ++s) {
    const zan::CFFTConvStage& stage = convolver.stage(s);
    const int32_t end = std::min(length, start + stage.partitionCount() * stage.blockSize());
    for (int32_t k = start; k < end; ++k)
      carrier[size_t(k)] = {start, stage.blockSize(), stage.phaseShift()};
    start = end;
  }
  if (start != length)
    carrier.clear();
  return carrier;
}

// A stage takes a new impulse at its next frame boundary. Output block m of a
// stage sums the spectra of frames m - j times partitions j, each spectrum
// holding its frame and the one before; a spectrum made after the swap meets
// the new partitions. The head changes at once. Nothing is reset.
TEST_F(FFTConvolverTest, NewImpulseTakesOverAtEachStagesNextFrameBoundary)
{
  constexpr int32_t kLength = 3000;
  constexpr int32_t kTotal = 7000;
  constexpr double kScale = 0.5;
  const std::vector<double> h1 = randomDoubles(size_t(kLength), 1), h2 = randomDoubles(size_t(kLength), 2);
  const std::vector<double> x = randomDoubles(size_t(kTotal), 3);
  CAudioBufferPool pool;
  for (int32_t swapAt : {1234, 2000}) {
    for (int32_t step : {1, 7, 64, 512}) {
      SCOPED_TRACE("swap at " + std::to_string(swapAt) + ", calls of " + std::to_string(step));
      auto held = occupySlots(pool, step % 5);
      CFFTConvolver convolver(&pool);
      load(convolver, h1, kScale);
      const std::vector<Carrier> carrier = carriers(convolver, kLength);
      ASSERT_EQ(carrier.size(), size_t(kLength));

      std::vector<double> y(size_t(kTotal), 0.0);
      for (int32_t t = 0; t < kTotal;) {
        if (t == swapAt)
          load(convolver, h2, kScale);
        int32_t n = std::min(step, kTotal - t);
        if (t < swapAt)
          n = std::min(n, swapAt - t);
        convolver.process(x.data() + t, y.data() + t, n);
        t += n;
      }

      std::vector<double> expected(size_t(kTotal), 0.0);
      for (int32_t n = 0; n < kTotal; ++n) {
        long double sum = 0;
        for (int32_t k = 0; k <= std::min(n, kLength - 1); ++k) {
          const Carrier& c = carrier[size_t(k)];
          bool now = n >= swapAt;
          if (c.block > 0) {
            const int32_t frame = (n - c.start + c.shift) / c.block - (k - c.start) / c.block;
            now = swapAt < (frame + 1) * c.block - c.shift; // the boundary that completes the frame
          }
          sum += (long double)(now ? h2 : h1)[size_t(k)] * x[size_t(n - k)];
        }
        expected[size_t(n)] = double(sum * kScale);
      }
      auto [error, at] = worst(y, expected);
      EXPECT_LE(error, 1e-12 * peak(expected)) << "sample " << at;
    }
  }
}

// Impulses loaded faster than the longest stage's partitions span: each
// frame still meets the impulse loaded last before the boundary that
// completes it, while outputs to come hold products of up to three impulses.
TEST_F(FFTConvolverTest, ImpulsesInQuickSuccessionEachMeetTheFramesAfterThem)
{
  constexpr int32_t kLength = 3000; // stage of 256 samples: 9 partitions, 2304 samples
  constexpr int32_t kTotal = 6000;
  constexpr double kScale = 0.5;
  const std::vector<std::vector<double>> h = {randomDoubles(size_t(kLength), 11), randomDoubles(size_t(kLength), 12),
                                              randomDoubles(size_t(kLength), 13), randomDoubles(size_t(kLength), 14)};
  const std::vector<double> x = randomDoubles(size_t(kTotal), 15);
  const std::vector<int32_t> loads = {1234, 1500, 2100}; // h[1], h[2], h[3]
  CAudioBufferPool pool;
  for (int32_t step : {1, 7, 64, 512}) {
    SCOPED_TRACE("calls of " + std::to_string(step));
    auto held = occupySlots(pool, step % 3);
    CFFTConvolver convolver(&pool);
    load(convolver, h[0], kScale);
    const std::vector<Carrier> carrier = carriers(convolver, kLength);
    ASSERT_EQ(carrier.size(), size_t(kLength));

    std::vector<double> y(size_t(kTotal), 0.0);
    size_t next = 0;
    for (int32_t t = 0; t < kTotal;) {
      if (next < loads.size() && t == loads[next])
        load(convolver, h[++next], kScale);
      int32_t n = std::min(step, kTotal - t);
      if (next < loads.size())
        n = std::min(n, loads[next] - t);
      convolver.process(x.data() + t, y.data() + t, n);
      t += n;
    }

    // The impulse of the last load before `time` (or at it, for the head).
    auto impulseBefore = [&](int32_t time, bool atToo) {
      size_t which = 0;
      for (int32_t at : loads)
        which += at < time || (atToo && at == time);
      return which;
    };
    std::vector<double> expected(size_t(kTotal), 0.0);
    for (int32_t n = 0; n < kTotal; ++n) {
      long double sum = 0;
      for (int32_t k = 0; k <= std::min(n, kLength - 1); ++k) {
        const Carrier& c = carrier[size_t(k)];
        size_t which = impulseBefore(n, true);
        if (c.block > 0) {
          const int32_t frame = (n - c.start + c.shift) / c.block - (k - c.start) / c.block;
          which = impulseBefore((frame + 1) * c.block - c.shift, false);
        }
        sum += (long double)h[which][size_t(k)] * x[size_t(n - k)];
      }
      expected[size_t(n)] = double(sum * kScale);
    }
    auto [error, at] = worst(y, expected);
    EXPECT_LE(error, 1e-12 * peak(expected)) << "sample " << at;
  }
}

// A last stage of more partitions than one pass of the sums takes.
TEST_F(FFTConvolverTest, LongLastStagesSumAllTheirPartitions)
{
  constexpr int32_t kLength = 200000; // 22 partitions of 8192 in the last stage
  constexpr size_t kNoise = 300;
  const std::vector<double> h = randomDoubles(size_t(kLength), 21);
  std::vector<double> x = randomDoubles(kNoise, 22);
  x.resize(kNoise + size_t(kLength), 0.0);
  CAudioBufferPool pool;
  CFFTConvolver convolver(&pool);
  load(convolver, h, 1.0);
  ASSERT_EQ(convolver.stageCount(), 5);
  EXPECT_GT(convolver.stage(4).partitionCount(), 16);
  const std::vector<double> expected = direct(h, x, kNoise, 1.0);
  auto [error, at] = worst(stream(convolver, x, 1000), expected);
  EXPECT_LE(error, 1e-12 * peak(expected)) << "sample " << at;
}

TEST_F(FFTConvolverTest, ShortImpulsesUseTheHeadAloneAndAnEmptyOneIsSilent)
{
  CAudioBufferPool pool;
  CFFTConvolver convolver(&pool);
  load(convolver, randomDoubles(5000, 4), 1.0);
  EXPECT_EQ(convolver.stageCount(), 4);
  const std::vector<double> x = randomDoubles(2000, 5);
  // A diffusor without bands loads nothing: one zero tap.
  zan::CError* report = convolver.setImpulse(nullptr, 0, 1.0);
  EXPECT_EQ(report, nullptr);
  zan::CError::destroy(report);
  EXPECT_EQ(convolver.head().tapCount(), 1);
  EXPECT_EQ(convolver.stageCount(), 0);
  convolver.reset();
  EXPECT_EQ(peak(stream(convolver, x, 64)), 0.0);

  const std::vector<double> h = {0.5, -0.25, 0.125};
  load(convolver, h, 2.0);
  convolver.reset();
  const std::vector<double> y = stream(convolver, x, 7);
  auto [error, at] = worst(y, direct(h, x, x.size(), 2.0));
  EXPECT_LE(error, 1e-15) << at;
}

TEST_F(FFTConvolverTest, PhaseSlotsGoToTheLeastUsedLowestFirst)
{
  CAudioBufferPool pool;
  auto first = std::make_unique<CFFTConvolver>(&pool);
  auto second = std::make_unique<CFFTConvolver>(&pool);
  EXPECT_EQ(first->phaseSlot(), 0);
  EXPECT_EQ(second->phaseSlot(), 1);
  EXPECT_EQ(CFFTConvolver::phaseSlotUsers(0), 1);
  first.reset();
  EXPECT_EQ(CFFTConvolver::phaseSlotUsers(0), 0);
  auto third = std::make_unique<CFFTConvolver>(&pool);
  EXPECT_EQ(third->phaseSlot(), 0);
  auto more = occupySlots(pool, 7);
  EXPECT_EQ(more.back()->phaseSlot(), 0); // slots 2 … 7, then the lowest of the ties
  EXPECT_EQ(CFFTConvolver::phaseSlotUsers(0), 2);
}

// Stage 4's blocks (2 x 8192 doubles) are refused by the system.
void* refuseStageFourBlocks(std::size_t n)
{
  return n >= 131072 && n < 131072 + 256 ? nullptr : ::malloc(n);
}

TEST_F(FFTConvolverTest, AStageWithoutItsBuffersIsLeftOutAndReported)
{
  const std::vector<double> h = randomDoubles(70000, 6);
  std::vector<double> x = randomDoubles(4096, 7);
  x.resize(4096 + 70000, 0.0);
  {
    CAudioBufferPool warm;
    CFFTConvolver convolver(&warm); // lists a setup of every order
    load(convolver, h, 1.0);
  }
  CAudioBufferPool pool;
  CFFTConvolver convolver(&pool);
  zan::CMemPool::sSystemAlloc = &refuseStageFourBlocks;
  zan::CError* report = convolver.setImpulse(h.data(), int32_t(h.size()), 1.0);
  zan::CMemPool::sSystemAlloc = &::malloc;
  EXPECT_NE(report, nullptr);
  zan::CError::destroy(report);
  ASSERT_EQ(convolver.stageCount(), 5);
  EXPECT_FALSE(convolver.stage(4).isRunnable());
  const int32_t stageFourStart = 21760;
  const std::vector<double> head(h.begin(), h.begin() + stageFourStart);
  auto [error, at] = worst(stream(convolver, x, 512), direct(head, x, 4096, 1.0));
  EXPECT_LE(error, 1e-12 * 100) << at;

  // Loaded again, the stage runs from a clean state.
  load(convolver, h, 1.0);
  EXPECT_TRUE(convolver.stage(4).isRunnable());
  convolver.reset();
  std::tie(error, at) = worst(stream(convolver, x, 512), direct(h, x, 4096, 1.0));
  EXPECT_LE(error, 1e-12 * 100) << at;
}

} // namespace

namespace {

// The head alone, in calls of step samples; in place when asked.
std::vector<double> streamHead(zan::CFIRHead& head, const std::vector<double>& x, int32_t step, bool inPlace)
{
  std::vector<double> y = inPlace ? x : std::vector<double>(x.size(), -99.0);
  for (size_t t = 0; t < x.size(); t += size_t(step)) {
    const int32_t n = int32_t(std::min(x.size() - t, size_t(step)));
    head.process((inPlace ? y.data() : x.data()) + t, y.data() + t, n);
  }
  return y;
}

} // namespace

// Calls of one sample take the one-output path; longer calls take four outputs
// at a time where the history allows. Both must give the same bits, around
// every wrap of the history, in place too, and across a change of taps.
// What loading one impulse after another takes from a pool of its own stays
// within the needs counted for the two, list by list and in node records: a
// pool supplied with them serves the second load without the system.
TEST_F(FFTConvolverTest, BufferNeedsCoverTheLoadOfOneImpulseAfterAnother)
{
  struct Case
  {
    int32_t first;
    int32_t second;
  };
  for (const Case& c : {Case{1, 20}, Case{5000, 12000}, Case{12000, 3000}, Case{3000, 70000}, Case{70000, 900},
                        Case{16, 17}}) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second << " taps");
    CAudioBufferPool pool;
    CFFTConvolver convolver(&pool);
    const std::vector<double> x = randomDoubles(9000, 3);
    load(convolver, randomDoubles(size_t(c.first), 1), 1.0);
    (void)stream(convolver, x, 256);
    load(convolver, randomDoubles(size_t(c.second), 2), 1.0);
    (void)stream(convolver, x, 256);
    CFFTConvolver::CBufferNeeds needs;
    CFFTConvolver::addBufferNeeds(c.first, needs);
    CFFTConvolver::addBufferNeeds(c.second, needs);
    for (int32_t list = 0; list < CAudioBufferPool::kListCount - 1; ++list)
      EXPECT_LE(pool.madeCount((list + 1) * CAudioBufferPool::kGranule), needs.counts[list]) << "list " << list;
    EXPECT_LE(pool.madeRecordCount(), needs.records);
    EXPECT_GT(pool.madeRecordCount(), 0) << "the stages' nodes are the pool's records";
  }
}

// Two convolvers on one set of setups, their blocks interleaved, give the
// bits each gives on setups of its own: nothing a transform leaves in a work
// area is read by a later one.
TEST_F(FFTConvolverTest, ConvolversSharingSetupsGiveTheBitsOfTheirOwn)
{
  const std::vector<double> h[2] = {randomDoubles(30000, 11), randomDoubles(9000, 12)};
  const std::vector<double> x[2] = {randomDoubles(20000, 13), randomDoubles(20000, 14)};
  std::vector<double> shared[2];
  int32_t slots[2] = {};
  {
    CAudioBufferPool pool;
    CFFTConvolver::CSetups setups;
    CFFTConvolver a(&pool, &setups), b(&pool, &setups);
    CFFTConvolver* both[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
      load(*both[i], h[i], 1.0);
      shared[i].assign(x[i].size(), -99.0);
      slots[i] = both[i]->phaseSlot();
    }
    // The set holds what the stages run on: the largest order is there.
    EXPECT_NE(setups.forOrder(13), nullptr);
    for (size_t t = 0; t < x[0].size(); t += 256) {
      const int32_t n = int32_t(std::min<size_t>(256, x[0].size() - t));
      for (int i = 0; i < 2; ++i)
        both[i]->process(x[i].data() + t, shared[i].data() + t, n);
    }
  }
  CAudioBufferPool pool;
  CFFTConvolver a(&pool), b(&pool);
  CFFTConvolver* both[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(both[i]->phaseSlot(), slots[i]);
    load(*both[i], h[i], 1.0);
    const std::vector<double> own = stream(*both[i], x[i], 256);
    for (size_t n = 0; n < own.size(); ++n)
      ASSERT_EQ(shared[i][n], own[n]) << "convolver " << i << ", sample " << n;
  }
}

TEST_F(FFTConvolverTest, FIRHeadGivesTheSameBitsInAnyCallSize)
{
  constexpr size_t kLength = 700;
  const std::vector<double> x = randomDoubles(kLength, 3);
  for (int32_t taps : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 17, 40, 41, 80, 100}) {
    SCOPED_TRACE("taps " + std::to_string(taps));
    const std::vector<double> h = randomDoubles(size_t(taps), unsigned(taps) + 100);
    std::vector<std::vector<double>> outputs;
    for (int32_t step : {1, 4, 7, 256})
      for (bool inPlace : {false, true}) {
        CAudioBufferPool pool;
        zan::CFIRHead head(&pool);
        zan::CError* report = head.setTaps(h.data(), taps, 0.5);
        ASSERT_EQ(report, nullptr);
        std::vector<double> first(x.begin(), x.begin() + 301), second(x.begin() + 301, x.end());
        std::vector<double> y = streamHead(head, first, step, inPlace);
        // New coefficients halfway, the inputs carrying over.
        report = head.setTaps(h.data(), taps, 0.25);
        ASSERT_EQ(report, nullptr);
        const std::vector<double> rest = streamHead(head, second, step, inPlace);
        y.insert(y.end(), rest.begin(), rest.end());
        outputs.push_back(y);
      }
    for (size_t v = 1; v < outputs.size(); ++v)
      for (size_t i = 0; i < kLength; ++i)
        ASSERT_EQ(outputs[v][i], outputs[0][i]) << "variant " << v << ", sample " << i;
    const std::vector<double> expected = direct(h, x, kLength, 0.5);
    for (size_t i = 0; i < 301; ++i)
      EXPECT_NEAR(outputs[0][i], expected[i], 1e-13) << "sample " << i;
    const std::vector<double> later = direct(h, x, kLength, 0.25);
    for (size_t i = 301; i < kLength; ++i)
      EXPECT_NEAR(outputs[0][i], later[i], 1e-13) << "sample " << i;
  }
}
