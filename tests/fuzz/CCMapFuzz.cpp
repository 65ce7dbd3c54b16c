// The controller table's "ccmap" record from the local store: any bytes give
// a report or success, never a write past the 128 slots; names go through
// the object lookup relative to the table. No pool block outlives an input.

#include "Sources/Audio/Params/AudioCCTable.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "product/TypeTables.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzObjectWorld.h"

#include <cstdint>

namespace {

using zanfuzz::check;

struct World
{
  zanfuzz::FuzzObjectWorld objects;
  zan::CAudioCCTable* table = nullptr;

  World()
  {
    zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
    for (const zan::CCreatorEntry* t : zan::gCreatorTables)
      check(!zan::CCreatorRegistry::registerCreators(t));
    zan::CObject* instance = nullptr;
    check(!objects.root->addChild(instance, "core:object", "plugin", false));
    zan::CObject* child = nullptr;
    check(!instance->addChild(child, "audio:cctable", "cctable", false));
    table = dynamic_cast<zan::CAudioCCTable*>(child);
    check(table != nullptr);
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static World* world = new World; // kept for the process
  if (size > (1 << 16))
    return 0;
  const uint64_t blocks = zan::CMemPool::countLiveBlocks();
  if (zan::CError* e = world->table->readMap(data, int32_t(size)))
    zan::CError::destroy(e);
  for (int32_t c = 0; c < zan::CAudioCCTable::kSlotCount; ++c)
    check(world->table->getSlot(c) == nullptr);
  check(zan::CMemPool::countLiveBlocks() == blocks);
  return 0;
}
