// Outside bytes as a stream of visualisation packet records: every record
// is read, passed over or refused without reading outside the input, and
// a packet read back is written again to the same record (bar the padding
// of a body longer than its kind), so cloning and writing see only
// consistent packets.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using zanfuzz::check;
using zanfuzz::ok;
using zanfuzz::positionOf;

std::vector<uint8_t> recordOf(zan::CAudioVizData& packet)
{
  zan::CWriteSeqBuffer stream, scratch;
  check(ok(packet.writeRecord(stream, scratch)));
  std::vector<uint8_t> bytes(stream.getSize());
  stream.copyTo(bytes.data());
  return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 1 << 20)
    return 0;
  zan::CMemoryReader reader(data, int32_t(size));
  zan::CAudioVizData* packet = nullptr;
  for (int record = 0; record < 64; ++record) {
    const uint64_t start = positionOf(reader);
    zan::CAudioVizData* before = packet;
    if (!ok(zan::CAudioVizData::readFromStream(reader, packet))) {
      check(packet == before);
      break;
    }
    const uint64_t end = positionOf(reader);
    check(end <= size && end >= start + 8);
    if (!packet)
      continue;
    uint32_t bodySize = 0;
    std::memcpy(&bodySize, data + start + 4, sizeof bodySize);
    check(end == start + 8 + bodySize);
    const std::vector<uint8_t> written = recordOf(*packet);
    check(std::memcmp(written.data(), data + start, 4) == 0);
    // Text comes back as UTF-8, which may differ from the bytes read.
    const size_t same = packet->type == zan::CAudioVizData::kInfo ? 8 + zan::CAudioVizData::kCommonBytes : written.size();
    check(same <= end - start && written.size() >= same);
    check(std::memcmp(written.data() + 8, data + start + 8, same - 8) == 0);
    zan::CAudioVizData* copy = packet->clone();
    check(recordOf(*copy) == written);
    zan::CAudioVizData::release(copy);
  }
  zan::CAudioVizData::release(packet);
  return 0;
}
