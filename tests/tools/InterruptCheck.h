#pragma once
// Signals during a render tool's render: Ctrl-C (SIGINT), SIGTERM, a closed
// terminal (SIGHUP) and a reader gone (SIGPIPE) end it as they would,
// without its temporary file; one the tool started with ignored (nohup, a
// script's background job) lets it finish. Shared by the tests of both
// tools.

#include "Sources/Other/AudioFiles/WaveFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zantest {

// Paths under folder holding ".tmp-": a writer's temporary file.
inline std::vector<std::string> temporaryFiles(const std::string& folder)
{
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos)
      left.push_back(entry.path().string());
  return left;
}

// Whether a writer's temporary file under folder holds bytes: the render
// writes. The tools' probe for a writable folder is such a file too, made
// and removed at once, empty.
inline bool writingTemporaryFile(const std::string& folder)
{
  for (const std::string& path : temporaryFiles(folder)) {
    std::error_code gone;
    const auto size = std::filesystem::file_size(path, gone);
    if (!gone && size > 0)
      return true;
  }
  return false;
}

// Starts words (the program first) with signal's disposition default or
// ignored and no signal blocked, its standard output on /dev/null; -1 when
// it could not start.
inline pid_t startWithSignal(const std::vector<std::string>& words, int signal, bool ignored)
{
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& word : copy)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0)
    return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    // The test has threads: only async-signal-safe calls until exec.
    struct sigaction action{};
    action.sa_handler = ignored ? SIG_IGN : SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigset_t none;
    sigemptyset(&none);
    if (::sigaction(signal, &action, nullptr) != 0 || ::sigprocmask(SIG_SETMASK, &none, nullptr) != 0 ||
        ::dup2(null, STDOUT_FILENO) != STDOUT_FILENO)
      ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(null);
  return child;
}

// Waits for child until deadline; false when it was still running then (it
// is killed and reaped).
inline bool waitUntil(pid_t child, std::chrono::steady_clock::time_point deadline, int& status)
{
  while (::waitpid(child, &status, WNOHANG) != child) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The words that render into output, the program first.
using RenderInto = std::function<std::vector<std::string>(const std::string& output)>;

// Each signal arrives once the render writes (its temporary file holds
// bytes): an endless render (one that would take an hour) dies of the
// signal, leaving neither the temporary file nor the output; a finite one
// (frames frames within seconds), started with the signal ignored, finishes
// its file and answers 0. Each case renders in a folder of its own under
// folder, so a file one leaves cannot mislead the next; every wait has a
// deadline that fails the case.
inline void expectSignalsEndARenderWithoutItsTemporaryFile(const RenderInto& endless, const RenderInto& finite,
                                                           int64_t frames, const std::string& folder)
{
  struct Case
  {
    int signal;
    bool ignored;
  };
  const Case cases[] = {
      {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGPIPE, false},
      {SIGINT, true},  {SIGTERM, true},  {SIGHUP, true},  {SIGPIPE, true},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(::strsignal(c.signal)) + (c.ignored ? ", ignored from the start" : "");
    SCOPED_TRACE(what);
    const std::string own = folder + "/" + std::to_string(c.signal) + (c.ignored ? "-ignored" : "");
    ASSERT_TRUE(std::filesystem::create_directory(own));
    const std::string output = own + "/out.wav";
    const pid_t child = startWithSignal(c.ignored ? finite(output) : endless(output), c.signal, c.ignored);
    ASSERT_GT(child, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool ended = false;
    bool writing = false;
    while (!(writing = writingTemporaryFile(own)) && !ended && std::chrono::steady_clock::now() < deadline) {
      ended = ::waitpid(child, &status, WNOHANG) == child;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    writing = writing && !ended;
    if (!ended) {
      ::kill(child, writing ? c.signal : SIGKILL);
      ended = waitUntil(child, std::chrono::steady_clock::now() + std::chrono::seconds(120), status);
    }
    ASSERT_TRUE(writing) << "the render made no temporary file within 60 s (status " << status << ")";
    ASSERT_TRUE(ended) << "the render still ran 120 s after the signal";
    if (c.ignored) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      zan::CWaveFile written;
      zan::CError* unread = written.openFile(zan::CString(output.c_str()));
      EXPECT_EQ(unread, nullptr);
      zan::CError::destroy(unread);
      EXPECT_EQ(written.frameCount(), frames);
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
      EXPECT_FALSE(std::filesystem::exists(output));
    }
    EXPECT_EQ(temporaryFiles(own), std::vector<std::string>());
  }
}

} // namespace zantest
