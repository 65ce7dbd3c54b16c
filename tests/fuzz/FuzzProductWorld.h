#pragma once
// The object world of the fuzzers that make definition objects of the
// product's types: the root class bound and every type table registered.

#include "product/TypeTables.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzObjectWorld.h"

namespace zanfuzz {

struct FuzzProductWorld
{
  FuzzObjectWorld objects;

  FuzzProductWorld()
  {
    zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      check(!zan::CCreatorRegistry::registerCreators(table));
  }
};

} // namespace zanfuzz
