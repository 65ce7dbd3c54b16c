#pragma once
// Starts a private Xvfb for one test program (-displayfd picks a free
// display; screen 1440 x 900 x 24; no window manager) and points DISPLAY at
// it. The server ends with the launcher, and with the test program however
// that ends (see startChild).

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zantest {

// Runs args[0] (looked up on PATH) as a helper the test program owns, with
// extra as additions to the environment. A test that aborts, is killed or
// halts under a sanitizer runs no destructor, so the helper must not depend
// on one: it gets a process group of its own (no terminal signal of ours
// reaches it twice), SIGTERM when the thread that started it ends (so start
// helpers from the main thread), and /dev/null for its standard streams
// with every other descriptor closed, so that it never holds the pipes
// ctest reads the test's output from. keep, when not -1, stays open in the
// child as descriptor 3. Returns the child's id, or -1.
inline pid_t startChild(const std::vector<std::string>& args, int keep = -1,
                        const std::vector<std::string>& extra = {})
{
  // Everything the child needs is made before the fork: after it, a
  // threaded program may call only async-signal-safe functions.
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envText(extra);
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& x : extra)
      replaced = replaced || entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
    if (!replaced)
      envText.push_back(entry);
  }
  std::vector<char*> envp;
  for (const std::string& e : envText)
    envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const long maxFds = sysconf(_SC_OPEN_MAX) > 0 ? sysconf(_SC_OPEN_MAX) : 1024;
  const pid_t parent = getpid();

  const pid_t pid = fork();
  if (pid != 0) {
    if (pid > 0)
      setpgid(pid, pid); // also here, so that a kill of the group right away finds it
    return pid;
  }
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) // the parent died before the line above
    _exit(126);
  const int moved = keep >= 0 ? fcntl(keep, F_DUPFD, 100) : -1;
  const int quiet = open("/dev/null", O_RDWR);
  if (quiet < 0 || (keep >= 0 && moved < 0))
    _exit(126);
  dup2(quiet, 0);
  dup2(quiet, 1);
  dup2(quiet, 2);
  if (moved >= 0)
    dup2(moved, 3);
  const int first = moved >= 0 ? 4 : 3;
  if (syscall(SYS_close_range, first, ~0U, 0) != 0)
    for (int fd = first; fd < maxFds; ++fd)
      close(fd);
  execvpe(argv[0], argv.data(), envp.data());
  _exit(127);
}

// Ends child and its group: SIGTERM, then SIGKILL after 10 s.
inline void stopChild(pid_t child)
{
  if (child <= 0)
    return;
  kill(-child, SIGTERM);
  int status = 0;
  for (int waited = 0; waited < 10000; waited += 10) {
    const pid_t r = waitpid(child, &status, WNOHANG);
    if (r == child || (r < 0 && errno != EINTR))
      return;
    const timespec pause = {0, 10 * 1000000};
    nanosleep(&pause, nullptr);
  }
  kill(-child, SIGKILL);
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

class CXvfb
{
public:
  CXvfb() = default;
  ~CXvfb() { stop(); }
  CXvfb(const CXvfb&) = delete;
  CXvfb& operator=(const CXvfb&) = delete;

  // True once the server is ready and DISPLAY names it.
  bool start()
  {
    if (mPid > 0)
      return true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
      return false;
    // Closed on exec in every other child; startChild hands it to this one.
    const pid_t pid = startChild({"Xvfb", "-displayfd", "3", "-screen", "0", "1440x900x24", "-nolisten", "tcp",
                                  "-noreset"},
                                 fds[1]);
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      return false;
    }
    mPid = pid;
    std::string number;
    // Xvfb writes the display number and a newline once it accepts clients
    // (a loaded machine may take seconds).
    for (;;) {
      pollfd p = {fds[0], POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0)
        break;
      char c = 0;
      const ssize_t n = read(fds[0], &c, 1);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0 || c == '\n')
        break;
      number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
      stop();
      return false;
    }
    mDisplay = ":" + number;
    setenv("DISPLAY", mDisplay.c_str(), 1);
    return true;
  }

  void stop()
  {
    stopChild(mPid);
    mPid = -1;
  }

  const std::string& display() const { return mDisplay; }
  pid_t pid() const { return mPid; }

private:
  pid_t mPid = -1;
  std::string mDisplay;
};

// The program's server, started on first use.
inline CXvfb& sharedXvfb()
{
  static CXvfb server;
  server.start();
  return server;
}

} // namespace zantest
