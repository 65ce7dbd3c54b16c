// Preset and bank records from outside (host state, preset and bank files,
// editor messages), bare or inside their zlib block: a load fails with a
// report or gives a record that saves and reads back, settled after one
// round; a bank never holds more presets than its bytes can; every pool
// block comes back.
//
// The preset manager's readers, too: its user-bank item replaces the banks
// only when all of it read, and a preset or bank file passes only with
// every preset named after this registry (or renamed from the compatible
// one); a failure changes nothing.
//
// Input: byte 0 chooses the record (bit 0: bank) and the wrapping (bit 1:
// inside its zlib block); with bit 2 set, the manager's readers instead
// (bit 0: the user-bank item; else a file block, bit 1: bank file). The
// rest is the record, the item or the block.

#include "Sources/Audio/Params/AudioPreset.h"
#include "Sources/Audio/Params/AudioPresetBank.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/ByteOrder.h"
#include "Sources/UI/Presets/PresetFiles.h"
#include "tests/fuzz/RecordRoundTrip.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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

using zan::CPresetFiles;

template <class R, class Save>
std::vector<uint8_t> bytesOf(const R& record, Save save)
{
  return zanfuzz::recordOf(record, save);
}

void readBankList(const uint8_t* data, size_t size)
{
  auto save = [](const CPresetFiles::CBankArray& banks, zan::COutputStream& out) {
    return CPresetFiles::saveBanks(out, banks);
  };
  CPresetFiles::CBankArray banks;
  banks.addNew()->setName("kept");
  banks[0].addPreset()->setName("plug:kept");
  const std::vector<uint8_t> before = bytesOf(banks, save);
  zan::CMemoryReader reader(data, int32_t(size));
  if (!ok(CPresetFiles::loadBanks(reader, banks))) {
    check(bytesOf(banks, save) == before);
    return;
  }
  check(uint64_t(banks.count()) <= size / 8);
  auto make = [] { return std::unique_ptr<CPresetFiles::CBankArray>(new CPresetFiles::CBankArray); };
  auto load = [](CPresetFiles::CBankArray& b, zan::CInputStream& in) { return CPresetFiles::loadBanks(in, b); };
  zanfuzz::checkSettles(banks, make, save, load);
}

bool isOwnName(const zan::CAudioPreset& preset)
{
  zan::CString id;
  zan::CString name;
  zan::splitNamePrefix(preset.getName(), id, name);
  return id == zan::CString("plug");
}

void readFileBlock(const uint8_t* data, size_t size, bool bank)
{
  zan::CByteBuffer block;
  block.resize(int32_t(size));
  if (size > 0)
    std::memcpy(block.data(), data, size);
  auto save = [](const auto& r, zan::COutputStream& out) { return r.save(out); };
  if (bank) {
    zan::CAudioPresetBank target;
    target.setName("kept");
    target.addPreset()->setName("plug:kept");
    const std::vector<uint8_t> before = bytesOf(target, save);
    if (!CPresetFiles::readBankBlock(block, "plug", "old", target)) {
      check(bytesOf(target, save) == before);
      return;
    }
    for (int32_t i = 0; i < target.getPresetCount(); ++i)
      check(isOwnName(target.getPreset(i)));
    return;
  }
  zan::CAudioPreset target;
  target.setName("plug:kept");
  const std::vector<uint8_t> before = bytesOf(target, save);
  if (!CPresetFiles::readPresetBlock(block, "plug", "old", target)) {
    check(bytesOf(target, save) == before);
    return;
  }
  check(isOwnName(target));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > 1 << 20)
    return 0;
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  const bool bank = data[0] & 1;
  const bool wrapped = data[0] & 2;
  if (data[0] & 4) {
    if (bank)
      readBankList(data + 1, size - 1);
    else
      readFileBlock(data + 1, size - 1, wrapped);
  } else if (bank)
    readRecord<zan::CAudioPresetBank>(data + 1, size - 1, wrapped, zan::makeBlockId("abnk"));
  else
    readRecord<zan::CAudioPreset>(data + 1, size - 1, wrapped, zan::kAppDataPresetId);
  check(zan::CMemPool::countLiveBlocks() == before);
  return 0;
}
