#pragma once
// Batches of jobs on persistent worker threads. A pool lives for one batch:
// the owner adds jobs with runJob, calls startJob on every worker, does its
// own share of the work, collects with waitAll and destroys the pool. Worker
// threads are never ended with a batch: they go back to one process-wide idle
// list, from which every later batch takes them, so threads are created only
// while that list is empty.
//
// Start-up calls setupIdleWorkers() before the first batch and
// teardownIdleWorkers() at exit; without that the first runJob sets the list
// up and registers its teardown at exit.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/Thread.h"
#include "Sources/Platform/UnfairLock.h"
#include "Sources/Platform/WakeSignal.h"

#include <pthread.h>

namespace zan {

class CPersistentThread;

// A job; pool blocks, deleted by the pool that ran them.
class CWorkerThread : public CZanMemAllocator
{
public:
  CWorkerThread() = default;
  // Does not free a report left in mError.
  virtual ~CWorkerThread() = default;
  [[nodiscard]] virtual CError* run() = 0;

  CError* mError = nullptr;            // the last run()'s report
  CPersistentThread* mThread = nullptr; // set by runJob
};

class CPersistentThreadBase : public CThread
{
public:
  explicit CPersistentThreadBase(const CString& name) : CThread(name) {}
  virtual void startJob() = 0;
};

class CPersistentThread : public CPersistentThreadBase, public CZanMemAllocator
{
public:
  using CZanMemAllocator::operator new;
  using CZanMemAllocator::operator delete;

  CPersistentThread();
  // Deletes the threads linked behind it first, so deleting the head of the
  // idle list ends the whole list; then stops and joins its own thread.
  ~CPersistentThread() override;

  [[nodiscard]] CError* run() override;
  // Marks the thread busy and wakes it to run its current job.
  void startJob() override;

private:
  friend class CWorkerThreadPool;

  CPersistentThread* mNextIdle = nullptr;
  CUnfairLock* mPoolLock = nullptr;
  CWorkerThread* mJob = nullptr;
  CWakeSignal* mPoolEvent = nullptr;
  uint8_t* mPoolWaiting = nullptr;
  uint8_t mBusy = 0; // under the pool lock
};

class CWorkerThreadPool
{
public:
  CWorkerThreadPool();
  ~CWorkerThreadPool();

  CWorkerThreadPool(const CWorkerThreadPool&) = delete;
  CWorkerThreadPool& operator=(const CWorkerThreadPool&) = delete;

  // Gives the job (owned by the pool from here) to an idle or new thread and
  // appends that thread to the workers; the job does not run yet. When no
  // thread can be started the job is deleted and the report returned.
  [[nodiscard]] CError* runJob(CWorkerThread* job);
  // Collecting: returns the first report found among finished workers, with
  // this place added, possibly before the others are done. Otherwise prints
  // and frees every report and returns null once no worker is busy.
  [[nodiscard]] CError* waitAll(bool collect);
  // Waits for every worker, deletes the jobs and hands the threads back to
  // the idle list.
  void clear();

  int32_t countWorkers() const { return mWorkers.count(); }
  CPersistentThread* getWorker(int32_t i) const { return mWorkers[i]; }
  // Whether the worker array still uses its 8 inline slots.
  bool areWorkersInline() const { return mWorkers.isInline(); }
  // Calls startJob on every worker.
  void startAll();

  // Ends every idle thread.
  static void releaseIdleThreads();
  static int32_t countIdleThreads();

private:
  CUnfairLock mLock{"worker pool spin lock"};
  CArray<CPersistentThread*> mWorkers;
  CWakeSignal mEvent; // a worker finished while the owner waits
  uint8_t mWaiting;
};

void setupIdleWorkers();
// Ends every idle thread and destroys the idle mutex.
void teardownIdleWorkers();

} // namespace zan
