/*
 * Checks that reportBenchCounters prints one line per used counter, highest index first, and
 * nothing when every counter is clear.
 */
#include "Sources/Core/Runtime/BenchCounter.h"
#include "tests/core/ConsoleCapture.h"

#include <gtest/gtest.h>

TEST(BenchCounter, ReportsUsedCountersLastFirst)
{
  zan::clearBenchCounters();
  // Fields are calls, total ticks and peak ticks; the expected lines imply 3.5 million ticks per
  // millisecond.
  zan::gBenchCounters[3] = {2, 7000000, 4000000};
  zan::gBenchCounters[8] = {1, 35, 35};
  ConsoleCapture capture;
  zan::reportBenchCounters();
  const std::vector<std::string> expected = {
      "BENCH 8:    0.0 msec,       1 calls, 0.00001000 ms/call,   35 tk/call, peak   35 tk",
      "BENCH 3:    2.0 msec,       2 calls, 1.00000000 ms/call, 3500000 tk/call, peak 4000000 tk",
  };
  EXPECT_EQ(capture.texts(), expected);
  zan::clearBenchCounters();
}

TEST(BenchCounter, UnusedCounterWritesNothing)
{
  zan::clearBenchCounters();
  ConsoleCapture capture;
  zan::reportBenchCounters();
  EXPECT_TRUE(capture.texts().empty());
}
