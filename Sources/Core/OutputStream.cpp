#include "Sources/Core/OutputStream.h"

#include "Sources/Core/ByteBuffer.h"
#include "Sources/Core/String.h"
#include "Sources/Core/Utf8.h"
#include "Sources/Core/WriteSeqBuffer.h"

namespace zan {

namespace {

constexpr int32_t kStageBytes = 512;

// Stages UTF-8 in a buffer inside the call and hands the stream pieces of at
// most 512 bytes. A unit of several bytes is never split between pieces.
template <class Unit>
CError* writeStaged(COutputStream& stream, const Unit* text, bool withTerminator)
{
  constexpr int32_t maxBytes = sizeof(Unit) == 1 ? 2 : int32_t(kUtf8MaxBytes);
  uint8_t stage[kStageBytes];
  int32_t n = 0;
  for (;; ++text) {
    const uint32_t u = sizeof(Unit) == 1 ? uint8_t(*text) : uint32_t(*text);
    if (u >= 0x80) {
      if (n > kStageBytes - maxBytes) {
        if (CError* e = stream.write(stage, n))
          return ZAN_ERROR_PASS(e, gEmptyString);
        n = 0;
      }
      n += int32_t(encodeUtf8Unit(u, stage + n));
      continue;
    }
    if (n == kStageBytes) {
      if (CError* e = stream.write(stage, n))
        return ZAN_ERROR_PASS(e, gEmptyString);
      n = 0;
    }
    if (u == 0) {
      if (withTerminator)
        stage[n++] = 0;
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

CError* COutputStream::writeString(const CString& text)
{
  CWriteSeqBuffer encoded;
  if (text.isWide())
    encoded.writeText(reinterpret_cast<const uint32_t*>(text.wide()), false);
  else
    encoded.writeText(text.narrow(), false);
  const uint32_t size = encoded.getSize();
  if (CError* e = write(&size, int32_t(sizeof(size))))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return encoded.writeTo(this);
}

CError* COutputStream::writeBuffer(const CByteBuffer& buffer)
{
  const uint32_t size = buffer.size();
  if (CError* e = write(&size, int32_t(sizeof(size))))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = write(buffer.data(), int32_t(size)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace zan
