#pragma once
// The main-loop service: calls posted from any thread and repeating timers
// run on the thread that owns the loop, from the same drain. One descriptor
// (an epoll set over an eventfd for posted calls and a timerfd armed for the
// earliest deadline) becomes readable while calls wait or a timer is due, so
// whoever drives the loop only has to watch it: the plug-in hands it to the
// host's run loop, tests and tools drive the loop with runFor/runUntil.
// Given a virtual clock the loop never waits in real time (unit tests): its
// timers fall due when the clock is moved on.

#include "Sources/Platform/LockNames.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace zan {

class CLoopClock
{
public:
  using CAdvanceHook = void (*)(void* context);

  virtual ~CLoopClock() = default;
  virtual int64_t nowNs() = 0;
  // True when the clock moves only when told (no waiting in real time).
  virtual bool isVirtual() const { return false; }
  // Moves a virtual clock on; a real one ignores it.
  virtual void advance(int64_t ns) { (void)ns; }
  // A virtual clock calls hook(context) after every advance (the loop that
  // keeps its timers on it wakes itself); one hook per clock, null clears.
  virtual void setAdvanceHook(CAdvanceHook hook, void* context)
  {
    (void)hook;
    (void)context;
  }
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
  // Saturates rather than wrapping.
  void advance(int64_t ns) override;
  void setAdvanceHook(CAdvanceHook hook, void* context) override
  {
    mHook = hook;
    mHookContext = context;
  }

private:
  int64_t mNow = 0;
  CAdvanceHook mHook = nullptr;
  void* mHookContext = nullptr;
};

class CMainLoop
{
public:
  using CCallFunction = void (*)(void* context, uint64_t value);
  using CDoneFunction = bool (*)(void* context);
  using CCloseHook = void (*)(void* context);
  using CTimerId = uint64_t; // 0: no timer
  // Longest delay or period a timer keeps; longer ones are cut to it, so
  // deadlines never overflow (about 31 years).
  static constexpr int64_t kMaxTimerNs = int64_t(1000000000) * 1000000000;

  // Whether a new loop becomes its thread's current loop. A host's own loop
  // in a test process stays apart, so the plug-in side there makes and
  // drives its own loop as it does inside a real host.
  enum class CBinding
  {
    kCurrent,
    kApart,
  };

  // Owned by the calling thread, whose current loop it becomes unless made
  // apart. Null clock: the steady clock; a given clock must outlive the loop.
  explicit CMainLoop(CLoopClock* clock = nullptr, CBinding binding = CBinding::kCurrent);
  // Runs the close hooks, then drops the calls still waiting and the timers
  // without running them.
  ~CMainLoop();
  CMainLoop(const CMainLoop&) = delete;
  CMainLoop& operator=(const CMainLoop&) = delete;

  // The loop owned by the calling thread, or null.
  static CMainLoop* current();
  // Hands the loop to the calling thread (a host that runs its loop on
  // another thread than the one that made ours).
  void bindToCurrentThread();

  // False when the descriptors could not be made; posting and timers then fail.
  bool isValid() const { return mFd >= 0; }
  // Readable while posted calls wait or a timer is due; never read it elsewhere.
  int getFd() const { return mFd; }
  pthread_t getLoopThread() const { return mThread; }
  bool isLoopThread() const;
  CLoopClock& clock() { return *mClock; }

  // Any thread. False when the call cannot be queued (no eventfd).
  bool post(CCallFunction call, void* context, uint64_t value);
  // Loop thread: installs a repeating timer that calls call(context, value)
  // from the drain once firstDelayNs has passed on the loop's clock, then
  // every periodNs. A drain that comes late runs a timer once and keeps its
  // phase (missed periods are skipped). Returns 0 and sets id, or an errno
  // value: EBADF without descriptors, EINVAL for a null call or a period
  // below 1 ns.
  int32_t addTimer(CTimerId& id, CCallFunction call, void* context, uint64_t value, int64_t firstDelayNs,
                   int64_t periodNs);
  // Loop thread, also from inside a timer's call; false for an unknown id.
  bool removeTimer(CTimerId id);
  int32_t timerCount() const { return int32_t(mTimers.size()); }
  // Loop thread: how many reads, writes and re-arms of its descriptors the
  // loop has made (an idle editor's cost is mostly these).
  uint64_t descriptorCalls() const { return mDescriptorCalls.load(std::memory_order_relaxed); }
  // Loop thread: hook(context) runs once when the loop is destroyed, so a
  // service that outlives it can forget the timers it keeps here instead of
  // removing them from a dead loop. The pair identifies the hook; removing
  // one that is not there does nothing.
  void addCloseHook(CCloseHook hook, void* context);
  void removeCloseHook(CCloseHook hook, void* context);

