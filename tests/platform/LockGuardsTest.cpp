#include "Sources/Platform/RecursiveMutex.h"
#include "Sources/Platform/UnfairLock.h"
#include "Sources/Platform/WakeSignal.h"
#include "tests/LackingSkip.h"
#include "tests/core/ProgramRun.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using zan::CUnfairLock;
using zan::CUnfairLockGuard;
using zan::CWakeSignal;

extern char** environ;

namespace {

// A lost wake-up would leave one side waiting for ever (the test's time-out).
TEST(WakeSignal, KeptBeforeTheWaitAndNeverLostInAPingPong)
{
  CWakeSignal early;
  early.signal();
  early.signal();
  early.wait(); // returns at once: the signals were kept, as one

  constexpr int kRounds = 2000;
  CWakeSignal ping, pong;
  int turns = 0; // handed back and forth, so only one side touches it at a time
  std::thread partner([&] {
    for (int i = 0; i < kRounds; ++i) {
      ping.wait();
      ++turns;
      pong.signal();
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    ping.signal();
    pong.wait();
    ++turns;
  }
  partner.join();
  EXPECT_EQ(turns, 2 * kRounds);
}

TEST(UnfairLockGuard, ExcludesOtherHoldersAndReleasesAtScopeEnd)
{
  CUnfairLock lock;
  long counter = 0; // plain on purpose: the thread sanitizer sees any unguarded access
  constexpr int kThreads = 4;
  constexpr int kIncrements = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kIncrements; ++i) {
        CUnfairLockGuard guard(lock);
        ++counter;
      }
    });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(counter, long(kThreads) * kIncrements);

  {
    CUnfairLockGuard guard(lock);
    EXPECT_FALSE(lock.tryLock());
  }
  ASSERT_TRUE(lock.tryLock());
  {
    CUnfairLockGuard adopted(lock, std::adopt_lock);
  }
  EXPECT_TRUE(lock.tryLock()); // the adopting guard released the lock it took over
  lock.unlock();
}

#ifndef NDEBUG
// The kernel refuses such an unlock and the lock stays taken: a caller's
// fault that must not pass unseen.
TEST(UnfairLockDeathTest, AnUnlockByAThreadThatDoesNotHoldItFails)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CUnfairLock lock;
  std::thread([&] { lock.lock(); }).join();
  EXPECT_DEATH(lock.unlock(), "does not hold the lock");
}
#endif

// The calling thread's priority as the scheduler runs it now (field 18 of
// its stat line): 20 at nice 0, -1 - p at real-time priority p, boosts
// included.
int effectivePriority()
{
  FILE* f = std::fopen("/proc/thread-self/stat", "r");
  if (!f)
    return 1000;
  char line[1024] = {};
  const size_t n = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  line[n] = 0;
  const char* p = std::strrchr(line, ')');
  int priority = 1000;
  // After the name: state, then fields 4 to 17, then the priority.
  if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %d", &priority) != 1)
    return 1000;
  return priority;
}

