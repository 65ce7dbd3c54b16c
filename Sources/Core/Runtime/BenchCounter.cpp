/*
 * Keeps a fixed table of process-wide counters, zeroes them all on request, and writes one console
 * line for each counter that was used, walking from the last entry to the first.
 */
#include "Sources/Core/Runtime/BenchCounter.h"

#include "Sources/Core/Runtime/Console.h"

#include <cstdio>

namespace zan {

CBenchCounter gBenchCounters[kBenchCounterCount];

namespace {
// Ticks are counted against a fixed rate, so reports compare across machines.
constexpr double kTicksPerSecond = 3.5e9;
} // namespace

void CBenchCounter::report(const CBenchCounter& counter, int32_t index)
{
  // A counter that was never called is skipped, which also keeps the per-call divisions below from
  // dividing by zero.
  if (counter.calls == 0)
    return;
  const double calls = double(counter.calls);
  const double ticks = double(counter.ticks);
  // Ticks become milliseconds at the fixed rate: 7e9 ticks give 7e9 / 3.5e9 * 1000 = 2000 ms.
  const double ms = ticks / kTicksPerSecond * 1000.0;
  char line[256];
  std::snprintf(line, sizeof line, "BENCH %i: %6.1f msec, %7.0f calls, %.8f ms/call, %4.0f tk/call, peak %4.0f tk",
                int(index), ms, calls, ms / calls, ticks / calls, double(counter.peak));
  writeConsole(line, true);
}

void clearBenchCounters()
{
  for (CBenchCounter& counter : gBenchCounters)
    counter = CBenchCounter{0, 0, 0};
}

void reportBenchCounters()
{
  for (int32_t i = kBenchCounterCount - 1; i >= 0; --i)
    CBenchCounter::report(gBenchCounters[i], i);
}

} // namespace zan
