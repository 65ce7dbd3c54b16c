#include "Sources/Platform/MainLoop.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zan {

namespace {

thread_local CMainLoop* tCurrentLoop = nullptr;

} // namespace

int64_t CSteadyClock::nowNs()
{
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

CMainLoop::CMainLoop(CLoopClock* clock)
    : mClock(clock ? clock : &mSteady), mFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), mThread(pthread_self())
{
  tCurrentLoop = this;
}

CMainLoop::~CMainLoop()
{
  if (tCurrentLoop == this)
    tCurrentLoop = nullptr;
  if (mFd >= 0)
    close(mFd);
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

bool CMainLoop::isLoopThread() const
{
  return pthread_equal(mThread, pthread_self()) != 0;
}

bool CMainLoop::post(CCallFunction call, void* context, uint64_t value)
{
  if (mFd < 0)
    return false;
  bool wake = false;
  {
    std::lock_guard<std::mutex> guard(mMutex);
    mQueue.push_back(CCall{call, context, value});
    wake = !mSignalled;
    mSignalled = true;
  }
  if (wake) {
    const uint64_t one = 1;
    ssize_t written;
    do
      written = write(mFd, &one, sizeof one);
    while (written < 0 && errno == EINTR);
  }
  return true;
}

int32_t CMainLoop::runPending()
{
  if (mFd < 0)
    return 0;
  // Read before taking the queue: a post after the read writes again.
  uint64_t counter = 0;
  while (read(mFd, &counter, sizeof counter) < 0 && errno == EINTR) {
  }
  mRunning.clear();
  {
    std::lock_guard<std::mutex> guard(mMutex);
    mRunning.swap(mQueue);
    mSignalled = false;
  }
  // A call may run a nested drain, so work on a local batch.
  std::vector<CCall> batch;
  batch.swap(mRunning);
  for (const CCall& c : batch)
    c.call(c.context, c.value);
  return int32_t(batch.size());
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
      if (ran == 0)
        mClock->advance(left);
      continue;
    }
    waitForCalls(left);
  }
}

} // namespace zan
