// Preset and bank records into a small master registry, as host state and
// preset files reach it: refused with a report and nothing changed (values,
// program names), or applied with values inside the descriptions' ranges.
//
// Input: byte 0 chooses preset or bank (bit 0) and whether persistent
// parameters take part (bit 1); the rest is the record.

#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "product/TypeTables.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzCollectorWorld.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using zanfuzz::check;
using zanfuzz::ok;

struct World : zanfuzz::FuzzCollectorWorld
{
  zan::CAudioParamRegistry* registry = nullptr;
  zan::CAudioParamInfo infos[4];
  zan::CAudioParam* params[4] = {};
  std::vector<uint8_t> startState;
  std::vector<uint8_t> startBank;

  World()
  {
    describe(0, "plugin.modMain.time", zan::kParamFloat, "1", true, false);
    describe(1, "plugin.modMain.size", zan::kParamFloat, "2;3", true, false);
    describe(2, "plugin.modMain.bypass-enable", zan::kParamFloat, "0", false, true);
    describe(3, "plugin.modMain.preset-name", zan::kParamString, "Init", true, false);

    zan::CObject* r = nullptr;
    check(!instance->addChild(r, "audio:param-registry", "param-registry", false));
    const char* attributes[][2] = {{"hierarchy", "plugin.modMain"},
                                   {"is-master", "true"},
                                   {"id", "tbqz"},
                                   {"param-collector", "^param-collector"},
                                   {"preset-naming", "Master preset"},
                                   {"preset-name-param", "plugin.modMain.preset-name"}};
    for (auto& a : attributes)
      check(!r->setAttribute(a[0], a[1], false));
    check(!r->init() && !r->initChilds());
    registry = static_cast<zan::CAudioParamRegistry*>(r);
    collector->bindAllParams();

    zan::CWriteSeqBuffer state;
    check(ok(registry->acquirePreset(false, -1, -1, state)));
    startState = bytesOf(state);
    zan::CWriteSeqBuffer bank;
    check(ok(registry->acquireBank(false, bank)));
    startBank = bytesOf(bank);
  }

  static std::vector<uint8_t> bytesOf(zan::CWriteSeqBuffer& out)
  {
    std::vector<uint8_t> bytes(out.getSize());
    out.copyTo(bytes.data());
    return bytes;
  }

  void describe(int i, const char* name, uint32_t type, const char* def, bool storable, bool persistent)
  {
    params[i] = FuzzCollectorWorld::describe(infos[i], name, type, def, storable, persistent);
  }

  // Every parameter's blob and every program name.
  std::vector<std::string> snapshot()
  {
    std::vector<std::string> out;
    for (zan::CAudioParam* p : params)
      out.push_back(blobOf(p));
    zan::CStringArray names;
    registry->getPresetNames(false, names);
    for (int32_t i = 0; i < names.count(); ++i)
      out.push_back(names[i].getNarrow().narrow());
    return out;
  }


  void restore()
  {
    zan::CMemoryReader bank(startBank.data(), int32_t(startBank.size()));
    check(ok(registry->activateBank(bank, true)));
    zan::CMemoryReader state(startState.data(), int32_t(startState.size()));
    check(ok(registry->activatePreset(state, true, -1)));
    drainQueue();
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static World* world = new World; // kept for the process: the converters are shared data
  if (size < 1 || size > (1 << 16))
    return 0;
  const bool bank = (data[0] & 1) != 0;
  const bool persistent = (data[0] & 2) != 0;
  const std::vector<std::string> before = world->snapshot();
  zan::CMemoryReader reader(data + 1, int32_t(size - 1));
  zan::CError* e = bank ? world->registry->activateBank(reader, persistent)
                        : world->registry->activatePreset(reader, persistent, -1);
  if (e) {
    zan::CError::destroy(e);
    check(world->snapshot() == before);
  } else {
    for (int i = 0; i < 3; ++i) {
      const zan::CAudioParamStorage& s = world->params[i]->getValues();
      for (int32_t g = 0; g < s.getGroupCount(); ++g)
        for (int32_t k = 0; k < s.getElementCount(g); ++k) {
          const double v = s.getGroupValues(g)[k];
          check(v >= -10.0 && v <= 10.0);
        }
    }
    check(world->registry->getProgramCount() == 1);
  }
  world->drainQueue();
  world->restore();
  return 0;
}
