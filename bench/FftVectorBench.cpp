// The complex multiply and multiply-accumulate of each build, as the block
// convolver uses them, and the in-place scaling, against plain scalar loops.

#include "fft/FftVector.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using CplxFn = zan::FftStatus (*)(const double*, const double*, double*, int32_t);
using ScaleFn = zan::FftStatus (*)(double*, int32_t, double);

zan::FftStatus scalarMulAdd(const double* a, const double* b, double* dst, int32_t len)
{
  for (int32_t k = 0; k < 2 * len; k += 2) {
    const double ar = a[k], ai = a[k + 1], br = b[k], bi = b[k + 1];
    dst[k] += ar * br - ai * bi;
    dst[k + 1] += ai * br + ar * bi;
  }
  return zan::kFftOk;
}

zan::FftStatus scalarMul(const double* a, const double* b, double* dst, int32_t len)
{
  for (int32_t k = 0; k < 2 * len; k += 2) {
    const double ar = a[k], ai = a[k + 1], br = b[k], bi = b[k + 1];
    dst[k] = ar * br - ai * bi;
    dst[k + 1] = ai * br + ar * bi;
  }
  return zan::kFftOk;
}

zan::FftStatus scalarScale(double* p, int32_t n, double factor)
{
  for (int32_t i = 0; i < n; ++i)
    p[i] *= factor;
  return zan::kFftOk;
}

void cplx(benchmark::State& state, CplxFn fn)
{
  const auto len = int32_t(state.range(0));
  std::vector<double> a(2 * size_t(len), 0.5), b(2 * size_t(len), 0.25), dst(2 * size_t(len), 0.0);
  for (auto _ : state) {
    fn(a.data(), b.data(), dst.data(), len);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * len);
}

void scale(benchmark::State& state, ScaleFn fn)
{
  const auto n = int32_t(state.range(0));
  std::vector<double> p(size_t(n), 1.0);
  for (auto _ : state) {
    fn(p.data(), n, 1.0000001);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

#define ZAN_LENGTHS ->Arg(64)->Arg(1024)->Arg(8192)->Arg(65536)

BENCHMARK_CAPTURE(cplx, mulAddScalar, scalarMulAdd) ZAN_LENGTHS;
BENCHMARK_CAPTURE(cplx, mulAddSse3, zan::vecCplxMulAddSse3) ZAN_LENGTHS;
BENCHMARK_CAPTURE(cplx, mulAddAvx, zan::vecCplxMulAddAvx) ZAN_LENGTHS;
BENCHMARK_CAPTURE(cplx, mulScalar, scalarMul) ZAN_LENGTHS;
BENCHMARK_CAPTURE(cplx, mulSse3, zan::vecCplxMulSse3) ZAN_LENGTHS;
BENCHMARK_CAPTURE(cplx, mulAvx, zan::vecCplxMulAvx) ZAN_LENGTHS;
BENCHMARK_CAPTURE(scale, scalar, scalarScale) ZAN_LENGTHS;
BENCHMARK_CAPTURE(scale, Sse3, zan::vecScaleInPlaceSse3) ZAN_LENGTHS;
BENCHMARK_CAPTURE(scale, Avx, zan::vecScaleInPlaceAvx) ZAN_LENGTHS;

} // namespace

BENCHMARK_MAIN();
