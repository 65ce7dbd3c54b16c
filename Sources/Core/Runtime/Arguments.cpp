#include "Sources/Core/Runtime/Arguments.h"

#include "Sources/Core/Runtime/ByteBuffer.h"

#include <cstdio>

namespace zan {

void CArguments::printWord(const CString& word, int32_t& column, bool indent)
{
  if (word.isEmpty())
    return;
  int32_t separator = 0;
  if (column < 0) {
    separator = 2;
    column = -column;
  } else if (column > 0) {
    separator = 1;
  }
  const int32_t length = word.length();
  const CByteBuffer utf8 = word.toUTF8();
  if (separator + column + length >= 80) {
    std::printf(indent ? "\n  %s" : "\n%s", utf8.chars());
    column = (indent ? length + 2 : length) % 80;
  } else {
    static const char* const kBlanks[] = {"", " ", "  "};
    std::printf("%s%s", kBlanks[separator], utf8.chars());
    column += separator + length;
  }
  if (word.unitAt(length - 1) == '.')
    column = -column;
}

} // namespace zan
