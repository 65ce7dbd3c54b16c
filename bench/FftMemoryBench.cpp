// The engine's copy and zero fill of each build against glibc memcpy / memset,
// at sizes on both sides of the kernels' thresholds, destination misaligned by 3;
// the builds this processor runs.

#include "fft/FftMemory.h"
#include "tests/fft/BuildRuns.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using CopyFn = zan::FftStatus (*)(const void*, void*, int32_t);
using ZeroFn = zan::FftStatus (*)(void*, int32_t);

// Adapts memcpy to the kernels' signature, with the same source-then-destination order, and always
// reports kFftOk so it registers like any build's copy.
zan::FftStatus glibcCopy(const void* src, void* dst, int32_t n)
{
  std::memcpy(dst, src, size_t(n));
  return zan::kFftOk;
}

// Adapts memset to the zero-fill signature, always reporting kFftOk.
zan::FftStatus glibcZero(void* p, int32_t n)
{
  std::memset(p, 0, size_t(n));
  return zan::kFftOk;
}

void copy(benchmark::State& state, CopyFn fn)
{
  const auto n = int32_t(state.range(0));
  // The 64 spare bytes keep the write inside dst despite the 3-byte offset: with n = 200 the copy
  // fills bytes 3 to 202 of 264.
  std::vector<uint8_t> src(size_t(n) + 64, 1), dst(size_t(n) + 64);
  for (auto _ : state) {
    // The destination starts 3 bytes into its vector so every kernel meets a misaligned target,
    // while the source stays at the vector's start.
    fn(src.data(), dst.data() + 3, n);
    // Marks memory as observed so the compiler cannot drop the stores as unused.
    benchmark::ClobberMemory();
  }
  // Throughput in bytes is iterations times n, not counting the spare bytes.
  state.SetBytesProcessed(int64_t(state.iterations()) * n);
}

void zero(benchmark::State& state, ZeroFn fn)
{
  const auto n = int32_t(state.range(0));
  std::vector<uint8_t> dst(size_t(n) + 64, 1);
  for (auto _ : state) {
    fn(dst.data() + 3, n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * n);
}

void sizes(benchmark::internal::Benchmark* b)
{
  for (int64_t n : {200, 4096, 24576, 262144, 4194304})
    b->Arg(n);
}

struct BuildKernels
{
  const char* build;
  CopyFn copy;
  ZeroFn zero; // null: not measured
};

// Only the Sse3 and Avx builds carry a zero fill, so Ssse3 and Sse41 are measured for copying
// alone.
const BuildKernels kBuilds[] = {
  {"Sse3", zan::vecCopySse3, zan::vecZeroBytesSse3},
  {"Ssse3", zan::vecCopySsse3, nullptr},
  {"Sse41", zan::vecCopySse41, nullptr},
  {"Avx", zan::vecCopyAvx, zan::vecZeroBytesAvx},
};

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  // Each reference, then the builds this processor runs.
  benchmark::RegisterBenchmark("copy/glibc", copy, glibcCopy)->Apply(sizes);
  // An empty result from fftBuildLacks is taken to mean this processor runs the build; any other
  // build is left unregistered.
  for (const BuildKernels& kernels : kBuilds)
    if (zan::test::fftBuildLacks(kernels.build).empty())
      benchmark::RegisterBenchmark(("copy/" + std::string(kernels.build)).c_str(), copy, kernels.copy)->Apply(sizes);
  benchmark::RegisterBenchmark("zero/glibc", zero, glibcZero)->Apply(sizes);
  // The null test comes first, so builds without a zero fill are never registered under zero/.
  for (const BuildKernels& kernels : kBuilds)
    if (kernels.zero && zan::test::fftBuildLacks(kernels.build).empty())
      benchmark::RegisterBenchmark(("zero/" + std::string(kernels.build)).c_str(), zero, kernels.zero)->Apply(sizes);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
