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

} // namespace

uint32_t CUnfairLock::kernelThreadId()
{
  // A forked child's thread has an id of its own: the cached one must go.
  static const int forgetInChild = pthread_atfork(nullptr, nullptr, [] { tThreadId = 0; });
  (void)forgetInChild;
  return uint32_t(syscall(SYS_gettid));
}

// A holder on another processor is usually out within the spin; one that is
// preempted gets to run only if the waiter sleeps, and a waiter of real-time
// priority lends it that priority through the kernel's priority-inheriting
// futex (a yield would never let a lower-priority holder run). The kernel
// writes the new owner's id into the word and hands over to the
// highest-priority waiter. Where the kernel refuses that futex, the waiter
// tries again in user space, yielding between tries.
void CUnfairLock::lockContended()
{
  const int64_t start = sWaitWatch ? monotonicNs() : 0;
  bool taken = false;
  unsigned spins = 0;
  for (; spins < 64 && !taken; ++spins) {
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
    } else if (error != EINTR && error != EAGAIN) {
      // EAGAIN: the owner is exiting; EINTR: a signal; both ask again.
      // Anything else is this lock's fault (ESRCH: its owner is gone, as
      // after a fork; EDEADLK: the caller holds it), not the kernel's.
      assert(!"FUTEX_LOCK_PI failed on this lock");
      break;
    }
  }
  while (!taken) {
    backOff(spins);
    taken = tryLock();
  }
  if (CSpinWaitWatch waited = sWaitWatch)
    waited(this, monotonicNs() - start);
}

// The kernel set the waiters bit: it hands the lock to the top waiter.
// Refused, nobody sleeps in the kernel and the bits are stale: clear them.
void CUnfairLock::unlockContended()
{
  if ((mState.load(std::memory_order_relaxed) & FUTEX_TID_MASK) != threadId()) {
    assert(!"unlock by a thread that does not hold the lock");
    return;
  }
  mState.fetch_or(0, std::memory_order_release);
  const int error = CPiFutex::unlock(&mState);
  if (CPiFutex::isRefusal(error)) {
    CPiFutex::refuse();
    mState.store(0, std::memory_order_release);
  } else {
    assert(error == 0 && "FUTEX_UNLOCK_PI failed on this lock");
  }
}

} // namespace zan
