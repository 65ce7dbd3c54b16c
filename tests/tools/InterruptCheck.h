#pragma once
// Signals during a render tool's render: each signal whose default action
// ends a program (the crash signals aside) ends it as it would, without its
// temporary file, whichever thread it reaches; one the tool started with
// ignored (nohup, a script's background job) or blocked lets it finish; no
// thread of a render has them blocked; a plug-in's helper forked without
// exec ends by them as their default has it. An output that reaches the
// file-size limit is named so. Shared by the tests of both tools.

#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tests/core/ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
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

// Whether a writer's temporary file under folder holds samples, more bytes
// than a header: the render writes, its file named for removal (the header
// is written while the file is made). The tools' probe for a writable
// folder is such a file too, made and removed at once, empty.
inline bool writingTemporaryFile(const std::string& folder)
{
  for (const std::string& path : temporaryFiles(folder)) {
    std::error_code gone;
    const auto size = std::filesystem::file_size(path, gone);
    if (!gone && size > 4096)
      return true;
  }
  return false;
}

// The signals the tools take over: every one whose default action ends a
// program but the crash signals, and the real-time ones (both ends of
// their range here).
inline std::vector<int> endingSignals()
{
  return {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,   SIGALRM, SIGTERM, SIGUSR1,  SIGUSR2, SIGIO,
          SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ, SIGSTKFLT, SIGPWR, SIGRTMIN, SIGRTMAX};
}

// Those of them whose default action dumps a core.
inline bool dumpsCore(int signal)
{
  return signal == SIGQUIT || signal == SIGXCPU || signal == SIGXFSZ;
}

// How whoever starts a render leaves it: signals ignored or blocked from the
// start, a file-size limit, where its errors go.
struct RenderStart
{
  std::vector<int> ignored;
  std::vector<int> blocked;
  rlim_t fileSizeLimit = RLIM_INFINITY;
  int errors = -1; // the caller's descriptor for standard error; -1: this process's
};

// Whether a core lands in the working folder of the program that dumps it:
// the kernel's pattern names neither a program nor another folder.
inline bool coresLandInTheWorkingFolder()
{
  std::ifstream file("/proc/sys/kernel/core_pattern");
  std::string pattern;
  std::getline(file, pattern);
  return !pattern.empty() && pattern[0] != '|' && pattern.find('/') == std::string::npos;
}

// Starts words (the program first) in folder as start says, with every
// other ending signal at its default and unblocked and its standard output
// on /dev/null; where a core lands in folder, its core limit is the
// machine's (the hard limit). -1 when it could not start.
inline pid_t startRender(const std::vector<std::string>& words, const std::string& folder, const RenderStart& start)
{
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& word : copy)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal : start.blocked)
    sigaddset(&blocked, signal);
  std::vector<struct sigaction> actions;
  const std::vector<int> signals = endingSignals();
  for (int signal : signals) {
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    for (int ignored : start.ignored)
      if (ignored == signal)
        action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    actions.push_back(action);
  }
  struct rlimit core{};
  const bool raiseCore = coresLandInTheWorkingFolder() && ::getrlimit(RLIMIT_CORE, &core) == 0;
  core.rlim_cur = core.rlim_max;
  const struct rlimit size = {start.fileSizeLimit, start.fileSizeLimit};
  const bool limitSize = start.fileSizeLimit != RLIM_INFINITY;
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int errors = start.errors;
  if (null < 0)
    return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    // The test has threads: only async-signal-safe calls until exec.
    bool ready = ::chdir(folder.c_str()) == 0 && ::sigprocmask(SIG_SETMASK, &blocked, nullptr) == 0 &&
                 ::dup2(null, STDOUT_FILENO) == STDOUT_FILENO &&
                 (errors < 0 || ::dup2(errors, STDERR_FILENO) == STDERR_FILENO) &&
                 (!raiseCore || ::setrlimit(RLIMIT_CORE, &core) == 0) &&
                 (!limitSize || ::setrlimit(RLIMIT_FSIZE, &size) == 0);
    for (size_t i = 0; i < signals.size() && ready; ++i)
      ready = ::sigaction(signals[i], &actions[i], nullptr) == 0;
    if (!ready)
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

