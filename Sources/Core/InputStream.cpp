#include "Sources/Core/InputStream.h"

#include "Sources/Core/ByteBuffer.h"
#include "Sources/Core/MemPool.h"
#include "Sources/Core/PosStream.h"
#include "Sources/Core/String.h"

#include <cstring>

namespace zan {

namespace {

constexpr int32_t kSkipChunk = 32768;
constexpr int32_t kScratchInline = 64;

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
  text.setLength(uint32_t(strnlen(units, size_t(count))), true);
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

CError* CInputStream::readBuffer(CByteBuffer& buffer)
{
  uint32_t count = 0;
  if (CError* e = readBufferCount(count))
    return e;
  if (CPosStream* positioned = dynamic_cast<CPosStream*>(this)) {
    uint64_t position = 0;
    uint64_t size = 0;
    CError* e = positioned->getPosition(position);
    if (!e)
      e = positioned->getSize(size);
    // A stream without a known end (a pipe) is read as it comes.
    if (e)
      CError::destroy(e);
    else if (position <= size && count > size - position)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CInputStream_readBuffer_BeyondEnd Buffer length %1 beyond the %2 bytes left.",
                           CString::fromInt64(count), CString::fromInt64(int64_t(size - position)));
  }
  buffer.setSize(count);
  return read(buffer.data(), int32_t(count));
}

CError* CInputStream::skipBuffer()
{
  uint32_t count = 0;
  if (CError* e = readBufferCount(count))
    return e;
  return skip(int32_t(count));
}

} // namespace zan
