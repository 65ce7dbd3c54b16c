// Collection records from outside (storage and preset records carry them):
// a load either fails with a report and leaves the collection as it was, or
// gives a collection whose record reads back to the same items, settling
// after one round; copies save the same record; every pool block comes back.

#include "Sources/Audio/Params/AudioParamData.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using zanfuzz::check;
using zanfuzz::ok;

std::vector<uint8_t> recordOf(const zan::CAudioParamData& data)
{
  zan::CWriteSeqBuffer out;
  check(ok(data.save(out)));
  std::vector<uint8_t> bytes(out.getSize());
  out.copyTo(bytes.data());
  return bytes;
}

// UTF-8 that decodes to units of its own may grow when written again, past
// what a reader accepts.
bool hasOverlongText(const zan::CAudioParamData& data)
{
  for (auto& node : data.getItems()) {
    if (node.value->getType() != zan::CAudioParamDataItem::kString)
      continue;
    zan::CWriteSeqBuffer out;
    check(ok(node.value->save(out)));
    if (out.getSize() > 4 + uint32_t(zan::CInputStream::kMaxStringBytes))
      return true;
  }
  return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 1 << 20)
    return 0;
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  {
    zan::CAudioParamData items;
    items.addString("earlier");
    items.addEmptyRaw();
    const std::vector<uint8_t> earlier = recordOf(items);
    zan::CMemoryReader reader(data, int32_t(size));
    const bool loaded = ok(items.load(reader));
    const std::vector<uint8_t> record = recordOf(items);
    if (!loaded)
      check(record == earlier && items.getLastId() == 2);
    zan::CAudioParamData again;
    zan::CMemoryReader back(record.data(), int32_t(record.size()));
    if (!ok(again.load(back))) {
      check(hasOverlongText(items));
      return 0;
    }
    check(again.getItemCount() == items.getItemCount());
    // A text that writes as one blank reads back empty, and UTF-8 drops what
    // it cannot carry: after one round the record is settled.
    const std::vector<uint8_t> settled = recordOf(again);
    zan::CAudioParamData third;
    zan::CMemoryReader thirdReader(settled.data(), int32_t(settled.size()));
    check(ok(third.load(thirdReader)));
    check(recordOf(third) == settled);
    if (loaded)
      check(again.getLastId() == items.getLastId());

    zan::CAudioParamData copy(items);
    copy = again;
    check(recordOf(copy) == settled);
    const uint32_t next = copy.getLastId() + 1;
    check(copy.addString("x") == next);
    check(copy.copyItem(items, items.getLastId()) == (items.findItem(items.getLastId()) ? next + 1 : 0));
  }
  check(zan::CMemPool::countLiveBlocks() == before);
  return 0;
}
