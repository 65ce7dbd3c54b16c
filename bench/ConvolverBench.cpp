// Stereo convolution with an 8192-tap noise impulse at 48 kHz, in blocks of
// 64 and 256 samples: our zero-latency convolver (doubles, one per channel)
// beside zita-convolver (floats, partitions of the block size, so its latency
// is one block) in the same run. Each iteration is one audio second; the
// figure that counts is the process CPU time of all threads per audio second,
// which includes zita's worker threads (run synchronously, so no work is
// skipped).

#include "Sources/Audio/Graph/FFTConvolver.h"
#include "Sources/Core/Runtime/Error.h"
#include "fft/Fft.h"
#include "tests/audio/SignalTestUtil.h"

#include <benchmark/benchmark.h>
#include <zita-convolver.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <iterator>
#include <map>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kSampleRate = 48000;
constexpr int32_t kTaps = 8192;
constexpr int kChannels = 2;

using zantest::noise;

double processSeconds()
{
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// CPU milliseconds per audio second by block size and side, the least of
// the repetitions: other load on the machine only ever adds.
std::map<std::pair<int32_t, bool>, double> gResults;

void report(benchmark::State& state, int32_t block, bool ours, double cpuSeconds)
{
  const double perAudioSecond = cpuSeconds / double(state.iterations()) * 1e3;
  state.counters["cpu_ms_per_audio_s"] = perAudioSecond;
  auto [at, added] = gResults.emplace(std::make_pair(block, ours), perAudioSecond);
  if (!added && perAudioSecond < at->second)
    at->second = perAudioSecond;
}

void ours(benchmark::State& state, int32_t block)
{
  zan::CAudioBufferPool pool;
  std::vector<zan::CFFTConvolver*> convolvers;
  for (int c = 0; c < kChannels; ++c) {
    auto* convolver = new zan::CFFTConvolver(&pool);
    const std::vector<double> h = noise(kTaps, uint32_t(10 + c));
    zan::CError* report = convolver->setImpulse(h.data(), kTaps, 1.0);
    if (report) {
      zan::CError::print(report);
      zan::CError::destroy(report);
      state.SkipWithError("impulse not loaded");
    }
    convolvers.push_back(convolver);
  }
  std::vector<std::vector<double>> in, out(kChannels, std::vector<double>(size_t(block)));
  for (int c = 0; c < kChannels; ++c)
    in.push_back(noise(size_t(kSampleRate), uint32_t(20 + c)));
  const double start = processSeconds();
  for (auto _ : state) {
    for (int32_t t = 0; t + block <= kSampleRate; t += block)
      for (int c = 0; c < kChannels; ++c)
        convolvers[size_t(c)]->process(in[size_t(c)].data() + t, out[size_t(c)].data(), block);
    benchmark::ClobberMemory();
  }
  report(state, block, true, processSeconds() - start);
  for (zan::CFFTConvolver* convolver : convolvers)
    delete convolver;
}

// zita-convolver (4.0.3) runs each partition level but the first on a
// detached thread that nobody joins, and cleanup frees a level once
// check_stop has seen the level's state word at idle. Two writes of a worker
// escape that word. A worker marks itself running only once it first runs,
// so stop_process does not wake one the scheduler has yet to start: later it
// marks itself and waits on a semaphore inside its freed level. And a
// stopping worker marks itself idle one store before it clears its thread id
// in the level. Either corrupts the heap; the first is no rarity, as a loaded
// machine may start a thread later than the first call's single iteration
// lasts (a few milliseconds). So the bench follows the workers through the
// kernel's view of the process's threads: the run starts once each is
// blocked on a futex (nothing triggers them before the run, so that is the
// wait for the first trigger, past the mark), and cleanup waits until each
// has exited.

// The process's threads, sorted.
std::vector<pid_t> threadIds()
{
  std::vector<pid_t> ids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.')
        ids.push_back(pid_t(std::atoi(entry->d_name)));
    closedir(dir);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

constexpr long kThreadRuns = -1;
constexpr long kThreadGone = -2;

// The system call the thread is blocked in, kThreadRuns while it is not
// blocked, kThreadGone once it has exited.
long blockedCall(pid_t id)
{
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", int(id));
  FILE* file = std::fopen(path, "r");
  if (!file)
    return kThreadGone;
  char text[32] = {};
  const bool read = std::fgets(text, sizeof text, file) != nullptr;
  std::fclose(file);
  // "running", or the call's number and arguments (-1 outside a call).
  if (!read || text[0] < '0' || text[0] > '9')
    return kThreadRuns;
  return std::atol(text);
}

// Polls until done accepts what every thread of ids does. A worker that
// takes half a minute is a fault of the machine: the bench stops there
// rather than free memory a thread may still use.
template <typename Done>
void awaitThreads(const std::vector<pid_t>& ids, Done done, const char* what)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    bool all = true;
    for (pid_t id : ids)
      all = all && done(blockedCall(id));
    if (all)
      return;
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "zita-convolver's workers did not %s within 30 s\n", what);
      std::abort();
    }
    usleep(100);
  }
}

