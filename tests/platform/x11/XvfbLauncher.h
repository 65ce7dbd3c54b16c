#pragma once
// Starts a private Xvfb for one test program (-displayfd picks a free
// display; screen 1440 x 900 x 24; no window manager) and points DISPLAY at
// it. The server ends with the launcher.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zantest {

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
    if (pipe(fds) != 0)
      return false;
    const pid_t pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      return false;
    }
    if (pid == 0) {
      close(fds[0]);
      setpgid(0, 0);
      // It reports every display number it finds taken: not ours to show.
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0)
        dup2(quiet, 2);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1440x900x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    mPid = pid;
    std::string number;
    // Xvfb writes the display number and a newline once it accepts clients.
    for (;;) {
      pollfd p = {fds[0], POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0)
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
    if (mPid <= 0)
      return;
    kill(mPid, SIGTERM);
    int status = 0;
    while (waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
    }
    mPid = -1;
  }

  const std::string& display() const { return mDisplay; }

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
