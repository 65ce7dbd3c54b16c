#pragma once
// Objects for the benchmarks, made and initialised as the loader does; a
// report aborts the run with its text.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Objects/ObjectTree.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "tools/common/Utf8Text.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace zanbench {

inline void must(zan::CError* e)
{
  if (e) {
    zan::CString text;
    zan::CError::takeText(e, text, true);
    std::fprintf(stderr, "%s\n", text.toUTF8().chars());
    std::abort();
  }
}

inline zan::CObject* make(zan::CObject* parent, const char* tag, const char* name,
                          const std::vector<std::pair<std::string, std::string>>& attrs)
{
  zan::CObject* child = nullptr;
  must(parent->addChild(child, tag, name, false));
  // UTF-8, as a file's path in a folder named in any characters.
  for (const auto& a : attrs)
    must(child->setAttribute(a.first.c_str(), zan::utf8String(a.second), false));
  must(child->init());
  must(child->initAttrs());
  must(child->initChilds());
  return child;
}

// The shared object and a tree root, as the loader makes them; table's
// creators registered.
inline void openObjectWorld(zan::CObject*& shared, zan::CObject*& root, const zan::CCreatorEntry* table)
{
  zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
  shared = zan::CObject::createObject();
  shared->initRoot(nullptr);
  zan::CObject::setSharedObject(shared);
  root = zan::CObject::createObject();
  root->initRoot(zan::CObjectTree::create());
  must(zan::CCreatorRegistry::registerCreators(table));
}

} // namespace zanbench
