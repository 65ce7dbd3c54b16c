// The engine's copy and zero fill of each build against glibc memcpy / memset,
// at sizes on both sides of the kernels' thresholds, destination misaligned by 3.

#include "fft/FftMemory.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using CopyFn = zan::FftStatus (*)(const void*, void*, int32_t);
using ZeroFn = zan::FftStatus (*)(void*, int32_t);

zan::FftStatus glibcCopy(const void* src, void* dst, int32_t n)
{
  std::memcpy(dst, src, size_t(n));
  return zan::kFftOk;
}

zan::FftStatus glibcZero(void* p, int32_t n)
{
  std::memset(p, 0, size_t(n));
  return zan::kFftOk;
}

void copy(benchmark::State& state, CopyFn fn)
{
  const auto n = int32_t(state.range(0));
  std::vector<uint8_t> src(size_t(n) + 64, 1), dst(size_t(n) + 64);
  for (auto _ : state) {
    fn(src.data(), dst.data() + 3, n);
    benchmark::ClobberMemory();
  }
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

#define ZAN_SIZES ->Arg(200)->Arg(4096)->Arg(24576)->Arg(262144)->Arg(4194304)

BENCHMARK_CAPTURE(copy, glibc, glibcCopy) ZAN_SIZES;
BENCHMARK_CAPTURE(copy, Sse3, zan::vecCopySse3) ZAN_SIZES;
BENCHMARK_CAPTURE(copy, Ssse3, zan::vecCopySsse3) ZAN_SIZES;
BENCHMARK_CAPTURE(copy, Sse41, zan::vecCopySse41) ZAN_SIZES;
BENCHMARK_CAPTURE(copy, Avx, zan::vecCopyAvx) ZAN_SIZES;
BENCHMARK_CAPTURE(zero, glibc, glibcZero) ZAN_SIZES;
BENCHMARK_CAPTURE(zero, Sse3, zan::vecZeroBytesSse3) ZAN_SIZES;
BENCHMARK_CAPTURE(zero, Avx, zan::vecZeroBytesAvx) ZAN_SIZES;

} // namespace

BENCHMARK_MAIN();
