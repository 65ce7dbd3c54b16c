// Pool allocate/free against glibc malloc/free, sizes 16 … 4080 bytes.

#include "Sources/Core/Runtime/MemPool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct PoolAllocator
{
  static void* allocate(size_t n) { return zan::CMemPool::allocate(n); }
  static void release(void* p) { zan::CMemPool::free(p); }
};

struct SystemAllocator
{
  static void* allocate(size_t n) { return std::malloc(n); }
  static void release(void* p) { std::free(p); }
};

std::vector<size_t> mixedSizes(uint64_t seed)
{
  std::mt19937_64 rng(seed);
  std::vector<size_t> sizes(1024);
  // Sizes are uniform over 4065 values from 16 to 4080, drawn from a fixed seed so every run sees
  // the same mix.
  for (size_t& s : sizes)
    s = 16 + rng() % (4080 - 16 + 1);
  return sizes;
}

// One allocation immediately released, sizes cycling over the mix.
template <class Allocator>
void pairs(benchmark::State& state)
{
  // Seeding from the thread index gives each thread its own mix. Masking with 1023 cycles through
  // the 1024 sizes.
  const std::vector<size_t> sizes = mixedSizes(state.thread_index() + 1);
  size_t i = 0;
  for (auto _ : state) {
    void* p = Allocator::allocate(sizes[i++ & 1023]);
    benchmark::DoNotOptimize(p);
    Allocator::release(p);
  }
  state.SetItemsProcessed(state.iterations());
}

// 64 live blocks at a time, released in another order than taken.
template <class Allocator>
void batches(benchmark::State& state)
{
  const std::vector<size_t> sizes = mixedSizes(state.thread_index() + 100);
  void* held[64];
  size_t i = 0;
  for (auto _ : state) {
    for (void*& p : held)
      p = Allocator::allocate(sizes[i++ & 1023]);
    benchmark::ClobberMemory();
    // Because 37 is odd, (k * 37) & 63 visits all 64 slots once each: k = 1 gives 37, k = 2 gives
    // 10.
    for (int k = 0; k < 64; ++k)
      Allocator::release(held[(k * 37) & 63]);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}

} // namespace

// Each pair runs with 1 and with 8 threads and is timed by wall clock, so contention shows.
BENCHMARK(pairs<PoolAllocator>)->Name("pairs/pool")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(pairs<SystemAllocator>)->Name("pairs/glibc")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(batches<PoolAllocator>)->Name("batches64/pool")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(batches<SystemAllocator>)->Name("batches64/glibc")->Threads(1)->Threads(8)->UseRealTime();

BENCHMARK_MAIN();
