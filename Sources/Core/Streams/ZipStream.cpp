#include "Sources/Core/Streams/ZipStream.h"

#include "Sources/Core/Runtime/String.h"

#include <cstring>

namespace zan {

CZipStream::CZipStream()
{
  std::memset(&mZlib, 0, sizeof(mZlib));
  prepareZlib();
}

void CZipStream::prepareZlib()
{
  mZlib.zalloc = zlibAlloc;
  mZlib.zfree = zlibFree;
  mZlib.opaque = nullptr;
}

CString CZipStream::zlibMessage() const
{
  return mZlib.msg ? CString(mZlib.msg) : gEmptyString;
}

CInputZipStream::~CInputZipStream()
{
  if (CError* e = close()) {
    CError::print(e);
    CError::destroy(e);
  }
}

CError* CInputZipStream::open(CInputStream* source)
{
  if (CError* e = close())
    return ZAN_ERROR_PASS(e, gEmptyString);
  mSource = source;
  prepareZlib();
  if (mBuffer.size() != uint32_t(kBufferBytes))
    mBuffer.setSize(uint32_t(kBufferBytes));
  if (CError* e = refill())
    return ZAN_ERROR_PASS(e, gEmptyString);
  const int result = inflateInit_(&mZlib, ZLIB_VERSION, int(sizeof(mZlib)));
  if (result != Z_OK)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CInputZipStream_open_inflateInit zlib inflateInit error %1 (%2).",
                         CString::fromInt(result), zlibMessage());
  return nullptr;
}

CError* CInputZipStream::refill()
{
  int32_t count = kBufferBytes;
  if (CError* e = mSource->readAvailable(mBuffer.data(), count))
    return ZAN_ERROR_PASS(e, gEmptyString);
  mZlib.next_in = mBuffer.data();
  mZlib.avail_in = uInt(count);
  return nullptr;
}

CError* CInputZipStream::read(void* buffer, int32_t count)
{
  if (!mSource)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CInputZipStream_read_NoStream Input stream not specified.");
  mZlib.next_out = static_cast<Bytef*>(buffer);
  mZlib.avail_out = count > 0 ? uInt(count) : 0;
  for (;;) {
    if (mZlib.avail_out == 0)
      return nullptr;
    if (mZlib.avail_in == 0) {
      if (CError* e = refill())
        return ZAN_ERROR_PASS(e, gEmptyString);
      if (mZlib.avail_in == 0)
        return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CInputZipStream_read_EOF Premature end of file.");
    }
    const int result = inflate(&mZlib, Z_SYNC_FLUSH);
    if (result == Z_STREAM_END && mZlib.avail_out != 0)
      // The zlib stream is over: calling inflate again would never fill the rest.
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CInputZipStream_read_EOF Premature end of file.");
    if (result != Z_OK && result != Z_STREAM_END)
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CInputZipStream_read_inflate zlib inflate error %1 (%2).",
                           CString::fromInt(result), zlibMessage());
  }
}

CError* CInputZipStream::readEnd()
{
  if (!mSource)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CInputZipStream_read_NoStream Input stream not specified.");
  // Output beyond the bytes read is passed over, not refused: the block
  // format reads a longer stream as its first bytes. Its work is bounded by
  // the source's own bytes (deflate expands at most about a thousandfold).
  uint8_t spare[512];
  for (;;) {
    mZlib.next_out = spare;
    mZlib.avail_out = uInt(sizeof(spare));
    // Once at its end, inflate answers Z_STREAM_END again without input.
    const int result = inflate(&mZlib, Z_SYNC_FLUSH);
    if (result == Z_STREAM_END)
      return nullptr;
    if (result != Z_OK && !(result == Z_BUF_ERROR && mZlib.avail_in == 0))
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CInputZipStream_read_inflate zlib inflate error %1 (%2).",
                           CString::fromInt(result), zlibMessage());
    if (mZlib.avail_in == 0 && mZlib.avail_out != 0) {
      if (CError* e = refill())
        return ZAN_ERROR_PASS(e, gEmptyString);
      if (mZlib.avail_in == 0)
        return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CInputZipStream_read_EOF Premature end of file.");
    }
  }
}

