// A test program for LockGuardsTest: installs a seccomp policy that refuses
// the kernel's priority-inheriting futex calls, then checks a lock under it:
//   pi_refused_child <check> <unfair|recursive> <ENOSYS|EPERM|none> <lock|all>
// lock refuses FUTEX_LOCK_PI alone, all every call on a PI futex; none
// installs no policy. check is one of
//   exclusion  a lock still excludes and hands over (policy from the start,
//              before anything takes a lock);
//   realtime   a SCHED_FIFO waiter on the core of a normal holder gets the
//              lock soon after each release (policy from the start);
//   late       the policy arrives while the lock works through the kernel:
//              the waiters asleep there and those that meet the refusal all
//              get the lock, which then still excludes and hands over.
// Prints its failure and exits 1; exits 77 where the policy, SCHED_FIFO or
// priority-inheriting futexes are not to be had, naming which on the first
// line of its errors and why on the second.
#include "Sources/Platform/PiFutex.h"
#include "Sources/Platform/RecursiveMutex.h"
#include "Sources/Platform/UnfairLock.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/futex.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

#ifndef FUTEX_LOCK_PI2
#define FUTEX_LOCK_PI2 13
#endif

// allThreads: also on the threads already running (the late check).
bool refusePiFutexes(int error, bool lockAlone, bool allThreads)
{
  std::vector<unsigned> refused{FUTEX_LOCK_PI};
  if (!lockAlone)
    refused.insert(refused.end(), {FUTEX_LOCK_PI2, FUTEX_TRYLOCK_PI, FUTEX_UNLOCK_PI, FUTEX_CMP_REQUEUE_PI,
                                   FUTEX_WAIT_REQUEUE_PI});
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_futex, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      // The operation is the low word of the second argument.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, static_cast<unsigned>(FUTEX_CMD_MASK)),
  };
  for (size_t i = 0; i < refused.size(); ++i) {
    // To the refusal after the remaining comparisons and the allowing return.
    const auto toRefusal = static_cast<unsigned char>(refused.size() - i);
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, refused[i], toRefusal, 0));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned(error) & SECCOMP_RET_DATA)));
  const sock_fprog filter = {static_cast<unsigned short>(program.size()), program.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    return false;
  return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, allThreads ? SECCOMP_FILTER_FLAG_TSYNC : 0, &filter) == 0;
}

using Clock = std::chrono::steady_clock;

struct Lock
{
  std::function<void()> lock, unlock;
};

// What the check lacks here ("SCHED_FIFO", "a seccomp policy"), for the
// test's skip, then why; the answer to exit with.
int lacking(const char* what, const std::string& why)
{
  std::fprintf(stderr, "%s\n%s\n", what, why.c_str());
  return 77;
}

// Ends at once: a waiter stuck in a refused kernel call never returns.
[[noreturn]] void giveUp(const char* why)
{
  std::fprintf(stderr, "%s\n", why);
  std::fflush(stderr);
  _exit(1);
}

// A waiter on a lock held 100 ms gets it after the release, and soon.
void checkHandOver(const Lock& lock)
{
  lock.lock();
  std::atomic<bool> waiting{false}, hasIt{false};
  std::thread waiter([&] {
    waiting = true;
    lock.lock();
    hasIt = true;
    lock.unlock();
  });
  const Clock::time_point started = Clock::now();
  while (!waiting && Clock::now() - started < std::chrono::seconds(30))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (hasIt)
    giveUp("the waiter took the lock while another thread held it");
  const Clock::time_point released = Clock::now();
  lock.unlock();
  while (!hasIt && Clock::now() - released < std::chrono::seconds(1))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!hasIt)
    giveUp("the waiter did not get the lock within 1 s of its release");
  waiter.join();
}

bool checkExclusion(const Lock& lock)
{
  constexpr int kIncrements = 20000;
  long counter = 0; // plain on purpose: the thread sanitizer sees any unguarded access
  auto add = [&] {
    for (int i = 0; i < kIncrements; ++i) {
      lock.lock();
      ++counter;
      lock.unlock();
    }
  };
  std::thread other(add);
  add();
  other.join();
  if (counter == 2L * kIncrements)
    return true;
  std::fprintf(stderr, "two threads adding %d each under the lock reached %ld\n", kIncrements, counter);
  return false;
}