  // Loop thread: runs the calls posted before it started, in posting order,
  // then the timers that were due when it started, by deadline (ties in
  // installation order); calls they post and timers they add wait for the
  // next round. Returns how many ran. A host calls it when the descriptor is
  // readable.
  int32_t runPending();
  // Loop thread: runs posted calls as they come until durationNs has passed
  // on the loop's clock. A virtual clock drains, then jumps ahead from
  // deadline to deadline, so every tick of a timer in the span runs.
  void runFor(int64_t durationNs);
  // Loop thread: like runFor, ending early once done(context) holds; returns
  // whether it did. A virtual clock jumps to the next deadline or the
  // time-out once nothing waits.
  bool runUntil(CDoneFunction done, void* context, int64_t timeoutNs);
  // Loop thread: runs one event, the oldest posted call or else the most
  // overdue timer, waiting at most timeoutNs for one (a virtual clock jumps
  // to a deadline within it); false when none came. For code that runs its
  // own modal loop.
  bool runOne(int64_t timeoutNs);

private:
  struct CCall
  {
    CCallFunction call;
    void* context;
    uint64_t value;
  };

  struct CHook
  {
    CCloseHook hook;
    void* context;
  };

  struct CTimer
  {
    CTimerId id;
    CCallFunction call;
    void* context;
    uint64_t value;
    int64_t deadline;
    int64_t period;
    uint64_t lastDrain; // the drain that last ran it: once per drain, even at the clock's end
  };

  // Waits at most timeoutNs for the descriptor; a virtual clock never waits.
  void waitForCalls(int64_t timeoutNs);
  // Makes the eventfd readable unless it already is.
  void signal();
  // Empties the eventfd if a signal wrote it; mMutex held.
  void takeSignal();
  // Runs the timers due at now that existed before idLimit; returns how many.
  int32_t runTimers(int64_t now, CTimerId idLimit);
  // Moves timer index past now, keeping its phase, and runs its call.
  void fireTimer(size_t index, int64_t now, uint64_t drain);
  // Index of the timer with the earliest deadline, -1 when none.
  int32_t earliestTimer() const;
  // Arms the timerfd for the earliest deadline (disarms without timers)
  // unless it already waits for that deadline; a virtual clock instead wakes
  // the loop once that deadline has come.
  void armTimers();
  static void onClockAdvanced(void* context);

  CSteadyClock mSteady;
  CLoopClock* mClock;
  int mFd;      // the epoll set handed out
  int mCallFd;  // eventfd of posted calls
  int mTimerFd; // timerfd of the earliest deadline (real clocks)
  pthread_t mThread;
  CNamedMutex mMutex{"main loop mutex"};
  std::vector<CCall> mQueue;   // guarded by mMutex
  std::vector<CCall> mRunning; // loop thread only
  bool mSignalled = false;     // guarded by mMutex: the eventfd was written and not read since
  // The deadline the timerfd waits for (loop thread). It becomes readable
  // only at or after that time, so before it neither a read nor a re-arm
  // is needed; once reached, the next arming resets it.
  bool mArmed = false;
  int64_t mArmedAt = 0;
  std::atomic<uint64_t> mDescriptorCalls{0}; // any thread: posts count their write
  std::vector<CTimer> mTimers; // loop thread only
  std::vector<CHook> mCloseHooks; // loop thread only
  CTimerId mNextTimerId = 1;
  uint64_t mDrains = 0;
};

} // namespace zan
