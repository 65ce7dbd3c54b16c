// The filter response's evaluation. Biquads: 16 peaking bands evaluated over 600 grid points from the
// cached trig tables, then summed into the summary, as a response computes
// its curves; the reference evaluates the same sections with std::complex
// and std::polar per point. Target: under 0.5 ms.
// FIR: 4096 taps over 600 points on the calling thread alone and with the
// workers the machine's processor count gives, in the same run; FIRSpeedup
// runs both alternately and reports the speed-up, which must be at least 2
// where 8 or more processors are available to this process (three threads
// or more then share the chunks); with fewer it is only reported.

#include "Sources/Audio/Filters/AudioFilterGen.h"
#include "Sources/Core/Runtime/WorkerThreadPool.h"
#include "Sources/UI/Analysis/DoubleBuffer.h"
#include "Sources/UI/Analysis/FilterMagnitude.h"
#include "Sources/UI/Window/WindowRenderer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <sched.h>
#include <vector>

namespace {

constexpr int32_t kPoints = 600;
constexpr int32_t kBands = 16;
constexpr int32_t kTaps = 4096;
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

struct Grid
{
  double w0 = 2 * kPi * 20.0 / kRate;
  double ratio = std::exp(std::log(1000.0) / (kPoints - 1));
};

// 16 peaking sections (the cookbook's, Q 2, +-6 dB) spread over the audio band.
std::vector<zan::CFilterPoint> bandSections()
{
  std::vector<zan::CFilterPoint> out;
  for (int32_t b = 0; b < kBands; ++b) {
    const double w = 2 * kPi * 30.0 * std::pow(2.0, b * 0.6) / kRate;
    const double a = std::pow(10.0, (b % 2 ? 6.0 : -6.0) / 40.0), alpha = std::sin(w) / 4.0;
    const double a0 = 1 + alpha / a;
    zan::CFilterPoint p;
    p.numerator[0] = (1 + alpha * a) / a0;
    p.numerator[1] = -2 * std::cos(w) / a0;
    p.numerator[2] = (1 - alpha * a) / a0;
    p.denominator[0] = -2 * std::cos(w) / a0;
    p.denominator[1] = (1 - alpha / a) / a0;
    out.push_back(p);
  }
  return out;
}

void BiquadsAndSummary(benchmark::State& state)
{
  const std::vector<zan::CFilterPoint> sections = bandSections();
  const Grid g;
  zan::CFilterMagnitude eval;
  std::vector<zan::CDoubleBuffer> power(kBands), levels(kBands);
  for (int32_t b = 0; b < kBands; ++b) {
    power[size_t(b)].resize(kPoints);
    levels[size_t(b)].resize(kPoints);
  }
  std::vector<double> summary(kPoints);
  for (auto _ : state) {
    for (int32_t b = 0; b < kBands; ++b)
      eval.evaluateSection(zan::CFilterSection::fromPoint(sections[size_t(b)]), power[size_t(b)].data(),
                           levels[size_t(b)].data(), kPoints, true, g.w0, g.ratio);
    for (int32_t k = 0; k < kPoints; ++k) {
      double s = 0.0;
      for (int32_t b = 0; b < kBands; ++b)
        s += levels[size_t(b)][k];
      summary[size_t(k)] = s;
    }
    benchmark::DoNotOptimize(summary.data());
  }
}

void BiquadsAndSummaryComplexReference(benchmark::State& state)
{
  const std::vector<zan::CFilterPoint> sections = bandSections();
  const Grid g;
  std::vector<double> summary(kPoints);
  for (auto _ : state) {
    double w = g.w0;
    for (int32_t k = 0; k < kPoints; ++k, w *= g.ratio) {
      const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
      double s = 0.0;
      for (const zan::CFilterPoint& p : sections) {
        const std::complex<double> h = (p.numerator[0] + p.numerator[1] * z1 + p.numerator[2] * z2) /
                                       (1.0 + p.denominator[0] * z1 + p.denominator[1] * z2);
        s += 10.0 * std::log10(std::norm(h));
      }
      summary[size_t(k)] = s;
    }
    benchmark::DoNotOptimize(summary.data());
  }
}

std::vector<double> firTaps()
{
  std::vector<double> taps(kTaps);
  for (int32_t j = 0; j < kTaps; ++j)
    taps[size_t(j)] = std::exp(-j / 900.0) * std::sin(0.013 * j * j + 0.4);
  return taps;
}

// Seconds of one FIR evaluation with the given processor count (1: the
// calling thread alone).
double firOnce(zan::CFilterMagnitude& eval, const std::vector<double>& taps, uint32_t processors,
               std::vector<double>& power, std::vector<double>& levels)
{
  const Grid g;
  zan::CFilterMagnitude::sProcessorCount = processors;
  const zan::CFilterSection section{taps.data(), int32_t(taps.size()), nullptr, 0};
  const auto start = std::chrono::steady_clock::now();
  eval.evaluateSection(section, power.data(), levels.data(), kPoints, true, g.w0, g.ratio);
  const auto end = std::chrono::steady_clock::now();
  zan::CFilterMagnitude::sProcessorCount = 0;
  return std::chrono::duration<double>(end - start).count();
}

uint32_t availableProcessors()
{
  cpu_set_t set;
  CPU_ZERO(&set);
  const uint32_t online = zan::CWindowRenderer::sProcessorCount;
  if (sched_getaffinity(0, sizeof set, &set) != 0)
    return online;
  return std::min<uint32_t>(online, uint32_t(CPU_COUNT(&set)));
}

// range(0): 1 = the calling thread alone, 0 = the machine's processor count.
void FIR(benchmark::State& state)
{
  const std::vector<double> taps = firTaps();
  std::vector<double> power(kPoints), levels(kPoints);
  zan::CFilterMagnitude eval;
  const uint32_t processors = state.range(0) == 1 ? 1u : zan::CWindowRenderer::sProcessorCount;
  for (auto _ : state) {
    const double seconds = firOnce(eval, taps, processors, power, levels);
    state.SetIterationTime(seconds);
    benchmark::DoNotOptimize(levels.data());
  }
  state.counters["workers"] = eval.lastFIRWorkers();
}

void FIRSpeedup(benchmark::State& state)
{
  const std::vector<double> taps = firTaps();
  std::vector<double> power(kPoints), levels(kPoints);
  zan::CFilterMagnitude eval;
  double alone = 0.0, pooled = 0.0;
  int32_t workers = 0;
  for (auto _ : state) {
    alone += firOnce(eval, taps, 1, power, levels);
    pooled += firOnce(eval, taps, zan::CWindowRenderer::sProcessorCount, power, levels);
    workers = eval.lastFIRWorkers();
  }
  const double speedup = pooled > 0.0 ? alone / pooled : 0.0;
  state.counters["speedup"] = speedup;
  state.counters["workers"] = workers;
  state.counters["processors"] = availableProcessors();
  if (availableProcessors() >= 8 && speedup < 2.0)
    state.SkipWithError("the pool is less than twice as fast with 8 processors or more");
}

BENCHMARK(BiquadsAndSummary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BiquadsAndSummaryComplexReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(FIR)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(FIRSpeedup)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
