// What a parameter bridge takes from the audio side, as the interface
// client hands it over: description records ("update-param-info") and value
// sets ("update-param"). A record is taken or refused with a report; after
// each one every reader answers for any group, element and component
// without reading outside the mirror, and no value record carries more
// than four components.
//
// Input: a sequence of records, each a byte choosing the kind (even: a
// description record with its leading flag; odd: a value set), two bytes
// giving the payload length (little-endian), then the payload.

#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "product/TypeTables.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzObjectWorld.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using zanfuzz::check;

struct World : zanfuzz::FuzzObjectWorld
{
  World()
  {
    zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      check(!zan::CCreatorRegistry::registerCreators(table));
    const char* converters[][2] = {{"audio:cvt-real", "real"}, {"audio:cvt-text", "text"}};
    for (auto& c : converters)
      check(zanfuzz::makeChild(shared, c[0], c[1], {}) != nullptr);
  }

  // A bridge without a client: whatever arrives is only read, never sent
  // back. Made for each input and destroyed after it.
  zan::CParamBridge* makeBridge()
  {
    auto* bridge = static_cast<zan::CParamBridge*>(zanfuzz::makeChild(root, "ui:param-bridge", "bridge", {}));
    check(bridge != nullptr);
    return bridge;
  }
};

void readEverything(zan::CParamBridge* bridge)
{
  for (int32_t g = -1; g < 4; ++g) {
    check(bridge->getElementCount(g) >= 0);
    for (int32_t e = -1; e < 10; ++e) {
      zan::CParamValue v;
      const int32_t n = bridge->getValues(g, e, v);
      check(n >= 0 && n <= zan::CParamValue::kComponents);
      check(e >= 0 || n == 0);
      bridge->getNormValues(g, e, v);
      for (int32_t c = -1; c < 5; ++c) {
        zan::CString text;
        bridge->formatValue(g, e, c, text, c);
        (void)bridge->getValueData(g, e, c).size();
        (void)bridge->getDefaultValue(e, c);
        (void)bridge->getDefaultNormValue(e, c);
      }
    }
  }
  zan::CString text;
  bridge->plainToText(text, 0, 0, 1.0);
  bridge->normToText(text, 0, 1, 0.5);
  (void)bridge->parsePlain("1.5", 0);
}

} // namespace

static World* world = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  world = new World;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1 << 15))
    return 0;
  zan::CParamBridge* bridge = world->makeBridge();
  size_t at = 0;
  while (at + 3 <= size) {
    const bool isInfo = data[at] % 2 == 0;
    const size_t length = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
    at += 3;
    const size_t take = length < size - at ? length : size - at;
    std::vector<uint8_t> payload(data + at, data + at + take);
    at += take;
    zan::CMemoryReader reader(payload.data(), int32_t(payload.size()));
    if (isInfo) {
      zan::CError::destroy(bridge->onParamInfo(reader));
    } else {
      zan::CAudioParamValueHolder holder;
      zan::CAudioParamValueSet set;
      zan::CError* report = zan::CAudioParamStorage::loadValueSet(holder, reader, set, nullptr);
      if (!report)
        bridge->onParamChange(set);
      zan::CError::destroy(report);
    }
    readEverything(bridge);
  }
  // A description of flag 0 empties the bridge.
  uint32_t none = 0;
  zan::CMemoryReader clear(&none, 4);
  check(!bridge->onParamInfo(clear));
  check(!bridge->hasInfo());
  check(bridge->getElementCount(0) == 0);
  zan::CObject::destroyObject(bridge);
  return 0;
}
