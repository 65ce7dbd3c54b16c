#pragma once
// Watches one thread for what the audio thread must never do: take memory
// from the system allocator (or give it back), wait on a mutex or condition,
// or do file I/O. The probe replaces those C library entry points in the
// test program, so it is built without sanitizers, which replace them too.

#include <gtest/gtest.h>

namespace zantest {

struct RealtimeViolations
{
  int allocations = 0; // malloc family, operator new and delete included
  int waits = 0;       // mutex locks, condition and semaphore waits
  int io = 0;          // read, write, open and stdio calls
};

// Counts on the constructing thread from construction until stop().
class RealtimeProbe
{
public:
  RealtimeProbe();
  ~RealtimeProbe();
  RealtimeProbe(const RealtimeProbe&) = delete;
  RealtimeProbe& operator=(const RealtimeProbe&) = delete;

  RealtimeViolations stop();
};

// Expects nothing counted; what names the case.
inline void expectNoViolations(const RealtimeViolations& v, const char* what)
{
  EXPECT_EQ(v.allocations, 0) << what;
  EXPECT_EQ(v.waits, 0) << what;
  EXPECT_EQ(v.io, 0) << what;
}

} // namespace zantest
