#pragma once
// Runs a program of the build with words, its standard output and errors
// caught in files (or its streams as the test gives them), and waits for it,
// within a bound: a program still running after it is killed with its
// process group, so a test that meets a hung program (or a child of it that
// holds its output pipe) fails naming it, inside ctest's time-out.

#include "tests/core/TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace zantest {

constexpr std::chrono::seconds kProgramBound{500};

struct ProgramRun
{
  // The exit status, 128 + the signal for a program killed; 137 once the
  // bound was reached (the program's group killed then, whatever the
  // program's own status), -1 when it did not start or its status could not
  // be read. Past the bound, and for a status unread, its errors end with a
  // line saying so.
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string readAll(int fd)
{
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, size_t(n));
  return text;
}

// The bytes of the file at path; empty when it cannot be read.
inline std::string bytesOf(const std::string& path)
{
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::string();
  std::string bytes = readAll(fd);
  ::close(fd);
  return bytes;
}

// Where a program's standard input and output go. By default it reads
// /dev/null (in a process group of its own, a read of this process's
// terminal would stop it) and its output is caught in a file. A descriptor
// given becomes the stream (the caller keeps its own copy); outputPipe
// catches the output through a pipe instead, read to its end while the
// program runs.
struct ProgramStreams
{
  int input = -1;
  int output = -1;
  bool outputPipe = false;
};

// The reading end of a pipe that holds bytes (at most a pipe's 64 KiB) and
// whose writing end is closed, for ProgramStreams::input; -1 when it could
// not be made.
inline int pipeHolding(const std::string& bytes)
{
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return -1;
  const bool written = ::write(ends[1], bytes.data(), bytes.size()) == ssize_t(bytes.size());
  ::close(ends[1]);
  if (!written) {
    ::close(ends[0]);
    return -1;
  }
  return ends[0];
}

// A pseudo-terminal, whose terminal end stands for a terminal a program's
// standard streams are on (ProgramStreams::input and output); both ends
// close when it goes. terminal is -1 when none could be made. It is no
// one's controlling terminal, so a program in a group of its own reads and
// writes it without being stopped (SIGTTIN, SIGTTOU).
class PseudoTerminal
{
public:
  PseudoTerminal()
  {
    mController = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mController < 0 || ::grantpt(mController) != 0 || ::unlockpt(mController) != 0)
      return;
    if (const char* name = ::ptsname(mController))
      terminal = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PseudoTerminal()
  {
    if (terminal >= 0)
      ::close(terminal);
    if (mController >= 0)
      ::close(mController);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int terminal = -1;

private:
  int mController = -1;
};

// How a process ended, in words.
inline std::string describeStatus(int status)
{
  if (WIFEXITED(status))
    return "exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return std::string("killed by ") + ::strsignal(WTERMSIG(status)) + (WCOREDUMP(status) ? " (core dumped)" : "");
  return "status " + std::to_string(status);
}

inline ProgramRun runProgram(const std::string& path, const std::vector<std::string>& words,
                             const ProgramStreams& streams = {}, std::chrono::seconds bound = kProgramBound)
{
  TempFolder folder;
  const std::string outPath = folder.path() + "/out";
  const std::string errPath = folder.path() + "/err";
  int outPipe[2] = {-1, -1};
  if (streams.outputPipe && ::pipe2(outPipe, O_CLOEXEC) != 0)
    return ProgramRun();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (streams.input >= 0)
    posix_spawn_file_actions_adddup2(&actions, streams.input, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (streams.outputPipe)
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  else if (streams.output >= 0)
    posix_spawn_file_actions_adddup2(&actions, streams.output, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // A group of its own, so that the bound also ends what the program started.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<std::string> all{path};
  all.insert(all.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& word : all)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  ProgramRun run;
  pid_t child = -1;
  const bool started = posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ) == 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  const auto deadline = std::chrono::steady_clock::now() + bound;
  auto msLeft = [&deadline] {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::max<int64_t>(0, left.count()));
  };
  // Only while the child is not reaped: until then its number, the group's,
  // cannot be another's.
  bool killed = false;
  auto killGroup = [&] {
    if (!killed)
      ::kill(-child, SIGKILL);
    killed = true;
  };
  if (streams.outputPipe) {
    ::close(outPipe[1]);
    pollfd readable{outPipe[0], POLLIN, 0};
    char buffer[4096];
    for (ssize_t n = 1; started && n > 0;) {
      const int ready = ::poll(&readable, 1, msLeft());
      if (ready < 0 && errno == EINTR)
        continue;
      if (ready == 0)
        killGroup();
      if (ready <= 0)
        break;
      if ((n = ::read(outPipe[0], buffer, sizeof buffer)) > 0)
        run.out.append(buffer, size_t(n));
    }
    ::close(outPipe[0]);
  }
  std::string unread;
  if (started) {
    for (int status = 0;;) {
      const pid_t reaped = ::waitpid(child, &status, WNOHANG);
      if (reaped == child) {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (reaped < 0 && errno != EINTR) {
        unread = path + ": its status could not be read: " + ::strerror(errno) + "\n";
        break;
      }
      if (msLeft() == 0)
        killGroup();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  for (auto [file, text] : {std::pair{outPath, &run.out}, std::pair{errPath, &run.err}}) {
    if (text == &run.out && (streams.outputPipe || streams.output >= 0))
      continue;
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd >= 0) {
      *text = readAll(fd);
      ::close(fd);
    }
  }
  if (killed) {
    run.status = 128 + SIGKILL;
    run.err += path + " killed after " + std::to_string(bound.count()) + " s, with its process group\n";
  }
  if (!unread.empty()) {
    run.status = -1;
    run.err += unread;
  }
  return run;
}

// runProgram, killed after a minute (answer 137) should the program wait,
// on a stream or anything else, instead of ending.
inline ProgramRun runBounded(const std::string& path, const std::vector<std::string>& words,
                             const ProgramStreams& streams = {})
{
  return runProgram(path, words, streams, std::chrono::seconds(60));
}

} // namespace zantest
