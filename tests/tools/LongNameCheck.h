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
  // 255 bytes of four-byte characters after three ASCII ones: the
  // temporary name's cut falls inside a character.
  std::string keys = "ooo";
  while (keys.size() < 255)
    keys += "\xF0\x9F\x8E\xB9";
  const std::vector<std::string> names{std::string(255, 'o'), keys, std::string(256, 'o')};
  for (const std::string& name : names) {
    const size_t length = name.size();
    SCOPED_TRACE(std::to_string(length) + " bytes" + (name == keys ? ", four-byte characters" : ""));
    const std::string sub = folder + "/" + std::to_string(length) + (name == keys ? "-keys" : "");
    ASSERT_TRUE(std::filesystem::create_directory(sub));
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
