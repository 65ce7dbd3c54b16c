#pragma once
// Runs a program of the build with words, its standard output and errors
// caught in files, and waits for it.

#include "tests/core/TempFolder.h"

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace zantest {

struct ProgramRun
{
  // The exit status, 128 + the signal for a program killed, -1 when it did
  // not start.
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

inline ProgramRun runProgram(const std::string& path, const std::vector<std::string>& words)
{
  TempFolder folder;
  const std::string outPath = folder.path() + "/out";
  const std::string errPath = folder.path() + "/err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all{path};
  all.insert(all.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& word : all)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  ProgramRun run;
  pid_t child = -1;
  if (posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  for (auto [file, text] : {std::pair{outPath, &run.out}, std::pair{errPath, &run.err}}) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd >= 0) {
      *text = readAll(fd);
      ::close(fd);
    }
  }
  return run;
}

} // namespace zantest
