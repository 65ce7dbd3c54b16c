// Reading 60 s of 24-bit stereo at 48 kHz into doubles: our wave file
// against libsndfile's sf_readf_double on the same file, both from the page
// cache, in the same run. Each iteration opens the file and reads it whole
// in calls of 4096 frames. Writing the same 60 s from doubles into a 24-bit
// file: ours with dither against libsndfile's sf_writef_double (which
// rounds without dither), each iteration a whole file created, written in
// calls of 4096 frames and closed. Throughput counts the frames.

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
// 2,880,000 frames; at 4096 per call that is 703 full calls and a last one of 512 frames.
constexpr int64_t kFrames = int64_t(kRate) * 60;
constexpr int kCallFrames = 4096;

// A fresh path in the temporary folder, removed at exit; empty when none
// could be made.
struct TempPath
{
  std::string path;

  // mkstemp replaces the six X with a unique suffix and creates the file, so the name is claimed
  // at once. On failure, path stays empty, later opens fail, and the benchmarks report a skipped
  // run.
  TempPath()
  {
    char pattern[] = "/tmp/zan-bench-wave-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
      return;
    // Only the name is kept; the empty file stays on disk until the destructor removes it.
    close(fd);
    path = pattern;
  }
  ~TempPath()
  {
    if (!path.empty())
      std::remove(path.c_str());
  }
};

// The file to read, written once by libsndfile.
struct BenchFile : TempPath
{
  BenchFile()
  {
    if (path.empty())
      return;
    SF_INFO info = {};
    info.samplerate = kRate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
      return;
    // One block of interleaved samples, refilled for each call; the last call writes only its
    // first 512 frames.
    std::vector<int32_t> block(size_t(kCallFrames) * kChannels);
    uint32_t state = 1;
    for (int64_t done = 0; done < kFrames; done += kCallFrames) {
      for (int32_t& sample : block) {
        // A linear congruential step. The whole 32-bit state becomes the sample, so the data is
        // noise over the full integer range and is the same on every run.
        state = state * 1664525u + 1013904223u;
        sample = int32_t(state);
      }
      sf_writef_int(file, block.data(), std::min<int64_t>(kCallFrames, kFrames - done));
    }
    sf_close(file);
  }
};

const std::string& benchFile()
{
  // Built on the first call and shared by both read benchmarks, so they read the same bytes; the
  // file is removed at program exit.
  static const BenchFile file;
  return file.path;
}

void waveFileRead(benchmark::State& state)
{
  const zan::CString path(benchFile().c_str());
  std::vector<double> left(kCallFrames);
  std::vector<double> right(kCallFrames);
  // Planar output, one buffer per channel, each taking up to kCallFrames values per call.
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
      // A delivered count of all ones ends the file; any other value, zero included, is added to
      // the total and the loop reads on.
      if (delivered == 0xFFFFFFFFu)
        break;
      total += delivered;
    }
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }
  // Only the last iteration's count is checked. 2,880,000 frames are expected, and any other total
  // marks the run as failed.
  if (total != kFrames)
    state.SkipWithError("frame count differs");
  // Items are frames, so the reported rate is frames per second across all iterations.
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
      // sf_readf_double returns the frames it read, which is 512 on the last call here, and then 0
      // at the end of the file.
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

// 60 s of noise within ±1, planar (ours) and interleaved (libsndfile's).
struct WriteSignal
{
  std::vector<double> planes[kChannels];
  std::vector<double> interleaved;

  // Both layouts hold identical values, so the two write benchmarks convert the same samples.
  WriteSignal() : interleaved(size_t(kFrames) * kChannels)
  {
    uint32_t state = 7;
    for (auto& plane : planes)
      plane.resize(size_t(kFrames));
    for (int64_t i = 0; i < kFrames; ++i)
      for (int c = 0; c < kChannels; ++c) {
        state = state * 1664525u + 1013904223u;
        // Maps the 32-bit state onto [-1, 1): 0 gives -1.0, 2^31 gives 0.0, and 2^32 - 1 gives
        // just under 1.0.
        const double x = double(state) / 2147483648.0 - 1.0;
        planes[c][size_t(i)] = x;
        interleaved[size_t(i) * kChannels + size_t(c)] = x;
      }
  }
};

const WriteSignal& writeSignal()
{
  // Filled on first use. Both write benchmarks call this before their timed loops, so building the
  // signal is never timed.
  static const WriteSignal signal;
  return signal;
}

// Where the writing benchmarks write.
const std::string& writePath()
{
  // One file name shared by both write benchmarks; every iteration writes over it, and it is
  // removed at exit.
  static const TempPath file;
  return file.path;
}

void waveFileWrite(benchmark::State& state)
{
  const WriteSignal& signal = writeSignal();
  const zan::CString path(writePath().c_str());
  for (auto _ : state) {
    zan::CWaveFile file;
    file.setFormat(kRate, kChannels, 24, 24, false);
    if (zan::CError* e = file.createFile(path)) {
      zan::CError::destroy(e);
      state.SkipWithError("create failed");
      return;
    }
    for (int64_t done = 0; done < kFrames; done += kCallFrames) {
      // Per-channel pointers advanced by done frames; at done = 4096 both point at sample 4096 of
      // their plane.
      const double* in[kChannels] = {signal.planes[0].data() + done, signal.planes[1].data() + done};
      if (zan::CError* e = file.writeSamples(in, int32_t(std::min<int64_t>(kCallFrames, kFrames - done)))) {
        zan::CError::destroy(e);
        state.SkipWithError("write failed");
        return;
      }
    }
    // The finish step belongs to each timed iteration, as sf_close does in the libsndfile
    // benchmark.
    if (zan::CError* e = file.finishFile()) {
      zan::CError::destroy(e);
      state.SkipWithError("finish failed");
      return;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void sndfileWrite(benchmark::State& state)
{
  const WriteSignal& signal = writeSignal();
  const std::string& path = writePath();
  for (auto _ : state) {
    SF_INFO info = {};
    info.samplerate = kRate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
      state.SkipWithError("open failed");
      return;
    }
    // Interleaved data advances by done * kChannels values; at done = 4096 the call starts at
    // element 8192.
    for (int64_t done = 0; done < kFrames; done += kCallFrames)
      sf_writef_double(file, signal.interleaved.data() + done * kChannels, std::min<int64_t>(kCallFrames, kFrames - done));
    sf_close(file);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

} // namespace

BENCHMARK(waveFileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(sndfileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(waveFileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(sndfileWrite)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
