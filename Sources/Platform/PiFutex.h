#pragma once
// The kernel's priority-inheriting futex calls, and whether this process may
// use them: a seccomp policy, an emulation layer or a kernel built without
// them answers ENOSYS or EPERM. Once refused, the locks wait in user space
// (UnfairLock.cpp) and new recursive mutexes are made without priority
// inheritance (RecursiveMutex.cpp), for the rest of the process.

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
    return state == kRefused;
  }
  static void refuse() { sState.store(kRefused, std::memory_order_relaxed); }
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
    kRefused
  };
  static State probe();

  static inline std::atomic<State> sState{kUnknown};
};

} // namespace zan
