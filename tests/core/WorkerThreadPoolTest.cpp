/*
 * Tests the worker pool: jobs are CWorkerThread subclasses handed to runJob, started by startAll
 * and collected by waitAll, which returns the first failure report, while clear and the destructor
 * deal with the rest. Finished threads go to a process-wide idle list that later pools reuse. The
 * fixture empties that list and installs countingCreate as the creation hook, so tests can count
 * real creations or make them fail. Record gathers, under its mutex, the threads, names and kernel
 * task ids the jobs ran on. Gate holds a job in run until the test opens it.
 */
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/ThreadNames.h"
#include "Sources/Core/Runtime/WorkerThreadPool.h"
#include "tests/core/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sys/syscall.h>
#include <unistd.h>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <sched.h>
#include <set>
#include <thread>
#include <vector>

namespace {

std::atomic<int> gCreations{0};
std::atomic<bool> gFailCreation{false};

// Counts only creations that go through to pthread_create; with gFailCreation set it returns
// EAGAIN and counts nothing.
int countingCreate(pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*), void* arg)
{
  if (gFailCreation.load())
    return EAGAIN;
  gCreations.fetch_add(1);
  return pthread_create(thread, attributes, entry, arg);
}

// What the jobs of one test saw.
struct Record
{
  std::mutex mutex;
  // The sets of handles and task ids count distinct threads, while names keep one entry per job.
  std::set<pthread_t> threads;
  std::vector<std::string> names;
  std::set<long> taskIds;
  std::atomic<int> finished{0};
  std::atomic<int> destroyed{0};
};

class RecordingJob : public zan::CWorkerThread
{
public:
  RecordingJob(Record& record, const char* failure = nullptr) : mRecord(record), mFailure(failure) {}
  // Counting destructions shows that the pool deletes each job it was given.
  ~RecordingJob() override { mRecord.destroyed.fetch_add(1); }

  zan::CError* run() override
  {
    {
      std::lock_guard<std::mutex> lock(mRecord.mutex);
      mRecord.threads.insert(pthread_self());
      mRecord.names.emplace_back(zan::getThreadName(pthread_self()).narrow());
      // The kernel task id, used to read the thread's name from /proc.
      mRecord.taskIds.insert(long(syscall(SYS_gettid)));
    }
    // finished is bumped only after the report is made, so a waiter that sees the job done finds
    // its report ready.
    zan::CError* report = mFailure ? ZAN_ERROR_NEW(zan::gEmptyString, mFailure) : nullptr;
    mRecord.finished.fetch_add(1);
    return report;
  }

private:
  Record& mRecord;
  const char* mFailure;
};

// Blocks until its gate opens.
struct Gate
{
  std::mutex mutex;
  std::condition_variable condition;
  bool open = false;
  // Set once run has got through, so a test can tell whether the job was still held.
  std::atomic<bool> passed{false};

  void openNow()
  {
    std::lock_guard<std::mutex> lock(mutex);
    // open is set under the mutex, so a waiter between its predicate check and its wait cannot
    // miss the notify.
    open = true;
    condition.notify_all();
  }
};

class GatedJob : public zan::CWorkerThread
{
public:
  explicit GatedJob(Gate& gate, const char* failure = nullptr) : mGate(gate), mFailure(failure) {}
  zan::CError* run() override
  {
    std::unique_lock<std::mutex> lock(mGate.mutex);
    // The predicate covers spurious wake-ups and a gate opened before the wait began.
    mGate.condition.wait(lock, [this] { return mGate.open; });
    mGate.passed.store(true);
    return mFailure ? ZAN_ERROR_NEW(zan::gEmptyString, mFailure) : nullptr;
  }

private:
  Gate& mGate;
  const char* mFailure;
};

// Spins until n jobs report finished, for tests where waitAll itself is what is being checked.
void waitFinished(const Record& record, int n)
{
  while (record.finished.load() < n)
    sched_yield();
}

// The pool is local to this call, so its destructor runs before the caller checks the idle list.
// An ASSERT failure here returns only from this helper.
void runBatch(Record& record, int jobs)
{
  zan::CWorkerThreadPool pool;
  for (int i = 0; i < jobs; ++i)
    ASSERT_EQ(pool.runJob(new RecordingJob(record)), nullptr);
  pool.startAll();
  EXPECT_EQ(pool.waitAll(true), nullptr);
}

struct WorkerPool : testing::Test
{
  void SetUp() override
  {
    // Empties the idle list so that creation counts start from zero in each test.
    zan::CWorkerThreadPool::releaseIdleThreads();
    gCreations.store(0);
    gFailCreation.store(false);
    zan::CThread::sCreateThread = &countingCreate;
  }
  void TearDown() override
  {
    zan::CThread::sCreateThread = &pthread_create;
    // Runs after the real hook is restored, so every leftover idle thread is joined before the
    // next test.
    zan::CWorkerThreadPool::releaseIdleThreads();
  }
};

