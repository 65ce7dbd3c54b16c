// The spectrum display's computation. CurveUpdate: one update of a curve
// over a packet of 2049 bins (an FFT of 4096 at 48 kHz) on 800 columns,
// 20 Hz..20 kHz, without smoothing (/0, target under 200 us), at 1/3 octave
// (/4) and at 1/48 octave (/15), reported. CurveFloor is the reference: one
// logarithm per bin and one exponential per column into plain arrays.
// AnalyzeFile: the offline analysis of 60 s of 48 kHz stereo (32-bit float
// WAV written once) at N 4096 with overlap 0.5, reading included, against
// FftwFrames: FFTW's r2c of the same frames (every hop of 2048 samples of
// both channels, from memory). Target: AnalyzeFile within 3x FftwFrames.
// The FFT engine runs the build its start-up dispatch picks, as in the module.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Other/AudioFiles/WaveFile.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Analysis/SpectrumCurve.h"
#include "Sources/UI/Analysis/SpectrumFiles.h"
#include "fft/Fft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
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

constexpr int kRate = 48000;
constexpr int kFrames = 60 * kRate;
constexpr int kFftSize = 4096;
constexpr int kHop = kFftSize / 2;

std::vector<double> noise(uint32_t seed)
{
  std::vector<double> samples(kFrames);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-0.5, 0.5);
  for (double& s : samples)
    s = value(random);
  return samples;
}

// The stereo file, written once and removed at exit; empty when it could
// not be made.
struct StereoFile
{
  std::string path;
  StereoFile()
  {
    char pattern[] = "/tmp/zan-bench-spectrum-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
      return;
    close(fd);
    const std::vector<double> left = noise(1), right = noise(2);
    const double* planes[2] = {left.data(), right.data()};
    zan::CWaveFile writer;
    writer.setFormat(kRate, 2, 32, 32, true);
    zan::CError* e = writer.createFile(zan::CString(pattern));
    if (!e)
      e = writer.writeSamples(planes, kFrames);
    if (!e)
      e = writer.finishFile();
    if (e) {
      zan::CError::destroy(e);
      std::remove(pattern);
      return;
    }
    path = pattern;
  }
  ~StereoFile()
  {
    if (!path.empty())
      std::remove(path.c_str());
  }
};

const std::string& stereoFile()
{
  static const StereoFile file;
  return file.path;
}

void BM_AnalyzeFile(benchmark::State& state)
{
  // The build the module's start-up picks for this processor.
  zan::fftInitDispatch();
  if (stereoFile().empty()) {
    state.SkipWithError("no temporary file");
    return;
  }
  zan::CSpectrumAnalysisSettings settings;
  settings.fftSize = kFftSize;
  settings.overlap = 0.5;
  for (auto _ : state) {
    zan::CWaveFile file;
    zan::CError* e = file.openFile(zan::CString(stereoFile().c_str()));
    zan::CAudioVizDataSpectrum result;
    bool isDone = false;
    if (!e)
      e = zan::CSpectrumFiles::analyze(file, settings, nullptr, nullptr, result, isDone);
    if (e || !isDone) {
      zan::CError::destroy(e);
      state.SkipWithError("analysis failed");
      return;
    }
    benchmark::DoNotOptimize(result.values.data());
  }
}
BENCHMARK(BM_AnalyzeFile)->Unit(benchmark::kMillisecond);

void BM_FftwFrames(benchmark::State& state)
{
  const std::vector<double> channels[2] = {noise(1), noise(2)};
  double* in = fftw_alloc_real(kFftSize);
  fftw_complex* out = fftw_alloc_complex(kFftSize / 2 + 1);
  fftw_plan plan = fftw_plan_dft_r2c_1d(kFftSize, in, out, FFTW_MEASURE);
  for (auto _ : state) {
    for (const std::vector<double>& c : channels)
      for (int start = 0; start + kFftSize <= kFrames; start += kHop) {
        std::copy(c.begin() + start, c.begin() + start + kFftSize, in);
        fftw_execute(plan);
      }
    benchmark::DoNotOptimize(out);
  }
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
}
BENCHMARK(BM_FftwFrames)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
