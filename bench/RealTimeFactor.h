#pragma once
// The real-time factor of an audio benchmark: seconds of audio per second of
// the benchmark thread's processor time over its timed loop. A plain ratio:
// Google Benchmark's rate counters would print it as "N/s".

#include <benchmark/benchmark.h>

#include <ctime>

namespace zan::bench {

// Processor seconds of the calling thread, which other processes on the
// core do not sway.
inline double threadCpuSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Sets the counter "audio_s_per_cpu_s" (0 when no time was measured).
inline void setRealTimeFactor(benchmark::State& state, double audioSeconds, double cpuSeconds)
{
  state.counters["audio_s_per_cpu_s"] = benchmark::Counter(cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0);
}

} // namespace zan::bench
