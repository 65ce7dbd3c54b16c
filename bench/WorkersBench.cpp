// A batch of 64 small jobs on the worker pool, whose threads are recycled
// through the idle list, against creating and joining 64 std::threads for the
// same work. Wall-clock time: the caller mostly waits.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/WorkerThreadPool.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr int kJobs = 64;

// A fixed xor-shift mix of 256 rounds; the result is stored so that the work has an observable
// output.
void smallWork(uint64_t* out, int seed)
{
  uint64_t x = uint64_t(seed) * 0x9E3779B97F4A7C15ull + 1;
  for (int i = 0; i < 256; ++i)
    x ^= (x << 7) ^ (x >> 9) ^ uint64_t(i);
  *out = x;
}

class SmallJob : public zan::CWorkerThread
{
public:
  SmallJob(uint64_t* out, int seed) : mOut(out), mSeed(seed) {}
  zan::CError* run() override
  {
    smallWork(mOut, mSeed);
    return nullptr;
  }

private:
  uint64_t* mOut;
  int mSeed;
};

void poolBatch(benchmark::State& state)
{
  std::vector<uint64_t> results(kJobs);
  for (auto _ : state) {
    // The pool is built and destroyed inside the timed loop, so its setup and teardown count
    // toward each batch.
    zan::CWorkerThreadPool pool;
    for (int i = 0; i < kJobs; ++i)
      if (zan::CError* e = pool.runJob(new SmallJob(&results[i], i))) {
        state.SkipWithError("a worker thread could not start");
        zan::CError::destroy(e);
        return;
      }
    pool.startAll();
    // Any error from waiting is discarded; only a failed start aborts the run.
    if (zan::CError* e = pool.waitAll(true))
      zan::CError::destroy(e);
    benchmark::DoNotOptimize(results.data());
  }
  state.SetItemsProcessed(state.iterations() * kJobs);
}

void stdThreadBatch(benchmark::State& state)
{
  std::vector<uint64_t> results(kJobs);
  std::vector<std::thread> threads;
  // Reserved once so that emplace_back never reallocates while the loop is timed; clear keeps the
  // capacity for the next batch.
  threads.reserve(kJobs);
  for (auto _ : state) {
    for (int i = 0; i < kJobs; ++i)
      threads.emplace_back(smallWork, &results[i], i);
    for (std::thread& t : threads)
      t.join();
    threads.clear();
    benchmark::DoNotOptimize(results.data());
  }
  state.SetItemsProcessed(state.iterations() * kJobs);
}

// Real time is measured because the calling thread mostly waits, and its CPU time would leave out
// the workers' time.
BENCHMARK(poolBatch)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(stdThreadBatch)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
