#include "Sources/Core/Streams/InputStream.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/PosStream.h"
#include "Sources/Core/Streams/Sqzr.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/ZipStream.h"

#include <cmath>
#include <cstring>

namespace zan {

namespace {

constexpr int32_t kSkipChunk = 32768;
constexpr int32_t kScratchInline = 64;
// Deflate's largest expansion: a 258-byte match for a 1-bit length code and a
// 1-bit distance code.
constexpr uint64_t kMostInflatedPerByte = 1032;

// Scratch bytes for one call: inside the call up to 64, else a pool block
// released on every exit.
class CScratch
{
public:
  explicit CScratch(int32_t n)
      : mData(n <= kScratchInline ? mInline : static_cast<uint8_t*>(CMemPool::allocateOrAbort(uint64_t(n))))
  {
  }
  CScratch(const CScratch&) = delete;
  CScratch& operator=(const CScratch&) = delete;
  ~CScratch()
  {
    if (mData != mInline)
      CMemPool::free(mData);
  }
  uint8_t* data() { return mData; }

private:
  uint8_t mInline[kScratchInline];
  uint8_t* mData;
};

} // namespace

CError* CInputStream::skip(int32_t count)
{
  if (count <= 0)
    return nullptr;
  const int32_t chunk = count < kSkipChunk ? count : kSkipChunk;
  CScratch scratch(chunk);
  while (count > 0) {
    const int32_t n = count < chunk ? count : chunk;
    if (CError* e = read(scratch.data(), n))
      return ZAN_ERROR_PASS(e, gEmptyString);
    count -= n;
  }
  return nullptr;
}

CError* CInputStream::readAvailable(void* buffer, int32_t& count)
{
  return read(buffer, count);
}

CError* CInputStream::readString(CString& text)
{
  text = "";
  int32_t length = 0;
  if (CError* e = read(&length, int32_t(sizeof(length))))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (length > kMaxStringBytes)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CInputStream_readString_StringDataTooLong String length %1 too long in readString().",
                         CString::fromInt(length));
  // A negative length from outside reads as the empty string, quietly: a
  // damaged state or file is not a fault of this program.
  if (length <= 0)
    return nullptr;
  CScratch scratch(length);
  if (CError* e = read(scratch.data(), length))
    return ZAN_ERROR_PASS(e, gEmptyString);
  text.setUTF8(scratch.data(), length);
  return nullptr;
}

CError* CInputStream::readFixedString(int32_t count, CString& text)
{
  text = "";
  if (count <= 0)
    return nullptr;
  char* units = static_cast<char*>(text.setLength(uint32_t(count), false));
  if (CError* e = read(units, count)) {
    text = "";
    return ZAN_ERROR_PASS(e, gEmptyString);
  }
  text.cutAtNul();
  return nullptr;
}

CError* CInputStream::readBufferCount(uint32_t& count)
{
  if (CError* e = read(&count, int32_t(sizeof(count))))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The count comes from outside: a signed count must hold it, and a stream
  // that knows its end must still have that many bytes.
  if (count > kMaxBufferBytes)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CInputStream_readBuffer_TooLong Buffer length %1 too long.",
                         CString::fromInt64(count));
  return nullptr;
}

bool CInputStream::bytesLeft(uint64_t& left)
{
  CPosStream* positioned = dynamic_cast<CPosStream*>(this);
  if (!positioned)
    return false;
  uint64_t position = 0;
  uint64_t size = 0;
  CError* e = positioned->getPosition(position);
  if (!e)
    e = positioned->getSize(size);
  // A stream without a known end (a pipe) is read as it comes.
  if (e) {
    CError::destroy(e);
    return false;
  }
  ZAN_CHECK_RETURN(position <= size, false);
  left = size - position;
  return true;
}

CError* CInputStream::checkCountLeft(uint64_t count, uint64_t bytesEach)
{
  uint64_t left = 0;
  if (!bytesLeft(left))
    return nullptr;
  // Both factors stay below 2^32 in every caller, so the product cannot wrap;
  // larger ones are refused outright.
  if (count < (uint64_t(1) << 32) && bytesEach < (uint64_t(1) << 32) && count * bytesEach <= left)
    return nullptr;
  return ZAN_ERROR_NEW(gEmptyString,
                       "@zanstr_CInputStream_checkCountLeft_BeyondEnd Count %1 of %2-byte entries beyond the %3 bytes left.",
                       CString::fromInt64(int64_t(count)), CString::fromInt64(int64_t(bytesEach)),
                       CString::fromInt64(int64_t(left)));
}

