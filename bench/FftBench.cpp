// Complex and real transforms of each build against FFTW 3 (double precision)
// in the same run, per order 6 to 16. Complex: out of place and in place
// (src = dst, the way the real transforms call them). Real: forward and
// inverse out of place, unscaled, beside FFTW's r2c and c2r plans. FFTW's
// plans are measured once, outside the timed loops.
// The ratio cases ("real_ratio/...", orders 2 to 16: the small orders are the
// real codelets) run the build the dispatch picks and FFTW in alternating
// rounds of one timed loop, so both see the same load;
// "ours_per_fftw" is our time over FFTW's, reported as the median of three
// runs (at most 1 is the aim). A build this processor cannot run
// (tests/fft/BuildRuns.h) is not registered.

#include "fft/FftCplx.h"
#include "fft/FftReal.h"
#include "fft/FftLarge.h"
#include "fft/FftSetupBuild.h"
#include "fft/FftTables.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include "fft/Fft.h"
#include "tests/fft/BuildRuns.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

struct Build
{
  const char* name;
  decltype(&zan::fftCplxFwdSse3) fwd;
  decltype(&zan::fftInitSineTableSse3) sineTable;
  decltype(&zan::fftInitBitRevTableSse3) bitRevTable;
  decltype(&zan::fftInitCplxTwiddlesSse3) cplxTwiddles;
  int32_t maxOrder;
  decltype(&zan::fftGetSizeSse3) getSize;
  decltype(&zan::fftInitSpecSse3) initSpec;
  decltype(&zan::fftFwdRealSse3) fwdReal;
  decltype(&zan::fftInvRealSse3) invReal;
  int32_t maxRealOrder; // below the large-size transform
};

#define ZAN_BENCH_REAL(B) zan::fftGetSize##B, zan::fftInitSpec##B, zan::fftFwdReal##B, zan::fftInvReal##B

const Build kBuilds[] = {
  {"Sse3", zan::fftCplxFwdSse3, zan::fftInitSineTableSse3, zan::fftInitBitRevTableSse3,
   zan::fftInitCplxTwiddlesSse3, 14, ZAN_BENCH_REAL(Sse3), 15},
  {"Ssse3", zan::fftCplxFwdSsse3, zan::fftInitSineTableSsse3, zan::fftInitBitRevTableSsse3,
   zan::fftInitCplxTwiddlesSsse3, 16, ZAN_BENCH_REAL(Ssse3), 17},
  {"Sse41", zan::fftCplxFwdSse41, zan::fftInitSineTableSse41, zan::fftInitBitRevTableSse41,
   zan::fftInitCplxTwiddlesSse41, 16, ZAN_BENCH_REAL(Sse41), 17},
  {"Avx", zan::fftCplxFwdAvx, zan::fftInitSineTableAvx, zan::fftInitBitRevTableAvx, zan::fftInitCplxTwiddlesAvx,
   16, ZAN_BENCH_REAL(Avx), 18},
};

#undef ZAN_BENCH_REAL

// 64-byte aligned doubles.
struct Doubles
{
  double* p;
  explicit Doubles(size_t count)
    : p(static_cast<double*>(fftw_malloc(count * sizeof(double))))
  {
    for (size_t i = 0; i < count; ++i)
      p[i] = double(i % 17) * 0.25 - 2.0;
  }
  ~Doubles() { fftw_free(p); }
  Doubles(const Doubles&) = delete;
  Doubles& operator=(const Doubles&) = delete;
};

