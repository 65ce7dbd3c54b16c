// The spectrum display's computation. CurveUpdate: one update of a curve
// over a packet of 2049 bins (an FFT of 4096 at 48 kHz) on 800 columns,
// 20 Hz..20 kHz, without smoothing (/0, target under 200 us), at 1/3 octave
// (/4) and at 1/48 octave (/15), reported. CurveFloor is the reference: one
// logarithm per bin and one exponential per column into plain arrays.

#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Analysis/SpectrumCurve.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kBins = 2049;
constexpr int kColumns = 800;

std::vector<double> randomMagnitudes()
{
  std::mt19937 random(7);
  std::uniform_real_distribution<double> level(-140.0, 6.0);
  std::vector<double> mags(kBins);
  for (double& m : mags)
    m = std::pow(10.0, level(random) / 20.0);
  return mags;
}

void BM_CurveUpdate(benchmark::State& state)
{
  zan::CSpectrumCurve curve;
  curve.setChannelCount(1);
  zan::CAudioVizDataSpectrum& packet = *curve.channels[0];
  for (double m : randomMagnitudes())
    packet.values.add(m);
  packet.scalar1 = 48000.0;
  packet.scalar2 = 4096;
  curve.channelEnabled[0] = 1;
  curve.freqMin = 20.0;
  curve.freqMax = 20000.0;
  curve.pointCount = kColumns;
  curve.levelMin = -120.0;
  curve.levelMax = 12.0;
  curve.bottom = 399.0;
  curve.slope = 3.0;
  curve.smoothing = int32_t(state.range(0));
  for (auto _ : state) {
    curve.update();
    benchmark::DoNotOptimize(curve.getPoints());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CurveUpdate)->Arg(0)->Arg(4)->Arg(15)->Unit(benchmark::kMicrosecond);

void BM_CurveFloor(benchmark::State& state)
{
  const std::vector<double> mags = randomMagnitudes();
  std::vector<double> levels(kBins);
  std::vector<double> points(2 * kColumns);
  const double step = std::log(1000.0) / (kColumns - 1);
  for (auto _ : state) {
    for (int i = 0; i < kBins; ++i)
      levels[size_t(i)] = 8.685889638065037 * std::log(mags[size_t(i)] + 1e-15);
    for (int k = 0; k < kColumns; ++k) {
      const double p = 20.0 * std::exp(step * k) * (2.0 * kBins / 48000.0);
      points[size_t(2 * k)] = k;
      points[size_t(2 * k + 1)] = levels[size_t(p)];
    }
    benchmark::DoNotOptimize(points.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CurveFloor)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
