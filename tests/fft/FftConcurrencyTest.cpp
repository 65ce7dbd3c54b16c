/*
 * Checks that the processor-feature probes and spec initialisation give consistent results when
 * run from several threads at once. The first test repeatedly calls fftSetCpuSource(nullptr),
 * starts six threads that each call fftQueryCpuFeatures and fftGetCacheSize, and compares every
 * thread's answers with thread 0's. The second test starts one thread per build that rows.run
 * accepts; each thread sizes its own buffers with getSize and then calls initSpec. Afterwards it
 * checks each spec's id and first post-twiddle.
 */
#include "FftBuilds.h"

#include "fft/FftCpu.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace zan;

// The kept processor answers are computed without a lock: threads racing on the
// first probe must all see one answer.
TEST(FftConcurrency, FirstProbesFromManyThreadsAgree)
{
  // Twenty rounds give the first-probe race several chances to show a disagreement.
  for (int round = 0; round < 20; ++round) {
    fftSetCpuSource(nullptr);
    constexpr int kThreads = 6;
    // Each vector is sized before any thread starts, and each thread writes only its own slot t.
    // The vectors therefore never reallocate, and the threads share no element.
    std::vector<uint64_t> masks(kThreads);
    std::vector<uint32_t> sizes(kThreads);
    std::vector<int32_t> statuses(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        fftQueryCpuFeatures(&masks[size_t(t)]);
        statuses[size_t(t)] = fftGetCacheSize(&sizes[size_t(t)]);
      });
    for (auto& thread : threads)
      thread.join();
    // Comparing every thread with thread 0 is enough, since equality with one thread implies all
    // threads agree.
    for (int t = 1; t < kThreads; ++t) {
      EXPECT_EQ(masks[size_t(t)], masks[0]);
      EXPECT_EQ(sizes[size_t(t)], sizes[0]);
      EXPECT_EQ(statuses[size_t(t)], statuses[0]);
    }
  }
}

// Specs of different builds are initialised side by side: those of every
// build this processor runs.
TEST(FftConcurrency, SpecsInitialiseIndependently)
{
  // Only builds for which rows.run returns true are tested; rows is passed to
  // ZAN_SKIP_FFT_ROWS_LEFT_OUT at the end.
  zan::test::FftBuildRows rows;
  std::vector<const zan::test::FftBuildFns*> builds;
  for (const auto& build : zan::test::kFftBuilds)
    if (rows.run(build.name))
      builds.push_back(&build);
  const size_t count = builds.size();
  // Each thread owns its own spec and init buffers and sizes them itself from getSize, so no
  // thread touches another's memory.
  std::vector<std::vector<uint8_t>> memory(count), init(count);
  std::vector<FftSpec*> specs(count);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < count; ++t)
    threads.emplace_back([&, t] {
      const auto& build = *builds[t];
      uint32_t specBytes, initBytes, workBytes;
      // Every thread passes the same arguments to getSize and initSpec, so the specs differ only
      // in the build that made them.
      build.getSize(12, 8, 1, &specBytes, &initBytes, &workBytes);
      memory[t].resize(specBytes);
      init[t].resize(initBytes);
      build.initSpec(&specs[t], 12, 8, 1, memory[t].data(), init[t].data());
    });
  for (auto& thread : threads)
    thread.join();
  for (size_t t = 0; t < count; ++t) {
    ASSERT_NE(specs[t], nullptr);
    EXPECT_EQ(specs[t]->id, kFftSpecId);
    // Because every spec was built with the same arguments, each build's first post-twiddle is
    // compared with spec 0's.
    EXPECT_EQ(specs[t]->postTwiddles[0], specs[0]->postTwiddles[0]);
  }
  ZAN_SKIP_FFT_ROWS_LEFT_OUT(rows);
}
