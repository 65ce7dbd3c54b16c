// The servers and window managers a test program starts end with it however
// it ends, and never keep the pipe its output goes to (ctest waits for that
// pipe's end): a stand-in program starts Xvfb and openbox with its output on
// a pipe, then aborts or is killed.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Gone, or a zombie nobody has reaped yet (it holds nothing then).
bool ended(pid_t pid)
{
  if (kill(pid, 0) != 0)
    return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t paren = line.rfind(')');
  return paren == std::string::npos || (paren + 2 < line.size() && line[paren + 2] == 'Z');
}

TEST(X11Launcher, ServerAndWindowManagerEndWithTheirProgramHoweverItEnds)
{
  struct Way
  {
    const char* mode;
    int killWith; // 0: the program ends by itself
  };
  for (const Way& way : {Way{"abort", 0}, Way{"wait", SIGKILL}}) {
    SCOPED_TRACE(way.mode);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::string program = ZAN_LAUNCHER_CHILD;
    std::string mode = way.mode;
    char* argv[] = {&program[0], &mode[0], nullptr};
    pid_t child = -1;
    const int rc = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    ASSERT_EQ(rc, 0);

    // Everything the program and its helpers write, until the pipe ends or
    // the deadline passes.
    std::string output;
    bool closed = false;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(150);
    bool killed = way.killWith == 0;
    while (!closed && Clock::now() < deadline) {
      if (!killed && output.find('\n') != std::string::npos) {
        kill(child, way.killWith);
        killed = true;
      }
      pollfd p = {fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0)
        continue;
      char buffer[512];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n > 0)
        output.append(buffer, size_t(n));
      else if (n == 0 || errno != EINTR)
        closed = true;
    }
    close(fds[0]);
    if (!killed)
      kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(closed) << "the output pipe stayed open 150 s: " << output;
    int server = 0, manager = 0;
    std::string folder;
    std::istringstream(output) >> server >> manager >> folder;
    // What the program's own end would have removed.
    if (folder.rfind("/tmp/zan-wm-", 0) == 0)
      nftw(
          folder.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
          FTW_DEPTH | FTW_PHYS);
    ASSERT_GT(server, 0) << output;
    ASSERT_GT(manager, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    bool gone = false;
    for (int i = 0; i < 300 && !(gone = ended(server) && ended(manager)); ++i)
      usleep(100000);
    EXPECT_TRUE(gone) << "30 s after the program ended: Xvfb " << (ended(server) ? "ended" : "runs")
                      << ", openbox " << (ended(manager) ? "ended" : "runs");
    if (!gone) {
      kill(-server, SIGKILL);
      kill(-manager, SIGKILL);
    }
  }
}

} // namespace
