// The complex multiply and multiply-accumulate of each build, as the block
// convolver uses them, and the in-place scaling, against plain scalar loops;
// the builds this processor runs.

#include "fft/FftVector.h"
#include "tests/fft/BuildRuns.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using CplxFn = zan::FftStatus (*)(const double*, const double*, double*, int32_t);
using ScaleFn = zan::FftStatus (*)(double*, int32_t, double);

// Arrays hold interleaved (real, imaginary) pairs and len counts complex values, so the loop walks
// 2 * len doubles and adds a * b to dst.
zan::FftStatus scalarMulAdd(const double* a, const double* b, double* dst, int32_t len)
{
  for (int32_t k = 0; k < 2 * len; k += 2) {
    // All four parts are read into locals before either store, so writing dst[k] cannot change the
    // inputs of the imaginary part even when dst is a or b.
    const double ar = a[k], ai = a[k + 1], br = b[k], bi = b[k + 1];
    dst[k] += ar * br - ai * bi;
    dst[k + 1] += ai * br + ar * bi;
  }
  return zan::kFftOk;
}

// Same product as scalarMulAdd, but it overwrites dst instead of accumulating.
zan::FftStatus scalarMul(const double* a, const double* b, double* dst, int32_t len)
{
  for (int32_t k = 0; k < 2 * len; k += 2) {
    const double ar = a[k], ai = a[k + 1], br = b[k], bi = b[k + 1];
    dst[k] = ar * br - ai * bi;
    dst[k + 1] = ai * br + ar * bi;
  }
  return zan::kFftOk;
}

// Here n counts doubles, not complex values.
zan::FftStatus scalarScale(double* p, int32_t n, double factor)
{
  for (int32_t i = 0; i < n; ++i)
    p[i] *= factor;
  return zan::kFftOk;
}

void cplx(benchmark::State& state, CplxFn fn)
{
  const auto len = int32_t(state.range(0));
  // With a = 0.5 + 0.5i and b = 0.25 + 0.25i the product is 0 + 0.25i, so repeated
  // multiply-accumulate only grows dst's imaginary parts by 0.25 per pass and stays finite.
  std::vector<double> a(2 * size_t(len), 0.5), b(2 * size_t(len), 0.25), dst(2 * size_t(len), 0.0);
  for (auto _ : state) {
    fn(a.data(), b.data(), dst.data(), len);
    benchmark::ClobberMemory();
  }
  // Items are complex values, so the scalar and vector rates compare per complex product.
  state.SetItemsProcessed(int64_t(state.iterations()) * len);
}

void scale(benchmark::State& state, ScaleFn fn)
{
  const auto n = int32_t(state.range(0));
  std::vector<double> p(size_t(n), 1.0);
  for (auto _ : state) {
    // A factor just above 1 keeps values finite and normal: a million passes raise 1.0 only to
    // about e^0.1, near 1.105.
    fn(p.data(), n, 1.0000001);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// These are complex counts for the multiplies and double counts for the scaling.
void lengths(benchmark::internal::Benchmark* b)
{
  for (int64_t n : {64, 1024, 8192, 65536})
    b->Arg(n);
}

struct BuildKernels
{
  const char* build;
  CplxFn mulAdd, mul;
  ScaleFn scale;
};

const BuildKernels kBuilds[] = {
  {"Sse3", zan::vecCplxMulAddSse3, zan::vecCplxMulSse3, zan::vecScaleInPlaceSse3},
  {"Avx", zan::vecCplxMulAddAvx, zan::vecCplxMulAvx, zan::vecScaleInPlaceAvx},
};

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  // Each reference, then the builds this processor runs.
  auto runs = [](const BuildKernels& kernels) { return zan::test::fftBuildLacks(kernels.build).empty(); };
  // Each scalar reference is registered before the builds of the same operation, so results list
  // them side by side.
  benchmark::RegisterBenchmark("cplx/mulAddScalar", cplx, scalarMulAdd)->Apply(lengths);
  for (const BuildKernels& kernels : kBuilds)
    if (runs(kernels))
      benchmark::RegisterBenchmark(("cplx/mulAdd" + std::string(kernels.build)).c_str(), cplx, kernels.mulAdd)
        ->Apply(lengths);
  benchmark::RegisterBenchmark("cplx/mulScalar", cplx, scalarMul)->Apply(lengths);
  for (const BuildKernels& kernels : kBuilds)
    if (runs(kernels))
      benchmark::RegisterBenchmark(("cplx/mul" + std::string(kernels.build)).c_str(), cplx, kernels.mul)
        ->Apply(lengths);
  benchmark::RegisterBenchmark("scale/scalar", scale, scalarScale)->Apply(lengths);
  for (const BuildKernels& kernels : kBuilds)
    if (runs(kernels))
      benchmark::RegisterBenchmark(("scale/" + std::string(kernels.build)).c_str(), scale, kernels.scale)
        ->Apply(lengths);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
