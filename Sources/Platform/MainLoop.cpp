#include "Sources/Platform/MainLoop.h"

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace zan {

namespace {

thread_local CMainLoop* tCurrentLoop = nullptr;

int64_t addSaturated(int64_t a, int64_t b)
{
  if (b > 0 && a > INT64_MAX - b)
    return INT64_MAX;
  if (b < 0 && a < INT64_MIN - b)
    return INT64_MIN;
  return a + b;
}

int64_t clampDelay(int64_t ns)
{
  return ns < 0 ? 0 : ns > CMainLoop::kMaxTimerNs ? CMainLoop::kMaxTimerNs : ns;
}

void closeIfOpen(int fd)
{
  if (fd >= 0)
    close(fd);
}

} // namespace

int64_t CSteadyClock::nowNs()
{
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void CVirtualClock::advance(int64_t ns)
{
  mNow = addSaturated(mNow, ns);
  if (mHook)
    mHook(mHookContext);
}

CMainLoop::CMainLoop(CLoopClock* clock, CBinding binding)
    : mClock(clock ? clock : &mSteady), mFd(-1), mCallFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      mTimerFd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)), mThread(pthread_self())
{
  if (binding == CBinding::kCurrent)
    tCurrentLoop = this;
  const int set = epoll_create1(EPOLL_CLOEXEC);
  epoll_event calls{};
  calls.events = EPOLLIN;
  calls.data.fd = mCallFd;
  epoll_event timers{};
  timers.events = EPOLLIN;
  timers.data.fd = mTimerFd;
  if (set >= 0 && mCallFd >= 0 && mTimerFd >= 0 && epoll_ctl(set, EPOLL_CTL_ADD, mCallFd, &calls) == 0 &&
      epoll_ctl(set, EPOLL_CTL_ADD, mTimerFd, &timers) == 0)
    mFd = set;
  else
    closeIfOpen(set);
  mClock->setAdvanceHook(&CMainLoop::onClockAdvanced, this);
}

CMainLoop::~CMainLoop()
{
  // A hook may remove others (or itself) while the list runs.
  while (!mCloseHooks.empty()) {
    const CHook hook = mCloseHooks.front();
    mCloseHooks.erase(mCloseHooks.begin());
    hook.hook(hook.context);
  }
  if (tCurrentLoop == this)
    tCurrentLoop = nullptr;
  mClock->setAdvanceHook(nullptr, nullptr);
  closeIfOpen(mFd);
  closeIfOpen(mCallFd);
  closeIfOpen(mTimerFd);
}

CMainLoop* CMainLoop::current()
{
  return tCurrentLoop;
}

void CMainLoop::bindToCurrentThread()
{
  mThread = pthread_self();
  tCurrentLoop = this;
}

void CMainLoop::addCloseHook(CCloseHook hook, void* context)
{
  if (hook)
    mCloseHooks.push_back(CHook{hook, context});
}

void CMainLoop::removeCloseHook(CCloseHook hook, void* context)
{
  for (size_t i = 0; i < mCloseHooks.size(); ++i)
    if (mCloseHooks[i].hook == hook && mCloseHooks[i].context == context) {
      mCloseHooks.erase(mCloseHooks.begin() + std::ptrdiff_t(i));
      return;
    }
}

bool CMainLoop::isLoopThread() const
{
  return pthread_equal(mThread, pthread_self()) != 0;
}

bool CMainLoop::post(CCallFunction call, void* context, uint64_t value)
{
  if (mFd < 0)
    return false;
  {
    std::lock_guard<std::mutex> guard(mMutex);
    mQueue.push_back(CCall{call, context, value});
  }
  signal();
  return true;
}

void CMainLoop::signal()
{
  // Written under the lock, so the flag and the eventfd never disagree: a
  // drain reads the eventfd only when the flag says it was written.
  std::lock_guard<std::mutex> guard(mMutex);
  if (mSignalled)
    return;
  mSignalled = true;
  mDescriptorCalls.fetch_add(1, std::memory_order_relaxed);
  const uint64_t one = 1;
  ssize_t written;
  do
    written = write(mCallFd, &one, sizeof one);
  while (written < 0 && errno == EINTR);
}

