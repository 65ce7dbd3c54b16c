#include "Sources/Platform/ProgramStart.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zan {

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
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(&argument[0]);
  argv.push_back(nullptr);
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
    if (program == 0) {
      execv(argv[0], argv.data());
      const int failed = errno;
      (void)!write(fds[1], &failed, sizeof failed);
      _exit(127);
    }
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

} // namespace zan
