/*
 * Reads, skips and repositions over a block it does not own. Each move is checked by fits first,
 * so the position stays between 0 and mSize. readAvailable trims the count to what is left and
 * then calls read, so at the end it delivers 0 bytes without failing.
 */
#include "Sources/Core/Streams/MemoryReader.h"

#include "Sources/Core/Runtime/String.h"

#include <cstring>

namespace zan {

CError* CMemoryReader::skip(int32_t count)
{
  if (!fits(count))
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CMemoryReader_skip_EOF Premature end of memory resource while skipping (pos %1, count "
                         "%2, size %3).",
                         CString::fromInt(mPosition), CString::fromInt(count), CString::fromInt(mSize));
  mPosition += count;
  return nullptr;
}

CError* CMemoryReader::read(void* buffer, int32_t count)
{
  if (!fits(count))
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CMemoryReader_read_EOF Premature end of memory resource while reading (pos %1, count "
                         "%2, size %3).",
                         CString::fromInt(mPosition), CString::fromInt(count), CString::fromInt(mSize));
  // With a zero count, memcpy is not called at all, so a null buffer passed with 0 is never
  // touched.
  if (count > 0)
    std::memcpy(buffer, mData + mPosition, size_t(count));
  mPosition += count;
  return nullptr;
}

CError* CMemoryReader::readAvailable(void* buffer, int32_t& count)
{
  // A negative count is not trimmed: read refuses it with its usual end-of-resource report.
  if (count < 0)
    return read(buffer, count);
  // With mSize 100, mPosition 90 and count 32, count becomes 10 and the position reaches 100; the
  // next call delivers 0.
  const int32_t left = mSize - mPosition;
  if (count > left)
    count = left;
  return read(buffer, count);
}

CError* CMemoryReader::getPosition(uint64_t& position)
{
  position = uint64_t(mPosition);
  return nullptr;
}

CError* CMemoryReader::setPosition(uint64_t position)
{
  // The position may equal mSize. Since mSize is an int32_t, any position that passes this check
  // fits the cast below.
  if (position > uint64_t(mSize))
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CMemoryReader_setPosition_seek Positioning beyond memory resource end (newpos %1, "
                         "size %2).",
                         CString::fromInt64(int64_t(position)), CString::fromInt(mSize));
  mPosition = int32_t(position);
  return nullptr;
}

CError* CMemoryReader::getSize(uint64_t& size)
{
  size = uint64_t(mSize);
  return nullptr;
}

} // namespace zan
