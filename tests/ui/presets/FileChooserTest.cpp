// The desktop chooser against stand-in "zenity" and "kdialog" scripts on
// PATH: the exact arguments they get, their answers on their way to the
// requester, choosers that never end, and none at all.

#include "tests/core/TempFolder.h"
#include "tests/ui/HostLikeProcess.h"
#include "tests/ui/presets/FileDialogTestUtil.h"

#include "Sources/Platform/DesktopFileChooser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using zan::CDesktopFileChooser;
using zan::CFileChooserAnswer;
using zan::CFileChooserRequest;
using zan::CFileDialog;
using zan::CFileDialogParams;

// Upper bound, in nanoseconds (20 s), for every runUntil wait; it is reached only when an answer
// never comes, and then the ASSERT on runUntil fails instead of the test hanging.
constexpr int64_t kTimeoutNs = 20 * 1000000000LL;

// A folder that is the whole PATH, holding stand-in choosers that record
// their arguments (zero-separated) and their process id, then print the file
// "answer" and exit with the number in "status"; with a file "hang" they
// sleep instead. Only shell built-ins and absolute paths inside.
class StandIns
{
public:
  // PATH becomes this one folder, so commandFor can only find programs installed here; the default
  // answer is empty output with status 1, which the chooser reads as a cancel.
  StandIns()
  {
    const char* path = getenv("PATH");
    mOldPath = path ? path : "";
    // The third argument 1 overwrites any existing value.
    setenv("PATH", folder.path().c_str(), 1);
    setAnswer("", 1);
  }
  // If PATH was unset at construction, it is left set to an empty string rather than unset.
  ~StandIns() { setenv("PATH", mOldPath.c_str(), 1); }

  void install(const char* program)
  {
    const std::string script = folder.writeFile(program, "#!/bin/sh\n"
                                                         "d=${0%/*}\n"
                                                         "echo $$ > \"$d/pid\"\n"
                                                         "printf '%s\\0' \"$@\" > \"$d/args\"\n"
                                                         "if [ -e \"$d/hang\" ]; then exec /bin/sleep 1000; fi\n"
                                                         "while IFS= read -r line; do printf '%s\\n' \"$line\"; done < \"$d/answer\"\n"
                                                         "read s < \"$d/status\"\n"
                                                         "exit $s\n");
    // Without the execute bits the chooser could not run the script.
    chmod(script.c_str(), 0755);
  }
  // The stand-in that reports what it inherited, as program.
  bool installReport(const char* program)
  {
    // Fails if the name already exists in the folder, so it cannot be combined with install for
    // the same program.
    return symlink(ZAN_INHERITANCE_REPORT, (folder.path() + "/" + program).c_str()) == 0;
  }
  // Both files are read on each run, so a test can change the answer between requests with the
  // same script installed.
  void setAnswer(const std::string& answer, int status)
  {
    folder.writeFile("answer", answer);
    folder.writeFile("status", std::to_string(status) + "\n");
  }
  // Only the file's existence matters; its content stays empty.
  void hang() { folder.writeFile("hang", ""); }

