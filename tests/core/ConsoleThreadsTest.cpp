/*
 * Starts four threads that each write 300 distinct lines ending in 40 dots to the log file, then
 * reads the file back to check that each line still ends in its dots and that all 1200 distinct
 * lines arrived.
 */
#include "Sources/Core/Runtime/Console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Writers on several threads: every line arrives whole, none is lost.
TEST(ConsoleThreads, ConcurrentLinesArriveWhole)
{
  const std::string path = testing::TempDir() + "console-threads-" + std::to_string(getpid()) + ".log";
  zan::resetConsole();
  zan::setConsoleLogPath(path.c_str());
  constexpr int kThreads = 4;
  constexpr int kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        const std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) + std::string(40, '.');
        zan::writeConsole(line.c_str(), true);
      }
    });
  for (std::thread& t : threads)
    t.join();
  // Clearing the path stops any later write from landing in the file being read.
  zan::setConsoleLogPath("");

  std::ifstream in(path);
  std::set<std::string> seen;
  std::string line;
  while (std::getline(in, line)) {
    // A line spliced from two writers would lose its trailing dots or add an extra entry to the
    // set.
    EXPECT_EQ(line.substr(line.size() - 40), std::string(40, '.')) << line;
    seen.insert(line);
  }
  EXPECT_EQ(seen.size(), size_t(kThreads * kLines));
  std::remove(path.c_str());
}

} // namespace
