/*
 * Buffers writes in front of a target stream. open attaches the target and sizes the buffer; write
 * copies into the buffer and hands each full buffer, or a large remainder directly, to the target;
 * flush passes on whatever is waiting, and the destructor flushes. Text goes through the shared
 * UTF-8 encoder, which fills the buffer through the private roomLeft, cursor and advance members
 * and calls makeRoom, here a flush, when it needs space.
 */
#include "Sources/Core/Streams/OutputBufStream.h"

#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Runtime/Utf8.h"

#include <cstring>

namespace zan {

COutputBufStream::~COutputBufStream()
{
  CError* e = flush();
  CError::print(e);
  CError::destroy(e);
}

CError* COutputBufStream::open(COutputStream* target)
{
  // Refused because the waiting bytes were collected for the previous target.
  if (mFill >= 1)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_COutputBufStream_open_NoPriorFlushCall A previously opened stream was not flushed.");
  mTarget = target;
  // The buffer only grows, so a reopen reuses it.
  if (mBuffer.size() < kBufferBytes)
    mBuffer.resize(int32_t(kBufferBytes));
  return nullptr;
}

CError* COutputBufStream::refuseUnopened() const
{
  return ZAN_ERROR_NEW(gEmptyString, "@zanstr_COutputBufStream_write_NotOpen Output stream written before it was opened.");
}

CError* COutputBufStream::write(const void* data, int32_t count)
{
  if (!mTarget)
    return refuseUnopened();
  if (count <= 0)
    return nullptr;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const int32_t size = int32_t(mBuffer.size());
  const int32_t room = size - mFill;
  // Example with a 32768-byte buffer holding 32000 bytes: a 500-byte write fits in the room of 768
  // and is only copied.
  if (count <= room) {
    std::memcpy(mBuffer.data() + mFill, bytes, size_t(count));
    mFill += count;
    return nullptr;
  }
  // Otherwise the buffer is topped up and sent whole; e.g. 32000 waiting plus 40000 new: 768 fill
  // it, and the remaining 39232 are at least a buffer, so they go straight to the target.
  std::memcpy(mBuffer.data() + mFill, bytes, size_t(room));
  // mFill is cleared before the target write, so a failed write leaves nothing waiting and a later
  // flush repeats no bytes; flush does the same.
  mFill = 0;
  if (CError* e = mTarget->write(mBuffer.data(), size))
    return ZAN_ERROR_PASS(e, gEmptyString);
  bytes += room;
  const int32_t rest = count - room;
  if (rest >= size) {
    if (CError* e = mTarget->write(bytes, rest))
      return ZAN_ERROR_PASS(e, gEmptyString);
    return nullptr;
  }
  std::memcpy(mBuffer.data(), bytes, size_t(rest));
  mFill = rest;
  return nullptr;
}

CError* COutputBufStream::makeRoom()
{
  return flush();
}

CError* COutputBufStream::writeText(const char* text, bool withTerminator)
{
  if (!mTarget)
    return refuseUnopened();
  return encodeUtf8Text(*this, text, withTerminator);
}

CError* COutputBufStream::writeText(const uint32_t* text, bool withTerminator)
{
  if (!mTarget)
    return refuseUnopened();
  return encodeUtf8Text(*this, text, withTerminator);
}

CError* COutputBufStream::flush()
{
  if (mFill < 1)
    return nullptr;
  const int32_t n = mFill;
  mFill = 0;
  if (CError* e = mTarget->write(mBuffer.data(), n))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace zan
