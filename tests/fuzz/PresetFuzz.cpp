// Preset and bank records from outside (host state, preset and bank files,
// editor messages), bare or inside their zlib block: a load fails with a
// report or gives a record that saves and reads back, settled after one
// round; a bank never holds more presets than its bytes can; every pool
// block comes back.
//
// Input: byte 0 chooses the record (bit 0: bank) and the wrapping (bit 1:
// inside its zlib block); the rest is the record or the block.

#include "Sources/Audio/Params/AudioPreset.h"
#include "Sources/Audio/Params/AudioPresetBank.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/ByteOrder.h"
#include "tests/fuzz/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

namespace {

using zanfuzz::check;
using zanfuzz::ok;

int32_t presetsOf(const zan::CAudioPreset&)
{
  return 0;
}
int32_t presetsOf(const zan::CAudioPresetBank& bank)
{
  return bank.getPresetCount();
}

template <class R>
void readRecord(const uint8_t* data, size_t size, bool wrapped, uint32_t id)
{
  zan::CByteBuffer payload;
  if (wrapped) {
    zan::CMemoryReader block(data, int32_t(size));
    if (!ok(block.readCompressedData(payload, id)))
      return;
    data = payload.data();
    size = payload.size();
  }
  R record;
  zan::CMemoryReader reader(data, int32_t(size));
  // Saved as it stands, also after a failure.
  (void)ok(record.load(reader));
  // Every preset a bank makes has taken at least its empty name and count.
  check(uint64_t(presetsOf(record)) <= size / 8);
  auto make = [] { return std::unique_ptr<R>(new R); };
  auto save = [](const R& r, zan::COutputStream& out) { return r.save(out); };
  auto load = [](R& r, zan::CInputStream& in) { return r.load(in); };
  zanfuzz::checkSettles(record, make, save, load);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > 1 << 20)
    return 0;
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  const bool bank = data[0] & 1;
  const bool wrapped = data[0] & 2;
  if (bank)
    readRecord<zan::CAudioPresetBank>(data + 1, size - 1, wrapped, zan::makeBlockId("abnk"));
  else
    readRecord<zan::CAudioPreset>(data + 1, size - 1, wrapped, zan::kAppDataPresetId);
  check(zan::CMemPool::countLiveBlocks() == before);
  return 0;
}