// Waits up to 60 s until the render child writes into folder; false when it
// ended first (status says how) or did not write by then (it is killed).
inline bool waitUntilWriting(pid_t child, const std::string& folder, int& status)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!writingTemporaryFile(folder)) {
    if (::waitpid(child, &status, WNOHANG) == child)
      return false;
    if (std::chrono::steady_clock::now() >= deadline) {
      waitUntil(child, deadline, status);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The threads of process pid, its main one first.
inline std::vector<pid_t> threadsOf(pid_t pid)
{
  std::vector<pid_t> threads = {pid};
  std::error_code gone;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", gone))
    if (const pid_t thread = pid_t(std::stol(entry.path().filename().string())); thread != pid)
      threads.push_back(thread);
  return threads;
}

// A field of /proc/PID/task/TID/status ("SigBlk"), as written; empty when
// the thread has gone.
inline std::string threadStatusField(pid_t pid, pid_t thread, const std::string& name)
{
  std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/status");
  for (std::string line; std::getline(file, line);)
    if (line.rfind(name + ":", 0) == 0)
      return line.substr(name.size() + 1);
  return std::string();
}

// The ending signals some thread of process pid blocks, as "thread T
// blocks Name" lines; empty when none does. A thread blocks every signal
// for a moment while it starts, and the taken ones while it runs the
// tools' handler: the threads are looked at every 5 ms until none blocks
// one, for up to 5 s, and the last look is told.
inline std::string blockedEndingSignals(pid_t pid)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    std::string found;
    for (pid_t thread : threadsOf(pid)) {
      const std::string mask = threadStatusField(pid, thread, "SigBlk");
      const unsigned long long bits = mask.empty() ? 0 : std::stoull(mask, nullptr, 16);
      for (int signal : endingSignals())
        if (bits >> (signal - 1) & 1)
          found += "thread " + std::to_string(thread) + " blocks " + ::strsignal(signal) + "\n";
    }
    if (found.empty() || std::chrono::steady_clock::now() >= deadline)
      return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Whether process pid may dump a core of any size: its soft core limit
// (which a sanitizer's runtime lowers) is unlimited.
inline bool mayDumpAnyCore(pid_t pid)
{
  std::ifstream file("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(file, line);)
    if (line.rfind("Max core file size", 0) == 0) {
      std::istringstream fields(line.substr(std::strlen("Max core file size")));
      std::string soft;
      fields >> soft;
      return soft == "unlimited";
    }
  return false;
}

// The words that render into output, the program first.
using RenderInto = std::function<std::vector<std::string>(const std::string& output)>;

// Makes the folder own and starts endless there, rendering into
// own/out.wav, until it writes (a fatal failure when it ended first or did
// not write within 60 s).
inline void startWritingRender(const RenderInto& endless, const std::string& own, pid_t& child)
{
  ASSERT_TRUE(std::filesystem::create_directory(own));
  child = startRender(endless(own + "/out.wav"), own, RenderStart());
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_TRUE(waitUntilWriting(child, own, status))
      << "the render wrote nothing within 60 s (" << describeStatus(status) << ")";
}

// Each ending signal arrives once the render writes (its temporary file
// holds bytes), sent to the process, and where the tool runs a plug-in's
// thread (threaded) to that thread as well, in a render of its own: an
// endless render (one that would take an hour) dies of it as its default
// has it, with a core where one lands in its folder and may be dumped,
// leaving neither the temporary file nor the output. Until then no thread of
// it blocks an ending signal. A finite render (frames frames within
// seconds) started with every ending signal ignored, and one with every one
// blocked, is sent them all and finishes its file with answer 0. Each case
// renders in a folder of its own under folder, so a file one leaves cannot
// mislead the next; every wait has a deadline that fails the case.
inline void expectSignalsEndARenderWithoutItsTemporaryFile(const RenderInto& endless, const RenderInto& finite,
                                                           int64_t frames, const std::string& folder, bool threaded)
{
  const bool coresHere = coresLandInTheWorkingFolder();
  std::vector<bool> toThread = {false};
  if (threaded)
    toThread.push_back(true);
  for (int signal : endingSignals())
    for (bool thread : toThread) {
      SCOPED_TRACE(std::string(::strsignal(signal)) + (thread ? ", to the plug-in's thread" : ""));
      const std::string own = folder + "/" + std::to_string(signal) + (thread ? "-thread" : "");
      const std::string output = own + "/out.wav";
      pid_t child = -1;
      ASSERT_NO_FATAL_FAILURE(startWritingRender(endless, own, child));
      int status = 0;
      EXPECT_EQ(blockedEndingSignals(child), "");
      const std::vector<pid_t> threads = threadsOf(child);
      if (thread && threads.size() < 2) {
        waitUntil(child, std::chrono::steady_clock::now(), status);
        FAIL() << "the render runs no thread but its main one";
      }
      const bool core = coresHere && dumpsCore(signal) && mayDumpAnyCore(child);
      if (thread)
        ::syscall(SYS_tgkill, child, threads[1], signal);
      else
        ::kill(child, signal);
      ASSERT_TRUE(waitUntil(child, std::chrono::steady_clock::now() + std::chrono::seconds(120), status))
          << "the render still ran 120 s after the signal";
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << describeStatus(status);
      if (core) {
        EXPECT_TRUE(WCOREDUMP(status)) << "no core, though one lands in " << own << " and may be dumped";
      }
      EXPECT_FALSE(std::filesystem::exists(output));
      EXPECT_EQ(temporaryFiles(own), std::vector<std::string>());
    }

  // The folder moved aside while the render writes, and a link to another
  // folder put at its name, which holds a file of the temporary file's
  // name: the signal removes the temporary file where it was made, and
  // leaves the other folder's file alone.
  {
    SCOPED_TRACE("the output's folder moved aside while it writes");
    const std::string own = folder + "/moved";
    const std::string aside = folder + "/moved-aside";
    const std::string other = folder + "/moved-other";
    pid_t child = -1;
    ASSERT_NO_FATAL_FAILURE(startWritingRender(endless, own, child));
    const std::vector<std::string> made = temporaryFiles(own);
    int status = 0;
    if (made.size() != 1) {
      waitUntil(child, std::chrono::steady_clock::now(), status);
      FAIL() << made.size() << " temporary files where the render writes";
    }
    const std::string name = std::filesystem::path(made.front()).filename().string();
    ASSERT_TRUE(std::filesystem::create_directory(other));
    std::ofstream(other + "/" + name) << "other's";
    const bool moved = ::rename(own.c_str(), aside.c_str()) == 0 && ::symlink(other.c_str(), own.c_str()) == 0;
    ::kill(child, SIGTERM);
    ASSERT_TRUE(waitUntil(child, std::chrono::steady_clock::now() + std::chrono::seconds(120), status))
        << "the render still ran 120 s after the signal";
    ASSERT_TRUE(moved) << std::strerror(errno);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << describeStatus(status);
    EXPECT_EQ(temporaryFiles(aside), std::vector<std::string>());
    std::ifstream kept(other + "/" + name);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "other's");
  }

  for (bool blocked : {false, true}) {
    SCOPED_TRACE(blocked ? "every ending signal blocked from the start" : "every ending signal ignored from the start");
    const std::string own = folder + (blocked ? "/blocked" : "/ignored");
    ASSERT_TRUE(std::filesystem::create_directory(own));
    const std::string output = own + "/out.wav";
    RenderStart start;
    (blocked ? start.blocked : start.ignored) = endingSignals();
    const pid_t child = startRender(finite(output), own, start);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_TRUE(waitUntilWriting(child, own, status))
        << "the render wrote nothing within 60 s (" << describeStatus(status) << ")";
    const std::vector<pid_t> threads = threadsOf(child);
    for (int signal : endingSignals())
      for (pid_t thread : threads)
        ::syscall(SYS_tgkill, child, thread, signal);
    ASSERT_TRUE(waitUntil(child, std::chrono::steady_clock::now() + std::chrono::seconds(120), status))
        << "the render still ran 120 s after the signals";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describeStatus(status);
    zan::CWaveFile written;
    zan::CError* unread = written.openFile(zan::CString(output.c_str()));
    EXPECT_EQ(unread, nullptr);
    zan::CError::destroy(unread);
    EXPECT_EQ(written.frameCount(), frames);
    EXPECT_EQ(temporaryFiles(own), std::vector<std::string>());
  }
}

// How a program ended and what it wrote to standard error.
struct LimitedRun
{
  int status = -1; // as waitpid gives it; -1 when it did not start
  std::string err;
};

// words (the program first) run in folder under a file-size limit of limit
// bytes, SIGXFSZ at its default or ignored from the start, standard error
// through a pipe (a file there would meet the limit too); killed after
// 120 s.
inline LimitedRun runUnderFileSizeLimit(const std::vector<std::string>& words, const std::string& folder,
                                        rlim_t limit, bool ignored)
{
  LimitedRun run;
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return run;
  RenderStart start;
  start.fileSizeLimit = limit;
  start.errors = ends[1];
  if (ignored)
    start.ignored = {SIGXFSZ};
  const pid_t child = startRender(words, folder, start);
  ::close(ends[1]);
  if (child > 0 && !waitUntil(child, std::chrono::steady_clock::now() + std::chrono::seconds(120), run.status))
    run.err = "still running after 120 s\n";
  // One line fits in the pipe: read once it ended.
  run.err += readAll(ends[0]);
  ::close(ends[0]);
  return run;
}

// An output that reaches the file-size limit (ulimit -f) fails with one line
// naming it, answer 1, with SIGXFSZ at its default and ignored alike: a
// limit of 0 (ulimit -f 0), one where a block of samples starts (its write
// raises SIGXFSZ at the writing thread: the tool lets its own pass and the
// write fails) and one that a block's write crosses (it comes back short,
// with no signal). The tool does not write again. Nothing is left: neither
// the temporary file nor an output. tool is the name the tool's lines start
// with.
inline void expectTheFileSizeLimitNamed(const RenderInto& finite, const std::string& tool, const std::string& folder)
{
  // Where the second block of samples starts, from the file whole.
  const std::string whole = folder + "/whole.wav";
  const LimitedRun unlimited = runUnderFileSizeLimit(finite(whole), folder, RLIM_INFINITY, false);
  ASSERT_TRUE(WIFEXITED(unlimited.status) && WEXITSTATUS(unlimited.status) == 0)
      << describeStatus(unlimited.status) << ": " << unlimited.err;
  zan::CWaveFile written;
  zan::CError* unread = written.openFile(zan::CString(whole.c_str()));
  ASSERT_EQ(unread, nullptr);
  ASSERT_GT(written.frameCount(), int64_t(2 * zan::CWaveFile::kBlockFrames));
  const rlim_t blockStart = rlim_t(written.dataOffset()) + rlim_t(zan::CWaveFile::kBlockFrames) * written.blockAlign();
  struct Limit
  {
    const char* what;
    rlim_t bytes;
  };
  const Limit limits[] = {{"ulimit -f 0", 0}, {"a limit a block's write starts at", blockStart},
                          {"a limit a block's write crosses", 100 * 1024}};
  for (const Limit& limit : limits)
    for (bool ignored : {false, true}) {
      SCOPED_TRACE(std::string(limit.what) + (ignored ? ", SIGXFSZ ignored" : ", SIGXFSZ at its default"));
      const std::string own = folder + "/limit-" + std::to_string(limit.bytes) + (ignored ? "-ignored" : "");
      ASSERT_TRUE(std::filesystem::create_directory(own));
      const std::string output = own + "/out.wav";
      const LimitedRun run = runUnderFileSizeLimit(finite(output), own, limit.bytes, ignored);
      EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << describeStatus(run.status);
      EXPECT_EQ(run.err, tool + ": cannot write " + output +
                             ": the output reached the file-size limit (ulimit -f) of " + std::to_string(limit.bytes) +
                             " bytes\n");
      EXPECT_FALSE(std::filesystem::exists(output));
      EXPECT_EQ(temporaryFiles(own), std::vector<std::string>());
    }
}

// The fields of /proc/PID/stat after the program's name in parentheses
// (the state first, then the parent; the exit code 50th); none once the
// process is gone.
inline std::vector<std::string> statFieldsOf(const std::string& pid)
{
  std::ifstream file("/proc/" + pid + "/stat");
  std::string line;
  std::getline(file, line);
  std::istringstream fields(line.substr(std::min(line.size(), line.rfind(')') + 1)));
  std::vector<std::string> after;
  for (std::string field; fields >> field;)
    after.push_back(field);
  return after;
}

// The processes whose parent is pid.
inline std::vector<pid_t> childrenOf(pid_t pid)
{
  std::vector<pid_t> children;
  std::error_code gone;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", gone)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const std::vector<std::string> fields = statFieldsOf(name);
    if (fields.size() >= 2 && fields[1] == std::to_string(pid))
      children.push_back(pid_t(std::stol(name)));
  }
  return children;
}

// Waits up to 60 s until process pid, a child of another, has ended and
// waits for its parent to reap it (a zombie); its status as waitpid would
// give it, or false when it still ran by then or its parent reaped it
// first.
inline bool waitUntilEnded(pid_t pid, int& status)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<std::string> after = statFieldsOf(std::to_string(pid));
    if (after.empty())
      return false;
    if (after.size() >= 50 && after[0] == "Z") {
      status = std::stoi(after[49]);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A plug-in's helper that the render forked without exec inherits the
// render's handlers: SIGTERM, SIGINT or SIGHUP sent to it ends it as the
// signal's default does, while the render goes on writing its file, which
// the helper leaves alone. The render's own cleanup still works: SIGTERM to
// it then ends it without its temporary file. endless renders with a
// plug-in that forks one such helper; every wait is bounded.
inline void expectAForkedHelperEndsByItsSignals(const RenderInto& endless, const std::string& folder)
{
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    const std::string own = folder + "/helper-" + std::to_string(signal);
    pid_t child = -1;
    ASSERT_NO_FATAL_FAILURE(startWritingRender(endless, own, child));
    int status = 0;
    const std::vector<pid_t> helpers = childrenOf(child);
    if (helpers.size() != 1) {
      waitUntil(child, std::chrono::steady_clock::now(), status);
      FAIL() << "the render has " << helpers.size() << " child processes, not its plug-in's helper alone";
    }
    ::kill(helpers[0], signal);
    int helperStatus = 0;
    const bool ended = waitUntilEnded(helpers[0], helperStatus);
    EXPECT_TRUE(ended) << "the helper still ran 60 s after the signal, or the render reaped it (ending)";
    if (ended) {
      EXPECT_TRUE(WIFSIGNALED(helperStatus) && WTERMSIG(helperStatus) == signal) << describeStatus(helperStatus);
    }
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the render ended: " << describeStatus(status);
    EXPECT_TRUE(writingTemporaryFile(own)) << "the render's temporary file went";
    ::kill(child, SIGTERM);
    ASSERT_TRUE(waitUntil(child, std::chrono::steady_clock::now() + std::chrono::seconds(120), status))
        << "the render still ran 120 s after SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << describeStatus(status);
    EXPECT_EQ(temporaryFiles(own), std::vector<std::string>());
  }
}

} // namespace zantest
