#pragma once
// Another process holding a lease on a file, as a file server holds one for
// its client (Samba's oplocks, an NFS server's delegations): when a process
// opens the file for writing (or, under a write lease, at all), the system
// asks the holder to let go (SIGIO) and holds that open back until it has,
// or until the break time (/proc/sys/fs/lease-break-time) is up; an open
// that may not wait (O_NONBLOCK) answers EWOULDBLOCK meanwhile. The holder lets go a while
// after it is asked, or never; it is killed when the object goes, and when
// the test program ends.

#include "tests/core/ProgramRun.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace zantest {

class LeaseHolder
{
public:
  // Never lets go, for LeaseHolder(path, kNever).
  static constexpr std::chrono::milliseconds kNever{-1};

  enum class EKind
  {
    kRead,  // broken by an open for writing; path open for writing nowhere
    kWrite, // broken by any open; path open nowhere else
  };

  // Takes the lease on path before it returns; refusal() says why where it
  // could not.
  LeaseHolder(const std::string& path, std::chrono::milliseconds letGoAfter, EKind kind = EKind::kRead)
  {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      mRefusal = std::strerror(errno);
      return;
    }
    sigset_t breaking;
    sigemptyset(&breaking);
    sigaddset(&breaking, SIGIO);
    const timespec pause = {letGoAfter.count() / 1000, (letGoAfter.count() % 1000) * 1000000};
    const pid_t parent = ::getpid();
    mPid = ::fork();
    if (mPid == 0) {
      // The test has threads: only async-signal-safe calls.
      ::close(ends[0]);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent)
        ::_exit(1);
      // Taken by sigwaitinfo, not delivered: the break's signal is SIGIO.
      ::sigprocmask(SIG_BLOCK, &breaking, nullptr);
      const bool write = kind == EKind::kWrite;
      const int file = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
      if (file < 0 || ::fcntl(file, F_SETLEASE, write ? F_WRLCK : F_RDLCK) != 0) {
        const char refused[2] = {'r', char(errno)};
        (void)!::write(ends[1], refused, 2);
        ::_exit(1);
      }
      tell(ends[1], 'h');
      while (::sigwaitinfo(&breaking, nullptr) < 0)
        ;
      tell(ends[1], 'a');
      if (letGoAfter < std::chrono::milliseconds(0))
        for (;;)
          ::pause();
      ::nanosleep(&pause, nullptr);
      tell(ends[1], ::fcntl(file, F_SETLEASE, F_UNLCK) == 0 ? 'l' : 'n');
      ::_exit(0);
    }
    ::close(ends[1]);
    mReport = ends[0];
    if (mPid < 0) {
      mRefusal = std::strerror(errno);
      return;
    }
    const char said = next(std::chrono::seconds(60));
    if (said == 'r') {
      char error = 0;
      mRefusal = ::read(mReport, &error, 1) == 1 ? std::strerror(error) : "refused";
    } else if (said != 'h') {
      mRefusal = "the holder did not answer";
    }
  }

  ~LeaseHolder()
  {
    if (mPid > 0) {
      ::kill(mPid, SIGKILL);
      ::waitpid(mPid, nullptr, 0);
    }
    if (mReport >= 0)
      ::close(mReport);
  }
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;

  // Empty where the lease is held.
  const std::string& refusal() const { return mRefusal; }

  // Whether the holder was asked to let go within the time given.
  bool asked(std::chrono::milliseconds within = std::chrono::seconds(60))
  {
    if (!mAsked)
      mAsked = next(within) == 'a';
    return mAsked;
  }

  // Whether it was asked and then let go, within a minute.
  bool letGo() { return asked() && next(std::chrono::seconds(60)) == 'l'; }

private:
  static void tell(int report, char what) { (void)!::write(report, &what, 1); }

  // The holder's next word, 0 where none came within the time given.
  char next(std::chrono::milliseconds within)
  {
    pollfd readable{mReport, POLLIN, 0};
    char said = 0;
    if (mReport >= 0 && ::poll(&readable, 1, int(within.count())) == 1 && ::read(mReport, &said, 1) == 1)
      return said;
    return 0;
  }

  pid_t mPid = -1;
  int mReport = -1;
  bool mAsked = false;
  std::string mRefusal;
};

// How child, a process that opens the held file for writing, meets Ctrl-C
// while it waits for a holder that never lets go: empty where it was still
// waiting 0.5 s after the holder was asked and SIGINT then ended it within
// 0.5 s, else what happened instead. child is reaped (killed first where it
// still runs) whatever happens.
inline std::string ctrlCWhileWaiting(pid_t child, LeaseHolder& holder)
{
  using Clock = std::chrono::steady_clock;
  int status = 0;
  // Whether child ended by the deadline; status then says how.
  const auto endedBy = [&](Clock::time_point deadline) {
    for (;;) {
      if (::waitpid(child, &status, WNOHANG) == child)
        return true;
      if (Clock::now() >= deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  const auto killed = [&](const std::string& what) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return what;
  };
  const bool asked = holder.asked(std::chrono::seconds(60));
  if (endedBy(Clock::now() + (asked ? std::chrono::milliseconds(500) : std::chrono::milliseconds(0))))
    return "it ended before the signal: " + describeStatus(status);
  if (!asked)
    return killed("the holder was not asked to let go within 60 s");
  ::kill(child, SIGINT);
  if (!endedBy(Clock::now() + std::chrono::milliseconds(500)))
    return killed("it still waited 0.5 s after SIGINT");
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGINT ? "" : "it ended otherwise: " + describeStatus(status);
}

} // namespace zantest