  // Splits the recorded arguments at each zero byte. Every argument ends with one, so nothing
  // empty follows the last, and a missing file gives an empty list.
  std::vector<std::string> arguments() const
  {
    const std::string all = read("args");
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
      out.push_back(all.substr(start, end - start));
    return out;
  }
  // atoi gives 0 for a missing or still empty file, which is why callers poll until the pid is
  // above zero.
  pid_t pid() const { return pid_t(atoi(read("pid").c_str())); }
  bool exists(const char* name) const { return access((folder.path() + "/" + name).c_str(), F_OK) == 0; }
  // A missing file yields an empty string.
  std::string read(const char* name) const
  {
    std::ifstream in(folder.path() + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Public so tests can build full paths such as the expected command in the folder.
  zantest::TempFolder folder;

private:
  std::string mOldPath;
};

// Collects every answer the chooser delivers; the context pointer given to start must point to an
// Answers.
struct Answers
{
  std::vector<std::pair<uint32_t, CFileChooserAnswer>> got;
  static void keep(void* context, uint32_t id, const CFileChooserAnswer& answer)
  {
    static_cast<Answers*>(context)->got.emplace_back(id, answer);
  }
  // count2 and any are predicates for CMainLoop::runUntil, called with the same context.
  static bool count2(void* context) { return static_cast<Answers*>(context)->got.size() >= 2; }
  static bool any(void* context) { return !static_cast<Answers*>(context)->got.empty(); }
};

// True only when the process is no unreaped child of ours and no longer exists at all, so it
// proves the chooser both ended and reaped it.
bool gone(pid_t pid)
{
  // Cleared so a stale errno cannot satisfy the ECHILD test.
  errno = 0;
  // A child that has exited but was not reaped makes waitpid return 0 or its pid, and that gives
  // false.
  const bool reapedByUs = waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
  return reapedByUs && kill(pid, 0) < 0 && errno == ESRCH;
}

// File types are left empty; callers set them when a case needs them.
CFileChooserRequest request(uint32_t mode, const char* folder, const char* name, bool multi = false)
{
  CFileChooserRequest r;
  r.mode = mode;
  r.startFolder = folder;
  r.fileName = name;
  r.multiSelect = multi;
  return r;
}

TEST(DesktopFileChooser, EachArgumentArrivesAsItIs)
{
  using V = std::vector<std::string>;
  const std::vector<std::pair<std::string, std::string>> preset = {{"cpf", "Compressed preset files"}};
  const std::vector<std::pair<std::string, std::string>> two = {{"cpf", "Compressed preset files"}, {"txt", ""}};
  // Each case pairs a request with the exact argument list the program must receive. Zenity gets a
  // --filename of folder plus name, with "./" standing in for an empty folder and put before a
  // relative one, and a '|' in a description becomes a space. An empty description falls back to
  // the pattern. Kdialog gets "pattern|description" lines joined by line feeds, and no filter
  // argument when there are no types.
  const struct
  {
    const char* program;
    CFileChooserRequest request;
    std::vector<std::pair<std::string, std::string>> types;
    V expected;
  } cases[] = {
      {"zenity", request(CFileChooserRequest::kOpen, "/start", "-x;$(touch pwned)'\"q`touch pwned`"), preset,
       V{"--file-selection", "--filename=/start/-x;$(touch pwned)'\"q`touch pwned`",
         "--file-filter=Compressed preset files (*.cpf) | *.cpf"}},
      {"zenity", request(CFileChooserRequest::kSave, "/s/", "my preset"), {{"csv", "Comma|separated"}},
       V{"--file-selection", "--save", "--filename=/s/my preset", "--file-filter=Comma separated (*.csv) | *.csv"}},
      {"zenity", request(CFileChooserRequest::kOpen, "", "", true), two,
       V{"--file-selection", "--multiple", "--separator=\n", "--filename=./",
         "--file-filter=Compressed preset files (*.cpf) | *.cpf", "--file-filter=*.txt | *.txt"}},
      // A damaged remembered folder never reads as an option.
      {"zenity", request(CFileChooserRequest::kFolder, "-rf", "ignored"), preset,
       V{"--file-selection", "--directory", "--filename=./-rf/"}},
      {"kdialog", request(CFileChooserRequest::kOpen, "/start", "name", true), two,
       V{"--multiple", "--separate-output", "--getopenfilename", "/start/name",
         "*.cpf|Compressed preset files\n*.txt|*.txt"}},
      {"kdialog", request(CFileChooserRequest::kSave, "/start", "-n"), preset,
       V{"--getsavefilename", "/start/-n", "*.cpf|Compressed preset files"}},
      {"kdialog", request(CFileChooserRequest::kFolder, "/start", ""), {}, V{"--getexistingdirectory", "/start/"}},
  };
  // A fresh folder, loop and chooser per case, so no state or process carries over.
  for (const auto& c : cases) {
    // Labels failures with the program and the last expected argument, which differs in every
    // case.
    SCOPED_TRACE(std::string(c.program) + " " + c.expected.back());
    StandIns standIns;
    standIns.install(c.program);
    standIns.setAnswer("", 1);
    zan::CMainLoop loop;
    CDesktopFileChooser chooser;
    CFileChooserRequest r = c.request;
    r.fileTypes = c.types;
    Answers answers;
    std::string failure;
    // The id 7 must come back unchanged with the answer.
    ASSERT_TRUE(chooser.start(7, r, &Answers::keep, &answers, failure)) << failure;
    EXPECT_TRUE(answers.got.empty()); // never inside start
    // The answer only arrives through the loop, which reaps the child and delivers it.
    ASSERT_TRUE(loop.runUntil(&Answers::any, &answers, kTimeoutNs));
    EXPECT_EQ(standIns.arguments(), c.expected);
    EXPECT_EQ(answers.got[0].first, 7u);
    // Empty output with status 1 must read as a cancel.
    EXPECT_EQ(answers.got[0].second.kind, CFileChooserAnswer::kCancelled);
    // The file name's shell syntax must reach the program as one plain argument; had any shell run
    // it, a file named pwned would exist in the folder.
    EXPECT_FALSE(standIns.exists("pwned"));
    // By the time the answer arrives, the chooser itself must have reaped the child.
    EXPECT_TRUE(gone(standIns.pid()));
    // Once the child is reaped, no timer may stay behind in the loop.
    EXPECT_EQ(loop.timerCount(), 0); // nothing left to watch
  }
}

TEST(DesktopFileChooser, ZenityIsPreferredAndWithoutEitherNothingStarts)
{
  // Nothing is installed, so PATH holds no chooser at all.
  StandIns standIns;
  CFileChooserRequest r = request(CFileChooserRequest::kOpen, "/", "");
  std::vector<std::string> command;
  EXPECT_FALSE(CDesktopFileChooser::commandFor(r, command));
  zan::CMainLoop loop;
  CDesktopFileChooser chooser;
  std::string failure;
  // A null context is fine here because start fails before it could deliver any answer.
  EXPECT_FALSE(chooser.start(1, r, &Answers::keep, nullptr, failure));
  // What is missing and what to install.
  for (const char* said : {"neither zenity nor kdialog", "package zenity", "kdialog (KDE)", "apt install"})
    EXPECT_NE(failure.find(said), std::string::npos) << said << " in: " << failure;
  EXPECT_EQ(loop.timerCount(), 0);

  // Kdialog goes in first, so zenity being picked shows a preference and not installation order.
  standIns.install("kdialog");
  standIns.install("zenity");
  ASSERT_TRUE(CDesktopFileChooser::commandFor(r, command));
  EXPECT_EQ(command.at(0), standIns.folder.path() + "/zenity");
}

// InheritanceReport's report without the C library's own signals (those
// below SIGRTMIN): glibc's posix_spawn leaves them ignored in every child it
// starts, and a glibc program sets its handlers before it uses them.
std::string withoutLibcSignals(std::string report)
{
  // Reads the 16 hex digits after the 8-character "SigIgn:\t" label; bit n-1 stands for signal n.
  const size_t at = report.find("SigIgn:\t");
  // A report without the label is returned unchanged.
  if (at == std::string::npos)
    return report;
  const size_t start = at + 8;
  uint64_t ignored = std::stoull(report.substr(start, 16), nullptr, 16);
  // Clears the bits for signals 32 up to SIGRTMIN-1; with SIGRTMIN at 34 that is bits 31 and 32.
  for (int signal = 32; signal < SIGRTMIN; ++signal)
    ignored &= ~(uint64_t(1) << (signal - 1));
  // 16 digits plus the terminator; the fixed width keeps the replaced span the same length.
  char hex[17];
  snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(ignored));
  return report.replace(start, 16, hex);
}

// A chooser stays open for as long as the user takes: it must not hold the
// host's blocked signals, ignored signals (hosts ignore SIGPIPE) or
// descriptors.
TEST(DesktopFileChooser, TheChooserInheritsNoBlockedOrIgnoredSignalAndNoDescriptorOfOurs)
{
  StandIns standIns;
  // The report runs under the name zenity, so the chooser picks it.
  ASSERT_TRUE(standIns.installReport("zenity"));
  zan::CMainLoop loop;
  CDesktopFileChooser chooser;
  Answers answers;
  std::string failure;
  bool started = false;
  {
    // The chooser is started while the host-like state exists, so that is the state in effect when
    // the child is spawned; it ends before the loop runs.
    const zantest::HostLikeProcess host;
    ASSERT_GE(host.hostFile, 0);
    started = chooser.start(1, request(CFileChooserRequest::kOpen, "/", ""), &Answers::keep, &answers, failure);
  }
  ASSERT_TRUE(started) << failure;
  ASSERT_TRUE(loop.runUntil(&Answers::any, &answers, kTimeoutNs));
  // Whatever the report wrote is compared after the C library's own signals are masked out.
  EXPECT_EQ(withoutLibcSignals(standIns.read("log")), zantest::kInheritedNothing);
}

// The child is started under a loop that is destroyed before it answers.
TEST(DesktopFileChooser, ChildrenOfALoopThatClosedAreWatchedFromTheNextOne)
{
  StandIns standIns;
  standIns.install("zenity");
  standIns.setAnswer("/a/b.cpf\n", 0);
  CDesktopFileChooser chooser;
  Answers answers;
  std::string failure;
  {
    zan::CMainLoop first;
    // The first loop ends here while the first script may still be running.
    ASSERT_TRUE(chooser.start(1, request(CFileChooserRequest::kOpen, "/", ""), &Answers::keep, &answers, failure));
  }
  zan::CMainLoop second;
  ASSERT_TRUE(chooser.start(2, request(CFileChooserRequest::kOpen, "/", ""), &Answers::keep, &answers, failure));
  // Both answers, the orphaned child's as well, must arrive through the second loop.
  ASSERT_TRUE(second.runUntil(&Answers::count2, &answers, kTimeoutNs));
  for (const auto& [id, answer] : answers.got) {
    EXPECT_EQ(answer.kind, CFileChooserAnswer::kChosen) << id;
    EXPECT_EQ(answer.paths, std::vector<std::string>{"/a/b.cpf"}) << id;
  }
  // Both children have been reaped and nothing is still tracked.
  EXPECT_EQ(chooser.runningCount(), 0);
}

// Single mode needs exactly one absolute path, with an optional trailing line feed, and keeps
// spaces. Multi mode splits same-folder lines into the folder followed by the bare names; a file
// at the root gives an empty folder. Empty input, a lone line feed, a relative path, an empty
// line, a trailing slash or an embedded zero byte fail, as do two lines in single mode, and a
// failure leaves the list empty.
TEST(ChooserAnswer, PathLists)
{
  using V = std::vector<std::string>;
  const struct
  {
    std::string bytes;
    bool multi;
    bool ok;
    V paths;
  } cases[] = {
      {"/a/b.cpf\n", false, true, V{"/a/b.cpf"}},
      {"/a/b c.cpf", false, true, V{"/a/b c.cpf"}},
      {"/a/b\n/a/c\n", true, true, V{"/a", "b", "c"}},
      {"/a/b\n", true, true, V{"/a", "b"}},
      {"/b\n", true, true, V{"", "b"}},
      {"/a/b\n/a/c\n", false, false, V{}},
      {"", false, false, V{}},
      {"\n", false, false, V{}},
      {"a/b\n", false, false, V{}},
      {"/a/b\n\n", true, false, V{}},
      {"/a/\n", true, false, V{}},
      {std::string("/a\0b", 4), false, false, V{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // The stale entry checks that the output is replaced on success and cleared on failure.
    V paths{"stale"};
    EXPECT_EQ(zan::parseChooserAnswer(c.bytes.data(), c.bytes.size(), c.multi, paths), c.ok);
    EXPECT_EQ(paths, c.paths);
  }
}

// Runs on a real clock, because the scripts are real processes the loop must wait for.
class DialogChooserTest : public zantest::FileDialogWorld
{
protected:
  DialogChooserTest() : FileDialogWorld(false) {}

  void SetUp() override
  {
    FileDialogWorld::SetUp();
    // With nullptr the dialog falls back to the desktop chooser, which the tests below reach
    // through the scripts.
    CFileDialog::setChooser(nullptr);
  }

  static bool settled(void*) { return CFileDialog::pendingCount() == 0; }

  // Asks and waits until the request is closed.
  void askAndWait(const CFileDialogParams& p)
  {
    // show must succeed and only queue the request; the chooser starts from the loop.
    ASSERT_EQ(zantest::firstLine(CFileDialog::show(requester, p)), "");
    ASSERT_TRUE(loop.runUntil(&settled, nullptr, kTimeoutNs));
    // The result event is posted after the request closes, so one more pass delivers it.
    loop.runPending();
  }

  // Built after the base class, so PATH points at the scripts' folder for all of SetUp and the
  // test.
  StandIns standIns;
};

TEST_F(DialogChooserTest, TheChoosersAnswerReachesTheRequester)
{
  standIns.install("zenity");
  const struct
  {
    const char* what;
    const char* answer;
    int status;
    bool multi;
    zantest::Params expected;
    size_t consoleLines;
  } cases[] = {
      {"one file", "/tmp/x/a.cpf\n", 0, false, {{"filename", "a.cpf"}, {"path", "/tmp/x/"}}, 0},
      {"two files", "/d/a.cpf\n/d/b.cpf\n", 0, true, {{"0", "a.cpf"}, {"1", "b.cpf"}, {"count", "2"}, {"path", "/d/"}}, 0},
      {"UTF-8 name", "/d/\xC3\xA9t\xC3\xA9.cpf\n", 0, false, {{"filename", "\xE9t\xE9.cpf"}, {"path", "/d/"}}, 0},
      {"cancel", "", 1, false, {{"<none>", ""}}, 0},
      {"failure", "/d/a.cpf\n", 3, false, {{"<none>", ""}}, 1},
      {"no path list", "relative.cpf\n", 0, false, {{"<none>", ""}}, 1},
  };
  // Failure status 3 and a relative path both end without an event but write one console line; a
  // cancel is silent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Results and console lines are cleared per case, so each expectation sees only its own
    // request.
    requester->received.clear();
    console.lines.clear();
    standIns.setAnswer(c.answer, c.status);
    CFileDialogParams p = params(CFileDialogParams::kOpen);
    p.isMultiSelect = c.multi;
    askAndWait(p);
    EXPECT_EQ(lastResult(), c.expected);
    // A cancel writes nothing; a failure status or unusable output writes one console line.
    EXPECT_EQ(console.lines.size(), c.consoleLines);
  }
}

TEST_F(DialogChooserTest, AChooserThatNeverEndsIsEndedAtUnloadAndReaped)
{
  standIns.install("zenity");
  // From now on the script sleeps instead of answering.
  standIns.hang();
  ASSERT_EQ(zantest::firstLine(CFileDialog::show(requester, params(CFileDialogParams::kOpen))), "");
  // Starts the chooser; the loop pass returns long before the script is done.
  loop.runPending();
  // The shell makes the file before it writes the number into it.
  for (int i = 0; i < 2000 && standIns.pid() <= 0; ++i)
    usleep(5000);
  // The poll above gives up after 2000 × 5 ms, that is 10 s.
  const pid_t pid = standIns.pid();
  ASSERT_GT(pid, 0);
  // After 100 ms of polling the chooser must still run and its request stay open.
  loop.runFor(100 * 1000000LL); // a few polls: it runs on
  EXPECT_EQ(kill(pid, 0), 0);
  EXPECT_EQ(CFileDialog::pendingCount(), 1u);

  // Teardown must end and reap the hanging child and deliver no answer.
  CFileDialog::teardown();
  EXPECT_TRUE(gone(pid));
  EXPECT_TRUE(requester->received.empty());
  // Restores the registry for the fixture's TearDown, which tears it down again.
  CFileDialog::setup();
}

// No script is installed, so starting fails and the install hint reaches the requester.
TEST_F(DialogChooserTest, WithoutAChooserTheRequesterHearsWhatToInstall)
{
  askAndWait(params(CFileDialogParams::kSave, "a"));
  EXPECT_EQ(console.lines.size(), 1u);
  const zantest::Params said = lastResult();
  ASSERT_EQ(said.count("title-message"), 1u);
  EXPECT_NE(said.at("title-message").find("neither zenity nor kdialog"), std::string::npos);
  // After the dispatch keys are removed, only title-message remains.
  EXPECT_EQ(said.size(), 1u);
}

} // namespace