// A real-time thread waiting for a lock lends its priority to the normal
// holder, which so gets to run and hand over (a yield would leave it
// preempted on a busy core): both kinds of lock the audio thread takes.
TEST(LockPriority, AWaitingRealTimeThreadBoostsTheHolder)
{
  pthread_mutex_t mutex;
  zan::initRecursiveMutex(&mutex, "test mutex");
  CUnfairLock spin{"test spin lock"};
  struct Case
  {
    const char* what;
    std::function<void()> lock, unlock;
  };
  const Case cases[] = {
      {"recursive mutex", [&] { pthread_mutex_lock(&mutex); }, [&] { pthread_mutex_unlock(&mutex); }},
      {"spin lock", [&] { spin.lock(); }, [&] { spin.unlock(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int normal = effectivePriority();
    ASSERT_NE(normal, 1000) << "no /proc/thread-self/stat";
    c.lock();
    std::atomic<int> fifoError{-1};
    std::atomic<bool> waiterHasIt{false};
    std::thread waiter([&] {
      sched_param priority{};
      priority.sched_priority = 10;
      fifoError = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
      if (fifoError != 0)
        return;
      c.lock();
      waiterHasIt = true;
      c.unlock();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fifoError.load() < 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    if (fifoError.load() < 0) {
      c.unlock();
      waiter.join();
      FAIL() << "the waiter did not start in 30 s";
    }
    if (fifoError.load() != 0) {
      c.unlock();
      waiter.join();
      ZAN_SKIP_LACKING("SCHED_FIFO") << std::strerror(fifoError.load());
    }
    int boosted = normal;
    while ((boosted = effectivePriority()) == normal && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    EXPECT_EQ(boosted, -11) << "the holder runs at the waiter's priority while it waits";
    EXPECT_FALSE(waiterHasIt.load());
    c.unlock();
    waiter.join();
    EXPECT_TRUE(waiterHasIt.load());
    EXPECT_EQ(effectivePriority(), normal) << "and at its own again once it handed over";
  }
  zan::destroyMutex(&mutex);
}

struct ChildResult
{
  int status = -1;
  std::string output;

  // Whether the child could not run its check here (answer 77); its first
  // line names what it lacked, the next why.
  bool lacked() const { return WIFEXITED(status) && WEXITSTATUS(status) == 77; }
  std::string lacking() const { return output.substr(0, output.find('\n')); }
  std::string why() const { return output.substr(std::min(output.size(), output.find('\n') + 1)); }
};

// Runs the program with its standard error kept; one that has not ended
// after a minute is killed.
ChildResult runChild(std::vector<std::string> arguments)
{
  ChildResult result;
  const int output = memfd_create("child stderr", MFD_CLOEXEC);
  if (output < 0)
    return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  std::vector<char*> argv;
  for (std::string& a : arguments)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(child, &result.status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(child, SIGKILL);
        waitpid(child, &result.status, 0);
        result.output += "killed after 60 s\n";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    char buffer[4096];
    ssize_t n;
    for (off_t at = 0; (n = pread(output, buffer, sizeof buffer, at)) > 0; at += n)
      result.output.append(buffer, size_t(n));
  }
  close(output);
  return result;
}

// Where a seccomp policy, an emulation layer or the kernel refuses the
// priority-inheriting futex calls, both kinds of lock still exclude and hand
// over. Each case is a fresh process under the policy from its start, so
// that its first lock meets the refusal.
TEST(LockRefusedPriorityInheritance, WaitersGetTheLockAfterItsReleaseAndNoIncrementIsLost)
{
  for (const char* kind : {"unfair", "recursive"})
    for (const char* error : {"ENOSYS", "EPERM"})
      for (const char* refused : {"lock", "all"}) {
        const std::string what = std::string(kind) + " lock, " + error + " for " +
                                 (std::string(refused) == "lock" ? "FUTEX_LOCK_PI" : "every PI call");
        SCOPED_TRACE(what);
        const ChildResult r = runChild({ZAN_PI_REFUSED_CHILD, "exclusion", kind, error, refused});
        if (r.lacked())
          ZAN_SKIP_LACKING(r.lacking()) << r.why();
        EXPECT_EQ(zantest::describeStatus(r.status), "exited with 0") << r.output;
      }
}

// Refused, a host's real-time audio thread waiting for the editor's thread on
// its own core must still sleep, or the holder runs only when the kernel's
// real-time throttling stops the waiter, a second later. The row without a
// policy is the priority-inheriting path, for comparison.
TEST(LockRefusedPriorityInheritance, ARealTimeWaiterOnTheHoldersCoreGetsTheLockSoonAfterItsRelease)
{
  struct Case
  {
    const char* kind;
    const char* error;
  };
  const Case cases[] = {{"unfair", "ENOSYS"}, {"unfair", "EPERM"}, {"unfair", "none"},
                        {"recursive", "ENOSYS"}, {"recursive", "EPERM"}};
  for (const Case& c : cases) {
    const std::string error = c.error;
    const std::string what =
        std::string(c.kind) + " lock, " + (error == "none" ? "no policy" : error + " for every PI call");
    SCOPED_TRACE(what);
    const ChildResult r = runChild({ZAN_PI_REFUSED_CHILD, "realtime", c.kind, c.error, "all"});
    if (r.lacked())
      ZAN_SKIP_LACKING(r.lacking()) << r.why();
    EXPECT_EQ(zantest::describeStatus(r.status), "exited with 0") << r.output;
    if (r.status == 0)
      std::printf("%s: %s", what.c_str(), r.output.c_str());
  }
}

// The refusal learned while the lock works through the kernel (a policy
// installed after the probe): a waiter asleep in the kernel's PI wait where
// the unlock is still allowed, and one that meets the refusal and sleeps
// behind it on the same word, both get the lock; then it excludes and hands
// over as usual.
TEST(LockRefusedPriorityInheritance, ARefusalLearnedLateLeavesNoWaiterAsleep)
{
  for (const char* error : {"ENOSYS", "EPERM"})
    for (const char* refused : {"lock", "all"}) {
      SCOPED_TRACE(std::string(error) + " for " +
                   (std::string(refused) == "lock" ? "FUTEX_LOCK_PI" : "every PI call"));
      const ChildResult r = runChild({ZAN_PI_REFUSED_CHILD, "late", "unfair", error, refused});
      if (r.lacked())
        ZAN_SKIP_LACKING(r.lacking()) << r.why();
      EXPECT_EQ(zantest::describeStatus(r.status), "exited with 0") << r.output;
    }
}

} // namespace
