// Every command the README shows (the lines of its indented blocks) runs as
// written against the build: in a folder of its own whose "build/plain" is
// the build tree, with HOME there too (the install goes nowhere else) and an
// "in.wav" in place, as a reader would have one. The two set-up commands,
// which make this very build, are only checked to be there as written. The
// two tools' renders of in.wav, which it calls the same, are the same.

#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tests/core/ProgramRun.h"
#include "tests/core/TempFolder.h"
#include "tests/other/WaveTestUtil.h"
#include "tools/vst3host/HostText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kSetUp = {"./scripts/run-main.sh", "./scripts/test-all.sh"};

// The lines of the README's indented blocks, in order.
std::vector<std::string> readmeCommands()
{
  std::ifstream file(std::string(ZAN_SOURCE_DIR) + "/README.md");
  EXPECT_TRUE(file.good());
  std::vector<std::string> commands;
  for (std::string line; std::getline(file, line);)
    if (line.rfind("    ", 0) == 0 && line.find_first_not_of(' ') != std::string::npos)
      commands.push_back(line.substr(4));
  return commands;
}

void writeInput(const std::string& path)
{
  constexpr int32_t kFrames = 24000;
  std::vector<double> left(kFrames, 0.0), right(kFrames, 0.0);
  for (int32_t i = 0; i < kFrames; i += 4800) {
    left[size_t(i)] = 0.5;
    right[size_t(i) + 2400] = 0.5;
  }
  zan::CWaveFile file;
  file.setFormat(48000.0, 2, 32, 32, true);
  zan::CError* e = file.createFile(zan::CString(path.c_str()));
  const double* channels[2] = {left.data(), right.data()};
  if (!e)
    e = file.writeSamples(channels, kFrames);
  if (!e)
    e = file.finishFile();
  ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e);
}

TEST(Readme, EveryCommandRunsAsWritten)
{
  const std::vector<std::string> commands = readmeCommands();
  for (const std::string& setUp : kSetUp)
    EXPECT_NE(std::find(commands.begin(), commands.end(), setUp), commands.end()) << setUp << " is not shown";
  zantest::TempFolder folder;
  const std::filesystem::path root = folder.path();
  std::filesystem::create_directories(root / "build");
  std::filesystem::create_directory_symlink(ZAN_BINARY_DIR, root / "build" / "plain");
  writeInput((root / "in.wav").string());
  for (const std::string& command : commands) {
    if (std::find(kSetUp.begin(), kSetUp.end(), command) != kSetUp.end())
      continue;
    SCOPED_TRACE(command);
    const zantest::ProgramRun run = zantest::runProgram(
        "/usr/bin/env", {"HOME=" + root.string(), "/bin/sh", "-c", "cd \"$HOME\" && " + command});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
  }
  // What the commands made is there.
  for (const char* made : {".vst3/Brindlehall Plus.vst3", "hall.wav", "hall.state", "hall-state.wav", "hall-graph.wav"})
    EXPECT_TRUE(std::filesystem::exists(root / made)) << made;
  // Same length, the same samples but for a rare rounding of two instances.
  double rate = 0.0;
  std::string why;
  const auto viaBundle = zantest::readWholeFile((root / "hall.wav").string(), rate, why);
  ASSERT_EQ(viaBundle.size(), 2u) << why;
  const auto viaGraph = zantest::readWholeFile((root / "hall-graph.wav").string(), rate, why);
  ASSERT_EQ(viaGraph.size(), 2u) << why;
  for (size_t c = 0; c < 2; ++c) {
    ASSERT_EQ(viaBundle[c].size(), viaGraph[c].size()) << "channel " << c;
    ASSERT_GT(viaBundle[c].size(), 24000u) << "the tail follows the input";
    for (size_t i = 0; i < viaBundle[c].size(); ++i)
      ASSERT_NEAR(viaBundle[c][i], viaGraph[c][i], 1e-6) << "channel " << c << ", frame " << i;
  }
}

} // namespace
