// Outside bytes through the stream readers: a memory reader over the input
// is driven by opcodes taken from the input itself. Every read must stay
// inside the block, refuse what does not fit, and a string read back must
// survive being written and read again.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using zanfuzz::check;
using zanfuzz::ok;
using zanfuzz::positionOf;

void roundTrip(const zan::CString& text)
{
  zan::CWriteSeqBuffer encoded;
  check(ok(encoded.writeString(text)));
  // Bytes taken as 8-bit units may need two bytes each: beyond the limit
  // the string cannot be read back.
  if (encoded.getSize() > 4 + uint32_t(zan::CInputStream::kMaxStringBytes))
    return;
  std::vector<uint8_t> bytes(encoded.getSize());
  encoded.copyTo(bytes.data());
  zan::CMemoryReader again(bytes.data(), int32_t(bytes.size()));
  zan::CString back;
  check(ok(again.readString(back)));
  check(positionOf(again) == bytes.size());
  // Decoding may have dropped what UTF-8 cannot carry: a second round gives
  // the same units.
  zan::CWriteSeqBuffer reencoded;
  check(ok(reencoded.writeString(back)));
  check(reencoded.getSize() == encoded.getSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 1 << 20)
    return 0;
  const int32_t total = int32_t(size);
  zan::CMemoryReaderStatic reader(data, total);
  std::vector<uint8_t> scratch(64);
  for (int step = 0; step < 256; ++step) {
    uint8_t op = 0;
    if (!ok(reader.readValue(op)))
      break;
    const uint64_t before = positionOf(reader);
    switch (op % 8) {
    case 0: {
      zan::CString text;
      if (ok(reader.readString(text)))
        roundTrip(text);
      else
        check(text.isEmpty());
      break;
    }
    case 1: {
      zan::CByteBuffer buffer;
      if (ok(reader.readBuffer(buffer)))
        check(positionOf(reader) == before + 4 + buffer.size());
      break;
    }
    case 2:
      (void)ok(reader.skipBuffer());
      break;
    case 3: {
      zan::CString text;
      if (ok(reader.readFixedString(op >> 3, text)))
        check(text.length() <= (op >> 3) && !text.isWide());
      break;
    }
    case 4: {
      int32_t count = 0;
      if (ok(reader.readValue(count))) {
        const uint64_t at = positionOf(reader);
        if (ok(reader.skip(count)))
          check(count >= 0 && positionOf(reader) == at + uint64_t(count));
        else
          check(positionOf(reader) == at);
      }
      break;
    }
    case 5: {
      uint64_t target = 0;
      if (ok(reader.readValue(target)) && ok(reader.setPosition(target)))
        check(target <= uint64_t(total) && positionOf(reader) == target);
      break;
    }
    case 6: {
      int32_t count = op >> 3;
      check(ok(reader.readAvailable(scratch.data(), count)));
      check(count >= 0 && uint64_t(count) <= uint64_t(total) - before);
      break;
    }
    default: {
      int32_t count = 0;
      if (ok(reader.readValue(count))) {
        const uint64_t at = positionOf(reader);
        if (count >= 0 && count <= 64) {
          if (!ok(reader.read(scratch.data(), count)))
            check(int64_t(at) + count > total);
        } else if (count < 0 || int64_t(at) + count > total) {
          // Refused before anything is copied: there is no destination.
          check(!ok(reader.read(nullptr, count)));
          check(positionOf(reader) == at);
        }
      }
      break;
    }
    }
    const uint64_t after = positionOf(reader);
    check(after <= uint64_t(total));
    const uint8_t* rest = reader.getData();
    check(rest == (after < uint64_t(total) ? data + after : nullptr));
  }
  return 0;
}