TEST_F(WorkerPool, EmptyPoolReturnsAtOnce)
{
  zan::CWorkerThreadPool pool;
  EXPECT_EQ(pool.waitAll(true), nullptr);
  EXPECT_EQ(pool.waitAll(false), nullptr);
  pool.clear();
  EXPECT_EQ(gCreations.load(), 0);
}

// A later batch of m <= n jobs takes its threads from the idle list.
TEST_F(WorkerPool, LaterBatchesReuseTheIdleThreads)
{
  struct Case
  {
    int first;
    int later;
  };
  // In each case later is at most first, so every later job fits on an idle thread.
  for (const Case c : {Case{3, 2}, Case{3, 3}, Case{12, 5}, Case{1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.later);
    zan::CWorkerThreadPool::releaseIdleThreads();
    gCreations.store(0);
    Record first;
    runBatch(first, c.first);
    // The first batch found no idle threads, so each job created one.
    EXPECT_EQ(gCreations.load(), c.first);
    EXPECT_EQ(int(first.threads.size()), c.first);
    EXPECT_EQ(zan::CWorkerThreadPool::countIdleThreads(), c.first);
    for (const std::string& name : first.names)
      EXPECT_EQ(name, "worker-thread");

    Record later;
    runBatch(later, c.later);
    EXPECT_EQ(gCreations.load(), c.first) << "no thread created";
    for (pthread_t t : later.threads)
      EXPECT_EQ(first.threads.count(t), 1u);
    // The threads return to the idle list after their jobs, so its size is back to the first
    // batch's count.
    EXPECT_EQ(zan::CWorkerThreadPool::countIdleThreads(), c.first);
    EXPECT_EQ(later.destroyed.load(), c.later);

    // Ending the idle list joins every thread and unregisters its name.
    zan::CWorkerThreadPool::releaseIdleThreads();
    EXPECT_EQ(zan::CWorkerThreadPool::countIdleThreads(), 0);
    for (pthread_t t : first.threads)
      EXPECT_TRUE(zan::getThreadName(t).isEmpty());
  }
}

// The kernel's name of each thread, as tools such as top and gdb show it.
TEST_F(WorkerPool, ThreadsCarryTheirNameInTheKernel)
{
  Record first;
  runBatch(first, 3);
  ASSERT_EQ(first.taskIds.size(), 3u);
  // /proc/self/task/<tid>/comm holds the name the kernel knows for that thread.
  for (long tid : first.taskIds) {
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(comm, name);
    EXPECT_EQ(name, "worker-thread") << tid;
  }
  Record second;
  runBatch(second, 2);
  // The second batch of two reused idle threads, so there are still only three creations.
  EXPECT_EQ(gCreations.load(), 3);
}

// Up to 8 workers the array stays inside the pool object; a ninth moves it to
// a pool block, which the destructor frees.
TEST_F(WorkerPool, NineWorkersMoveTheArrayToABlockTheDestructorFrees)
{
  Record warm;
  // After a warm-up of nine, the measured pool creates no thread and registers no name, so only
  // its worker array shows in the block count.
  runBatch(warm, 9); // threads and their names exist from here on
  const uint64_t live = zan::CMemPool::countLiveBlocks();
  {
    Record record;
    zan::CWorkerThreadPool pool;
    for (int i = 0; i < 8; ++i)
      ASSERT_EQ(pool.runJob(new RecordingJob(record)), nullptr);
    EXPECT_TRUE(pool.areWorkersInline());
    ASSERT_EQ(pool.runJob(new RecordingJob(record)), nullptr);
    EXPECT_FALSE(pool.areWorkersInline());
    EXPECT_EQ(pool.countWorkers(), 9);
    pool.startAll();
    EXPECT_EQ(pool.waitAll(true), nullptr);
  }
  // The destructor freed the block that held the array.
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), live);
  // All nine workers of the measured pool came from the idle list.
  EXPECT_EQ(gCreations.load(), 9);
}

