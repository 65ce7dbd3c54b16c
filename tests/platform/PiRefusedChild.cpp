// A test program for LockGuardsTest: installs a seccomp policy that refuses
// the kernel's priority-inheriting futex calls before anything takes a lock,
// then checks that a lock still excludes and hands over:
//   pi_refused_child <unfair|recursive> <ENOSYS|EPERM> <lock|all>
// lock refuses FUTEX_LOCK_PI alone, all every call on a PI futex. Prints
// its failure and exits 1; exits 77 where the policy cannot be installed.
#include "Sources/Platform/RecursiveMutex.h"
#include "Sources/Platform/UnfairLock.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/futex.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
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

bool refusePiFutexes(int error, bool lockAlone)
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
  return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

using Clock = std::chrono::steady_clock;

struct Lock
{
  std::function<void()> lock, unlock;
};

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

} // namespace

int main(int argc, char** argv)
{
  if (argc != 4)
    return 2;
  const std::string kind = argv[1], error = argv[2], which = argv[3];
  if (!refusePiFutexes(error == "EPERM" ? EPERM : ENOSYS, which == "lock")) {
    std::fprintf(stderr, "no seccomp policy here: %s\n", std::strerror(errno));
    return 77;
  }
  zan::CUnfairLock spin{"refused spin lock"};
  pthread_mutex_t mutex;
  Lock lock;
  if (kind == "unfair") {
    lock = {[&] { spin.lock(); }, [&] { spin.unlock(); }};
  } else {
    zan::initRecursiveMutex(&mutex, "refused recursive mutex");
    lock = {[&] { pthread_mutex_lock(&mutex); }, [&] { pthread_mutex_unlock(&mutex); }};
  }
  checkHandOver(lock);
  const bool excluded = checkExclusion(lock);
  if (kind != "unfair")
    zan::destroyMutex(&mutex);
  return excluded ? 0 : 1;
}
