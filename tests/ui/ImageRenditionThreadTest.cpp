#include "Sources/Other/Raster/ImageLayer.h"

#include "Sources/Other/Raster/Renditions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;

// All threads ask at once: each waits at the gate until every one is there.
std::vector<zan::CImageLayer*> askTogether(zan::CImageLayer& layer, double scale)
{
  std::atomic<int> waiting{kThreads};
  std::vector<zan::CImageLayer*> results(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0)
        std::this_thread::yield();
      results[size_t(i)] = layer.getRendition(scale);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  return results;
}

TEST(RenditionThreads, EightThreadsShareOneRenditionAndReuseTheStates)
{
  zan::setupRenditionStates();
  {
    zan::CImageLayer layer;
    layer.setScale(2.0);
    layer.width = 64;
    layer.height = 48;
    layer.bytesPerPixel = 2;
    layer.ownedPixels.setSize(64 * 48 * 2);
    for (uint32_t i = 0; i < layer.ownedPixels.size(); ++i)
      layer.ownedPixels.data()[i] = uint8_t(i * 13);

    const std::vector<zan::CImageLayer*> first = askTogether(layer, 1.5);
    ASSERT_EQ(layer.renditions.count(), 1);
    for (zan::CImageLayer* r : first)
      EXPECT_EQ(r, &layer.renditions[0]);
    const int32_t states = zan::countRenditionStates();
    EXPECT_GE(states, 1);
    EXPECT_LE(states, kThreads);

    // A second round finds it and takes no state at all.
    const std::vector<zan::CImageLayer*> second = askTogether(layer, 1.5);
    for (zan::CImageLayer* r : second)
      EXPECT_EQ(r, first[0]);
    EXPECT_EQ(layer.renditions.count(), 1);
    EXPECT_EQ(zan::countRenditionStates(), states);

    // New scales reuse the idle states instead of making more.
    for (double scale : {1.0, 1.25, 1.75})
      layer.getRendition(scale);
    EXPECT_EQ(layer.renditions.count(), 4);
    EXPECT_EQ(zan::countRenditionStates(), states);
  }
  zan::teardownRenditionStates();
  EXPECT_EQ(zan::countRenditionStates(), 0);
}

} // namespace
