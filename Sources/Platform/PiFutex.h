#pragma once
// The kernel's priority-inheriting futex calls, and whether this process may
// use them: a seccomp policy, an emulation layer or a kernel built without
// them answers ENOSYS or EPERM. Once refused, the spin locks' waiters sleep
// on plain futexes (UnfairLock.cpp) and new recursive mutexes are made
// without priority inheritance (RecursiveMutex.cpp), for the rest of the
// process.

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace zan {

class CPiFutex
{
public:
  // Probes on first use; after that one relaxed load, for the audio thread.
  static bool refused()
  {
    State state = sState.load(std::memory_order_relaxed);
    if (state == kUnknown)
      state = probe();
    return state >= kRefused;
  }
  // Called when a call the probe found working is refused after all (a
  // policy installed since).
  static void refuse() { sState.store(kRefusedLate, std::memory_order_relaxed); }
  // Whether a waiter may sleep in the kernel's PI wait: all but where the
  // probe found the calls refused. After a refusal learned later, one may
  // still sleep there, ahead of plain waiters on the same word.
  static bool mayHavePiWaiters() { return sState.load(std::memory_order_relaxed) != kRefused; }
  // Other errors belong to one call (a lock held across fork, a self-deadlock).
  static bool isRefusal(int error) { return error == ENOSYS || error == EPERM; }

  // Each returns 0 or the call's errno.
  static int lock(std::atomic<uint32_t>* word);
  static int unlock(std::atomic<uint32_t>* word);

private:
  enum State : uint8_t
  {
    kUnknown,
    kWorks,
    kRefused,
    kRefusedLate
  };
  static State probe();

  static inline std::atomic<State> sState{kUnknown};
};

} // namespace zan
