#pragma once
// Process-wide call and tick counters for timing sections of code; each
// counter that was used reports itself on the console at unload.

#include <cstdint>

namespace zan {

struct CBenchCounter
{
  uint64_t calls;
  uint64_t ticks;
  uint64_t peak;

  // Writes the counter's line unless it was never called.
  static void report(const CBenchCounter& counter, int32_t index);
};

constexpr int32_t kBenchCounterCount = 10;
extern CBenchCounter gBenchCounters[kBenchCounterCount];

void clearBenchCounters();
// Every counter's report, the last counter first.
void reportBenchCounters();

} // namespace zan
