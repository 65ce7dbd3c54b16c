// Outside bytes as a zlib compressed block. The first byte picks the reader
// (in place or copying) and whether the header's check value is made right,
// so the fuzzer reaches the inflate path; the rest is the block, its ID
// taken from its own first four bytes. A size claim is held to what the
// block's bytes can inflate to before it is allocated, so large ones cost
// nothing.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "tests/fuzz/FuzzCheck.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using zanfuzz::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 + 12 || size > (1u << 20))
    return 0;
  const uint8_t mode = data[0];
  std::vector<uint8_t> block(data + 1, data + size);
  uint32_t id;
  uint32_t n;
  std::memcpy(&id, block.data(), 4);
  std::memcpy(&n, block.data() + 4, 4);
  if (mode & 1) {
    const uint32_t value = uint32_t(adler32(adler32(0, nullptr, 0), block.data() + 4, 4));
    std::memcpy(block.data() + 8, &value, 4);
  }
  zan::CMemoryReader copying(block.data(), int32_t(block.size()));
  zan::CMemoryReaderStatic inPlace(block.data(), int32_t(block.size()));
  zan::CMemoryReader& reader = (mode & 2) ? inPlace : copying;
  zan::CByteBuffer out;
  zan::CError* e = reader.readCompressedData(out, id);
  if (!e) {
    check(out.size() == n);
    check(n <= zan::CInputStream::kMaxUncompressedBytes);
    check(uint64_t(n) <= uint64_t(block.size() - 12) * 1032); // deflate's largest expansion
  }
  zan::CError::destroy(e);
  uint64_t position = 0;
  check(reader.getPosition(position) == nullptr && position <= block.size());
  return 0;
}
