/*
 * Exercises the thread wrapper through two subclasses: WaitingThread loops on waitSignal until a
 * stop request makes it return false, and FailingThread returns an error report from run at once.
 * Tests start, signal and stop them, and check isRunning, the registered thread name, and that a
 * run report reaches the application message captured by ConsoleCapture. The creation fixture
 * swaps the static sCreateThread hook for functions that refuse real-time policy or every
 * creation. Its TearDown restores pthread_create so later tests see the real call.
 */
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/System.h"
#include "Sources/Core/Runtime/Thread.h"
#include "Sources/Core/Runtime/ThreadNames.h"
#include "tests/core/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <sched.h>

namespace {

// Takes ownership of the report: it reads the first line as UTF-8 and then destroys the report, so
// a runThread result can be passed straight in. A null report yields a marker string that no
// expected message matches.
std::string firstLine(zan::CError* report)
{
  if (!report)
    return "<no report>";
  const std::string line = report->lines()[0].toUTF8().chars();
  zan::CError::destroy(report);
  return line;
}

// Counts its wake-ups until stopped.
class WaitingThread : public zan::CThread
{
public:
  using CThread::CThread;
  // stopThread waits for run to end (the tests read ended right after it), so the atomics outlive
  // the thread.
  ~WaitingThread() override { stopThread(); }

  zan::CError* run() override
  {
    started.store(true);
    // waitSignal returns false once a stop is requested; each true return counts one pass.
    while (waitSignal())
      passes.fetch_add(1);
    ended.store(true);
    return nullptr;
  }

  std::atomic<bool> started{false};
  std::atomic<bool> ended{false};
  std::atomic<int> passes{0};
};

// Returns a report at once.
class FailingThread : public zan::CThread
{
public:
  FailingThread() : CThread("failing") {}
  ~FailingThread() override { stopThread(); }
  zan::CError* run() override
  {
    // The leading tag is not part of the reported line; the tests expect only the sentence after
    // it.
    zan::CError* report = ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_run_Failed Thread body failed.");
    done.store(true);
    return report;
  }
  std::atomic<bool> done{false};
};

// Spins with sched_yield instead of sleeping, so the test waits only as long as the thread takes
// to set the flag.
void yieldUntil(const std::atomic<bool>& flag)
{
  while (!flag.load())
    sched_yield();
}

TEST(Thread, SecondStartIsRefusedAndTheFirstThreadKeepsRunning)
{
  WaitingThread thread("waiter");
  ASSERT_EQ(thread.runThread(false), nullptr);
  EXPECT_EQ(firstLine(thread.runThread(false)), "Thread is already running.");
  EXPECT_TRUE(thread.isRunning());

  thread.signalThread();
  // Waits for at least one pass, so the signal is known to have been taken before the stop.
  while (thread.passes.load() == 0)
    sched_yield();
  thread.stopThread();
  EXPECT_TRUE(thread.ended.load());
  EXPECT_FALSE(thread.isRunning());
  thread.stopThread(); // no effect the second time

  // A stopped object starts again.
  thread.ended.store(false);
  ASSERT_EQ(thread.runThread(false), nullptr);
  thread.stopThread();
  EXPECT_TRUE(thread.ended.load());
}

TEST(Thread, StopRequestEndsAWaitingThreadThatWasNeverSignalled)
{
  WaitingThread thread("never-signalled");
  ASSERT_EQ(thread.runThread(false), nullptr);
  yieldUntil(thread.started);
  thread.stopThread();
  EXPECT_TRUE(thread.ended.load());
  // Zero passes shows that the stop request alone woke the waiter, not a signal.
  EXPECT_EQ(thread.passes.load(), 0);

  WaitingThread idle;
  idle.stopThread(); // never started: nothing happens
  EXPECT_FALSE(idle.isRunning());
}

TEST(Thread, NamedThreadsAreRegisteredUntilJoined)
{
  FailingThread named; // its run returns at once
  ConsoleCapture console;
  ASSERT_EQ(named.runThread(false), nullptr);
  // The handle is read while the thread exists, because it stays the lookup key for the name after
  // stopThread.
  const pthread_t handle = named.getHandle();
  yieldUntil(named.done);
  // run has returned, yet the thread counts as running until joined.
  EXPECT_EQ(std::string(zan::getThreadName(handle).narrow()), "failing");
  // A second start is refused while the finished thread is still unjoined.
  EXPECT_NE(named.runThread(false), nullptr);
  named.stopThread();
  // Joining removes the name registration.
  EXPECT_TRUE(zan::getThreadName(handle).isEmpty());

  WaitingThread unnamed;
  ASSERT_EQ(unnamed.runThread(false), nullptr);
  // A thread made without a name registers none.
  EXPECT_TRUE(zan::getThreadName(unnamed.getHandle()).isEmpty());
  unnamed.stopThread();
}

TEST(Thread, ReportOfRunGoesToTheApplicationMessage)
{
  ConsoleCapture console;
  {
    FailingThread thread;
    ASSERT_EQ(thread.runThread(false), nullptr);
    thread.stopThread(); // joined: the report has been handed over
  }
  const std::vector<std::string> texts = console.texts();
  // Two lines: the message sentence, then a source-location line that starts with this test file's
  // path because the report was made in FailingThread::run.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Thread body failed.");
  EXPECT_EQ(texts[1].rfind("tests/core/ThreadTest.cpp( ", 0), 0u) << texts[1];

  zan::CError* none = nullptr;
  // A null report prints nothing, so the count stays at two.
  zan::CSystem::showApplicationMessage(none);
  EXPECT_EQ(console.texts().size(), 2u);
}

// Creation seam: refuses real-time scheduling like an unprivileged Linux
// process, or fails every creation.
std::atomic<int> gRealTimeRefusals{0};
std::atomic<int> gNormalCreations{0};

// Reads the policy from the attributes the wrapper built, with SCHED_OTHER kept if the read fails.
// SCHED_RR gets EPERM without a thread, as for a process without real-time rights; any other
// policy gets a real thread.
int refuseRealTime(pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*), void* arg)
{
  int policy = SCHED_OTHER;
  pthread_attr_getschedpolicy(attributes, &policy);
  if (policy == SCHED_RR) {
    gRealTimeRefusals.fetch_add(1);
    return EPERM;
  }
  gNormalCreations.fetch_add(1);
  return pthread_create(thread, attributes, entry, arg);
}

