// Reading 60 s of 24-bit stereo at 48 kHz into doubles: our wave file
// against libsndfile's sf_readf_double on the same file, both from the page
// cache, in the same run. Each iteration opens the file and reads it whole
// in calls of 4096 frames. Throughput counts the frames.

#include "Sources/Other/AudioFiles/WaveFile.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int64_t kFrames = int64_t(kRate) * 60;
constexpr int kCallFrames = 4096;

// The file, written once by libsndfile and removed at exit.
struct BenchFile
{
  std::string path;

  BenchFile()
  {
    char pattern[] = "/tmp/zan-bench-wave-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
      return;
    close(fd);
    path = pattern;
    SF_INFO info = {};
    info.samplerate = kRate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(pattern, SFM_WRITE, &info);
    if (!file)
      return;
    std::vector<int32_t> block(size_t(kCallFrames) * kChannels);
    uint32_t state = 1;
    for (int64_t done = 0; done < kFrames; done += kCallFrames) {
      for (int32_t& sample : block) {
        state = state * 1664525u + 1013904223u;
        sample = int32_t(state);
      }
      sf_writef_int(file, block.data(), std::min<int64_t>(kCallFrames, kFrames - done));
    }
    sf_close(file);
  }
  ~BenchFile()
  {
    if (!path.empty())
      std::remove(path.c_str());
  }
};

const std::string& benchFile()
{
  static const BenchFile file;
  return file.path;
}

void waveFileRead(benchmark::State& state)
{
  const zan::CString path(benchFile().c_str());
  std::vector<double> left(kCallFrames);
  std::vector<double> right(kCallFrames);
  double* out[kChannels] = {left.data(), right.data()};
  int64_t total = 0;
  for (auto _ : state) {
    zan::CWaveFile file;
    if (zan::CError* e = file.openFile(path)) {
      zan::CError::destroy(e);
      state.SkipWithError("open failed");
      return;
    }
    total = 0;
    uint32_t delivered = 0;
    for (;;) {
      if (zan::CError* e = file.readSamples(out, kCallFrames, delivered)) {
        zan::CError::destroy(e);
        state.SkipWithError("read failed");
        return;
      }
      if (delivered == 0xFFFFFFFFu)
        break;
      total += delivered;
    }
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }
  if (total != kFrames)
    state.SkipWithError("frame count differs");
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void sndfileRead(benchmark::State& state)
{
  const std::string& path = benchFile();
  std::vector<double> interleaved(size_t(kCallFrames) * kChannels);
  int64_t total = 0;
  for (auto _ : state) {
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
      state.SkipWithError("open failed");
      return;
    }
    total = 0;
    for (;;) {
      const sf_count_t got = sf_readf_double(file, interleaved.data(), kCallFrames);
      if (got <= 0)
        break;
      total += got;
    }
    sf_close(file);
    benchmark::DoNotOptimize(interleaved.data());
    benchmark::ClobberMemory();
  }
  if (total != kFrames)
    state.SkipWithError("frame count differs");
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

} // namespace

BENCHMARK(waveFileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(sndfileRead)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
