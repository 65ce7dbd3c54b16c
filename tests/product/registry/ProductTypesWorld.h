#pragma once
// The object world of tests/core/ObjectTestUtil.h with the product's eight
// creator tables registered, as start-up registers them.

#include "product/TypeTables.h"
#include "tests/core/ObjectTestUtil.h"

namespace zantest {

class ProductTypesWorld : public ObjectWorld
{
protected:
  void SetUp() override
  {
    ObjectWorld::SetUp();
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  }
};

} // namespace zantest
