#pragma once
// The byte source every format reader works on. Multi-byte values are
// little-endian; strings and byte buffers carry a u32 count in front.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/ByteOrder.h"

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
  // Skips a count beyond what skip takes (4 GiB and more): a positioned
  // stream moves its position, where its setPosition finds the end; others
  // read and discard. A count of 0 or less does nothing.
  [[nodiscard]] CError* skipLong(int64_t count);

  // Fields of outside formats in a stated byte order; the value is written
  // only on success, and a failure adds this place's line before the
  // caller's.
  [[nodiscard]] CError* readU16LE(uint16_t& value) { return readOrdered<2>(value, loadU16LE); }
  [[nodiscard]] CError* readU32LE(uint32_t& value) { return readOrdered<4>(value, loadU32LE); }
  [[nodiscard]] CError* readU32BE(uint32_t& value) { return readOrdered<4>(value, loadU32BE); }
  // An IEEE 754 extended-precision number (ten bytes, big-endian), as AIFF
  // stores its sample rate. The largest exponent reads as infinity whatever
  // the mantissa; the sign applies to zero and infinity too.
  [[nodiscard]] CError* readFloat80BE(double& value);

  // One zlib compressed block with this ID into data. The zip stream reads
  // ahead of the block, so it must be the last item taken from this stream.
  [[nodiscard]] CError* readCompressedData(CByteBuffer& data, uint32_t id);
  // One SQZR compressed block with this ID into data; decoded where the bytes
  // lie when the stream has them in memory.
  [[nodiscard]] CError* readCompressedDataSQZR(CByteBuffer& data, uint32_t id);

  // Refuses a count read from the stream when count entries of at least
  // bytesEach bytes cannot fit in what a positioned stream has left (64-bit
  // product); a stream that cannot tell passes. Call before sizing anything
  // by the count.
  [[nodiscard]] CError* checkCountLeft(uint64_t count, uint64_t bytesEach);
  // The bytes a positioned stream has left; false when it cannot tell.
  bool bytesLeft(uint64_t& left);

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
  template <int N, class T>
  [[nodiscard]] CError* readOrdered(T& value, T (*load)(const uint8_t*))
  {
    uint8_t bytes[N];
    if (CError* e = read(bytes, N))
      return ZAN_ERROR_PASS(e, gEmptyString);
    value = load(bytes);
    return nullptr;
  }
  // The u32 count of a buffer, refused when it cannot be a real one.
  [[nodiscard]] CError* readBufferCount(uint32_t& count);
};

} // namespace zan
