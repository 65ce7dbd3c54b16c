// The block reserve's hand-over between a thread that stocks it for each
// new need before announcing the need (saying whether the other thread had
// applied the need before) and a thread that follows the latest need it
// sees, taking blocks, putting them back and settling: the second never
// falls short, whatever the interleaving.

#include "Sources/Audio/Graph/DelayBlockReserve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace {

TEST(DelayBlockReserveThreads, TheAudioSideNeverFallsShortOfAnAnnouncedNeed)
{
  constexpr int kNeeds = 3000;
  std::vector<int32_t> needs(kNeeds);
  std::mt19937 random(77);
  for (int32_t& n : needs)
    n = std::uniform_int_distribution<int32_t>(0, 48)(random);

  zan::CDelayBlockReserve reserve;
  reserve.setBlockSamples(16);
  reserve.stockFor(needs[0], true);
  std::atomic<int> announced{0};
  std::atomic<int> applied{-1};
  std::atomic<bool> done{false};

  std::thread audio([&] {
    std::vector<double*> held;
    int seen = -1;
    while (!done.load(std::memory_order_acquire) || seen != announced.load(std::memory_order_acquire)) {
      const int now = announced.load(std::memory_order_acquire);
      if (now == seen) {
        std::this_thread::yield();
        continue;
      }
      seen = now;
      const int32_t need = needs[size_t(now)];
      bool zeroed;
      while (int32_t(held.size()) < need) {
        double* block = reserve.take(zeroed);
        ASSERT_NE(block, nullptr);
        block[1] = 1.0; // the block is the taker's to write
        held.push_back(block);
      }
      while (int32_t(held.size()) > need) {
        reserve.putBack(held.back());
        held.pop_back();
      }
      applied.store(now, std::memory_order_release);
      reserve.settle();
    }
    for (double* block : held)
      reserve.putBack(block);
  });

  for (int i = 1; i < kNeeds; ++i) {
    reserve.stockFor(needs[size_t(i)], applied.load(std::memory_order_acquire) == i - 1);
    announced.store(i, std::memory_order_release);
    if (i % 7 == 0)
      std::this_thread::yield();
  }
  done.store(true, std::memory_order_release);
  audio.join();
  EXPECT_EQ(reserve.misses(), 0);
}

} // namespace
