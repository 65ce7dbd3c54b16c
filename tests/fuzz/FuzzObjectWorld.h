#pragma once
// The object world of the object-model fuzzers: a published shared object and
// an instance root with its own tree, torn down with the scope.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/ObjectTree.h"

#include <string>
#include <utility>
#include <vector>

namespace zanfuzz {

struct FuzzObjectWorld
{
  zan::CObject* shared;
  zan::CObject* root;

  FuzzObjectWorld()
  {
    shared = zan::CObject::createObject();
    shared->initRoot(nullptr);
    zan::CObject::setSharedObject(shared);
    root = zan::CObject::createObject();
    root->initRoot(zan::CObjectTree::create());
  }
  ~FuzzObjectWorld()
  {
    zan::CObject::destroyObject(root);
    zan::CObject::destroyObject(shared);
    zan::CObject::setSharedObject(nullptr);
  }
  FuzzObjectWorld(const FuzzObjectWorld&) = delete;
  FuzzObjectWorld& operator=(const FuzzObjectWorld&) = delete;
};

using Setting = std::pair<const char*, std::string>;

// A child made as the loader makes it: attributes, init, the attribute
// handlers and (with finish) initChilds; every report is dropped. Null when
// the child cannot be added.
inline zan::CObject* makeChild(zan::CObject* parent, const char* tag, const char* name,
                               const std::vector<Setting>& attrs, bool finish = true)
{
  zan::CObject* child = nullptr;
  zan::CError::destroy(parent->addChild(child, tag, name, false));
  if (!child)
    return nullptr;
  for (const Setting& a : attrs)
    zan::CError::destroy(child->setAttribute(a.first, a.second.c_str(), false));
  zan::CError::destroy(child->init());
  zan::CError::destroy(child->initAttrs());
  if (finish)
    zan::CError::destroy(child->initChilds());
  return child;
}

} // namespace zanfuzz
