// The tests' runner of programs: its bound ends everything the program
// started, a program given no input reads none of this process's, and a run
// whose status could not be read fails.

#include "tests/core/ProgramRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// This process adopts the orphans of its children while it lives, so that a
// test can reap a grandchild whose parent ended.
class AdoptedOrphans
{
public:
  AdoptedOrphans() { mAdopting = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }
  ~AdoptedOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
  AdoptedOrphans(const AdoptedOrphans&) = delete;
  AdoptedOrphans& operator=(const AdoptedOrphans&) = delete;

  bool adopting() const { return mAdopting; }

private:
  bool mAdopting = false;
};

// A program whose child holds on past the bound: the whole group is killed
// at the bound, the run answers 137 and says so. The child, a sleep that
// prints nothing, is killed whether the program waits for it with its
// output in a file or ends at once leaving it the output pipe.
TEST(ProgramRun, TheBoundKillsEverythingTheProgramStartedAndSaysSo)
{
  AdoptedOrphans orphans;
  ASSERT_TRUE(orphans.adopting());
  struct Case
  {
    const char* what;
    const char* script;
    bool outputPipe;
  };
  const Case cases[] = {
      {"the program waits for its child", "/bin/sleep 1000 & echo $!; wait", false},
      {"the program ends, its child holding the output pipe", "/bin/sleep 1000 & echo $!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zantest::ProgramStreams streams;
    streams.outputPipe = c.outputPipe;
    const zantest::ProgramRun run =
        zantest::runProgram("/bin/sh", {"-c", c.script}, streams, std::chrono::seconds(3));
    EXPECT_EQ(run.status, 137);
    EXPECT_EQ(run.err, "/bin/sh killed after 3 s, with its process group\n");
    const pid_t sleeper = pid_t(std::atol(run.out.c_str()));
    ASSERT_GT(sleeper, 0) << "the script printed no child: " << run.out;
    // A sleeper the bound missed ends of this signal instead: the wait
    // below never outlasts the case.
    ::kill(sleeper, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(sleeper, &status, 0), sleeper);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << zantest::describeStatus(status);
  }
}

// With no input given, the program reads /dev/null, not this process's
// input: in a group of its own it would stop at a read of a terminal.
TEST(ProgramRun, AProgramGivenNoInputReadsNothing)
{
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  const int typed = zantest::pipeHolding("typed at the test\n");
  ASSERT_GE(typed, 0);
  ASSERT_EQ(::dup2(typed, STDIN_FILENO), STDIN_FILENO);
  ::close(typed);
  const zantest::ProgramRun run = zantest::runBounded("/bin/cat", {});
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
}

// A run whose status waitpid cannot give (SIGCHLD ignored: the kernel
// reaps the program itself) fails, saying so, rather than reading as 0.
TEST(ProgramRun, AStatusThatCannotBeReadFailsTheRun)
{
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction previous = {};
  ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &previous), 0);
  const zantest::ProgramRun run = zantest::runBounded("/bin/true", {});
  ::sigaction(SIGCHLD, &previous, nullptr);
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(run.err, "/bin/true: its status could not be read: No child processes\n");
}

} // namespace
