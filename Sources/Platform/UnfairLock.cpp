#include "Sources/Platform/UnfairLock.h"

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

long futexPi(std::atomic<uint32_t>* word, int operation)
{
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), operation, 0, nullptr, nullptr, 0);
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
// highest-priority waiter.
void CUnfairLock::lockContended()
{
  const int64_t start = sWaitWatch ? monotonicNs() : 0;
  bool taken = false;
  for (unsigned spins = 0; spins < 64 && !taken; ++spins) {
    cpuRelax();
    taken = tryLock();
  }
  while (!taken) {
    // EAGAIN: the owner is exiting; EINTR: a signal; both ask again.
    if (futexPi(&mState, FUTEX_LOCK_PI_PRIVATE) == 0) {
      // The kernel's hand-over is invisible to the thread sanitizer; the
      // release in unlockContended pairs with this acquire.
      (void)mState.load(std::memory_order_acquire);
      won();
      taken = true;
    }
  }
  if (CSpinWaitWatch waited = sWaitWatch)
    waited(this, monotonicNs() - start);
}

// The kernel set the waiters bit: it hands the lock to the top waiter.
void CUnfairLock::unlockContended()
{
  mState.fetch_or(0, std::memory_order_release);
  futexPi(&mState, FUTEX_UNLOCK_PI_PRIVATE);
}

} // namespace zan
