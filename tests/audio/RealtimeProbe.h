#pragma once
// Watches one thread for what the audio thread must never do: take memory
// from the system allocator (or give it back), wait on a mutex or condition,
// or do file I/O. The probe replaces those C library entry points in the
// test program, so it is built without sanitizers, which replace them too.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zantest {

// One lock the watched thread took, by address: the C library's mutexes,
// read-write locks, conditions and semaphores, and the framework's spin
// locks (which are no waits). name: the framework's name of the lock
// (Sources/Platform/LockNames.h, a spin lock's own), null when it has none.
struct RealtimeLock
{
  enum Kind
  {
    kMutex,
    kReadWrite,
    kCondition,
    kSemaphore,
    kSpin,
  };
  const void* address = nullptr;
  Kind kind = kMutex;
  const char* name = nullptr;
  int times = 0;
};

struct RealtimeViolations
{
  static constexpr int kMaxLocks = 32;

  int allocations = 0; // malloc family, operator new and delete included
  int waits = 0;       // mutex locks, condition and semaphore waits
  int io = 0;          // read, write, open and stdio calls
  // Every lock taken, in the order first taken; locks beyond kMaxLocks are
  // only counted in locksUnlisted.
  RealtimeLock locks[kMaxLocks];
  int lockCount = 0;
  int locksUnlisted = 0;
};

// How long the watched thread waited in pthread_mutex_lock, and in a spin
// lock's lock() that found it taken, for each lock of
// RealtimeViolations::locks (the same index): the count of waits in steps of
// kStepNs (the last step holds every longer one), the longest wait, and the
// longest sum of one call's waits (calls marked by realtimeCallEnded). The
// test makes it (it is large) before the probe starts.
struct RealtimeWaitLog
{
  static constexpr int64_t kStepNs = 100;
  static constexpr int kSteps = 10000; // 1 ms
  struct PerLock
  {
    uint32_t steps[kSteps];
    int64_t longestNs;
    int64_t callNs;
    int64_t longestCallNs;
  };
  PerLock locks[RealtimeViolations::kMaxLocks];
};

// The waits for every lock of the name (mutexes and spin locks), taken
// together; nanoseconds.
struct RealtimeWaitFigures
{
  int64_t count = 0;
  int64_t longestNs = 0;
  int64_t p999Ns = 0; // the upper end of the step holding the 99.9th percentile
  int64_t over10us = 0; // waits of 10 microseconds or more
  int64_t longestPerCallNs = 0; // of one lock, in one call
};
RealtimeWaitFigures waitFigures(const RealtimeViolations& v, const RealtimeWaitLog& log, const char* name);

// On the probed thread, after each process() call: closes the call's sums
// of waits. Allocates nothing.
void realtimeCallEnded();

// The names of the locks taken, each once, in the order first taken; a lock
// without a name reads "unnamed mutex" (or its kind).
std::vector<std::string> lockNames(const RealtimeViolations& v);

// Counts on the constructing thread from construction until stop().
class RealtimeProbe
{
public:
  RealtimeProbe();
  // Counts only while onlyWhile() holds (say, while the thread holds a
  // framework lock); onlyWhile must itself allocate, wait and write nothing.
  explicit RealtimeProbe(bool (*onlyWhile)());
  // Also times every mutex wait into waits (cleared here).
  explicit RealtimeProbe(RealtimeWaitLog* waits);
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

#include "tests/audio/RealtimeProducer.h"

#include <atomic>
#include <functional>
#include <thread>

namespace zantest {

// Runs block() over and over on a thread of its own, the probe watching
// that thread, while change(step) is called on this thread for steps 0 to
// steps - 1; after each change it waits (bounded) until two more blocks
// ran, so the block that applies it was watched, failing the test past
// kRealtimeWaitBound. Returns what the probe saw; with waits, the probe also
// times the thread's mutex waits there. The blocks end when the steps do.
inline RealtimeViolations probeWhileChanging(const std::function<void()>& block, int steps,
                                             const std::function<void(int)>& change,
                                             RealtimeWaitLog* waits = nullptr)
{
  std::atomic<uint64_t> ran{0};
  std::atomic<bool> stop{false};
  RealtimeViolations seen;
  std::thread audio([&] {
    RealtimeProbe probe(waits);
    while (!stop.load(std::memory_order_acquire)) {
      block();
      ran.fetch_add(1, std::memory_order_release);
    }
    seen = probe.stop();
  });
  for (int step = 0; step < steps; ++step) {
    change(step);
    const uint64_t until = ran.load(std::memory_order_acquire) + 2;
    const RealtimeDeadline deadline(kRealtimeWaitBound);
    while (ran.load(std::memory_order_acquire) < until) {
      if (deadline.passed()) {
        ADD_FAILURE() << "step " << step << ": the audio thread ran no two blocks in " << kRealtimeWaitBound.count()
                      << " s";
        break;
      }
      std::this_thread::yield();
    }
  }
  stop.store(true, std::memory_order_release);
  audio.join();
  return seen;
}

} // namespace zantest
