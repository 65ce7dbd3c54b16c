#pragma once
// Files named in any characters, for the programs that take file names:
// what a name reaches is the file of exactly its bytes, as a file's name and
// as a folder on the way. Shared by the tests of both tools and of the
// build's tools.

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

} // namespace zantest