void zita(benchmark::State& state, int32_t block)
{
  Convproc convproc;
  if (convproc.configure(kChannels, kChannels, kTaps, uint32_t(block), uint32_t(block), Convproc::MAXPART, 0.5f)) {
    state.SkipWithError("zita-convolver refused the configuration");
    return;
  }
  for (int c = 0; c < kChannels; ++c) {
    const std::vector<double> h = noise(kTaps, uint32_t(10 + c));
    std::vector<float> taps(h.begin(), h.end());
    convproc.impdata_create(uint32_t(c), uint32_t(c), 1, taps.data(), 0, kTaps);
  }
  const std::vector<pid_t> before = threadIds();
  if (convproc.start_process(0, SCHED_OTHER)) {
    state.SkipWithError("zita-convolver did not start");
    return;
  }
  std::vector<pid_t> workers;
  const std::vector<pid_t> after = threadIds();
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(workers));
  awaitThreads(workers, [](long call) { return call == SYS_futex || call == kThreadGone; }, "start");
  std::vector<std::vector<float>> in;
  for (int c = 0; c < kChannels; ++c) {
    const std::vector<double> x = noise(size_t(kSampleRate), uint32_t(20 + c));
    in.emplace_back(x.begin(), x.end());
  }
  std::vector<float> out(size_t(block), 0.0f);
  const double start = processSeconds();
  for (auto _ : state) {
    for (int32_t t = 0; t + block <= kSampleRate; t += block) {
      for (int c = 0; c < kChannels; ++c)
        std::copy(in[size_t(c)].begin() + t, in[size_t(c)].begin() + t + block, convproc.inpdata(uint32_t(c)));
      convproc.process(true);
      for (int c = 0; c < kChannels; ++c)
        std::copy(convproc.outdata(uint32_t(c)), convproc.outdata(uint32_t(c)) + block, out.begin());
    }
    benchmark::ClobberMemory();
  }
  report(state, block, false, processSeconds() - start);
  convproc.stop_process();
  while (!convproc.check_stop())
    sched_yield();
  awaitThreads(workers, [](long call) { return call == kThreadGone; }, "exit");
  convproc.cleanup();
}

} // namespace

int main(int argc, char** argv)
{
  (void)zan::fftInitEntry();
  benchmark::Initialize(&argc, argv);
  for (int32_t block : {64, 256}) {
    const std::string suffix = "/8192taps/stereo/block" + std::to_string(block);
    for (int repetition = 0; repetition < 5; ++repetition) {
      // Interleaved, so that a busy spell of the machine hits both sides.
      benchmark::RegisterBenchmark(("convolver/zita" + suffix).c_str(), zita, block)
          ->MeasureProcessCPUTime()
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("convolver/ours" + suffix).c_str(), ours, block)
          ->MeasureProcessCPUTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nProcess CPU per audio second (ms, least of 5), stereo, 8192 taps, 48 kHz\n");
  std::printf("%6s %10s %10s %8s\n", "block", "ours", "zita", "ratio");
  for (int32_t block : {64, 256}) {
    const auto o = gResults.find({block, true}), z = gResults.find({block, false});
    if (o != gResults.end() && z != gResults.end())
      std::printf("%6d %10.2f %10.2f %8.2f\n", block, o->second, z->second, o->second / z->second);
  }
  return 0;
}
