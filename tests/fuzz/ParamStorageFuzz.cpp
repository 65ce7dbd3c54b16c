// Storage and value-set records from outside (preset blobs, editor
// messages): a load fails with a report or gives values that save and read
// back; a loaded value set merges into a storage of its layout and into an
// empty one as a whole-storage set; every pool block comes back.
//
// Input: byte 0 chooses the reader (even: storage record, odd: value set);
// the rest is the record. A storage takes the layout its record names when
// that layout is one a parameter can have.

#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "tests/fuzz/RecordRoundTrip.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

using zanfuzz::check;
using zanfuzz::ok;

zan::CAudioParamLayout layoutOf(const uint8_t* record, size_t size)
{
  zan::CAudioParamLayout layout;
  if (size < 12)
    return layout;
  uint32_t elementSize = 0;
  uint32_t dataType = 0;
  std::memcpy(&elementSize, record + 4, 4);
  std::memcpy(&dataType, record + 8, 4);
  if (dataType <= zan::kParamRaw && elementSize >= 1 && elementSize <= 64 &&
      (dataType == zan::kParamFloat || elementSize == 1)) {
    layout.elementSize = int32_t(elementSize);
    layout.dataType = dataType;
  }
  return layout;
}

void storageRecord(const uint8_t* data, size_t size)
{
  const zan::CAudioParamLayout layout = layoutOf(data, size);
  auto make = [&layout] {
    std::unique_ptr<zan::CAudioParamStorage> s(new zan::CAudioParamStorage);
    s->setLayout(layout);
    return s;
  };
  auto save = [](const zan::CAudioParamStorage& s, zan::COutputStream& out) { return s.save(out, -1); };
  auto load = [](zan::CAudioParamStorage& s, zan::CInputStream& in) { return s.load(in); };
  std::unique_ptr<zan::CAudioParamStorage> storage = make();
  zan::CMemoryReader reader(data, int32_t(size));
  const bool loaded = ok(storage->load(reader));
  // Saved as it stands, also after a failure.
  zanfuzz::checkSettles(*storage, make, save, load);
  if (!loaded)
    return;
  storage->setBaseFromFirstGroup();
  // Every group alone, and a value set of each group into a copy.
  zan::CAudioParamStorage copy;
  copy.setLayout(layout);
  for (int32_t g = 0; g < storage->getGroupCount(); ++g) {
    zan::CAudioParamValueSet set;
    set.group = uint32_t(g);
    set.count = storage->getElementCount(g);
    set.truncate = true;
    set.layout = layout;
    set.values = storage->getGroupValues(g);
    set.items = &storage->getItems();
    copy.applyValues(set);
    zan::CWriteSeqBuffer out;
    check(ok(storage->save(out, g)));
  }
  check(zanfuzz::recordOf(copy, save) == zanfuzz::recordOf(*storage, save));
}

void valueSetRecord(const uint8_t* data, size_t size)
{
  zan::CAudioParamValueHolder holder;
  zan::CAudioParamValueSet set;
  zan::CMemoryReader reader(data, int32_t(size));
  if (!ok(zan::CAudioParamStorage::loadValueSet(holder, reader, set, nullptr)))
    return;
  check(set.count >= 0 && (set.count == 0 || set.values));
  zan::CWriteSeqBuffer out;
  check(ok(zan::CAudioParamStorage::saveValueSet(set, out)));
  std::vector<uint8_t> bytes(out.getSize());
  out.copyTo(bytes.data());
  zan::CAudioParamValueHolder backHolder;
  zan::CAudioParamValueSet back;
  zan::CMemoryReader backReader(bytes.data(), int32_t(bytes.size()));
  if (ok(zan::CAudioParamStorage::loadValueSet(backHolder, backReader, back, nullptr))) {
    check(back.group == set.group && back.first == set.first && back.count == set.count);
    check(back.layout == set.layout && back.truncate == set.truncate);
  }

  // Into a storage of its layout with a group already there, then whole.
  zan::CAudioParamStorage storage;
  storage.setLayout(set.layout);
  zan::CAudioParamValueSet start = set;
  start.group = 0;
  start.first = 0;
  storage.applyValues(start);
  storage.setBaseFromFirstGroup();
  storage.applyValues(set);
  if (set.group != zan::CAudioParamValueSet::kWholeStorage)
    check(storage.getGroupCount() > int32_t(set.group));
  set.group = zan::CAudioParamValueSet::kWholeStorage;
  zan::CAudioParamStorage whole;
  whole.applyValues(set);
  check(whole.getGroupCount() == 1 && whole.getElementCount(0) == int32_t(set.first) + set.count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > 1 << 20)
    return 0;
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  if (data[0] & 1)
    valueSetRecord(data + 1, size - 1);
  else
    storageRecord(data + 1, size - 1);
  check(zan::CMemPool::countLiveBlocks() == before);
  return 0;
}
