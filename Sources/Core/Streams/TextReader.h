#pragma once
// A whole text file in memory, handed out character by character with the
// line and column of each, plus a small tokeniser for hand-written text:
// C comments, backslash escapes, identifiers and quoted strings. Every
// syntax error names the file, the line and the column. One thread at a
// time; the reader keeps no file open after open.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>

namespace zan {

class CFileReader;

// Where a token starts; fileName points into the reader that filled it.
struct CTextPos
{
  uint32_t line = 0;
  uint32_t position = 0;
  const CString* fileName = nullptr;
};

class CTextReader : public CCheckedObject
{
public:
  // Encodings of open: anything but these three is 16-bit.
  static constexpr uint32_t kUtf8 = 0;
  static constexpr uint32_t kUnits16 = 1;
  static constexpr uint32_t kUnits32 = 2;
  static constexpr uint32_t kBytes8 = 3;

  CTextReader();
  CTextReader(const CTextReader&) = delete;
  CTextReader& operator=(const CTextReader&) = delete;
  virtual ~CTextReader();

  // Reads the whole file (open, at position 0; below 2 GB) into memory.
  // 16- and 32-bit units are in the machine's byte order.
  [[nodiscard]] CError* open(CFileReader& file, bool commentsOff, uint32_t encoding);

  // The next character after dropped carriage returns, indentation and (while
  // skipping newlines) line feeds; 0 at the end, for ever after.
  uint32_t getChar();
  // One character after comments and escapes; escaped() tells whether it came
  // from an escape.
  [[nodiscard]] CError* readChar(uint32_t& c);
  // Reads past "*/"; start is the comment's "/", named when there is none.
  [[nodiscard]] CError* skipCommentBlock(const CTextPos& start);
  // digits 8 or 4 read exactly that many; -1 reads as many as there are.
  [[nodiscard]] CError* readHex(int32_t digits, uint32_t& value, const CTextPos& start);
  // Letters, "_", extra1 and extra2, and digits after the first character.
  [[nodiscard]] CError* parseId(CString& id, CTextPos* pos, uint32_t extra1, uint32_t extra2);
  // One or more quoted parts joined; all parts take the first one's quote.
  [[nodiscard]] CError* parseStr(CString& text, CTextPos* pos, bool allowUnquoted);
  // Letters, digits, "-" and "_"; a newline or the end is consumed.
  [[nodiscard]] CError* parseUnquoted(CString& text, CTextPos* pos);

  // A line comment starting "//$" hands the rest of its line to this hook
  // (comments are not recognised meanwhile). This one skips the line.
  [[nodiscard]] virtual CError* readDirective();

  // Line by line reading: false makes getChar return line feeds.
  void setSkipNewlines(bool skip)
  {
    mSkipNewlines = skip ? 1 : 0;
    mSkipNextNewline = mSkipNewlines;
  }

  uint32_t line() const { return mLine; }
  uint32_t position() const { return mPosition; }
  bool firstOnLine() const { return mFirstOnLine != 0; }
  bool escaped() const { return mEscaped != 0; }
  const CString& fileName() const { return mFileName; }

private:
  struct CPushed
  {
    uint32_t c;
    uint32_t line;
    uint32_t position;
    uint8_t firstOnLine;
  };
  static_assert(sizeof(CPushed) == 16, "pushback entries are 16 bytes");

  static constexpr uint32_t kInlineBytes = 64;

  uint32_t decodeUtf8();
  // One unit in the machine's byte order; 0 when a whole one is not left.
  template <class Unit>
  uint32_t decodeUnit();

  // Returned again, with its line, column and flag, before any new character.
  void pushBack(uint32_t c);
  CTextPos here() const { return CTextPos{mLine, mPosition, &mFileName}; }
  void setSkipFlags(uint8_t skip) { mSkipNextNewline = mSkipNewlines = skip; }
  void releaseBuffer();

  uint8_t mAtLineStart;
  uint8_t mCommentsOff;
  uint8_t mFirstOnLine;
  CString mFileName;
  uint32_t (CTextReader::*mDecoder)();
  uint32_t mBufferSize;
  uint8_t* mBuffer;
  const uint8_t* mRead;
  uint32_t mRemaining;
  uint32_t mLine;
  uint32_t mPosition;
  uint8_t mNewlinePending;
  uint8_t mLineBegin;
  uint8_t mInDirective;
  uint8_t mSkipNextNewline;
  uint8_t mSkipNewlines;
  uint8_t mEscaped;
  CArray<CPushed> mPushback;
  uint8_t mInline[kInlineBytes];
};

} // namespace zan
