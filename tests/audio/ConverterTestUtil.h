#pragma once
// A world for converter tests: the object world with the product's type
// tables registered, converters made by type string and initialised as the
// definition loader does, and parameter descriptions of one or more ranges.

#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "product/TypeTables.h"
#include "tests/core/ObjectTestUtil.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace zantest {

// A description with one element of range lo .. hi.
struct Range : zan::CAudioParamInfo
{
  Range(double lo, double hi) { addRange(lo, hi); }
};

class ConverterWorld : public ObjectWorld
{
protected:
  using Attributes = std::initializer_list<std::pair<const char*, const char*>>;

  void SetUp() override
  {
    ObjectWorld::SetUp();
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  }

  // Attributes are stored before init, then init, the queued handlers and
  // initChilds run; the first report is kept whole in `report` when given,
  // else expected absent.
  template <class T = zan::CAudioParamConverter>
  T* make(const char* type, Attributes attributes, zan::CError** report = nullptr)
  {
    return dynamic_cast<T*>(makeChild(root, type, "cvt", attributes, report));
  }

  // The same for any type, name and parent.
  zan::CObject* makeChild(zan::CObject* parent, const char* type, const char* name, Attributes attributes,
                          zan::CError** report = nullptr)
  {
    zan::CObject* child = nullptr;
    EXPECT_EQ(firstLine(parent->addChild(child, type, name, false)), "") << type;
    if (!child)
      return nullptr;
    for (const auto& a : attributes)
      EXPECT_EQ(firstLine(child->setAttribute(a.first, a.second, false)), "");
    zan::CError* e = child->init();
    if (!e)
      e = child->initAttrs();
    if (!e)
      e = child->initChilds();
    if (report)
      *report = e;
    else
      EXPECT_EQ(firstLine(e), "") << type << " " << name;
    return child;
  }

  // The first line of the report of initialising such a converter; "" for none.
  std::string initFailure(const char* type, Attributes attributes)
  {
    zan::CError* report = nullptr;
    make(type, attributes, &report);
    return firstLine(report);
  }
};

} // namespace zantest
