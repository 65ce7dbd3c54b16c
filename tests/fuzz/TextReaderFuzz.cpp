// Outside text through the text reader's tokeniser in all four encodings:
// every operation must end, fail cleanly or deliver a token of its form.

#include "Sources/Core/Streams/FileReader.h"
#include "Sources/Core/Streams/TextReader.h"
#include "tests/fuzz/FuzzTempFile.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
  if (!condition)
    std::abort();
}

bool isIdChar(int32_t u)
{
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-' ||
         u == '.';
}

// A directive hook that reads through readChar, as real ones do.
struct Reader : zan::CTextReader
{
  [[nodiscard]] zan::CError* readDirective() override
  {
    for (int i = 0; i < 64; ++i) {
      uint32_t c = 0;
      if (zan::CError* e = readChar(c))
        return ZAN_ERROR_PASS(e, zan::gEmptyString);
      if (c == '\n' || c == 0)
        break;
    }
    return nullptr;
  }
};

} // namespace

// Byte 0: encoding (bits 0-1), comments off (bit 2), newlines returned
// (bit 3); byte 1 picks the operations; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2 || size > (1 << 16))
    return 0;
  const uint8_t mode = data[0];
  const uint8_t ops = data[1];
  const std::string& path = zanfuzz::writeTempFile(data + 2, size - 2);

  zan::CFileReader file;
  check(file.open(zan::CString(path.c_str()), false) == nullptr);
  Reader reader;
  check(reader.open(file, (mode & 4) != 0, mode & 3) == nullptr);
  if (mode & 8)
    reader.setSkipNewlines(false);

  // Every operation reads at least one character or stands at the end.
  const size_t steps = 2 * size + 16;
  for (size_t step = 0; step < steps; ++step) {
    zan::CString token;
    zan::CTextPos pos;
    zan::CError* e = nullptr;
    switch ((ops + step * 7) % 6) {
    case 0:
      reader.getChar();
      break;
    case 1: {
      uint32_t c = 0;
      e = reader.readChar(c);
      break;
    }
    case 2:
      e = reader.parseId(token, &pos, '-', '.');
      if (!e) {
        check(!token.isEmpty() && !(token.unitAt(0) >= '0' && token.unitAt(0) <= '9'));
        for (int32_t i = 0; i < token.length(); ++i)
          check(isIdChar(token.unitAt(i)));
      }
      break;
    case 3:
    case 4:
      e = reader.parseStr(token, &pos, step % 2 == 0);
      break;
    default:
      e = reader.parseUnquoted(token, &pos);
      if (!e)
        for (int32_t i = 0; i < token.length(); ++i)
          check(isIdChar(token.unitAt(i)) && token.unitAt(i) != '.');
      break;
    }
    check(reader.line() >= 1);
    if (e) {
      // Every report starts with its message.
      check(!e->lines().isEmpty() && !e->lines()[0].isEmpty());
      zan::CError::destroy(e);
      // At the end every token fails alike: the input is done.
      if (reader.getChar() == 0)
        break;
    }
  }
  return 0;
}
