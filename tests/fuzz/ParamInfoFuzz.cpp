// Description records from outside (the editor rebuilds descriptions from
// them): loadNew fails with a report and leaves nothing, or gives a
// description whose converters all resolve and whose record settles after
// one round; every pool block comes back.

#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "product/TypeTables.h"
#include "tests/fuzz/FuzzObjectWorld.h"
#include "tests/fuzz/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

namespace {

using zanfuzz::check;
using zanfuzz::ok;

// Converters below the shared object, where records name them.
struct World
{
  zanfuzz::FuzzObjectWorld objects;

  World()
  {
    zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      check(!zan::CCreatorRegistry::registerCreators(table));
    const char* converters[][2] = {{"audio:cvt-real", "real"}, {"audio:cvt-gain", "gain"}, {"audio:cvt-text", "text"}};
    for (auto& c : converters) {
      zan::CObject* child = nullptr;
      check(!objects.shared->addChild(child, c[0], c[1], false));
      check(!child->init() && !child->initAttrs() && !child->initChilds());
    }
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static World* world = new World; // kept for the process: the converters are shared data
  (void)world;
  if (size > 1 << 20)
    return 0;
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  {
    zan::COwnedPtr<zan::CAudioParamInfo> info;
    zan::CMemoryReader reader(data, int32_t(size));
    if (!ok(zan::CAudioParamInfo::loadNew(info, reader))) {
      check(!info);
    } else {
      check(info->getConverterCount() >= info->getElementSize());
      check(info->getRangeCount() == info->getElementSize());
      const zan::CAudioParamStorage& defaults = info->getDefaults();
      check(defaults.getLayout() == info->getLayout());
      check(defaults.getBaseValues().count() ==
            (defaults.getGroupCount() ? defaults.getElementCount(0) * info->getElementSize() : 0));
      auto make = [] { return std::unique_ptr<zan::CAudioParamInfo>(new zan::CAudioParamInfo); };
      auto save = [](const zan::CAudioParamInfo& i, zan::COutputStream& out) { return i.save(out); };
      auto load = [](zan::CAudioParamInfo& i, zan::CInputStream& in) { return i.load(in); };
      zanfuzz::checkSettles(*info, make, save, load);
      // Defaults copied and clamped as a parameter does with loaded values.
      zan::CAudioParamStorage values;
      values.copyDefaults(*info, -1, -1);
      values.clampValues(*info);
      for (int32_t g = 0; g < values.getGroupCount(); ++g)
        for (int32_t k = 0; k < values.getElementCount(g) * info->getElementSize(); ++k)
          check(values.getGroupValues(g)[k] == values.getGroupValues(g)[k]); // no NaN
    }
  }
  check(zan::CMemPool::countLiveBlocks() == before);
  return 0;
}
