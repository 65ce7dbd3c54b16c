#include "Sources/Platform/ProgramStart.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zan {

namespace {

// Linux's default ceiling on descriptor numbers, for an unlimited limit.
constexpr int kMostDescriptors = 1 << 20;

// One past the highest descriptor number this process may hold.
int descriptorLimit()
{
  rlimit files {};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY || files.rlim_cur > kMostDescriptors)
    return kMostDescriptors;
  return int(files.rlim_cur);
}

// execv's view of arguments, which must outlive it.
std::vector<char*> argumentVector(std::vector<std::string>& arguments)
{
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  return argv;
}

// The signals a started program takes at their default disposition: all
// that can be caught or ignored. Every one, not only the ignored ones: no
// handler of the host's may run in the child once its mask opens.
sigset_t signalsAtDefault()
{
  sigset_t signals;
  sigfillset(&signals);
  sigdelset(&signals, SIGKILL);
  sigdelset(&signals, SIGSTOP);
  return signals;
}

// Runs in the started program's process between fork and exec: only
// async-signal-safe calls. The program (a browser, alive for hours) starts
// clean: no signal blocked or ignored (hosts ignore SIGPIPE), and of the
// host's descriptors only 0, 1 and 2, so it holds no device, socket or file
// of the host open. The error pipe moves to 3, still close-on-exec, so a
// failed exec is still reported.
[[noreturn]] void execWithNothingInherited(char* const* argv, const sigset_t& atDefault, int errorPipe, int limit)
{
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal)
    if (sigismember(&atDefault, signal) == 1)
      (void)sigaction(signal, &byDefault, nullptr);
  sigset_t none;
  sigemptyset(&none);
  (void)sigprocmask(SIG_SETMASK, &none, nullptr);

  constexpr int kPipe = 3;
  int failed = 0;
  if (errorPipe != kPipe && dup3(errorPipe, kPipe, O_CLOEXEC) < 0) {
    failed = errno;
  } else {
    // close_range came with Linux 5.9; before it, every number in turn.
    if (syscall(SYS_close_range, kPipe + 1, ~0U, 0) != 0)
      for (int fd = kPipe + 1; fd < limit; ++fd)
        close(fd);
    execv(argv[0], argv);
    failed = errno;
    errorPipe = kPipe;
  }
  (void)!write(errorPipe, &failed, sizeof failed);
  _exit(127);
}

} // namespace

bool findProgramOnPath(const char* name, std::string& found)
{
  const char* path = getenv("PATH");
  const std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t end = folders.find(':', start);
    std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (folder.empty())
      folder = ".";
    const std::string candidate = folder + "/" + name;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      found = candidate;
      return true;
    }
    if (end == std::string::npos)
      return false;
    start = end + 1;
  }
}

bool startDetachedProgram(const std::vector<std::string>& command, int& error)
{
  error = 0;
  if (command.empty()) {
    error = EINVAL;
    return false;
  }
  // Everything the children need is made here: between fork and exec only
  // async-signal-safe calls may run in a process with other threads.
  std::vector<std::string> arguments = command;
  const std::vector<char*> argv = argumentVector(arguments);
  const int limit = descriptorLimit();
  const sigset_t atDefault = signalsAtDefault();
  // The exec's failure comes back through the pipe; a successful exec
  // closes the child's end (close-on-exec), so the read sees its end.
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = errno;
    return false;
  }
  const pid_t middle = fork();
  if (middle < 0) {
    error = errno;
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (middle == 0) {
    const pid_t program = fork();
    if (program == 0)
      execWithNothingInherited(argv.data(), atDefault, fds[1], limit);
    if (program < 0) {
      const int failed = errno;
      (void)!write(fds[1], &failed, sizeof failed);
    }
    _exit(0);
  }
  close(fds[1]);
  while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  int failed = 0;
  ssize_t got = 0;
  do
    got = read(fds[0], &failed, sizeof failed);
  while (got < 0 && errno == EINTR);
  close(fds[0]);
  if (got == ssize_t(sizeof failed)) {
    error = failed;
    return false;
  }
  return true;
}

int spawnProgram(const std::vector<std::string>& command, int output, pid_t& pid)
{
  if (command.empty())
    return EINVAL;
  std::vector<std::string> arguments = command;
  const std::vector<char*> argv = argumentVector(arguments);

  // What execWithNothingInherited does by hand, done by the spawn itself.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  const sigset_t atDefault = signalsAtDefault();
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &atDefault);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return spawned;
}

} // namespace zan
