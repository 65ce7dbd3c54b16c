// The tests' runner of programs: its bound ends everything the program
// started, a program given no input reads none of this process's, and a run
// whose status could not be read fails. Root's checks as nobody skip only
// for a folder nobody cannot enter.

#include "tests/LackingSkip.h"
#include "tests/core/FileSystemFixtures.h"
#include "tests/core/ProgramRun.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>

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

// Where root's check as nobody cannot run (here: its rights to change user
// dropped, as a container may), the case fails saying so; it is no folder
// nobody cannot enter, whose skip would hide the rows left out.
TEST(ChildChecks, ACheckAsNobodyThatCannotRunFailsTheCase)
{
  if (::geteuid() != 0)
    ZAN_SKIP_LACKING("root") << "only root checks as nobody";
  const std::string answer = zantest::answerInChild([] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct rights[2] = {};
    if (::syscall(SYS_capget, &header, rights) != 0)
      return std::string("no capget");
    const uint32_t change = 1u << CAP_SETUID | 1u << CAP_SETGID;
    rights[0].effective &= ~change;
    rights[0].permitted &= ~change;
    rights[0].inheritable &= ~change;
    if (::syscall(SYS_capset, &header, rights) != 0)
      return std::string("no capset");
    ::testing::TestPartResultArray failures;
    std::string said;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      said = zantest::nobodyCannotEnter({"/"});
    }
    std::string answer = "said \"" + said + "\"";
    for (int i = 0; i < failures.size(); ++i)
      answer += std::string(", failed: ") + failures.GetTestPartResult(i).message();
    return answer;
  });
  EXPECT_EQ(answer, "said \"\", failed: Failed\nwhat nobody can enter was not found: could not become nobody: "
                    "Operation not permitted");
}

} // namespace
