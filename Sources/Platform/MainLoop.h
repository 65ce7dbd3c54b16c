#pragma once
// The main-loop service: calls posted from any thread run on the thread that
// owns the loop. An eventfd becomes readable while calls wait, so whoever
// drives the loop only has to watch one descriptor: the plug-in hands it to
// the host's run loop, tests and tools drive the loop with runFor/runUntil.
// Given a virtual clock the loop never waits in real time (unit tests).
// Timers join later: they will run from the same drain, ordered by deadline
// on the loop's clock.

#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace zan {

class CLoopClock
{
public:
  virtual ~CLoopClock() = default;
  virtual int64_t nowNs() = 0;
  // True when the clock moves only when told (no waiting in real time).
  virtual bool isVirtual() const { return false; }
  // Moves a virtual clock on; a real one ignores it.
  virtual void advance(int64_t ns) { (void)ns; }
};

// CLOCK_MONOTONIC.
class CSteadyClock : public CLoopClock
{
public:
  int64_t nowNs() override;
};

class CVirtualClock : public CLoopClock
{
public:
  int64_t nowNs() override { return mNow; }
  bool isVirtual() const override { return true; }
  void advance(int64_t ns) override { mNow += ns; }

private:
  int64_t mNow = 0;
};

class CMainLoop
{
public:
  using CCallFunction = void (*)(void* context, uint64_t value);
  using CDoneFunction = bool (*)(void* context);

  // Owned by the calling thread, whose current loop it becomes. Null clock:
  // the steady clock; a given clock must outlive the loop.
  explicit CMainLoop(CLoopClock* clock = nullptr);
  // Calls still waiting are dropped without running.
  ~CMainLoop();
  CMainLoop(const CMainLoop&) = delete;
  CMainLoop& operator=(const CMainLoop&) = delete;

  // The loop owned by the calling thread, or null.
  static CMainLoop* current();
  // Hands the loop to the calling thread (a host that runs its loop on
  // another thread than the one that made ours).
  void bindToCurrentThread();

  // False when no eventfd could be made; posting then fails.
  bool isValid() const { return mFd >= 0; }
  // Readable while posted calls wait; never read it elsewhere.
  int getFd() const { return mFd; }
  pthread_t getLoopThread() const { return mThread; }
  bool isLoopThread() const;
  CLoopClock& clock() { return *mClock; }

  // Any thread. False when the call cannot be queued (no eventfd).
  bool post(CCallFunction call, void* context, uint64_t value);
  // Loop thread: runs the calls posted before it started, in posting order;
  // calls they post wait for the next round. Returns how many ran. A host
  // calls it when the descriptor is readable.
  int32_t runPending();
  // Loop thread: runs posted calls as they come until durationNs has passed
  // on the loop's clock. A virtual clock drains, then jumps ahead.
  void runFor(int64_t durationNs);
  // Loop thread: like runFor, ending early once done(context) holds; returns
  // whether it did. A virtual clock jumps to the time-out once nothing waits.
  bool runUntil(CDoneFunction done, void* context, int64_t timeoutNs);

private:
  struct CCall
  {
    CCallFunction call;
    void* context;
    uint64_t value;
  };

  // Waits at most timeoutNs for the descriptor; a virtual clock never waits.
  void waitForCalls(int64_t timeoutNs);

  CSteadyClock mSteady;
  CLoopClock* mClock;
  int mFd;
  pthread_t mThread;
  std::mutex mMutex;
  std::vector<CCall> mQueue;   // guarded by mMutex
  std::vector<CCall> mRunning; // loop thread only
  bool mSignalled = false;     // guarded by mMutex: the descriptor was written since the last drain
};

} // namespace zan
