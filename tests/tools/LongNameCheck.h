#pragma once
// An output named with as many bytes as the system takes, for the commands
// that write one: written at exactly that name, whatever the process number,
// with nothing left beside it; a byte more is refused in the system's words.
// Shared by the tests of both tools.

#include "tests/core/ProgramRun.h"
#include "tests/tools/LinkChainCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zantest {

// tool is the name the command's lines start with; folder is the test's
// own.
inline void expectTheLongestNameWritten(const std::string& program, const std::string& tool,
                                        const OutputWords& words, const std::string& folder)
{
  for (const size_t length : {255, 256}) {
    SCOPED_TRACE(std::to_string(length) + " bytes");
    const std::string sub = folder + "/" + std::to_string(length);
    ASSERT_TRUE(std::filesystem::create_directory(sub));
    const std::string name(length, 'o');
    const ProgramRun run = runBounded(program, words(sub + "/" + name));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(sub))
      left.push_back(entry.path().filename().string());
    if (length > 255) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, tool + ": cannot write " + sub + "/" + name + ": File name too long\n");
      EXPECT_EQ(left, std::vector<std::string>());
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(left, std::vector<std::string>{name});
  }
}

} // namespace zantest
