/*
 * Checks the global console functions: with no log path and no sink a write goes nowhere, a sink
 * gets each text and one clear per reset, and the log file is truncated by the first write after a
 * reset while file descriptor 2 still refers to the same file. Each test's teardown empties the
 * path and the sink and resets the console, so no test sees another's state.
 */
#include "Sources/Core/Runtime/Console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string fileText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Sink : zan::CConsole
{
  std::vector<std::string> texts;
  int clears = 0;
  void clear() override { ++clears; }
  void addText(const char* text) override { texts.emplace_back(text); }
};

struct ConsoleTest : testing::Test
{
  // The process id in the name keeps test processes running side by side from sharing one log
  // file.
  std::string path = testing::TempDir() + "console-test-" + std::to_string(getpid()) + ".log";
  void TearDown() override
  {
    zan::setConsoleLogPath("");
    zan::setConsoleSink(nullptr);
    zan::resetConsole();
    std::remove(path.c_str());
  }
};

TEST_F(ConsoleTest, WithoutPathOrSinkNothingHappens)
{
  EXPECT_STREQ(zan::getConsoleLogPath(), "");
  zan::writeConsole("discarded", true);
  EXPECT_FALSE(std::ifstream(path).good());
}

TEST_F(ConsoleTest, SinkGetsEachTextAndTheClear)
{
  Sink sink;
  zan::setConsoleSink(&sink);
  zan::writeConsole("one", true);
  // A false second argument ends no line, as the file test shows: "second" and " third" end up
  // together as "second third".
  zan::writeConsole("two", false);
  zan::resetConsole();
  EXPECT_EQ(sink.texts, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(sink.clears, 1);
}

TEST_F(ConsoleTest, LogFileTruncatesOnFirstWriteAfterResetAndLeavesStderrAlone)
{
  struct stat before;
  // Comparing inode and device of descriptor 2 before and after shows the log file never replaced
  // stderr.
  ASSERT_EQ(fstat(2, &before), 0);
  {
    std::ofstream old(path);
    old << "left over from an earlier run\n";
  }
  zan::resetConsole();
  zan::setConsoleLogPath(path.c_str());
  EXPECT_EQ(zan::getConsoleLogPath(), path);
  zan::writeConsole("first", true);
  zan::writeConsole("second", false);
  zan::writeConsole(" third", true);
  EXPECT_EQ(fileText(path), "first\nsecond third\n");
  zan::resetConsole();
  zan::writeConsole("anew", true);
  EXPECT_EQ(fileText(path), "anew\n");

  struct stat after;
  ASSERT_EQ(fstat(2, &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_dev, after.st_dev);
}

} // namespace
