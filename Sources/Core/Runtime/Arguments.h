#pragma once
// Command-line arguments. For now: the word printer of the help text.

#include "Sources/Core/Runtime/String.h"

namespace zan {

class CArguments
{
public:
  // Prints one help word to standard output as UTF-8, wrapping before column
  // 80. column is the running column, negative after a word ending a
  // sentence (the next word then follows two blanks).
  static void printWord(const CString& word, int32_t& column, bool indent);
};

} // namespace zan
