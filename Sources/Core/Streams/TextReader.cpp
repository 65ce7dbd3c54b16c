/*
 * Holds a whole file in memory and turns it into characters and small tokens in three layers.
 * getChar decodes one unit and tracks the line and column, dropping carriage returns, indentation
 * and, under the skip flags, line feeds. readChar sits on getChar, removes comments and resolves
 * escapes. parseId, parseStr and parseUnquoted build tokens from readChar. A pushback stack lets
 * any layer give a character back with its line, column and first-on-line flag, and getChar drains
 * that stack before decoding more. Most steps save, clear and restore the skip flags, so a parser
 * sees line feeds as terminators but leaves the caller's setting as it found it.
 */
#include "Sources/Core/Streams/TextReader.h"

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/Utf8.h"
#include "Sources/Core/Streams/FileReader.h"

#include <cstring>

namespace zan {

namespace {

// The value 0 to 15 of a hexadecimal digit in either case, or -1, which readHex takes as the end
// of the digits.
int32_t hexDigitOf(uint32_t c)
{
  if (c >= '0' && c <= '9')
    return int32_t(c - '0');
  if (c >= 'A' && c <= 'F')
    return int32_t(c - 'A' + 10);
  if (c >= 'a' && c <= 'f')
    return int32_t(c - 'a' + 10);
  return -1;
}

bool isAsciiLetter(uint32_t c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(uint32_t c)
{
  return c >= '0' && c <= '9';
}

// Every syntax message reads "(file '%1', line %2, pos %3)".
CError* syntaxError(const char* message, const CTextPos& at)
{
  return ZAN_ERROR_NEW(gEmptyString, message, *at.fileName, CString::fromInt64(at.line),
                       CString::fromInt64(at.position));
}

} // namespace

// The skip flags start at 1, as after open; with mRemaining 0 there are no bytes to decode.
CTextReader::CTextReader()
    : mAtLineStart(1), mCommentsOff(0), mFirstOnLine(0), mDecoder(&CTextReader::decodeUtf8), mBufferSize(0),
      mBuffer(nullptr), mRead(nullptr), mRemaining(0), mLine(1), mPosition(0), mNewlinePending(0), mLineBegin(1),
      mInDirective(0), mSkipNextNewline(1), mSkipNewlines(1), mEscaped(0), mInline{}
{
}

CTextReader::~CTextReader()
{
  releaseBuffer();
}

// The inline array is part of the object, so only a pool buffer is freed; clearing the read
// pointer and count leaves the reader at the end instead of pointing into freed memory.
void CTextReader::releaseBuffer()
{
  if (mBuffer && mBuffer != mInline)
    CMemPool::free(mBuffer);
  mBuffer = nullptr;
  mBufferSize = 0;
  mRead = nullptr;
  mRemaining = 0;
}

CError* CTextReader::open(CFileReader& file, bool commentsOff, uint32_t encoding)
{
  mFileName = file.path();
  mCommentsOff = commentsOff ? 1 : 0;
  switch (encoding) {
  case kUtf8:
    mDecoder = &CTextReader::decodeUtf8;
    break;
  case kUnits32:
    mDecoder = &CTextReader::decodeUnit<uint32_t>;
    break;
  case kBytes8:
    mDecoder = &CTextReader::decodeUnit<uint8_t>;
    break;
  default:
    mDecoder = &CTextReader::decodeUnit<uint16_t>;
    break;
  }
  int32_t size = 0;
  if (CError* e = file.getSizeInt(size))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The old buffer and any pushed-back characters belong to the previous text and are dropped
  // before the new one is filled.
  releaseBuffer();
  mPushback.clear();
  // Files of up to 64 bytes use the inline array and need no allocation; a 0-byte file gives a
  // text whose first character is the end.
  if (uint32_t(size) <= kInlineBytes) {
    mBuffer = mInline;
  } else {
    mBuffer = static_cast<uint8_t*>(CMemPool::allocate(uint64_t(size)));
    if (!mBuffer)
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CTextReader_open_NoMemory No memory for %1 bytes of file '%2'.",
                           CString::fromInt(size), mFileName);
  }
  mBufferSize = uint32_t(size);
  // A failed read frees the new buffer, so the reader is left empty instead of holding part of a
  // file.
  if (CError* e = file.read(mBuffer, size)) {
    releaseBuffer();
    return ZAN_ERROR_PASS(e, gEmptyString);
  }
  mRead = mBuffer;
  mRemaining = mBufferSize;
  // Every position and flag starts over, so one reader can be opened again for another file.
  mAtLineStart = 1;
  mLine = 1;
  mPosition = 0;
  mNewlinePending = 0;
  mLineBegin = 1;
  mFirstOnLine = 0;
  mInDirective = 0;
  mEscaped = 0;
  // Line feeds are dropped by default; setSkipNewlines(false) is how a caller reads line by line.
  setSkipFlags(1);
  return nullptr;
}

// Decoders ------------------------------------------------------------------

uint32_t CTextReader::decodeUtf8()
{
  // A sequence cut by the end gives the end.
  uint32_t c = 0;
  return decodeUtf8Unit(mRead, mRemaining, c) ? c : 0;
}

template <class Unit>
uint32_t CTextReader::decodeUnit()
{
  // Fewer bytes than a unit, as at the end of an odd-length 16-bit file, read as the end; the
  // leftover bytes are never consumed, so the end repeats.
  if (mRemaining < sizeof(Unit))
    return 0;
  Unit unit = 0;
  // memcpy reads the unit whatever the alignment of the buffer.
  std::memcpy(&unit, mRead, sizeof(Unit));
  mRead += sizeof(Unit);
  mRemaining -= uint32_t(sizeof(Unit));
  return unit;
}

// Characters -----------------------------------------------------------------

void CTextReader::pushBack(uint32_t c)
{
  // The end needs no pushing: the decoder gives it again.
  if (c != 0)
    mPushback.add(CPushed{c, mLine, mPosition, mFirstOnLine});
}

// Pushed-back characters come first, the last one pushed first, and bring back the line and column
// they had. A decoded character advances the column, or starts a new line when the previous
// character was a line feed, so a line feed belongs to the line it ends.
uint32_t CTextReader::getChar()
{
  for (;;) {
    uint32_t c = 0;
    if (!mPushback.isEmpty()) {
      const CPushed pushed = mPushback[mPushback.count() - 1];
      mPushback.removeAt(mPushback.count() - 1);
      c = pushed.c;
      mLine = pushed.line;
      mPosition = pushed.position;
      // The saved flag goes into mLineBegin because it is copied into mFirstOnLine below, as for
      // any other character.
      mLineBegin = pushed.firstOnLine;
    } else {
      c = (this->*mDecoder)();
      if (c == 0) {
        // A NUL ends the text as the end does, for good.
        mRemaining = 0;
        return 0;
      }
      if (mNewlinePending) {
        ++mLine;
        mPosition = 1;
        mNewlinePending = 0;
      } else {
        ++mPosition;
      }
    }
    // A carriage return is dropped only after its column was counted, so the line feed of a CR LF
    // pair lands one column later than a bare one.
    if (c == '\r')
      continue;
    // mFirstOnLine is true only for the first character kept on a line: a line feed sets
    // mLineBegin, dropped indentation leaves it set, and the first kept character clears it.
    mFirstOnLine = mLineBegin;
    if (c == '\t') {
      // Tab stops at columns 1, 5, 9 …: the tab ends on the column before one.
      mPosition = (mPosition + 3) & ~3u;
      if (mAtLineStart)
        continue;
    } else if (c == '\n') {
      mNewlinePending = 1;
      mLineBegin = 1;
      mAtLineStart = 1;
      // mSkipNextNewline is a one-shot setting: it decides this line feed, then falls back to the
      // lasting setting, so a line continuation drops exactly one line feed.
      const bool keep = mSkipNextNewline == 0;
      mSkipNextNewline = mSkipNewlines;
      if (keep)
        return c;
      continue;
    } else if (c == ' ' && mAtLineStart) {
      continue;
    }
    mAtLineStart = 0;
    mLineBegin = 0;
    return c;
  }
}

// Loops until it has a character to give, because comments and line continuations yield none. Each
// lookahead after a slash or backslash is read with newline skipping off, so a line feed there is
// seen as one; the caller's setting is then put back.
CError* CTextReader::readChar(uint32_t& c)
{
  for (;;) {
    const uint32_t c1 = getChar();
    // While mInDirective is set a slash is ordinary, so a directive hook that reads through
    // readChar gets its line without comment handling.
    if (c1 == '/' && !mCommentsOff && !mInDirective) {
      const CTextPos start = here();
      const uint8_t firstOnLine = mFirstOnLine;
      const uint8_t skip = mSkipNewlines;
      // Newlines are seen inside comments: they end line comments.
      setSkipFlags(0);
      const uint32_t c2 = getChar();
      if (c2 != '/' && c2 != '*') {
        // This is not a comment: c2 is pushed back with its own position, and the reader's
        // position is set back to the slash, so the slash is reported where it stood.
        setSkipFlags(skip);
        pushBack(c2);
        mLine = start.line;
        mPosition = start.position;
        mFirstOnLine = firstOnLine;
        mEscaped = 0;
        c = '/';
        return nullptr;
      }
      if (c2 == '*') {
        if (CError* e = skipCommentBlock(start))
          return ZAN_ERROR_PASS(e, gEmptyString);
      } else {
        // The third character of a line comment chooses between the directive hook and plain
        // skipping; plain skipping consumes the closing line feed, so the comment leaves no line
        // feed behind.
        uint32_t c3 = getChar();
        if (c3 == '$') {
          mInDirective = 1;
          if (CError* e = readDirective())
            return ZAN_ERROR_PASS(e, gEmptyString);
          mInDirective = 0;
        } else {
          while (c3 != '\n' && c3 != 0)
            c3 = getChar();
        }
      }
      setSkipFlags(skip);
      continue;
    }
    if (c1 != '\\') {
      c = c1;
      mEscaped = 0;
      return nullptr;
    }
    // start is the position of the backslash, and any error from the escape names it.
    const CTextPos start = here();
    const uint8_t skip = mSkipNewlines;
    setSkipFlags(0);
    const uint32_t c2 = getChar();
    setSkipFlags(skip);
    // mEscaped stays set for every character an escape yields, which is how parseStr keeps an
    // escaped quote from ending a string.
    mEscaped = 1;
    switch (c2) {
    case 'U':
      if (CError* e = readHex(8, c, start))
        return ZAN_ERROR_PASS(e, gEmptyString);
      return nullptr;
    case 'u':
      if (CError* e = readHex(4, c, start))
        return ZAN_ERROR_PASS(e, gEmptyString);
      return nullptr;
    case 'x':
      if (CError* e = readHex(-1, c, start))
        return ZAN_ERROR_PASS(e, gEmptyString);
      return nullptr;
    case 'b':
      c = 8;
      return nullptr;
    case 'n':
      c = 10;
      return nullptr;
    case 'r':
      c = 13;
      return nullptr;
    case 't':
      c = 9;
      return nullptr;
    case '\t':
    case '\n':
    case ' ':
      // A line continuation: the next newline goes too.
      mSkipNextNewline = 1;
      continue;
    case 0:
      return syntaxError("@zanstr_CTextReader_readChar_PrematureEOF Premature end of file (file '%1', line %2, pos %3).",
                         start);
    default:
      // Any other escaped character stands for itself: a backslash followed by a quote gives that
      // quote with escaped() true.
      c = c2;
      return nullptr;
    }
  }
}

// This default hook reads up to and including the line feed, or to the end, and gives the line no
// meaning; it uses getChar, so nothing in the line is taken as a comment.
CError* CTextReader::readDirective()
{
  for (uint32_t c = getChar(); c != '\n' && c != 0; c = getChar()) {
  }
  return nullptr;
}

CError* CTextReader::skipCommentBlock(const CTextPos& start)
{
  uint32_t previous = 0;
  for (;;) {
    const uint32_t c = getChar();
    if (c == 0)
      return syntaxError(
          "@zanstr_CTextReader_skipCommentBlock_UnfinishedComment Unfinished comment (file '%1', line %2, pos %3).",
          start);
    if (previous == '*' && c == '/') {
      // Blanks after the comment are dropped as they would be at the start of a line.
      mAtLineStart = 1;
      return nullptr;
    }
    previous = c;
  }
}

// Digits come from getChar, so neither comments nor escapes are recognised between them, and when
// newlines are skipped a line feed is passed over and the digits go on. value builds up in base
// 16: the escape u00e9 gives 0xE9. With a fixed count, the character after the last digit is not
// read.
CError* CTextReader::readHex(int32_t digits, uint32_t& value, const CTextPos& start)
{
  value = 0;
  int32_t count = 0;
  for (;;) {
    const uint32_t c = getChar();
    const int32_t digit = hexDigitOf(c);
    if (digit >= 0) {
      value = value * 16 + uint32_t(digit);
      if (++count == digits)
        return nullptr;
      continue;
    }
    // A fixed count accepts no shorter run: four digits are required after u, and a non-digit
    // before the fourth is an error.
    if (digits > 0)
      return syntaxError(
          "@zanstr_CTextReader_readHex_InvalidHexValue Invalid hexadecimal value (file '%1', line %2, pos %3).", start);
    if (count == 0)
      return syntaxError("@zanstr_CTextReader_readHex_EmptyHexValue Empty hexadecimal value (file '%1', line %2, pos %3).",
                         start);
    // With -1 the first non-digit ends the value and is pushed back for the caller.
    pushBack(c);
    return nullptr;
  }
}

// Tokens ----------------------------------------------------------------------

CError* CTextReader::parseId(CString& id, CTextPos* pos, uint32_t extra1, uint32_t extra2)
{
  // Newlines are not skipped while reading, so a line feed ends the identifier; setting
  // mAtLineStart drops spaces and tabs before it. start is taken again for each character read
  // while id is empty, so it ends as the column of the first character.
  id = gEmptyString;
  const uint8_t skip = mSkipNewlines;
  setSkipFlags(0);
  mAtLineStart = 1;
  CTextPos start = here();
  for (;;) {
    uint32_t c = 0;
    if (CError* e = readChar(c))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (id.isEmpty()) {
      start = here();
      if (pos)
        *pos = start;
    }
    if (isAsciiLetter(c) || c == '_' || c == extra1 || c == extra2 || (isDigit(c) && !id.isEmpty())) {
      id.appendUnit(int32_t(c));
      continue;
    }
    // A digit reaches here only as the first character.
    if (isDigit(c))
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CTextReader_parseId_InvalidChar Invalid character '%1' encountered (file '%2', line "
                           "%3, pos %4).",
                           CString::fromInt64(c), mFileName, CString::fromInt64(mLine), CString::fromInt64(mPosition));
    // Any other first character, the end included, leaves id empty and is an error.
    if (id.isEmpty())
      return syntaxError("@zanstr_CTextReader_parseId_prematureEOF Premature end of file (file '%1', line %2, pos %3).",
                         start);
    // The terminator is left for the caller. The exception is a line feed when the caller skips
    // newlines: it is consumed, as getChar would have dropped it.
    if (!(c == '\n' && skip))
      pushBack(c);
    setSkipFlags(skip);
    return nullptr;
  }
}

// Joins quoted parts: "ab" "cd" gives abcd, and with newlines skipped the parts may stand on
// separate lines. Comments are off inside quotes and are put back after each closing quote, so a
// double slash inside a string is text.
CError* CTextReader::parseStr(CString& text, CTextPos* pos, bool allowUnquoted)
{
  text = gEmptyString;
  const uint8_t commentsOff = mCommentsOff;
  const uint8_t skip = mSkipNewlines;
  setSkipFlags(0);
  uint32_t quote = '"';
  int32_t parts = 0;
  bool inQuotes = false;
  mAtLineStart = 1;
  for (;;) {
    uint32_t c = 0;
    if (CError* e = readChar(c))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (inQuotes) {
      // An escaped quote is text; only an unescaped one closes the part.
      if (c == quote && !mEscaped) {
        inQuotes = false;
        mCommentsOff = commentsOff;
        ++parts;
        mAtLineStart = 1; // blanks before the next part are dropped
        continue;
      }
      if (c == 0)
        return syntaxError(
            "@zanstr_CTextReader_parseStr_PrematureEOF Premature end of file when reading string (file '%1', line %2, "
            "pos %3).",
            here());
      // Skipping is off, so a line feed inside quotes is seen and refused: a quoted part must end
      // on its own line.
      if (c == '\n')
        return syntaxError(
            "@zanstr_CTextReader_parseStr_UnfinishedLine Unfinished line when reading string (file '%1', line %2, pos "
            "%3).",
            here());
      text.appendUnit(int32_t(c));
      continue;
    }
    // After the first part only the same quote opens another, so "a" 'b' ends the string before
    // the apostrophe.
    if (!mEscaped && (c == '"' || c == '\'') && (parts == 0 || c == quote)) {
      quote = c;
      inQuotes = true;
      if (parts == 0 && pos)
        *pos = here();
      mCommentsOff = 1;
      continue;
    }
    if (parts == 0) {
      if (!allowUnquoted)
        return syntaxError(
            "@zanstr_CTextReader_parseStr_StringStartExpected String's starting quote expected (file '%1', line %2, pos "
            "%3).",
            here());
      // The character goes back so that parseUnquoted reads it as the first of the text and fills
      // pos.
      pushBack(c);
      if (CError* e = parseUnquoted(text, pos))
        return ZAN_ERROR_PASS(e, gEmptyString);
      setSkipFlags(skip);
      return nullptr;
    }
    // Parts may continue on the next line when newlines are skipped.
    if (c == '\n' && skip)
      continue;
    // The terminator is pushed back; if the caller skips newlines, a line feed read again later is
    // dropped again.
    pushBack(c);
    setSkipFlags(skip);
    return nullptr;
  }
}

// When called after a pushBack, here() is still the position of the pushed character, which is the
// first of the text. A stop on anything other than a line feed or the end pushes that character
// back. An empty text is not an error.
CError* CTextReader::parseUnquoted(CString& text, CTextPos* pos)
{
  text = gEmptyString;
  const uint8_t skip = mSkipNewlines;
  setSkipFlags(0);
  if (pos)
    *pos = here();
  for (;;) {
    uint32_t c = 0;
    if (CError* e = readChar(c))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (isAsciiLetter(c) || isDigit(c) || c == '-' || c == '_') {
      text.appendUnit(int32_t(c));
      continue;
    }
    if (c != '\n' && c != 0)
      pushBack(c);
    break;
  }
  setSkipFlags(skip);
  return nullptr;
}

} // namespace zan
