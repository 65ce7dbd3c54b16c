// Render workers asking the pen cache for the same widths at once: one pen
// per width, built once, the same for every worker.

#include "Sources/Other/Raster/BrushCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

TEST(BrushCacheThreads, EightWorkersShareThreePens)
{
  constexpr int kWorkers = 8;
  const double widths[3] = {1.0, 2.5, 6.0};
  zan::CBrushCache cache;
  std::atomic<int> waiting{kWorkers};
  std::vector<std::vector<const zan::CBrush*>> seen(kWorkers, std::vector<const zan::CBrush*>(3));
  std::vector<std::vector<const uint8_t*>> stamps(kWorkers, std::vector<const uint8_t*>(3));
  std::vector<std::vector<uint64_t>> sums(kWorkers, std::vector<uint64_t>(3));
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      // All ask at once, each starting with another width.
      waiting.fetch_sub(1);
      while (waiting.load() > 0)
        std::this_thread::yield();
      for (int i = 0; i < 3; ++i) {
        const int k = (w + i) % 3;
        const zan::CBrush& pen = cache.get(widths[k]);
        seen[size_t(w)][size_t(k)] = &pen;
        stamps[size_t(w)][size_t(k)] = pen.getStamps();
        // Reading a returned pen needs no lock.
        uint64_t sum = 0;
        for (uint32_t b = 0; b < pen.getStampBytes(); ++b)
          sum += pen.getStamps()[b];
        sums[size_t(w)][size_t(k)] = sum;
      }
    });
  for (std::thread& t : workers)
    t.join();
  EXPECT_EQ(cache.count(), 3u);
  for (int k = 0; k < 3; ++k) {
    // Built once: a second build would have given new stamps.
    for (int w = 1; w < kWorkers; ++w) {
      SCOPED_TRACE(::testing::Message() << "worker " << w << ", width " << widths[k]);
      EXPECT_EQ(seen[size_t(w)][size_t(k)], seen[0][size_t(k)]);
      EXPECT_EQ(stamps[size_t(w)][size_t(k)], seen[0][size_t(k)]->getStamps());
      EXPECT_EQ(sums[size_t(w)][size_t(k)], sums[0][size_t(k)]);
    }
    EXPECT_EQ(seen[0][size_t(k)]->getWidth(), widths[k]);
  }
  EXPECT_EQ(seen[0][0]->getSize(), 2u);
  EXPECT_EQ(seen[0][1]->getSize(), 4u);
  EXPECT_EQ(seen[0][2]->getSize(), 7u);
}

} // namespace
