/*
 * Default text encoding and the framed formats shared by every output stream, each built on the
 * derived class's write. Text becomes UTF-8 in a local stage buffer. writeString and writeBuffer
 * put a u32 count in host byte order before the bytes. The two compressed writers put a header
 * holding the id, the size fields and an Adler-32 of those size fields before the packed bytes,
 * and refuse sizes above the input stream's limit.
 */
#include "Sources/Core/Streams/OutputStream.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/Sqzr.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Runtime/Utf8.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Core/Streams/ZipStream.h"

#include <cstring>

namespace zan {

namespace {

constexpr int32_t kStageBytes = 512;

// Stages UTF-8 in a buffer inside the call and hands the stream pieces of at
// most 512 bytes. A unit of several bytes is never split between pieces.
template <class Unit>
CError* writeStaged(COutputStream& stream, const Unit* text, bool withTerminator)
{
  // A char is read as one value below 0x100, which needs at most two UTF-8 bytes; a 32-bit unit
  // may need up to kUtf8MaxBytes.
  constexpr int32_t maxBytes = sizeof(Unit) == 1 ? 2 : int32_t(kUtf8MaxBytes);
  uint8_t stage[kStageBytes];
  int32_t n = 0;
  for (;; ++text) {
    const uint32_t u = sizeof(Unit) == 1 ? uint8_t(*text) : uint32_t(*text);
    if (u >= 0x80) {
      // The stage is sent only when a multi-byte unit might not fit; e.g. with n at 511 and a
      // two-byte unit, 511 > 510 sends those 511 bytes first.
      if (n > kStageBytes - maxBytes) {
        if (CError* e = stream.write(stage, n))
          return ZAN_ERROR_PASS(e, gEmptyString);
        n = 0;
      }
      n += int32_t(encodeUtf8Unit(u, stage + n));
      continue;
    }
    // ASCII bytes and the terminator need one byte each, so here the stage is sent only when
    // completely full.
    if (n == kStageBytes) {
      if (CError* e = stream.write(stage, n))
        return ZAN_ERROR_PASS(e, gEmptyString);
      n = 0;
    }
    if (u == 0) {
      if (withTerminator)
        stage[n++] = 0;
      // An empty text without terminator writes nothing.
      return n > 0 ? stream.write(stage, n) : nullptr;
    }
    stage[n++] = uint8_t(u);
  }
}

} // namespace

CError* COutputStream::writeText(const char* text, bool withTerminator)
{
  return writeStaged(*this, text, withTerminator);
}

CError* COutputStream::writeText(const uint32_t* text, bool withTerminator)
{
  return writeStaged(*this, text, withTerminator);
}

CError* COutputStream::writePlainText(const CString& text)
{
  return text.isWide() ? writeText(reinterpret_cast<const uint32_t*>(text.wide()), false)
                       : writeText(text.narrow(), false);
}

CError* COutputStream::writeString(const CString& text)
{
  // Encoded into a memory buffer first, because the count must come before the bytes and is known
  // only after encoding.
  CWriteSeqBuffer encoded;
  if (CError* staged = encoded.writePlainText(text))
    return ZAN_ERROR_PASS(staged, gEmptyString);
  const uint32_t size = encoded.getSize();
  if (CError* e = write(&size, int32_t(sizeof(size))))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return encoded.writeTo(this);
}

CError* COutputStream::writeBuffer(const CByteBuffer& buffer)
{
  // An empty buffer writes only a four-byte zero count.
  const uint32_t size = buffer.size();
  if (CError* e = write(&size, int32_t(sizeof(size))))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = write(buffer.data(), int32_t(size)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

namespace {

constexpr int32_t kZlibBlockLevel = 5;

uint32_t adlerOfWritten(const void* bytes, uInt count)
{
  // Adler-32 of the header's size field or fields alone, not of the data.
  return uint32_t(adler32(adler32(0, nullptr, 0), static_cast<const Bytef*>(bytes), count));
}

// A block the reader would refuse is not written: it could never be read back.
CError* refuseOversized(uint32_t size)
{
  return ZAN_ERROR_NEW(gEmptyString,
                       "@zanstr_COutputStream_writeCompressedData_TooLarge Uncompressed size %1 beyond the limit of %2 "
                       "bytes.",
                       CString::fromInt64(size), CString::fromInt64(CInputStream::kMaxUncompressedBytes));
}

} // namespace

CError* COutputStream::writeCompressedData(const CByteBuffer& data, uint32_t id)
{
  const uint32_t size = data.size();
  if (size > CInputStream::kMaxUncompressedBytes)
    return refuseOversized(size);
  // Block layout: id, uncompressed size, checksum of that size, then the deflate output; no packed
  // size is written for this kind of block.
  const uint32_t head[3] = {id, size, adlerOfWritten(&size, sizeof(size))};
  for (const uint32_t& word : head)
    if (CError* e = write(&word, int32_t(sizeof(word))))
      return ZAN_ERROR_PASS(e, gEmptyString);
  // zip writes its output into this stream, and the block is complete only after a successful
  // close.
  COutputZipStream zip;
  if (CError* e = zip.open(this, kZlibBlockLevel))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = zip.write(data.data(), int32_t(size)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = zip.close())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* COutputStream::writeCompressedDataSQZR(const CByteBuffer& data, uint32_t id)
{
  const uint32_t size = data.size();
  if (size > CInputStream::kMaxUncompressedBytes)
    return refuseOversized(size);
  // Compressed before anything is written, so a failure leaves no partial block.
  const int64_t bound = boundSQZR(size);
  CByteBuffer packed;
  // The buffer gets exactly the capacity compressSQZR demands, since it returns 0 for any capacity
  // below boundSQZR.
  packed.setSize(uint32_t(bound));
  const int32_t packedSize = compressSQZR(data.data(), int32_t(size), packed.data(), int32_t(bound));
  // An empty input gives packedSize 0 and is written as a block with both sizes zero and no packed
  // bytes.
  if (size > 0 && packedSize == 0)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_COutputStream_writeCompressedDataSQZR_Compress Unable to compress %1 bytes.",
                         CString::fromInt64(size));
  // Unlike the zlib block, this one carries both sizes, and the checksum covers both.
  uint32_t sizes[2] = {size, uint32_t(packedSize)};
  if (CError* e = write(&id, int32_t(sizeof(id))))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = write(sizes, int32_t(sizeof(sizes))))
    return ZAN_ERROR_PASS(e, gEmptyString);
  const uint32_t check = adlerOfWritten(sizes, sizeof(sizes));
  if (CError* e = write(&check, int32_t(sizeof(check))))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = write(packed.data(), packedSize))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace zan
