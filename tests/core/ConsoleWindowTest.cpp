/*
 * Checks that the console window keeps only its newest 250 lines and shows them oldest first, each
 * followed by a carriage return with one more at the end. It also checks that the window works as
 * the console sink while its own thread, named "console", runs.
 */
#include "Sources/Core/Runtime/ConsoleWindow.h"
#include "Sources/Core/Runtime/ThreadNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string expectedDisplay(int from, int to)
{
  std::string text;
  for (int i = from; i < to; ++i)
    text += "line " + std::to_string(i) + "\r";
  return text + "\r";
}

TEST(ConsoleWindow, KeepsTheLast250LinesOldestFirst)
{
  zan::CConsoleWindow window;
  for (int i = 0; i < 300; ++i)
    window.addText(("line " + std::to_string(i)).c_str());
  EXPECT_EQ(window.countLines(), 250);
  EXPECT_EQ(std::string(window.getDisplayText().narrow()), expectedDisplay(50, 300));

  window.clear();
  EXPECT_EQ(window.countLines(), 0);
  EXPECT_EQ(std::string(window.getDisplayText().narrow()), "\r");
}

TEST(ConsoleWindow, AsTheConsoleSinkOnItsOwnThread)
{
  zan::CConsoleWindow window;
  ASSERT_EQ(window.runThread(false), nullptr);
  EXPECT_EQ(std::string(zan::getThreadName(window.getHandle()).narrow()), "console");
  zan::setConsoleSink(&window);
  for (int i = 0; i < 3; ++i)
    zan::writeConsole(("line " + std::to_string(i)).c_str(), true);
  EXPECT_EQ(window.countLines(), 3);
  zan::resetConsole(); // clears the sink
  EXPECT_EQ(window.countLines(), 0);
  // A write that ends no line still shows as a whole line in the window.
  zan::writeConsole("line 0", false);
  zan::setConsoleSink(nullptr);
  EXPECT_EQ(std::string(window.getDisplayText().narrow()), expectedDisplay(0, 1));
  // Destroyed while its thread runs: the destructor stops it first.
}

} // namespace
