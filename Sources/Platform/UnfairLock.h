#pragma once
// A small spin lock taken with try-lock in a loop, in place of the unfair lock
// of other platforms. Holders keep it for a handful of instructions only.

#include "Sources/Platform/HeldLocks.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <sched.h>

namespace zan {

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

class CUnfairLock
{
public:
  // name says whose lock it is in the lock lists of tests.
  constexpr CUnfairLock() = default;
  constexpr explicit CUnfairLock(const char* name) : mName(name) {}

  bool tryLock()
  {
    if (mState.load(std::memory_order_relaxed) != 0 || mState.exchange(1, std::memory_order_acquire) != 0)
      return false;
    CHeldLocks::taken();
    if (CSpinWatch watch = sWatch)
      watch(this, mName);
    return true;
  }

  // Spin briefly, then give the processor away: a preempted holder must get to run.
  void lock()
  {
    for (unsigned spins = 0; !tryLock(); ++spins) {
      if (spins < 64)
        cpuRelax();
      else
        sched_yield();
    }
  }

  void unlock()
  {
    mState.store(0, std::memory_order_release);
    CHeldLocks::released();
  }

  void clear() { mState.store(0, std::memory_order_relaxed); }

  const char* name() const { return mName; }

  // A test's watch of the spin locks the calling thread wins (the C
  // library's mutexes it sees itself); none in the product.
  using CSpinWatch = void (*)(const CUnfairLock* lock, const char* name);
  static void watchThisThread(CSpinWatch watch) { sWatch = watch; }

private:
  std::atomic<uint32_t> mState{0};
  const char* mName = nullptr;
  static inline thread_local CSpinWatch sWatch = nullptr;
};

// Holds a spin lock for its scope. With std::adopt_lock it takes over a lock
// the caller has already won (by tryLock while polling something else).
class CUnfairLockGuard
{
public:
  explicit CUnfairLockGuard(CUnfairLock& lock) : mLock(lock) { mLock.lock(); }
  CUnfairLockGuard(CUnfairLock& lock, std::adopt_lock_t) : mLock(lock) {}
  ~CUnfairLockGuard() { mLock.unlock(); }
  CUnfairLockGuard(const CUnfairLockGuard&) = delete;
  CUnfairLockGuard& operator=(const CUnfairLockGuard&) = delete;

private:
  CUnfairLock& mLock;
};

// Back-off step for loops that poll something else while a lock is held.
inline void backOff(unsigned& spins)
{
  if (spins++ < 64)
    cpuRelax();
  else
    sched_yield();
}

} // namespace zan
