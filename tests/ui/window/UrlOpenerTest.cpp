// "ui:url-opener": what reaches the browser, through a fake xdg-open on PATH,
// and whether it started.

#include "tests/core/ObjectTestUtil.h"
#include "tests/ui/HostLikeProcess.h"

#include "Sources/UI/Window/UrlOpener.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using zantest::firstLine;

class UrlOpenerTest : public zantest::ObjectWorld
{
protected:
  void SetUp() override
  {
    ObjectWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"ui:url-opener", &zan::CURLOpener::createObject, &zan::CURLOpener::initObjectClass}, {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    opener = add(root, "url-opener", "ui:url-opener");
    ASSERT_NE(opener, nullptr);

    // The fake browser starter: appends its argument count and arguments,
    // one a line, to a log beside it.
    char pattern[] = "/tmp/zan-url-opener-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    log = dir + "/log";
    const std::string script = dir + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                             "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> \"$(dirname \"$0\")/log.part\"\n"
                             "mv \"$(dirname \"$0\")/log.part\" \"$(dirname \"$0\")/log\"\n";
    chmod(script.c_str(), 0755);
    const char* path = getenv("PATH");
    oldPath = path != nullptr ? path : "";
    setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
  }

  void TearDown() override
  {
    setenv("PATH", oldPath.c_str(), 1);
    unlink((dir + "/xdg-open").c_str());
    unlink(log.c_str());
    unlink((dir + "/log.part").c_str());
    rmdir(dir.c_str());
    ObjectWorld::TearDown();
  }

  void open(const char* url)
  {
    ASSERT_EQ(firstLine(opener->setAttribute(zan::CString("url"), zan::CString(url), true)), "");
    EXPECT_EQ(firstLine(opener->runEvent(zan::CString("open-url"))), "");
  }

  // The log once the fake has written it (the child runs on its own).
  std::string waitForLog()
  {
    for (int i = 0; i < 2000; ++i) {
      std::ifstream in(log);
      if (in) {
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
      }
      usleep(5000);
    }
    return "(no log)";
  }

  zan::CObject* opener = nullptr;
  std::string dir;
  std::string log;
  std::string oldPath;
};

TEST_F(UrlOpenerTest, WebAddressesReachTheStarterAsOneArgumentAndOthersNever)
{
  // Refused addresses start nothing, so the log holds only the accepted one after them.
  for (const char* refused : {"file:///etc", "", "ftp://x.org/", "javascript:alert(1)", "http://", "http://a\nb"})
    open(refused);
  open("http://a b/?x=1&y=2");
  EXPECT_EQ(waitForLog(), "1\nhttp://a%20b/?x=1&y=2\n");
}

TEST_F(UrlOpenerTest, ShellCharactersStayText)
{
  open("https://x.org/a;touch$p|b'c\"d`e`&f>g");
  EXPECT_EQ(waitForLog(), "1\nhttps://x.org/a;touch$p|b'c\"d`e`&f>g\n");
}

// The threads of this process, from the kernel's list.
int threadCount()
{
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks))
      count += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

// A browser starter that is still running when the call returns leaves no
// thread of ours and no child of ours behind: nothing of the module's is
// left to run, or to reap, once it is unloaded.
TEST_F(UrlOpenerTest, AStarterStillRunningLeavesNoThreadOrChildOfOurs)
{
  const std::string started = dir + "/started";
  std::ofstream(dir + "/xdg-open") << "#!/bin/sh\n"
                                      "touch \"$(dirname \"$0\")/started\"\n"
                                      "sleep 2\n";
  const int before = threadCount();
  ASSERT_TRUE(zan::CURLOpener::launchBrowser("https://x.org/"));
  EXPECT_EQ(threadCount(), before);
  bool running = false;
  for (int i = 0; i < 2000 && !running; ++i) {
    running = access(started.c_str(), F_OK) == 0;
    if (!running)
      usleep(5000);
  }
  EXPECT_TRUE(running) << "the starter ran";
  EXPECT_EQ(threadCount(), before);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD) << "the starter is not our child";
  unlink(started.c_str());
}

// The browser outlives the call by hours: it must not keep the host's
// blocked signals, ignored signals (hosts ignore SIGPIPE) or descriptors.
TEST_F(UrlOpenerTest, TheStarterInheritsNoBlockedOrIgnoredSignalAndNoDescriptorOfOurs)
{
  const std::string script = dir + "/xdg-open";
  unlink(script.c_str());
  ASSERT_EQ(symlink(ZAN_INHERITANCE_REPORT, script.c_str()), 0);
  bool started = false;
  {
    const zantest::HostLikeProcess host;
    ASSERT_GE(host.hostFile, 0);
    started = zan::CURLOpener::launchBrowser("https://x.org/");
  }
  EXPECT_TRUE(started);
  EXPECT_EQ(waitForLog(), zantest::kInheritedNothing);
}

// Whether the browser starter started is the opener's answer: a starter
// that runs says yes, a missing one and one the system cannot run say no
// (the caller then shows the address to open by hand).
TEST_F(UrlOpenerTest, TheAnswerSaysWhetherTheStarterStarted)
{
  ASSERT_EQ(firstLine(opener->setAttribute(zan::CString("url"), zan::CString("https://x.org/"), true)), "");
  auto* url = static_cast<zan::CURLOpener*>(opener);
  EXPECT_TRUE(url->openUrl());
  EXPECT_EQ(waitForLog(), "1\nhttps://x.org/\n");

  const std::string script = dir + "/xdg-open";
  std::ofstream(script) << "#!/nonexistent/interpreter\n";
  EXPECT_FALSE(url->openUrl()) << "an interpreter that is not there";
  unlink(script.c_str());
  setenv("PATH", dir.c_str(), 1);
  EXPECT_FALSE(url->openUrl()) << "no xdg-open on PATH";
  ASSERT_EQ(firstLine(opener->setAttribute(zan::CString("url"), zan::CString("file:///etc"), true)), "");
  std::ofstream(script) << "#!/bin/sh\n";
  chmod(script.c_str(), 0755);
  EXPECT_FALSE(url->openUrl()) << "no web address";
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD) << "no child of ours is left behind";
}

TEST(UrlOpenerAddress, OnlyWebAddressesWithBlanksEscaped)
{
  const struct
  {
    const char* url;
    bool ok;
    const char* address;
  } cases[] = {
      {"http://a b/", true, "http://a%20b/"},
      {"HTTPS://x.org/?q=1&r=2", true, "HTTPS://x.org/?q=1&r=2"},
      {"file:///etc", false, ""},
      {"https:/x", false, ""},
      {"http://x/\t", false, ""},
      {"http://x/\x7F", false, ""},
      {"xhttp://x", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::string address;
    EXPECT_EQ(zan::CURLOpener::browserAddress(c.url, address), c.ok);
    if (c.ok) {
      EXPECT_EQ(address, c.address);
    }
  }
}

} // namespace
