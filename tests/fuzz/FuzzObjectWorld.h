#pragma once
// The object world of the object-model fuzzers: a published shared object and
// an instance root with its own tree, torn down with the scope.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/ObjectTree.h"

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

} // namespace zanfuzz
