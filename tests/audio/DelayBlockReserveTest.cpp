// The delay lines' block reserve: what the audio side takes in which order,
// what the preparing side stocks and frees, and a line whose ring lives on
// it.

#include "Sources/Audio/Graph/DSPModDelay.h"
#include "Sources/Audio/Graph/DelayBlockReserve.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zan::CDelayBlockReserve;

constexpr int32_t kSamples = 64;

bool allZero(const double* block)
{
  for (int32_t i = 0; i < kSamples; ++i)
    if (block[i] != 0.0)
      return false;
  return true;
}

TEST(DelayBlockReserve, TakesFromTheStashThenCleanBlocksThenTheSystem)
{
  CDelayBlockReserve reserve;
  reserve.setBlockSamples(kSamples);
  EXPECT_EQ(reserve.stockFor(2, true), 2);
  EXPECT_EQ(reserve.cleanCount(), 2);

  bool zeroed = false;
  double* a = reserve.take(zeroed);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(zeroed);
  EXPECT_TRUE(allZero(a)) << "the list's link is gone from the first sample";
  for (int32_t i = 0; i < kSamples; ++i)
    a[i] = 1.0 + i;
  reserve.putBack(a);
  double* again = reserve.take(zeroed);
  EXPECT_EQ(again, a) << "the stash first";
  EXPECT_FALSE(zeroed) << "a stashed block holds old samples";

  double* b = reserve.take(zeroed);
  EXPECT_TRUE(zeroed);
  EXPECT_TRUE(allZero(b));
  EXPECT_EQ(reserve.misses(), 0);
  double* c = reserve.take(zeroed);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(zeroed);
  EXPECT_EQ(reserve.misses(), 1) << "the reserve fell short";
  EXPECT_EQ(reserve.held(), 3);
  for (double* block : {a, b, c})
    reserve.putBack(block);
}

TEST(DelayBlockReserve, StocksToTheKeepCountAndTakesBackOnlyWhatIsBeyondIt)
{
  CDelayBlockReserve reserve;
  reserve.setBlockSamples(kSamples);
  reserve.stockFor(5, true);
  std::vector<double*> lines;
  bool zeroed;
  for (int i = 0; i < 5; ++i)
    lines.push_back(reserve.take(zeroed));
  EXPECT_EQ(reserve.held(), 5);
  EXPECT_EQ(reserve.stockFor(8, true), 3) << "what the audio side holds counts";
  for (int i = 0; i < 3; ++i)
    lines.push_back(reserve.take(zeroed));
  EXPECT_EQ(reserve.stockFor(6, true), 0);
  EXPECT_EQ(reserve.held(), 8);

  // The keep count is 6: of three blocks put back, two go back.
  for (int i = 0; i < 3; ++i) {
    reserve.putBack(lines.back());
    lines.pop_back();
  }
  reserve.settle();
  EXPECT_EQ(reserve.held(), 6);
  EXPECT_EQ(reserve.stashCount(), 1);
  // Not settled: the audio side may still apply the larger need, so the
  // keep count does not fall.
  reserve.stockFor(2, false);
  EXPECT_EQ(reserve.keepCount(), 6);
  // Blocks in use stay whatever the keep count.
  reserve.stockFor(2, true);
  reserve.settle();
  EXPECT_EQ(reserve.held(), 5);
  EXPECT_EQ(reserve.stashCount(), 0);
  EXPECT_EQ(reserve.stockFor(5, true), 0);
  for (double* block : lines)
    reserve.putBack(block);
}

TEST(DelayBlockReserve, ANewBlockLengthDropsWhatThereIs)
{
  CDelayBlockReserve reserve;
  reserve.setBlockSamples(kSamples);
  reserve.stockFor(3, true);
  bool zeroed;
  reserve.putBack(reserve.take(zeroed));
  reserve.setBlockSamples(2 * kSamples);
  EXPECT_EQ(reserve.held(), 0);
  EXPECT_EQ(reserve.cleanCount(), 0);
  EXPECT_EQ(reserve.stashCount(), 0);
  EXPECT_EQ(reserve.stockFor(1, true), 1);
  double* block = reserve.take(zeroed);
  for (int32_t i = 0; i < 2 * kSamples; ++i)
    ASSERT_EQ(block[i], 0.0);
  reserve.putBack(block);
}

// A line that reads what it wrote, through the protected ring.
class ProbeLine : public zan::CDSPModDelay
{
public:
  double at(uint32_t age) { return *samplesAt(mWritePosition - age); }
};

TEST(DelayBlockReserve, ALineOnTheReserveReadsSilenceWhereItsRingIsNew)
{
  CDelayBlockReserve reserve;
  reserve.setBlockSamples(kSamples);
  reserve.stockFor(zan::CDSPModDelayBase::blocksFor(2 * kSamples, kSamples), true);
  zan::CAudioBufferPool pool;
  ProbeLine line;
  line.useReserve(&reserve);
  line.init(&pool, kSamples, 8, false, 0);
  line.reserveTable(16);
  line.setDelay(2 * kSamples);
  std::vector<double> in(4 * kSamples, 1.0), out(4 * kSamples, -1.0);
  line.process(in.data(), out.data(), int32_t(in.size()));
  for (int32_t i = 0; i < 2 * kSamples; ++i)
    ASSERT_EQ(out[size_t(i)], 0.0) << i;
  for (int32_t i = 2 * kSamples; i < 4 * kSamples; ++i)
    ASSERT_EQ(out[size_t(i)], 1.0) << i;

  // Cleared, the blocks go to the stash with their samples and come back
  // filled with silence.
  line.clear();
  EXPECT_GT(reserve.stashCount(), 0);
  line.process(in.data(), out.data(), kSamples);
  for (int32_t i = 0; i < kSamples; ++i)
    ASSERT_EQ(out[size_t(i)], 0.0) << i;
  EXPECT_EQ(reserve.misses(), 0);
}

} // namespace
