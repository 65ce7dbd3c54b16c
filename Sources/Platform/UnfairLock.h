#pragma once
// A small lock for a handful of instructions, in place of the unfair lock of
// other platforms. The word holds the owner's thread id: taken and given up
// with one compare-and-swap each while nobody waits; a thread that finds it
// taken spins briefly, then sleeps in the kernel as a priority-inheriting
// futex waiter (UnfairLock.cpp), so a preempted holder runs at the waiter's
// priority and the highest-priority waiter gets it next; where the kernel
// refuses that futex, as a plain futex waiter on the same word.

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
    uint32_t free = 0;
    if (mState.load(std::memory_order_relaxed) != 0 ||
        !mState.compare_exchange_strong(free, threadId(), std::memory_order_acquire, std::memory_order_relaxed))
      return false;
    won();
    return true;
  }

  void lock()
  {
    if (!tryLock())
      lockContended();
  }

  // Only by the thread that took it.
  void unlock()
  {
    uint32_t mine = threadId();
    if (!mState.compare_exchange_strong(mine, 0, std::memory_order_release, std::memory_order_relaxed))
      unlockContended();
    CHeldLocks::released();
  }

  // Frees a lock nobody can hold (a fresh start of static state).
  void clear() { mState.store(0, std::memory_order_relaxed); }

  const char* name() const { return mName; }

  // A test's watch of the spin locks the calling thread wins (the C
  // library's mutexes it sees itself); none in the product. waited, when
  // given, gets the nanoseconds of every lock() that found the lock taken.
  using CSpinWatch = void (*)(const CUnfairLock* lock, const char* name);
  using CSpinWaitWatch = void (*)(const CUnfairLock* lock, int64_t waitedNs);
  static void watchThisThread(CSpinWatch watch, CSpinWaitWatch waited = nullptr)
  {
    sWatch = watch;
    sWaitWatch = waited;
  }

private:
  void won()
  {
    CHeldLocks::taken();
    if (CSpinWatch watch = sWatch)
      watch(this, mName);
  }
  void lockContended();
  void sleepUntilTaken();
  void unlockContended();
  static uint32_t threadId()
  {
    if (tThreadId == 0)
      tThreadId = kernelThreadId();
    return tThreadId;
  }
  static uint32_t kernelThreadId();

  std::atomic<uint32_t> mState{0};
  const char* mName = nullptr;
  static inline thread_local CSpinWatch sWatch = nullptr;
  static inline thread_local CSpinWaitWatch sWaitWatch = nullptr;
  static inline thread_local uint32_t tThreadId = 0;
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
