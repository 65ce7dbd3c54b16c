// Definition data from outside: arbitrary bytes loaded as an embedded
// resource (read in place) or, when the first byte is odd, as a file (read
// into a buffer); then every template of the result is instantiated, which
// replays the stored bodies. Failures are reports; the tree's teardown must
// give back every pool block.

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "tests/fuzz/FuzzObjectWorld.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void consume(zan::CError* report)
{
  zan::CError::destroy(report);
}

const std::string& filePath()
{
  static const std::string path = "/tmp/zan_fuzz_definition_" + std::to_string(getpid()) + ".bin";
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool bound = (zan::CObject::initObjectClass(&zan::CObjectClass::rootClass()), true);
  (void)bound;
  const bool fromFile = size > 0 && (data[0] & 1) != 0;
  const zan::CString name = fromFile ? zan::CString(filePath().c_str()) : zan::CString("fuzz.xml");
  if (fromFile) {
    FILE* f = std::fopen(filePath().c_str(), "wb");
    if (!f)
      return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  // The map entry is made before counting: it outlives the input.
  zan::gResourceMap.findOrAdd(zan::CString("fuzz.xml"))->value = zan::CResourceData{data, uint32_t(size)};
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  {
    zanfuzz::FuzzObjectWorld world;
    zan::CObject* top = nullptr;
    consume(world.root->addChild(top, "content", "top", false));
    consume(top->loadXMLData(name, (size & 2) != 0));

    std::vector<zan::CString> names;
    for (auto& node : top->templates)
      if (names.size() < 8)
        names.push_back(node.key);
    for (const zan::CString& t : names) {
      zan::CObject* made = nullptr;
      consume(top->createChild(made, t, zan::CString("made"), true, nullptr, nullptr));
    }
  }
  if (zan::CMemPool::countLiveBlocks() != before)
    std::abort(); // the load or its teardown left blocks behind
  if (fromFile)
    unlink(filePath().c_str());
  return 0;
}