int failCreation(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
  return EAGAIN;
}

struct ThreadCreationSeam : testing::Test
{
  // sCreateThread is static and shared by every later test, so it is restored even when a test
  // fails midway.
  void TearDown() override { zan::CThread::sCreateThread = &pthread_create; }
};

TEST_F(ThreadCreationSeam, RefusedRealTimeFallsBackToNormalSchedulingAndLogsOnce)
{
  ConsoleCapture console;
  zan::CThread::sCreateThread = &refuseRealTime;
  WaitingThread first("rt-first");
  WaitingThread second("rt-second");
  ASSERT_EQ(first.runThread(true), nullptr);
  ASSERT_EQ(second.runThread(true), nullptr);
  // Each start tried SCHED_RR once, got EPERM and retried with normal scheduling: two refusals and
  // two real creations.
  EXPECT_EQ(gRealTimeRefusals.load(), 2);
  EXPECT_EQ(gNormalCreations.load(), 2);

  first.signalThread();
  while (first.passes.load() == 0)
    sched_yield();
  first.stopThread();
  second.stopThread();
  EXPECT_TRUE(first.ended.load());
  EXPECT_TRUE(second.ended.load());
  EXPECT_EQ(console.texts().size(), 1u) << "the refusal is logged once per process";
}

TEST_F(ThreadCreationSeam, FailedCreationLeavesTheObjectIdle)
{
  zan::CThread::sCreateThread = &failCreation;
  WaitingThread thread("unlucky");
  // EAGAIN gives the generic creation message, both for a normal start and for a real-time one.
  EXPECT_EQ(firstLine(thread.runThread(false)), "Error creating thread.");
  EXPECT_FALSE(thread.isRunning());
  EXPECT_EQ(firstLine(thread.runThread(true)), "Error creating thread.");
  // A failed creation leaves no name registered under the caller's own handle.
  EXPECT_TRUE(zan::getThreadName(pthread_self()).isEmpty());

  zan::CThread::sCreateThread = &pthread_create;
  // The same object starts normally once the real call is back.
  ASSERT_EQ(thread.runThread(false), nullptr);
  thread.stopThread();
  EXPECT_TRUE(thread.ended.load());
}

} // namespace
