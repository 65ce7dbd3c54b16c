#pragma once
// Reads a text file line by line through a fixed-size buffer, decoding one of
// four encodings into framework strings. One thread at a time; lives for one
// reading pass and owns its file, buffer and line reader.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/FileReader.h"

#include <cstdint>

namespace zan {

class CInputStream;

class CTextReaderLine : public CCheckedObject
{
public:
  // Encodings of open; every other value is 32-bit.
  static constexpr int32_t kUtf8 = 0;
  static constexpr int32_t kBytes8 = 1;
  static constexpr int32_t kUnits16 = 2;
  static constexpr int32_t kUnits32 = 3;
  // Lines longer than this are refused: the file is outside data.
  static constexpr int32_t kMaxLineUnits = 1 << 28;
  // Room for the longest UTF-8 sequence and a 32-bit unit.
  static constexpr uint32_t kMinBufferBytes = 4;

  // The line reader's interface. Its objects are pool blocks.
  class CLineReaderBase : public CCheckedObject
  {
  public:
    static void* operator new(std::size_t n) { return CMemPool::allocateOrAbort(n); }
    static void operator delete(void* p) noexcept { CMemPool::free(p); }

    virtual ~CLineReaderBase() = default;
    // Reads from stream through buffer (both owned by the caller).
    virtual void attach(CInputStream* stream, CByteBuffer* buffer) = 0;
    // The next line without carriage returns; terminator is 10 after a line
    // feed, 0 at the end of the data (the line may still hold text then).
    [[nodiscard]] virtual CError* readLine(CString& line, uint32_t& terminator) = 0;
  };

  // The buffered bytes under a character decoder.
  class CCharReader : public CCheckedObject
  {
  public:
    // Moves the unread bytes to the buffer's start and reads more after them;
    // at the end of the stream nothing is added.
    [[nodiscard]] CError* refill();

  protected:
    // One unit of the machine's byte order; 0 at the end (a cut unit is
    // dropped).
    template <class Unit>
    [[nodiscard]] CError* getUnit(uint32_t& c);

    CInputStream* mStream = nullptr;
    CByteBuffer* mBuffer = nullptr;
    const uint8_t* mNext = nullptr;
    uint32_t mAvailable = 0;
  };

  class CCharReaderUTF8 : public CCharReader
  {
  public:
    // Sequences are not validated; other lead bytes are passed over, one zero
    // byte too (two end the data); 0 at the end.
    [[nodiscard]] CError* getChar(uint32_t& c);
  };

  class CCharReaderASCII : public CCharReader
  {
  public:
    // One byte; a zero byte reads as the end.
    [[nodiscard]] CError* getChar(uint32_t& c);
  };

  class CCharReader16 : public CCharReader
  {
  public:
    // No byte-order mark, no surrogate pairs.
    [[nodiscard]] CError* getChar(uint32_t& c);
  };

  class CCharReader32 : public CCharReader
  {
  public:
    [[nodiscard]] CError* getChar(uint32_t& c);
  };

  template <class R>
  class CLineReader : public CLineReaderBase, public R
  {
  public:
    void attach(CInputStream* stream, CByteBuffer* buffer) override;
    [[nodiscard]] CError* readLine(CString& line, uint32_t& terminator) override;
  };

  class CLineReaderUTF8 final : public CLineReader<CCharReaderUTF8>
  {
  };
  class CLineReaderASCII final : public CLineReader<CCharReaderASCII>
  {
  };
  class CLineReader16 final : public CLineReader<CCharReader16>
  {
  };
  class CLineReader32 final : public CLineReader<CCharReader32>
  {
  };

  CTextReaderLine() = default;
  CTextReaderLine(const CTextReaderLine&) = delete;
  CTextReaderLine& operator=(const CTextReaderLine&) = delete;
  ~CTextReaderLine();

  // Opens path, a regular file (CFileReader::openRegular), for reading with
  // a buffer of bufferSize bytes (at least 4); the line reader is kept while
  // the encoding stays the same.
  [[nodiscard]] CError* open(const CString& path, int32_t encoding, uint32_t bufferSize);
  // The line reader's readLine; refused before open.
  [[nodiscard]] CError* readLine(CString& line, uint32_t& terminator);

  int32_t encoding() const { return mEncoding; }
  CLineReaderBase* reader() const { return mReader; }

private:
  int32_t mEncoding = -1;
  CByteBuffer mBuffer;
  CFileReader mFile;
  CLineReaderBase* mReader = nullptr;
};

} // namespace zan
