#pragma once
// The byte source every format reader works on. Multi-byte values are
// little-endian; strings and byte buffers carry a u32 count in front.

#include "Sources/Core/Runtime/Error.h"

#include <cstdint>
#include <type_traits>

namespace zan {

class CByteBuffer;
class CString;

class CInputStream
{
public:
  // Longest string payload a reader accepts.
  static constexpr int32_t kMaxStringBytes = 61440;
  // Counts of byte buffers and skipped blocks must fit a signed 32-bit count.
  static constexpr uint32_t kMaxBufferBytes = 0x7FFFFFFFu;
  // Largest uncompressed size a compressed block may claim: it is allocated
  // before decoding.
  static constexpr uint32_t kMaxUncompressedBytes = 256u << 20;

  virtual ~CInputStream() = default;

  // The remaining bytes where they lie, or null when the stream has none in
  // memory.
  virtual const uint8_t* getData() { return nullptr; }
  // Reads and discards; a count of 0 or less does nothing.
  [[nodiscard]] virtual CError* skip(int32_t count);
  // Exactly count bytes, or a report.
  [[nodiscard]] virtual CError* read(void* buffer, int32_t count) = 0;
  // At most count bytes; count comes back as the number delivered. Streams
  // with an end deliver fewer there (0 at the very end) without failing;
  // this default reads exactly count.
  [[nodiscard]] virtual CError* readAvailable(void* buffer, int32_t& count);

  [[nodiscard]] CError* readString(CString& text);
  // count bytes of 8-bit text, cut at the first zero byte.
  [[nodiscard]] CError* readFixedString(int32_t count, CString& text);
  [[nodiscard]] CError* readBuffer(CByteBuffer& buffer);
  [[nodiscard]] CError* skipBuffer();

  // One zlib compressed block with this ID into data. The zip stream reads
  // ahead of the block, so it must be the last item taken from this stream.
  [[nodiscard]] CError* readCompressedData(CByteBuffer& data, uint32_t id);
  // One SQZR compressed block with this ID into data; decoded where the bytes
  // lie when the stream has them in memory.
  [[nodiscard]] CError* readCompressedDataSQZR(CByteBuffer& data, uint32_t id);

  // Integers, floats and four-character codes in memory order.
  template <class T>
  [[nodiscard]] CError* readValue(T& value)
  {
    static_assert(std::is_arithmetic<T>::value, "fixed-size values only");
    if (CError* e = read(&value, int32_t(sizeof(T))))
      return ZAN_ERROR_PASS(e, gEmptyString);
    return nullptr;
  }

private:
  // The u32 count of a buffer, refused when it cannot be a real one.
  [[nodiscard]] CError* readBufferCount(uint32_t& count);
  // The bytes a positioned stream has left; false when it cannot tell.
  bool bytesLeft(uint64_t& left);
};

} // namespace zan