CError* CInputStream::readBuffer(CByteBuffer& buffer)
{
  uint32_t count = 0;
  if (CError* e = readBufferCount(count))
    return e;
  uint64_t left = 0;
  if (bytesLeft(left) && count > left)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CInputStream_readBuffer_BeyondEnd Buffer length %1 beyond the %2 bytes left.",
                         CString::fromInt64(count), CString::fromInt64(int64_t(left)));
  buffer.setSize(count);
  return read(buffer.data(), int32_t(count));
}

CError* CInputStream::skipBuffer()
{
  uint32_t count = 0;
  if (CError* e = readBufferCount(count))
    return e;
  if (CError* e = skip(int32_t(count)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CInputStream::skipLong(int64_t count)
{
  if (count <= 0)
    return nullptr;
  if (CPosStream* positioned = dynamic_cast<CPosStream*>(this)) {
    uint64_t position = 0;
    if (CError* e = positioned->getPosition(position))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (CError* e = positioned->setPosition(position + uint64_t(count)))
      return ZAN_ERROR_PASS(e, gEmptyString);
    return nullptr;
  }
  while (count > 0) {
    const int32_t n = count < int64_t(kMaxBufferBytes) ? int32_t(count) : int32_t(kMaxBufferBytes);
    if (CError* e = skip(n))
      return ZAN_ERROR_PASS(e, gEmptyString);
    count -= n;
  }
  return nullptr;
}

CError* CInputStream::readFloat80BE(double& value)
{
  uint8_t b[10];
  if (CError* e = read(b, 10))
    return ZAN_ERROR_PASS(e, gEmptyString);
  const int32_t exponent = (b[0] & 0x7F) << 8 | b[1];
  const uint32_t high = loadU32BE(b + 2);
  const uint32_t low = loadU32BE(b + 6);
  double v = 0.0;
  if (exponent == 0x7FFF)
    v = HUGE_VAL;
  else if (exponent != 0 || high != 0 || low != 0)
    // The integer bit is explicit: the mantissa is high.low with the point
    // after high's top bit (16383 bias plus 31, plus 63 for the low word).
    v = std::ldexp(double(high), exponent - 16414) + std::ldexp(double(low), exponent - 16446);
  value = (b[0] & 0x80) ? -v : v;
  return nullptr;
}

namespace {

uint32_t adlerOfRead(const uint8_t* bytes, uInt count)
{
  return uint32_t(adler32(adler32(0, nullptr, 0), bytes, count));
}

// ID, then count size bytes, then their check value; the messages are the
// caller's own, so each block kind keeps its keys. Every report already ends
// in its one location line: the caller returns it as it is.
CError* readBlockHeader(CInputStream& stream, uint32_t id, uint8_t* sizeBytes, int32_t count, const char* idMessage,
                        const char* checkMessage)
{
  uint32_t readId = 0;
  if (CError* e = stream.read(&readId, int32_t(sizeof(readId))))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (readId != id)
    return ZAN_ERROR_NEW(gEmptyString, idMessage, CString::fromInt(int32_t(id)), CString::fromInt(int32_t(readId)));
  if (CError* e = stream.read(sizeBytes, count))
    return ZAN_ERROR_PASS(e, gEmptyString);
  uint32_t stored = 0;
  if (CError* e = stream.read(&stored, int32_t(sizeof(stored))))
    return ZAN_ERROR_PASS(e, gEmptyString);
  const uint32_t computed = adlerOfRead(sizeBytes, uInt(count));
  if (computed != stored)
    return ZAN_ERROR_NEW(gEmptyString, checkMessage, CString::fromInt(int32_t(stored)),
                         CString::fromInt(int32_t(computed)));
  return nullptr;
}

} // namespace

CError* CInputStream::readCompressedData(CByteBuffer& data, uint32_t id)
{
  uint8_t sizeBytes[4];
  if (CError* e = readBlockHeader(
          *this, id, sizeBytes, int32_t(sizeof(sizeBytes)),
          "@zanstr_CInputStream_readCompressedData_InvalidData Invalid ID encountered when reading compressed data "
          "(expected %1, read %2).",
          "@zanstr_CInputStream_readCompressedData_HeadCRC Invalid CRC encountered when reading compressed data "
          "(expected %1, read %2)."))
    return e;
  // The size is allocated before inflating: a claim from outside is capped,
  // and where the stream knows its end, held to what its bytes can inflate to.
  const uint32_t size = loadU32LE(sizeBytes);
  if (size > kMaxUncompressedBytes)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CInputStream_readCompressedData_TooLarge Uncompressed size %1 beyond the limit of %2 "
                         "bytes.",
                         CString::fromInt64(size), CString::fromInt64(kMaxUncompressedBytes));
  uint64_t left = 0;
  if (bytesLeft(left) && uint64_t(size) > left * kMostInflatedPerByte)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CInputStream_readCompressedData_BeyondEnd Uncompressed size %1 beyond what the %2 "
                         "bytes left can hold.",
                         CString::fromInt64(size), CString::fromInt64(int64_t(left)));
  data.setSize(size);
  CInputZipStream zip;
  if (CError* e = zip.open(this))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = zip.read(data.data(), int32_t(size)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The zlib stream is read to its end, where its trailer is checked: one cut
  // short of its trailer is damaged. Bytes it holds beyond N are passed over.
  if (CError* e = zip.readEnd())
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = zip.close())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CInputStream::readCompressedDataSQZR(CByteBuffer& data, uint32_t id)
{
  uint8_t sizeBytes[8];
  if (CError* e = readBlockHeader(
          *this, id, sizeBytes, int32_t(sizeof(sizeBytes)),
          "@zanstr_CInputStream_readCompressedDataSQZR_InvalidData Invalid ID encountered when reading compressed data "
          "(expected %1, read %2).",
          "@zanstr_CInputStream_readCompressedDataSQZR_HeadCRC Invalid CRC encountered when reading compressed data "
          "(expected %1, read %2)."))
    return e;
  const uint32_t size = loadU32LE(sizeBytes);
  const uint32_t packed = loadU32LE(sizeBytes + 4);
  // Both sizes come from outside and are allocated (the packed one when it is
  // copied): each is capped, the packed one held to the bytes the stream has
  // left, and the uncompressed one tried on the packed bytes before it is
  // allocated. A refused block leaves data as it was.
  const uint32_t packedLimit = uint32_t(boundSQZR(kMaxUncompressedBytes));
  if (size > kMaxUncompressedBytes || (packed > packedLimit && packed <= kMaxBufferBytes))
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CInputStream_readCompressedDataSQZR_TooLarge Compressed block too large (%1 bytes, "
                         "%2 packed; at most %3 and %4).",
                         CString::fromInt64(size), CString::fromInt64(packed), CString::fromInt64(kMaxUncompressedBytes),
                         CString::fromInt64(packedLimit));
  int32_t result = kSqzrBadHeader; // a packed size of 2 GB or more is neither read nor skipped
  if (packed <= kMaxBufferBytes) {
    uint64_t left = 0;
    const bool knownEnd = bytesLeft(left);
    const uint8_t* inPlace = knownEnd ? getData() : nullptr;
    if (knownEnd && packed > left) {
      // Never read or decode past what the stream holds. Bytes in memory
      // report their own end; elsewhere a skip may pass the end quietly.
      if (inPlace) {
        if (CError* e = skip(int32_t(packed)))
          return ZAN_ERROR_PASS(e, gEmptyString);
      }
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CInputStream_readCompressedDataSQZR_BeyondEnd Packed length %1 beyond the %2 "
                           "bytes left.",
                           CString::fromInt64(packed), CString::fromInt64(int64_t(left)));
    }
    CByteBuffer scratch;
    const uint8_t* source = inPlace;
    if (!inPlace) {
      scratch.setSize(packed);
      if (CError* e = read(scratch.data(), int32_t(packed)))
        return ZAN_ERROR_PASS(e, gEmptyString);
      source = scratch.data();
    }
    result = measureSQZR(source, int32_t(packed), int32_t(size));
    if (result == int32_t(size)) {
      data.setSize(size);
      result = decodeSQZR(source, int32_t(packed), data.data(), int32_t(size));
    }
    if (inPlace) {
      if (CError* e = skip(int32_t(packed)))
        return ZAN_ERROR_PASS(e, gEmptyString);
    }
  }
  if (result != int32_t(size))
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CInputStream_readCompressedDataSQZR_InvalidData2 Invalid uncompressed data (expected "
                         "%1 bytes, read %2).",
                         CString::fromInt64(size), CString::fromInt(result));
  return nullptr;
}

} // namespace zan
