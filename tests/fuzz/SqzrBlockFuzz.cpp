// Outside bytes as a SQZR compressed block, read in place and through a
// copy; both must agree, and a refused block leaves its buffer unsized (its
// claims are tried before they are allocated, so large ones cost nothing).
// The first byte's low bit makes the header's check value right so the
// fuzzer reaches the decoders. The same bytes are also compressed and must
// decode back unchanged.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/Sqzr.h"
#include "tests/fuzz/FuzzCheck.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using zanfuzz::check;

// True on success; the report is destroyed.
bool readBlock(zan::CMemoryReader& reader, uint32_t id, zan::CByteBuffer& out)
{
  zan::CError* e = reader.readCompressedDataSQZR(out, id);
  zan::CError::destroy(e);
  return e == nullptr;
}

void roundTrip(const uint8_t* data, int32_t size)
{
  std::vector<uint8_t> packed(size_t(zan::boundSQZR(size)));
  const int32_t p = zan::compressSQZR(data, size, packed.data(), int32_t(packed.size()));
  check(size == 0 ? p == 0 : p > 0);
  packed.resize(size_t(p));
  std::vector<uint8_t> back(static_cast<size_t>(size));
  check(zan::decodeSQZR(packed.data(), p, back.data(), size) == size);
  check(size == 0 || std::memcmp(back.data(), data, size_t(size)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > (1u << 20))
    return 0;
  roundTrip(data + 1, int32_t(size - 1));
  if (size < 1 + 16)
    return 0;
  std::vector<uint8_t> block(data + 1, data + size);
  uint32_t id;
  uint32_t n;
  uint32_t p;
  std::memcpy(&id, block.data(), 4);
  std::memcpy(&n, block.data() + 4, 4);
  std::memcpy(&p, block.data() + 8, 4);
  if (data[0] & 1) {
    const uint32_t value = uint32_t(adler32(adler32(0, nullptr, 0), block.data() + 4, 8));
    std::memcpy(block.data() + 12, &value, 4);
  }
  zan::CMemoryReaderStatic inPlace(block.data(), int32_t(block.size()));
  zan::CMemoryReader copying(block.data(), int32_t(block.size()));
  zan::CByteBuffer a;
  zan::CByteBuffer b;
  const bool okInPlace = readBlock(inPlace, id, a);
  const bool okCopying = readBlock(copying, id, b);
  check(okInPlace == okCopying);
  if (okInPlace) {
    check(a.size() == n && b.size() == n);
    check(n == 0 || std::memcmp(a.data(), b.data(), n) == 0);
  } else {
    check(a.size() == 0 && b.size() == 0);
  }
  return 0;
}
