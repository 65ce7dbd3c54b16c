#include "Sources/Audio/Graph/FFTSetup.h"

#include "Sources/Core/Runtime/Error.h"
#include "tests/LackingSkip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

using zan::CFFTSetup;

CFFTSetup* acquire(int32_t order)
{
  CFFTSetup* setup = nullptr;
  zan::CError* report = zan::acquireFFTSetup(order, &setup);
  EXPECT_EQ(report, nullptr) << "order " << order;
  zan::CError::destroy(report);
  return setup;
}

TEST(FFTSetupCache, ReleasedSetupsWaitOnTheirOrdersList)
{
  CFFTSetup* a = acquire(9);
  CFFTSetup* b = acquire(9);
  CFFTSetup* c = acquire(10);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->order(), 9);
  EXPECT_EQ(a->size(), 512);
  EXPECT_EQ(a->factor(), 1.0 / 512);
  zan::releaseFFTSetup(a);
  zan::releaseFFTSetup(b);
  zan::releaseFFTSetup(c);
  EXPECT_EQ(acquire(9), b); // last in, first out
  EXPECT_EQ(acquire(9), a);
  EXPECT_EQ(acquire(10), c);
  for (CFFTSetup* setup : {a, b, c})
    zan::releaseFFTSetup(setup);
}

// The transforms only read the tables: setups of one order share them, and
// each keeps a work area of its own. Tables in use stay while any setup
// holds them; the last one gone frees them.
TEST(FFTSetupCache, SetupsOfOneOrderShareTheirTablesNotTheirWorkAreas)
{
  zan::teardownFFTSetupCache();
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  CFFTSetup* a = acquire(12);
  CFFTSetup* b = acquire(12);
  CFFTSetup* other = acquire(11);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(a->fftSpec(), b->fftSpec());
  EXPECT_NE(a->work(), b->work());
  EXPECT_NE(a->fftSpec(), other->fftSpec());
  for (CFFTSetup* setup : {a, b, other})
    zan::releaseFFTSetup(setup);
  zan::teardownFFTSetupCache();
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before);
  zan::setupFFTSetupCache();
}

TEST(FFTSetupCache, OrdersOutsideTheEngineAreRefused)
{
  for (int32_t order : {-1, 29, 30}) {
    CFFTSetup* setup = reinterpret_cast<CFFTSetup*>(1);
    zan::CError* report = zan::acquireFFTSetup(order, &setup);
    EXPECT_NE(report, nullptr) << order;
    EXPECT_EQ(setup, nullptr) << order;
    zan::CError::destroy(report);
  }
}

TEST(FFTSetupCache, TeardownFreesEveryListedSetup)
{
  zan::teardownFFTSetupCache(); // whatever earlier tests listed
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  std::vector<CFFTSetup*> setups;
  for (int32_t order : {1, 2, 3, 4, 4, 5})
    setups.push_back(acquire(order));
  for (CFFTSetup* setup : setups)
    zan::releaseFFTSetup(setup);
  EXPECT_GT(zan::CMemPool::countLiveBlocks(), before);
  zan::teardownFFTSetupCache();
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before);
  zan::setupFFTSetupCache();
  zan::releaseFFTSetup(acquire(4)); // usable again
}

// Threads sharing the cache never hold one setup at once: each transforms
// through its setup's work area and must get its own signal back.
TEST(FFTSetupCache, ThreadsNeverShareASetup)
{
  constexpr int kThreads = 4;
  constexpr int kRounds = 60;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &failures] {
      for (int round = 0; round < kRounds; ++round) {
        const int32_t order = 11 + (round + t) % 3;
        CFFTSetup* setup = nullptr;
        zan::CError* report = zan::acquireFFTSetup(order, &setup);
        if (report || !setup || setup->order() != order) {
          zan::CError::destroy(report);
          ++failures[size_t(t)];
          continue;
        }
        std::vector<double> signal(size_t(setup->size())), copy;
        for (size_t i = 0; i < signal.size(); ++i)
          signal[i] = double((i * 7 + size_t(t) * 13 + size_t(round)) % 31) - 15.0;
        copy = signal;
        bool ok = zan::fftFwdReal(signal.data(), signal.data(), setup->fftSpec(), setup->work()) == zan::kFftOk &&
                  zan::fftInvReal(signal.data(), signal.data(), setup->fftSpec(), setup->work()) == zan::kFftOk;
        for (size_t i = 0; ok && i < signal.size(); ++i)
          ok = std::fabs(signal[i] * setup->factor() - copy[i]) < 1e-9;
        if (!ok)
          ++failures[size_t(t)];
        zan::releaseFFTSetup(setup);
      }
    });
  for (std::thread& thread : threads)
    thread.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(failures[size_t(t)], 0) << "thread " << t;
}

// A setup listed before start-up selected the FFT build is not handed to
// the selected build's kernels, whose tables it does not hold: the setup
// acquired afterwards transforms exactly as one made for that build.
TEST(FFTSetupCache, SetupsListedBeforeTheBuildIsSelectedAreNotReused)
{
  constexpr int32_t kOrder = 12;
  zan::fftForceBuildIndex(0);
  (void)zan::fftInitDispatch();
  const int32_t selected = zan::fftBuildIndex();
  zan::fftForceBuildIndex(0);
  if (selected <= 1)
    ZAN_SKIP_LACKING("a processor with SSSE3") << "its build is the one used before the dispatch";

  zan::releaseFFTSetup(acquire(kOrder)); // listed before the selection
  zan::fftForceBuildIndex(selected);
  CFFTSetup* setup = acquire(kOrder);
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->build(), selected);

  const size_t n = size_t(1) << kOrder;
  uint32_t specBytes = 0, initBytes = 0, workBytes = 0;
  ASSERT_EQ(zan::fftGetSize(kOrder, zan::kFftScaleNone, 1, &specBytes, &initBytes, &workBytes), zan::kFftOk);
  std::vector<uint8_t> specMemory(specBytes + 64), init(initBytes + 64), work(workBytes + 64);
  zan::FftSpec* direct = nullptr;
  ASSERT_EQ(zan::fftInitSpec(&direct, kOrder, zan::kFftScaleNone, 1, specMemory.data(), init.data()), zan::kFftOk);
  std::vector<double> signal(n), viaCache(n), expected(n);
  for (size_t i = 0; i < n; ++i)
    signal[i] = double((i * 37) % 101) - 50.0;
  ASSERT_EQ(zan::fftFwdReal(signal.data(), viaCache.data(), setup->fftSpec(), setup->work()), zan::kFftOk);
  ASSERT_EQ(zan::fftFwdReal(signal.data(), expected.data(), direct, work.data()), zan::kFftOk);
  EXPECT_EQ(viaCache, expected);
  zan::releaseFFTSetup(setup);
  zan::fftForceBuildIndex(0);
}

} // namespace