bool pinThisThread(int cpu)
{
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

int64_t nowNs()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The calling thread's processor time.
int64_t threadProcessorNs()
{
  timespec used{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return int64_t(used.tv_sec) * 1000000000 + used.tv_nsec;
}

// sem_timedwait against the clock it takes, which is the real-time one.
bool waitUpTo(sem_t* semaphore, int seconds)
{
  timespec until;
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += seconds;
  int result;
  while ((result = sem_timedwait(semaphore, &until)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

int contendedLocks = 0; // the waiter's own, through the spin lock's wait watch

// A host's audio thread (SCHED_FIFO) waits for a lock the editor's thread
// (normal priority) holds 1 ms, both on one core: unless the waiter sleeps,
// the holder gets to release it only when the kernel's real-time throttling
// stops the waiter, about a second later. So the processor time the waiter
// spends in each round's wait must stay far below that second, and so must
// the time from the release to the waiter having the lock (a wake-up the
// release failed to give). Neither counts the holder's own wait for its
// core, which other programs on a loaded machine lengthen at will where no
// priority is lent. Prints the figures.
int checkRealTimeWaiter(const Lock& lock, bool watched)
{
  constexpr int kRounds = 20;
  constexpr int64_t kBoundNs = 50000000;
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
    giveUp("no processor set");
  int cpu = 0;
  while (cpu < CPU_SETSIZE - 1 && !CPU_ISSET(cpu, &allowed))
    ++cpu;
  if (!pinThisThread(cpu))
    giveUp("the holder could not be pinned");

  sem_t ready, held, done;
  sem_init(&ready, 0, 0);
  sem_init(&held, 0, 0);
  sem_init(&done, 0, 0);
  int setUpError = 0;
  std::atomic<int> trying{0};
  std::atomic<int64_t> releasedNs{0}; // set before each release
  int64_t waits[kRounds] = {};
  int64_t spent[kRounds] = {};
  std::thread waiter([&] {
    sched_param priority{};
    priority.sched_priority = 10;
    setUpError = pinThisThread(cpu) ? pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) : -1;
    sem_post(&ready);
    if (setUpError != 0)
      return;
    if (watched)
      zan::CUnfairLock::watchThisThread(nullptr, [](const zan::CUnfairLock*, int64_t) { ++contendedLocks; });
    for (int round = 0; round < kRounds; ++round) {
      if (!waitUpTo(&held, 10))
        giveUp("the holder did not take the lock within 10 s");
      trying = round + 1;
      const int64_t before = threadProcessorNs();
      lock.lock();
      waits[round] = nowNs() - releasedNs.load();
      spent[round] = threadProcessorNs() - before;
      lock.unlock();
      sem_post(&done);
    }
    zan::CUnfairLock::watchThisThread(nullptr);
  });
  if (!waitUpTo(&ready, 30))
    giveUp("the waiter did not start within 30 s");
  if (setUpError != 0) {
    waiter.join();
    // The holder was pinned to the same processor: a fault, as its own.
    if (setUpError < 0)
      giveUp("the waiter could not be pinned");
    return lacking("SCHED_FIFO", std::strerror(setUpError));
  }
  // The kernel's real-time throttling of an earlier stall lasts about a
  // second and would let this holder run however the waiter waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));

  for (int round = 0; round < kRounds; ++round) {
    lock.lock();
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(1);
    sem_post(&held); // the waiter, of higher priority on this core, runs at once
    for (int i = 0; i < 1000 && trying.load() != round + 1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (trying.load() != round + 1)
      giveUp("the waiter did not try to take the lock within a second");
    std::this_thread::sleep_until(due);
    releasedNs = nowNs();
    lock.unlock();
    if (!waitUpTo(&done, 10))
      giveUp("the real-time waiter did not get the lock within 10 s");
    if (spent[round] > kBoundNs || waits[round] > kBoundNs) {
      std::fprintf(stderr,
                   "round %d of %d: the real-time waiter spent %.1f ms of processor time waiting and got the "
                   "lock %.1f ms after its release (each at most %.0f ms)\n",
                   round + 1, kRounds, double(spent[round]) / 1e6, double(waits[round]) / 1e6,
                   double(kBoundNs) / 1e6);
      _exit(1);
    }
  }
  waiter.join();
  sem_destroy(&ready);
  sem_destroy(&held);
  sem_destroy(&done);
  if (watched && contendedLocks != kRounds) {
    std::fprintf(stderr, "the wait watch saw %d contended waits in %d rounds\n", contendedLocks, kRounds);
    return 1;
  }
  std::sort(waits, waits + kRounds);
  std::sort(spent, spent + kRounds);
  std::fprintf(stderr,
               "waits from the release: longest %.3f ms, median %.3f ms; processor time waiting: longest %.3f ms, "
               "over %d rounds\n",
               double(waits[kRounds - 1]) / 1e6, double(waits[kRounds / 2]) / 1e6, double(spent[kRounds - 1]) / 1e6,
               kRounds);
  return 0;
}

pid_t threadId()
{
  return pid_t(syscall(SYS_gettid));
}

// Sleeping (state S in its stat line), polled up to a second.
bool waitUntilAsleep(pid_t thread)
{
  const std::string path = "/proc/self/task/" + std::to_string(thread) + "/stat";
  for (int i = 0; i < 1000; ++i) {
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      char line[512] = {};
      const size_t n = std::fread(line, 1, sizeof line - 1, f);
      std::fclose(f);
      line[n] = 0;
      const char* p = std::strrchr(line, ')');
      if (p && p[1] == ' ' && p[2] == 'S')
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

struct LateWaiter
{
  std::atomic<pid_t> thread{0};
  std::atomic<bool> hasIt{false};
  std::thread running;

  void start(zan::CUnfairLock& lock)
  {
    running = std::thread([this, &lock] {
      thread = threadId();
      lock.lock();
      hasIt = true;
      lock.unlock();
    });
    for (int i = 0; i < 1000 && thread.load() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (thread.load() == 0 || !waitUntilAsleep(thread.load()))
      giveUp("a waiter did not go to sleep within a second");
  }
};

// The policy arrives while the lock works through the kernel, with a waiter
// asleep in the kernel's PI wait. Where the unlock is still allowed, the
// kernel hands it the lock; where it is refused too, only the exit of the
// thread the kernel takes for the owner wakes it (it is left there). A waiter that meets the refusal sleeps on the same word
// behind it and gets the lock either way. Then a lock still excludes and
// hands over in this mode.
int checkLateRefusal(int error, bool lockAlone)
{
  if (zan::CPiFutex::refused())
    return lacking("PI futexes", "the kernel refuses priority-inheriting futexes before any policy");
  zan::CUnfairLock spin{"late refused spin lock"};
  spin.lock();
  LateWaiter inKernel, refused;
  inKernel.start(spin);
  if (!refusePiFutexes(error, lockAlone, true))
    return lacking("a seccomp policy", std::strerror(errno));
  refused.start(spin);
  if (!zan::CPiFutex::refused())
    giveUp("the waiter that met the refusal did not record it");
  spin.unlock();
  for (int i = 0; i < 5000 && !(refused.hasIt && (inKernel.hasIt || !lockAlone)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (lockAlone && !inKernel.hasIt)
    giveUp("the waiter asleep in the kernel's PI wait did not get the lock within 5 s of its release");
  if (!refused.hasIt)
    giveUp("the waiter that met the refusal did not get the lock within 5 s of its release");
  if (lockAlone)
    inKernel.running.join();
  else
    inKernel.running.detach();
  refused.running.join();
  zan::CUnfairLock fresh{"late refused fresh spin lock"};
  const Lock lock = {[&] { fresh.lock(); }, [&] { fresh.unlock(); }};
  checkHandOver(lock);
  return checkExclusion(lock) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 5)
    return 2;
  const std::string check = argv[1], kind = argv[2], error = argv[3], which = argv[4];
  const int errorNumber = error == "EPERM" ? EPERM : ENOSYS;
  if (check == "late")
    return kind == "unfair" ? checkLateRefusal(errorNumber, which == "lock") : 2;
  if (error != "none" && !refusePiFutexes(errorNumber, which == "lock", false))
    return lacking("a seccomp policy", std::strerror(errno));
  zan::CUnfairLock spin{"refused spin lock"};
  pthread_mutex_t mutex;
  Lock lock;
  if (kind == "unfair") {
    lock = {[&] { spin.lock(); }, [&] { spin.unlock(); }};
  } else {
    zan::initRecursiveMutex(&mutex, "refused recursive mutex");
    lock = {[&] { pthread_mutex_lock(&mutex); }, [&] { pthread_mutex_unlock(&mutex); }};
  }
  int result;
  if (check == "realtime") {
    result = checkRealTimeWaiter(lock, kind == "unfair");
  } else {
    checkHandOver(lock);
    result = checkExclusion(lock) ? 0 : 1;
  }
  if (kind != "unfair")
    zan::destroyMutex(&mutex);
  return result;
}
