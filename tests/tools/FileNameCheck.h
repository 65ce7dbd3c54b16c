#pragma once
// Files named in any characters, for the programs that take file names:
// what a name reaches is the file of exactly its bytes, as a file's name and
// as a folder on the way; a name that is not UTF-8 is refused before
// anything is read or made. Shared by the tests of both tools and of the
// build's tools.

#include "tests/core/FileSystemFixtures.h"
#include "tests/core/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zantest {

// ß, a decomposed é (e and U+0301), CJK, a character of four bytes, blanks
// and quotes: each named as the user would type it.
inline const std::vector<std::string>& namesInAnyCharacters()
{
  static const std::vector<std::string> names = {
      "Gro\xC3\x9F",    "Caf" "e\xCC\x81",   "\xE9\x9F\xB3\xE9\x9F\xBF",
      "\xF0\x9F\x8E\xB9", "two  blanks", "\"double\" 'single'",
  };
  return names;
}

// A command line whose one name is not UTF-8: the argument the line names,
// and the name as the line shows it (its stray bytes as \xHH).
struct RefusedName
{
  std::vector<std::string> words;
  std::string argument;
  std::string shown;
};

// Each run in folder, so that its names may be relative: it answers 2 with
// the one line "<tool>: the name given as <argument> is not UTF-8: <shown>"
// and nothing on the standard output, and folder and its parent hold the
// same names as before, to the byte.
inline void expectNamesRefused(const std::string& program, const std::string& tool,
                               const std::vector<RefusedName>& rows, const std::string& folder)
{
  const std::string parent = std::filesystem::path(folder).parent_path().string();
  const std::vector<std::string> before = namesUnder(parent);
  for (const RefusedName& row : rows) {
    SCOPED_TRACE(row.argument + " " + row.shown);
    std::vector<std::string> words = {"-c", "cd \"$1\" && shift && exec \"$@\"", "sh", folder, program};
    words.insert(words.end(), row.words.begin(), row.words.end());
    const ProgramRun run = runBounded("/bin/sh", words);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, tool + ": the name given as " + row.argument + " is not UTF-8: " + row.shown + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(namesUnder(parent), before);
  }
}

} // namespace zantest