CError* CInputZipStream::close()
{
  if (!mSource)
    return nullptr;
  mSource = nullptr;
  if (!holdsZlibState())
    return nullptr; // opening stopped before inflate was set up
  const int result = inflateEnd(&mZlib);
  if (result != Z_OK)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CInputZipStream_close_inflateEnd zlib inflateEnd error %1 (%2).",
                         CString::fromInt(result), zlibMessage());
  return nullptr;
}

COutputZipStream::~COutputZipStream()
{
  if (CError* e = close()) {
    CError::print(e);
    CError::destroy(e);
  }
}

CError* COutputZipStream::open(COutputStream* target, int32_t level)
{
  if (CError* e = close())
    return ZAN_ERROR_PASS(e, gEmptyString);
  mTarget = target;
  prepareZlib();
  const int result = deflateInit_(&mZlib, int(level), ZLIB_VERSION, int(sizeof(mZlib)));
  if (result != Z_OK)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_COutputZipStream_open_deflateInit zlib deflateInit error %1 (%2).",
                         CString::fromInt(result), zlibMessage());
  if (mBuffer.size() != uint32_t(kBufferBytes))
    mBuffer.setSize(uint32_t(kBufferBytes));
  mZlib.avail_in = 0;
  mZlib.next_out = mBuffer.data();
  mZlib.avail_out = uInt(kBufferBytes);
  return nullptr;
}

CError* COutputZipStream::write(const void* buffer, int32_t count)
{
  if (!mTarget)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_COutputZipStream_write_NoStream Output stream not specified.");
  mZlib.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
  mZlib.avail_in = count > 0 ? uInt(count) : 0;
  while (mZlib.avail_in != 0) {
    const int result = deflate(&mZlib, Z_NO_FLUSH);
    if (result != Z_OK)
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_COutputZipStream_write_deflate zlib deflate error %1 (%2).",
                           CString::fromInt(result), zlibMessage());
    if (mZlib.avail_out == 0) {
      if (CError* e = mTarget->write(mBuffer.data(), kBufferBytes))
        return ZAN_ERROR_PASS(e, gEmptyString);
      mZlib.next_out = mBuffer.data();
      mZlib.avail_out = uInt(kBufferBytes);
    }
  }
  return nullptr;
}

CError* COutputZipStream::close()
{
  if (!mTarget)
    return nullptr;
  COutputStream* target = mTarget;
  mTarget = nullptr;
  if (!holdsZlibState())
    return nullptr; // deflateInit failed: nothing to finish
  CError* failure = nullptr;
  for (;;) {
    const int result = deflate(&mZlib, Z_FINISH);
    if (result == Z_OK) {
      if (mZlib.avail_out == 0) {
        if (CError* e = target->write(mBuffer.data(), kBufferBytes)) {
          failure = ZAN_ERROR_PASS(e, gEmptyString);
          break;
        }
        mZlib.next_out = mBuffer.data();
        mZlib.avail_out = uInt(kBufferBytes);
      }
      continue;
    }
    if (result == Z_STREAM_END) {
      if (CError* e = target->write(mBuffer.data(), kBufferBytes - int32_t(mZlib.avail_out)))
        failure = ZAN_ERROR_PASS(e, gEmptyString);
      break;
    }
    failure = ZAN_ERROR_NEW(gEmptyString, "@zanstr_COutputZipStream_close_deflate zlib deflate error %1 (%2).",
                            CString::fromInt(result), zlibMessage());
    break;
  }
  // Released on every path; after an early failure deflateEnd answers that
  // the stream was unfinished, which adds nothing to the first report.
  const int result = deflateEnd(&mZlib);
  if (failure)
    return failure;
  if (result != Z_OK)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_COutputZipStream_close_deflateEnd zlib deflateEnd error %1 (%2).",
                         CString::fromInt(result), zlibMessage());
  return nullptr;
}

} // namespace zan