void CMainLoop::takeSignal()
{
  if (!mSignalled)
    return;
  mSignalled = false;
  mDescriptorCalls.fetch_add(1, std::memory_order_relaxed);
  uint64_t counter = 0;
  while (read(mCallFd, &counter, sizeof counter) < 0 && errno == EINTR) {
  }
}

int32_t CMainLoop::addTimer(CTimerId& id, CCallFunction call, void* context, uint64_t value, int64_t firstDelayNs,
                            int64_t periodNs)
{
  id = 0;
  if (mFd < 0)
    return EBADF;
  if (!call || periodNs < 1)
    return EINVAL;
  id = mNextTimerId++;
  mTimers.push_back(
      CTimer{id, call, context, value, addSaturated(mClock->nowNs(), clampDelay(firstDelayNs)), clampDelay(periodNs), 0});
  armTimers();
  return 0;
}

bool CMainLoop::removeTimer(CTimerId id)
{
  for (size_t i = 0; i < mTimers.size(); ++i) {
    if (mTimers[i].id == id) {
      mTimers.erase(mTimers.begin() + ptrdiff_t(i));
      armTimers();
      return true;
    }
  }
  return false;
}

int32_t CMainLoop::earliestTimer() const
{
  int32_t best = -1;
  for (size_t i = 0; i < mTimers.size(); ++i) {
    if (best < 0 || mTimers[i].deadline < mTimers[size_t(best)].deadline)
      best = int32_t(i);
  }
  return best;
}

void CMainLoop::armTimers()
{
  if (mFd < 0)
    return;
  const int32_t first = earliestTimer();
  if (mClock->isVirtual()) {
    if (first >= 0 && mTimers[size_t(first)].deadline <= mClock->nowNs())
      signal();
    return;
  }
  const bool arm = first >= 0;
  const int64_t deadline = arm ? mTimers[size_t(first)].deadline : 0;
  const int64_t now = mClock->nowNs();
  // Still waiting for the same deadline, or for nothing: the kernel's timer
  // is right as it is.
  if (arm == mArmed && (!arm || (deadline == mArmedAt && now < mArmedAt)))
    return;
  itimerspec when{};
  if (arm) {
    // Relative to the loop's own clock; at least 1 ns, as 0 would disarm.
    // The kernel's expiry so lies at or after the deadline on that clock.
    int64_t delay = deadline - now;
    if (delay < 1)
      delay = 1;
    when.it_value.tv_sec = time_t(delay / 1000000000);
    when.it_value.tv_nsec = long(delay % 1000000000);
  }
  // Also empties an expiry not read yet.
  mDescriptorCalls.fetch_add(1, std::memory_order_relaxed);
  timerfd_settime(mTimerFd, 0, &when, nullptr);
  mArmed = arm;
  mArmedAt = deadline;
}

void CMainLoop::onClockAdvanced(void* context)
{
  static_cast<CMainLoop*>(context)->armTimers();
}

int32_t CMainLoop::runTimers(int64_t now, CTimerId idLimit)
{
  int32_t ran = 0;
  const uint64_t drain = ++mDrains;
  for (;;) {
    // Rescanned after every call: a call may add or remove timers.
    int32_t due = -1;
    for (size_t i = 0; i < mTimers.size(); ++i) {
      const CTimer& t = mTimers[i];
      if (t.id < idLimit && t.lastDrain != drain && t.deadline <= now && (due < 0 || t.deadline < mTimers[size_t(due)].deadline))
        due = int32_t(i);
    }
    if (due < 0)
      return ran;
    fireTimer(size_t(due), now, drain);
    ++ran;
  }
}

