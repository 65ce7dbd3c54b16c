#include "Sources/Core/Runtime/WorkerThreadPool.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/ThreadNames.h"
#include "Sources/Platform/RecursiveMutex.h"

#include <atomic>
#include <cstdlib>

namespace zan {

namespace {

// Constant-initialised: usable before any dynamic initialiser has run.
struct IdleWorkers
{
  CUnfairLock setupLock{"worker pool set-up spin lock"};
  std::atomic<bool> ready{false};
  bool teardownRegistered = false;
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER; // made recursive by the set-up
  CPersistentThread* head = nullptr;                 // the most recently returned thread
} gIdle;

// Under the set-up lock.
void makeIdleReady(bool registerTeardown)
{
  if (gIdle.ready.load(std::memory_order_relaxed))
    return;
  initRecursiveMutex(&gIdle.mutex, "worker pool idle mutex");
  gIdle.head = nullptr;
  gIdle.ready.store(true, std::memory_order_release);
  if (registerTeardown && !gIdle.teardownRegistered) {
    gIdle.teardownRegistered = true;
    std::atexit(teardownIdleWorkers);
  }
}

void useIdleWorkers()
{
  if (gIdle.ready.load(std::memory_order_acquire))
    return;
  // Registered first, so the names outlive the idle threads that remove theirs at exit.
  useThreadNames();
  CUnfairLockGuard setup(gIdle.setupLock);
  makeIdleReady(true);
}

CPersistentThread* takeIdleList()
{
  if (!gIdle.ready.load(std::memory_order_acquire))
    return nullptr;
  CMutexGuard lock(&gIdle.mutex);
  CPersistentThread* head = gIdle.head;
  gIdle.head = nullptr;
  return head;
}

} // namespace

void setupIdleWorkers()
{
  CUnfairLockGuard setup(gIdle.setupLock);
  makeIdleReady(false);
}

void teardownIdleWorkers()
{
  CUnfairLockGuard setup(gIdle.setupLock);
  if (gIdle.ready.load(std::memory_order_relaxed)) {
    delete takeIdleList();
    destroyMutex(&gIdle.mutex);
    gIdle.ready.store(false, std::memory_order_release);
  }
}

// Persistent thread --------------------------------------------------------------

CPersistentThread::CPersistentThread() : CPersistentThreadBase("worker-thread") {}

CPersistentThread::~CPersistentThread()
{
  // A loop rather than recursion through the destructors: the list may be long.
  CPersistentThread* next = mNextIdle;
  mNextIdle = nullptr;
  while (next) {
    CPersistentThread* after = next->mNextIdle;
    next->mNextIdle = nullptr;
    delete next;
    next = after;
  }
  // Before the job goes: the thread must not be inside it.
  stopThread();
  delete mJob;
}

CError* CPersistentThread::run()
{
  while (waitSignal()) {
    if (CWorkerThread* job = mJob)
      job->mError = job->run();
    CUnfairLockGuard pool(*mPoolLock);
    mBusy = 0;
    if (*mPoolWaiting) {
      *mPoolWaiting = 0;
      mPoolEvent->signal();
    }
    // The guard's unlock is the last touch of the pool: its owner may destroy
    // it from there on.
  }
  return nullptr;
}

void CPersistentThread::startJob()
{
  {
    CUnfairLockGuard pool(*mPoolLock);
    mBusy = 1;
  }
  signalThread();
}

// Pool ---------------------------------------------------------------------------

CWorkerThreadPool::CWorkerThreadPool() : mWaiting(0)
{
  // All 8 inline slots from the start: growing from empty goes 7 -> 12 and
  // would leave the inline storage at the eighth worker.
  mWorkers.reserve(CArray<CPersistentThread*>::kInlineCount);
}

CWorkerThreadPool::~CWorkerThreadPool()
{
  clear();
}

CError* CWorkerThreadPool::runJob(CWorkerThread* job)
{
  useIdleWorkers();
  CPersistentThread* thread;
  {
    CMutexGuard lock(&gIdle.mutex);
    thread = gIdle.head;
    if (thread) {
      gIdle.head = thread->mNextIdle;
      thread->mNextIdle = nullptr;
    } else {
      thread = new CPersistentThread();
      if (CError* e = thread->runThread(false)) {
        delete thread;
        delete job;
        return ZAN_ERROR_PASS(e, gEmptyString);
      }
    }
  }
  job->mThread = thread;
  thread->mPoolLock = &mLock;
  delete thread->mJob;
  thread->mJob = job;
  thread->mPoolEvent = &mEvent;
  thread->mPoolWaiting = &mWaiting;
  mWorkers.add(thread);
  return nullptr;
}

void CWorkerThreadPool::startAll()
{
  for (CPersistentThread* thread : mWorkers)
    thread->startJob();
}

CError* CWorkerThreadPool::waitAll(bool collect)
{
  for (;;) {
    CArray<CError*> toPrint; // printed after the spin lock is released
    CError* found = nullptr;
    bool busy = false;
    {
      CUnfairLockGuard pool(mLock);
      for (CPersistentThread* thread : mWorkers) {
        if (thread->mBusy) {
          busy = true;
          continue;
        }
        CWorkerThread* job = thread->mJob;
        if (!job || !job->mError)
          continue;
        CError* report = job->mError;
        job->mError = nullptr;
        if (collect) {
          found = report;
          break;
        }
        toPrint.add(report);
      }
      if (!found)
        mWaiting = busy ? 1 : 0;
    }

    for (CError* report : toPrint) {
      CError::print(report);
      CError::destroy(report);
    }
    if (found)
      return ZAN_ERROR_PASS(found, gEmptyString);
    if (!busy)
      return nullptr;
    mEvent.wait();
  }
}

void CWorkerThreadPool::clear()
{
  if (mWorkers.isEmpty())
    return;
  if (CError* e = waitAll(false)) {
    CError::print(e);
    CError::destroy(e);
  }
  useIdleWorkers();
  for (CPersistentThread* thread : mWorkers) {
    CWorkerThread* job = thread->mJob;
    thread->mJob = nullptr;
    delete job;
    CMutexGuard lock(&gIdle.mutex);
    thread->mNextIdle = gIdle.head;
    gIdle.head = thread;
  }
  mWorkers.clear();
}

void CWorkerThreadPool::releaseIdleThreads()
{
  delete takeIdleList();
}

int32_t CWorkerThreadPool::countIdleThreads()
{
  if (!gIdle.ready.load(std::memory_order_acquire))
    return 0;
  CMutexGuard lock(&gIdle.mutex);
  int32_t n = 0;
  for (CPersistentThread* t = gIdle.head; t; t = t->mNextIdle)
    ++n;
  return n;
}

} // namespace zan