void ours(benchmark::State& state, const Build& build, int32_t m, bool inPlace)
{
  const int64_t n = int64_t(1) << m;
  const int32_t sineOrder = m + 1 > 10 ? m + 1 : 10;
  Doubles sine{(size_t(1) << sineOrder) / 4 + 16}, twiddles{size_t(2 * n) + 8}, bitRev{size_t(n)},
    src{size_t(2 * n)}, dst{size_t(2 * n)}, work{size_t(2 * n)};
  const double* sineTable = zan::kFftSineTable10;
  if (sineOrder > 10) {
    build.sineTable(sineOrder, sine.p);
    sineTable = sine.p;
  }
  auto* table = reinterpret_cast<uint32_t*>(bitRev.p);
  build.bitRevTable(m, table);
  build.cplxTwiddles(m, sineTable, sineOrder, twiddles.p);
  double* out = inPlace ? src.p : dst.p;
  for (auto _ : state) {
    build.fwd(src.p, out, n, twiddles.p, table, work.p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

fftw_plan planOf(int32_t m, bool inPlace, double* src, double* dst)
{
  static std::map<std::pair<int32_t, bool>, fftw_plan> plans;
  fftw_plan& plan = plans[{m, inPlace}];
  if (!plan)
    plan = fftw_plan_dft_1d(1 << m, reinterpret_cast<fftw_complex*>(src),
                            reinterpret_cast<fftw_complex*>(inPlace ? src : dst), FFTW_FORWARD, FFTW_MEASURE);
  return plan;
}

void fftw(benchmark::State& state, int32_t m, bool inPlace)
{
  const int64_t n = int64_t(1) << m;
  Doubles src{size_t(2 * n)}, dst{size_t(2 * n)};
  fftw_plan plan = planOf(m, inPlace, src.p, dst.p);
  Doubles input{size_t(2 * n)}; // the measurement overwrote src
  std::copy(input.p, input.p + 2 * n, src.p);
  double* out = inPlace ? src.p : dst.p;
  for (auto _ : state) {
    fftw_execute_dft(plan, reinterpret_cast<fftw_complex*>(src.p), reinterpret_cast<fftw_complex*>(out));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// An unscaled setup of one build with its work block, as the product's
// convolver holds them.
struct RealSetup
{
  std::vector<uint8_t> memory, init, work;
  zan::FftSpec* setup = nullptr;
  RealSetup(const Build& build, int32_t order)
  {
    uint32_t bytes = 0, initBytes = 0, workBytes = 0;
    build.getSize(order, zan::kFftScaleNone, 1, &bytes, &initBytes, &workBytes);
    memory.resize(bytes);
    init.resize(initBytes + 1);
    work.resize(workBytes + 1);
    build.initSpec(&setup, order, zan::kFftScaleNone, 1, memory.data(), init.data());
  }
};

void oursReal(benchmark::State& state, const Build& build, int32_t order, bool inverse)
{
  const size_t n = size_t(1) << order;
  RealSetup setup(build, order);
  Doubles src{n}, dst{n};
  const auto transform = inverse ? build.invReal : build.fwdReal;
  for (auto _ : state) {
    transform(src.p, dst.p, setup.setup, setup.work.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

// FFTW's c2r overwrites its input; the values it leaves grow towards infinity
// over the iterations, which costs nothing extra (no denormals arise).
void fftwReal(benchmark::State& state, int32_t order, bool inverse)
{
  const size_t n = size_t(1) << order;
  Doubles real{n}, spectrum{n + 2};
  auto* cplx = reinterpret_cast<fftw_complex*>(spectrum.p);
  const int size = 1 << order;
  fftw_plan plan = inverse ? fftw_plan_dft_c2r_1d(size, cplx, real.p, FFTW_MEASURE)
                           : fftw_plan_dft_r2c_1d(size, real.p, cplx, FFTW_MEASURE);
  Doubles input{n + 2}; // the measurement overwrote both arrays
  std::copy(input.p, input.p + n, real.p);
  std::copy(input.p, input.p + n + 2, spectrum.p);
  for (auto _ : state) {
    if (inverse)
      fftw_execute_dft_c2r(plan, cplx, real.p);
    else
      fftw_execute_dft_r2c(plan, real.p, cplx);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

// Our real transform and FFTW's in alternating rounds: each round times a
// batch of one, then a batch of the other (the leader alternates), so a
// change of load or clock touches both sides alike.
void realRatio(benchmark::State& state, const Build& build, int32_t order, bool inverse)
{
  using Clock = std::chrono::steady_clock;
  const size_t n = size_t(1) << order;
  RealSetup setup(build, order);
  const auto transform = inverse ? build.invReal : build.fwdReal;
  Doubles src{n}, dst{n}, real{n}, spectrum{n + 2};
  auto* cplx = reinterpret_cast<fftw_complex*>(spectrum.p);
  const int size = 1 << order;
  fftw_plan plan = inverse ? fftw_plan_dft_c2r_1d(size, cplx, real.p, FFTW_MEASURE)
                           : fftw_plan_dft_r2c_1d(size, real.p, cplx, FFTW_MEASURE);
  Doubles input{n + 2};
  std::copy(input.p, input.p + n, real.p);
  std::copy(input.p, input.p + n + 2, spectrum.p);
  const int batch = std::max(1, (1 << 16) >> order);
  auto runOurs = [&] {
    for (int i = 0; i < batch; ++i) {
      transform(src.p, dst.p, setup.setup, setup.work.data());
      benchmark::ClobberMemory();
    }
  };
  auto runFftw = [&] {
    for (int i = 0; i < batch; ++i) {
      if (inverse)
        fftw_execute_dft_c2r(plan, cplx, real.p);
      else
        fftw_execute_dft_r2c(plan, real.p, cplx);
      benchmark::ClobberMemory();
    }
  };
  std::vector<double> ours, theirs; // nanoseconds per transform, one entry per round
  bool oursFirst = true;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    oursFirst ? runOurs() : runFftw();
    const auto t1 = Clock::now();
    oursFirst ? runFftw() : runOurs();
    const auto t2 = Clock::now();
    const double first = std::chrono::duration<double, std::nano>(t1 - t0).count() / batch;
    const double second = std::chrono::duration<double, std::nano>(t2 - t1).count() / batch;
    ours.push_back(oursFirst ? first : second);
    theirs.push_back(oursFirst ? second : first);
    oursFirst = !oursFirst;
  }
  fftw_destroy_plan(plan);
  // Medians: a round that another process interrupted moves neither side.
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  const double oursNs = median(ours), theirsNs = median(theirs);
  state.counters["ours_per_fftw"] = theirsNs > 0.0 ? oursNs / theirsNs : 0.0;
  state.counters["ours_ns"] = oursNs;
}

const Build* dispatchedBuild()
{
  zan::fftInitEntry();
  const int32_t index = zan::fftBuildIndex();
  return index >= 1 && index <= 4 ? &kBuilds[index - 1] : nullptr;
}

void registerRatios()
{
  const Build* build = dispatchedBuild();
  if (!build)
    return;
  for (bool inverse : {false, true})
    for (int32_t order = 2; order <= 16; ++order)
      benchmark::RegisterBenchmark((std::string(inverse ? "real_ratio/inv/" : "real_ratio/fwd/") + build->name + "/" +
                                    std::to_string(order))
                                     .c_str(),
                                   realRatio, *build, order, inverse)
        ->MinTime(0.2)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

// Orders 17 to 20: the large-size transform of each build from a setup of
// real order m + 1, where the build's direct kernels end below m.
struct LargeBuild
{
  const char* name;
  decltype(&zan::fftGetSizeSse3) getSize;
  decltype(&zan::fftInitSpecSse3) initSpec;
  decltype(&zan::fftFwdLargeSse3) fwd;
  int32_t firstOrder;
};

const LargeBuild kLargeBuilds[] = {
  {"Sse3", zan::fftGetSizeSse3, zan::fftInitSpecSse3, zan::fftFwdLargeSse3, 15},
  {"Ssse3", zan::fftGetSizeSsse3, zan::fftInitSpecSsse3, zan::fftFwdLargeSsse3, 17},
  {"Sse41", zan::fftGetSizeSse41, zan::fftInitSpecSse41, zan::fftFwdLargeSse41, 17},
  {"Avx", zan::fftGetSizeAvx, zan::fftInitSpecAvx, zan::fftFwdLargeAvx, 18},
};

void large(benchmark::State& state, const LargeBuild& build, int32_t m, bool inPlace)
{
  const int64_t n = int64_t(1) << m;
  uint32_t specBytes = 0, initBytes = 0, workBytes = 0;
  build.getSize(m + 1, zan::kFftScaleNone, 0, &specBytes, &initBytes, &workBytes);
  Doubles memory{specBytes / 8 + 1}, init{initBytes / 8 + 1}, work{workBytes / 8 + 1};
  Doubles src{size_t(2 * n)}, dst{size_t(2 * n)};
  zan::FftSpec* setup = nullptr;
  build.initSpec(&setup, m + 1, zan::kFftScaleNone, 0, reinterpret_cast<uint8_t*>(memory.p),
                 reinterpret_cast<uint8_t*>(init.p));
  double* out = inPlace ? src.p : dst.p;
  for (auto _ : state) {
    build.fwd(setup, src.p, out, m, work.p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void registerLarge()
{
  for (bool inPlace : {false, true}) {
    const std::string kind = inPlace ? "cplx_inplace/" : "cplx/";
    for (int32_t m = 17; m <= 20; ++m) {
      const std::string order = "/" + std::to_string(m);
      benchmark::RegisterBenchmark((kind + "fftw" + order).c_str(), fftw, m, inPlace);
      for (const LargeBuild& build : kLargeBuilds) {
        if (!zan::test::fftBuildLacks(build.name).empty())
          continue;
        if (m >= build.firstOrder)
          benchmark::RegisterBenchmark((kind + build.name + order).c_str(), large, build, m, inPlace);
        else // its direct kernel still serves m
          for (const Build& direct : kBuilds)
            if (std::string(direct.name) == build.name)
              benchmark::RegisterBenchmark((kind + build.name + order).c_str(), ours, direct, m, inPlace);
      }
    }
  }
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  for (bool inPlace : {false, true}) {
    const std::string kind = inPlace ? "cplx_inplace/" : "cplx/";
    for (int32_t m = 6; m <= 16; ++m) {
      const std::string order = "/" + std::to_string(m);
      benchmark::RegisterBenchmark((kind + "fftw" + order).c_str(), fftw, m, inPlace);
      for (const Build& build : kBuilds)
        if (m <= build.maxOrder && zan::test::fftBuildLacks(build.name).empty())
          benchmark::RegisterBenchmark((kind + build.name + order).c_str(), ours, build, m, inPlace);
    }
  }
  for (bool inverse : {false, true}) {
    const std::string kind = inverse ? "real_inv/" : "real_fwd/";
    for (int32_t order = 6; order <= 16; ++order) {
      const std::string suffix = "/" + std::to_string(order);
      benchmark::RegisterBenchmark((kind + "fftw" + suffix).c_str(), fftwReal, order, inverse);
      for (const Build& build : kBuilds)
        if (order <= build.maxRealOrder && zan::test::fftBuildLacks(build.name).empty())
          benchmark::RegisterBenchmark((kind + build.name + suffix).c_str(), oursReal, build, order, inverse);
    }
  }
  registerLarge();
  registerRatios();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
