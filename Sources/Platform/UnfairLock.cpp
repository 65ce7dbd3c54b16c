#include "Sources/Platform/UnfairLock.h"

#include "Sources/Platform/PiFutex.h"

#include <cassert>
#include <cerrno>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace zan {

namespace {

int64_t monotonicNs()
{
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Returns on a wake-up, a changed word (EAGAIN), a signal or the time-out
// alike: the caller looks at the word again.
void sleepOnLockWord(std::atomic<uint32_t>* word, uint32_t expected, const timespec* timeout)
{
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}

void wakeOneOnLockWord(std::atomic<uint32_t>* word)
{
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// The kernel's FUTEX_WAKE stops (EINVAL) at a waiter of its PI wait queued
// ahead on the same word, one that slept there before the refusal and may
// never be woken: the plain waiters behind it look at the word this often.
constexpr timespec kLateRefusalTick = {0, 1000000};

} // namespace

uint32_t CUnfairLock::kernelThreadId()
{
  // A forked child's thread has an id of its own: the cached one must go.
  static const int forgetInChild = pthread_atfork(nullptr, nullptr, [] { tThreadId = 0; });
  (void)forgetInChild;
  return uint32_t(syscall(SYS_gettid));
}

// A holder on another processor is usually out within the spin; one that is
// preempted gets to run only if the waiter sleeps (a yield would never let a
// lower-priority holder run). A waiter of real-time priority lends it that
// priority through the kernel's priority-inheriting futex: the kernel writes
// the new owner's id into the word and hands over to the highest-priority
// waiter. Where the kernel refuses that futex, the waiter sleeps on the word
// as a plain futex waiter: the holder runs, at its own priority.
void CUnfairLock::lockContended()
{
  const int64_t start = sWaitWatch ? monotonicNs() : 0;
  bool taken = false;
  for (unsigned spins = 0; spins < 64 && !taken; ++spins) {
    cpuRelax();
    taken = tryLock();
  }
  while (!taken && !CPiFutex::refused()) {
    const int error = CPiFutex::lock(&mState);
    if (error == 0) {
      // The kernel's hand-over is invisible to the thread sanitizer; the
      // release in unlockContended pairs with this acquire.
      (void)mState.load(std::memory_order_acquire);
      won();
      taken = true;
    } else if (CPiFutex::isRefusal(error)) {
      CPiFutex::refuse();
    } else if (error == EINVAL && CPiFutex::refused()) {
      // A plain waiter of a refusal another thread met sleeps on the word:
      // the kernel mixes no PI waiter with it. Wait as it does.
    } else if (error != EINTR && error != EAGAIN) {
      // EAGAIN: the owner is exiting; EINTR: a signal; both ask again.
      // Anything else is this lock's fault (ESRCH: its owner is gone, as
      // after a fork; EDEADLK: the caller holds it), not the kernel's.
      assert(!"FUTEX_LOCK_PI failed on this lock");
      break;
    }
  }
  if (!taken)
    sleepUntilTaken();
  if (CSpinWaitWatch waited = sWaitWatch)
    waited(this, monotonicNs() - start);
}

// The waiters bit asks the unlock to wake one. A thread that slept takes the
// lock with the bit set, as others may still sleep, and the one woken sets it
// again before it sleeps again, so the bit is never lost while anyone sleeps.
// The word is released and taken with plain atomics: the thread sanitizer
// sees the hand-over.
void CUnfairLock::sleepUntilTaken()
{
  const uint32_t mine = threadId();
  uint32_t state = mState.load(std::memory_order_relaxed);
  for (;;) {
    if (state == 0) {
      if (mState.compare_exchange_weak(state, mine | FUTEX_WAITERS, std::memory_order_acquire,
                                       std::memory_order_relaxed))
        break;
      continue;
    }
    assert((state & FUTEX_TID_MASK) != mine && "lock() by the thread that holds it");
    if ((state & FUTEX_WAITERS) == 0) {
      if (!mState.compare_exchange_weak(state, state | FUTEX_WAITERS, std::memory_order_relaxed))
        continue;
      state |= FUTEX_WAITERS;
    }
    sleepOnLockWord(&mState, state, CPiFutex::mayHavePiWaiters() ? &kLateRefusalTick : nullptr);
    state = mState.load(std::memory_order_relaxed);
  }
  won();
}

// The kernel set the waiters bit: it hands the lock to the top waiter.
// Refused at the probe, only plain waiters sleep on the word: wake one. After
// a refusal learned later the kernel is still asked first, for a waiter that
// may sleep in its PI wait; it refuses, or answers EINVAL when a plain waiter
// heads the queue.
void CUnfairLock::unlockContended()
{
  if ((mState.load(std::memory_order_relaxed) & FUTEX_TID_MASK) != threadId()) {
    assert(!"unlock by a thread that does not hold the lock");
    return;
  }
  if (CPiFutex::mayHavePiWaiters()) {
    mState.fetch_or(0, std::memory_order_release);
    const int error = CPiFutex::unlock(&mState);
    if (error == 0)
      return;
    if (CPiFutex::isRefusal(error))
      CPiFutex::refuse();
    else
      assert(error == EINVAL && CPiFutex::refused() && "FUTEX_UNLOCK_PI failed on this lock");
  }
  if (mState.exchange(0, std::memory_order_release) & FUTEX_WAITERS)
    wakeOneOnLockWord(&mState);
}

} // namespace zan
