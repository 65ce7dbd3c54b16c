// A convolver loading impulses and running on one thread while another
// supplies its pool with buffers and node records, as the diffusor's
// look-ahead does: the hand-over is free of races (ThreadSanitizer) and the
// output keeps the bits of a convolver whose pool nobody supplies.

#include "Sources/Audio/Graph/FFTConvolver.h"

#include "Sources/Core/Runtime/Error.h"
#include "tests/audio/SignalTestUtil.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using zan::CAudioBufferPool;
using zan::CFFTConvolver;

TEST(FFTConvolverThreads, LoadsWhileAnotherThreadSuppliesThePool)
{
  const int32_t lengths[] = {3000, 20000, 500, 40000, 9000};
  std::vector<std::vector<double>> impulses;
  for (int32_t length : lengths)
    impulses.push_back(zantest::noise(size_t(length), uint32_t(length)));
  const std::vector<double> x = zantest::noise(512, 5);
  // Each impulse, then 24 blocks of 512 samples.
  auto run = [&](CAudioBufferPool& pool, int32_t& slot) {
    std::vector<double> heard;
    CFFTConvolver convolver(&pool);
    slot = convolver.phaseSlot();
    std::vector<double> y(x.size());
    for (const std::vector<double>& h : impulses) {
      zan::CError* report = convolver.setImpulse(h.data(), int32_t(h.size()), 0.5);
      EXPECT_EQ(report, nullptr);
      zan::CError::destroy(report);
      for (int block = 0; block < 24; ++block) {
        convolver.process(x.data(), y.data(), int32_t(y.size()));
        heard.insert(heard.end(), y.begin(), y.end());
      }
    }
    return heard;
  };
  int32_t ownSlot = 0, suppliedSlot = 0;
  CAudioBufferPool own;
  const std::vector<double> expected = run(own, ownSlot);

  CAudioBufferPool pool;
  // A bounded count of top-ups, a share of each impulse's needs at a time.
  std::thread supplier([&] {
    for (int round = 0; round < 8; ++round)
      for (int32_t length : lengths) {
        CFFTConvolver::CBufferNeeds needs;
        CFFTConvolver::addBufferNeeds(length, needs);
        for (int32_t list = 0; list < CAudioBufferPool::kListCount - 1; ++list)
          if (needs.counts[list] > 0)
            pool.supply((list + 1) * CAudioBufferPool::kGranule, 1);
        pool.supplyRecords(needs.records / 8 + 1);
      }
  });
  const std::vector<double> heard = run(pool, suppliedSlot);
  supplier.join();
  ASSERT_EQ(suppliedSlot, ownSlot) << "the slot moves the last bits";
  EXPECT_EQ(heard, expected);
  EXPECT_GT(pool.madeRecordCount(), own.madeRecordCount()) << "the supplier's records are counted";
}

} // namespace