void CMainLoop::fireTimer(size_t index, int64_t now, uint64_t drain)
{
  CTimer& t = mTimers[index];
  // Next deadline first, the phase kept, so a call that removes its own
  // timer or runs a nested drain sees a consistent list.
  t.lastDrain = drain;
  const int64_t missed = (now - t.deadline) / t.period;
  t.deadline =
      addSaturated(t.deadline, addSaturated(missed < INT64_MAX / t.period ? missed * t.period : INT64_MAX, t.period));
  const CTimer fired = t;
  fired.call(fired.context, fired.value);
}

int32_t CMainLoop::runPending()
{
  if (mFd < 0)
    return 0;
  const CTimerId idLimit = mNextTimerId;
  // Nothing is read unless something is there: the eventfd only after a
  // signal, the timerfd never (the arming after the timers resets it).
  mRunning.clear();
  {
    std::lock_guard<std::mutex> guard(mMutex);
    mRunning.swap(mQueue);
    takeSignal();
  }
  // A call may run a nested drain, so work on a local batch.
  std::vector<CCall> batch;
  batch.swap(mRunning);
  for (const CCall& c : batch)
    c.call(c.context, c.value);
  int32_t ran = int32_t(batch.size());
  if (!mTimers.empty()) {
    ran += runTimers(mClock->nowNs(), idLimit);
    armTimers();
  }
  return ran;
}

bool CMainLoop::runOne(int64_t timeoutNs)
{
  if (mFd < 0)
    return false;
  const int64_t end = addSaturated(mClock->nowNs(), clampDelay(timeoutNs));
  for (;;) {
    CCall call{};
    bool haveCall = false;
    {
      std::lock_guard<std::mutex> guard(mMutex);
      if (!mQueue.empty()) {
        call = mQueue.front();
        mQueue.erase(mQueue.begin());
        haveCall = true;
      }
      if (mQueue.empty()) {
        // A post after this writes again, so the descriptor never hides a
        // call; the wake of a due timer on a virtual clock is renewed below.
        takeSignal();
      }
    }
    if (haveCall) {
      call.call(call.context, call.value);
      if (!mTimers.empty())
        armTimers();
      return true;
    }
    const int64_t now = mClock->nowNs();
    const int32_t first = earliestTimer();
    if (first >= 0 && mTimers[size_t(first)].deadline <= now) {
      fireTimer(size_t(first), now, ++mDrains);
      armTimers();
      return true;
    }
    if (now >= end)
      return false;
    if (mClock->isVirtual()) {
      if (first < 0 || mTimers[size_t(first)].deadline > end)
        return false;
      mClock->advance(mTimers[size_t(first)].deadline - now);
      continue;
    }
    waitForCalls(end - now);
  }
}

void CMainLoop::waitForCalls(int64_t timeoutNs)
{
  if (mClock->isVirtual() || timeoutNs <= 0)
    return;
  pollfd p{mFd, POLLIN, 0};
  const int64_t ms = (timeoutNs + 999999) / 1000000;
  poll(&p, 1, ms > 1000000 ? 1000000 : int(ms));
}

void CMainLoop::runFor(int64_t durationNs)
{
  runUntil(nullptr, nullptr, durationNs);
}

bool CMainLoop::runUntil(CDoneFunction done, void* context, int64_t timeoutNs)
{
  const int64_t end = mClock->nowNs() + timeoutNs;
  for (;;) {
    const int32_t ran = runPending();
    if (done && done(context))
      return true;
    const int64_t left = end - mClock->nowNs();
    if (left <= 0)
      return false;
    if (mClock->isVirtual()) {
      if (ran == 0) {
        int64_t step = left;
        const int32_t first = earliestTimer();
        if (first >= 0 && mTimers[size_t(first)].deadline - mClock->nowNs() < step)
          step = mTimers[size_t(first)].deadline - mClock->nowNs();
        mClock->advance(step < 0 ? 0 : step);
      }
      continue;
    }
    waitForCalls(left);
  }
}

} // namespace zan
