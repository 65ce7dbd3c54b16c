#pragma once
// How many framework locks the calling thread holds: the recursive mutexes
// taken through CMutexGuard, the parameter and registry mutexes, the update
// notifier's stripes and the spin locks count themselves here, so code that
// must never run under one of them (a call into the host) can tell, and
// tests can check it. Each lock counts its release after it has given the
// lock up, so work deferred with runWhenFree runs with none held.

#include <cstdint>

namespace zan {

// Work that must not run under a framework lock (it takes locks that rank
// above the ones its maker holds). run() may dispose of the object.
class CLockFreeWork
{
public:
  virtual ~CLockFreeWork() = default;
  virtual void run() = 0;

private:
  friend class CHeldLocks;
  CLockFreeWork* mNextWork = nullptr;
};

class CHeldLocks
{
public:
  static void taken() { ++sCount; }
  // After the lock is given up: the thread's last one runs the deferred work.
  static void released()
  {
    if (--sCount == 0 && sFirstWork)
      runDeferred();
  }
  static int32_t count() { return sCount; }

  // Runs work at once when the thread holds no framework lock, else when it
  // releases its last one, after the work deferred before it.
  static void runWhenFree(CLockFreeWork* work)
  {
    work->mNextWork = nullptr;
    if (sLastWork)
      sLastWork->mNextWork = work;
    else
      sFirstWork = work;
    sLastWork = work;
    if (sCount == 0)
      runDeferred();
  }

private:
  static void runDeferred()
  {
    // Work deferred by work in progress joins this loop.
    if (sRunning)
      return;
    sRunning = true;
    while (sFirstWork && sCount == 0) {
      CLockFreeWork* work = sFirstWork;
      sFirstWork = work->mNextWork;
      if (!sFirstWork)
        sLastWork = nullptr;
      work->run();
    }
    sRunning = false;
  }

  static inline thread_local int32_t sCount = 0;
  static inline thread_local CLockFreeWork* sFirstWork = nullptr;
  static inline thread_local CLockFreeWork* sLastWork = nullptr;
  static inline thread_local bool sRunning = false;
};

} // namespace zan