TEST_F(WorkerPool, CollectingReturnsTheFirstFailureAndClearPrintsTheOtherOnce)
{
  Record record;
  Gate gate; // holds the third job back until the first report is collected
  ConsoleCapture console;
  zan::CWorkerThreadPool pool;
  ASSERT_EQ(pool.runJob(new RecordingJob(record, "@zanstr_Test_run_First First job failed.")), nullptr);
  ASSERT_EQ(pool.runJob(new RecordingJob(record)), nullptr);
  // The gated job is third and stays in run while waitAll collects.
  ASSERT_EQ(pool.runJob(new GatedJob(gate, "@zanstr_Test_run_Second Third job failed.")), nullptr);
  pool.startAll();

  // waitAll returns with the first job's report while the gated job is still running.
  zan::CError* report = pool.waitAll(true);
  ASSERT_NE(report, nullptr);
  const zan::CStringArray& lines = report->lines();
  // The message comes first and the pool's source location comes last.
  ASSERT_EQ(lines.count(), 3);
  EXPECT_STREQ(lines[0].narrow(), "First job failed.");
  EXPECT_TRUE(std::regex_match(lines[2].narrow(), std::regex(R"(Sources/Core/Runtime/WorkerThreadPool\.cpp\( \d+ \))")))
      << lines[2].narrow();
  zan::CError::destroy(report);
  // The second job succeeded and the third is held, so nothing has been printed yet.
  EXPECT_TRUE(console.texts().empty());

  gate.openNow();
  // clear waits for the opened job and prints its report; the first report, already collected, is
  // not printed again.
  pool.clear();
  EXPECT_EQ(console.count("Third job failed."), 1);
  EXPECT_EQ(console.count("First job failed."), 0);
  // Only the two RecordingJobs count destructions; the GatedJob has no counter.
  EXPECT_EQ(record.destroyed.load(), 2);
  EXPECT_EQ(pool.countWorkers(), 0);
  EXPECT_EQ(pool.waitAll(true), nullptr);
}

TEST_F(WorkerPool, CollectingDoesNotWaitForBusyWorkersButTheDestructorDoes)
{
  Record record;
  Gate gate;
  std::thread opener;
  {
    zan::CWorkerThreadPool pool;
    ASSERT_EQ(pool.runJob(new GatedJob(gate)), nullptr);
    ASSERT_EQ(pool.runJob(new RecordingJob(record, "@zanstr_Test_run_Failed Failed early.")), nullptr);
    pool.startAll();
    waitFinished(record, 1);

    // Returns as soon as a report is there, without waiting for the gated worker.
    zan::CError* report = pool.waitAll(true);
    ASSERT_NE(report, nullptr);
    EXPECT_STREQ(report->lines()[0].narrow(), "Failed early.");
    zan::CError::destroy(report);
    EXPECT_FALSE(gate.passed.load());

    opener = std::thread([&gate] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      gate.openNow();
    });
  }
  EXPECT_TRUE(gate.passed.load()) << "the destructor waited for the busy worker";
  opener.join();
  // Both workers went back to the idle list once the destructor had waited for them.
  EXPECT_EQ(zan::CWorkerThreadPool::countIdleThreads(), 2);
}

TEST_F(WorkerPool, ThreadThatCannotStartGivesAReportAndTheJobIsDeleted)
{
  Record record;
  gFailCreation.store(true);
  zan::CWorkerThreadPool pool;
  // The job is deleted on this failure path too, so the caller keeps no ownership of it.
  zan::CError* report = pool.runJob(new RecordingJob(record));
  ASSERT_NE(report, nullptr);
  EXPECT_STREQ(report->lines()[0].narrow(), "Error creating thread.");
  zan::CError::destroy(report);
  EXPECT_EQ(record.destroyed.load(), 1);
  EXPECT_EQ(pool.countWorkers(), 0);
  EXPECT_EQ(pool.waitAll(true), nullptr);
  // No thread was made, so nothing joined the idle list.
  EXPECT_EQ(zan::CWorkerThreadPool::countIdleThreads(), 0);
}

// Bounded: batches of varying size, the owner working on a shared counter too.
TEST_F(WorkerPool, ManyBatchesFinishEveryJob)
{
  class AddJob : public zan::CWorkerThread
  {
  public:
    explicit AddJob(std::atomic<int>& sum) : mSum(sum) {}
    zan::CError* run() override
    {
      mSum.fetch_add(1);
      return nullptr;
    }

  private:
    std::atomic<int>& mSum;
  };
  std::atomic<int> sum{0};
  int expected = 0;
  for (int batch = 0; batch < 60; ++batch) {
    // Batch sizes run 1, 8, 5, 2, 9, 6, 3, 10, 7, 4 and then repeat, so the largest batch is 10.
    const int jobs = 1 + (batch * 7) % 10;
    zan::CWorkerThreadPool pool;
    for (int i = 0; i < jobs; ++i)
      ASSERT_EQ(pool.runJob(new AddJob(sum)), nullptr);
    pool.startAll();
    sum.fetch_add(1); // the owner's share
    // The waitAll argument alternates, and either value must leave every job done by the time it
    // returns.
    ASSERT_EQ(pool.waitAll(batch % 2 == 0), nullptr);
    expected += jobs + 1;
    ASSERT_EQ(sum.load(), expected);
  }
  // Only the largest batch, ten, needed new threads; the smaller ones reused idle ones.
  EXPECT_EQ(gCreations.load(), 10);
}

} // namespace
