// Outside text through the object model: attribute texts with brace
// references, requested child names and object paths, as definition data
// delivers them. Each input builds a small tree, runs its lines and destroys
// the tree, which must give back every pool block.
// Lines: "a<k><name>=<text>" sets an attribute on object k, "c<k><name>"
// adds a child, "f<k><path>" resolves a path, "d<k>" destroys object k.
// "*" references bind objects to one another, cycles included.

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/ObjectTree.h"
#include "tests/fuzz/FuzzObjectWorld.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMaxValueUnits = 4096;

void collect(zan::CObject* o, std::vector<zan::CObject*>& out)
{
  out.push_back(o);
  for (zan::CObject* child : o->children)
    collect(child, out);
}

void consume(zan::CError* report)
{
  zan::CError::destroy(report);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 4096)
    return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  {
    zanfuzz::FuzzObjectWorld world;
    zan::CObject* shared = world.shared;
    zan::CObject* root = world.root;
    zan::CObject* child = nullptr;
    consume(root->addChild(child, "content", "plugin", false));
    consume(shared->addChild(child, "content", "project", false));

    size_t start = 0;
    while (start < input.size()) {
      size_t end = input.find('\n', start);
      if (end == std::string::npos)
        end = input.size();
      const std::string line = input.substr(start, end - start);
      start = end + 1;
      if (line.size() < 2)
        continue;
      std::vector<zan::CObject*> objects;
      collect(root, objects);
      zan::CObject* target = objects[uint8_t(line[1]) % objects.size()];
      zan::CString rest;
      rest.setUTF8(reinterpret_cast<const uint8_t*>(line.data()) + 2, int32_t(line.size() - 2));
      switch (line[0]) {
      case 'a': {
        const int32_t eq = rest.find(zan::CString("="));
        const zan::CString name = eq < 0 ? rest : rest.substr(0, uint32_t(eq));
        const zan::CString text = eq < 0 ? zan::CString() : rest.substr(eq + 1);
        consume(target->setAttribute(name, text, (line[1] & 1) != 0));
        target->getAttrInt("x");
        target->getAttrDouble("x");
        // Each line may repeat a value many times over ("{x}{x}…"), so a few
        // lines grow it past any memory; the tree stops here.
        if (target->getAttrString(name).length() > kMaxValueUnits)
          start = input.size();
        break;
      }
      case 'c':
        if (objects.size() < 64)
          consume(target->addChild(child, "content", rest, false));
        break;
      case 'f': {
        zan::CString full;
        target->findFullName(rest, full);
        const zan::CString made = target->makeFullName(rest);
        // The two readers agree except on "/" past the first character:
        // the lookup takes it as part of a name, the name maker as a root jump.
        const int32_t slash = rest.length() > 1 ? rest.substr(1).find(zan::CString("/")) : -1;
        if (zan::CObject* found = target->findObject(rest))
          if (slash < 0 && found->getFullName() != made)
            std::abort(); // an existing object's path names it
        break;
      }
      case 'd':
        if (target != root)
          zan::CObject::destroyObject(target);
        break;
      default:
        break;
      }
    }
    consume(root->runPendingHandlers());
  }
  if (zan::CMemPool::countLiveBlocks() != before)
    std::abort(); // the tree's teardown left blocks behind
  return 0;
}
