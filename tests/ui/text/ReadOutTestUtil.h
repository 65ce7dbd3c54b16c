#pragma once
// The text-view world with the read-outs, UI parameters and bridges
// registered, a counter of the writes a UI parameter reports, and makers
// for both read-out types (font, colour, an overlay box of 100 x 20 unless
// the attributes say otherwise), with "test:ui-param" (SimpleParam.h) as
// their UI parameter.

#include "tests/ui/text/SimpleParam.h"
#include "tests/ui/text/TextViewTestUtil.h"

#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Text/ReadOut.h"
#include "Sources/UI/Text/ReadOutAlt.h"

namespace readouttest {

using namespace textviewtest;

// Counts the "value-changed" events it follows.
struct WriteCounter : zan::CObject
{
  static zan::CObject* createObject() { return createInPool<WriteCounter>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CObject::initObjectClass(record);
    record->events.bindPlain("seen", [](zan::CObject* o) -> zan::CError* {
      static_cast<WriteCounter*>(o)->count += 1;
      return nullptr;
    });
  }
  int count = 0;
};

class ReadOutWorld : public TextViewWorld
{
protected:
  void SetUp() override
  {
    TextViewWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:ui-param", &texttest::SimpleParam::createObject, &zan::CUIParam::initObjectClass},
        {"test:write-counter", &WriteCounter::createObject, &WriteCounter::initObjectClass},
        {"ui:param-bridge", &zan::CParamBridge::createObject, &zan::CParamBridge::initObjectClass},
        {"ui:readout", &zan::CReadOut::createObject, &zan::CReadOut::initObjectClass},
        {"ui:readout-alt", &zan::CReadOutAlt::createObject, &zan::CReadOutAlt::initObjectClass},
        {"ui:ui-param", &zan::CUIParam::createObject, &zan::CUIParam::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  }

  zan::CView* viewOf(const char* type, const char* name, const AttrVector& attrs, std::string* failure)
  {
    AttrVector all = {{"ui-param-tag", "test:ui-param"}, {"placement", "overlay"}, {"width", "100"}, {"height", "20"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    return dynamic_cast<zan::CView*>(textChild(type, name, all, nullptr, failure));
  }

  zan::CReadOut* readout(const char* name, Attrs attrs, std::string* failure = nullptr)
  {
    return dynamic_cast<zan::CReadOut*>(viewOf("ui:readout", name, AttrVector(attrs), failure));
  }

  zan::CReadOutAlt* alt(const char* name, Attrs attrs, std::string* failure = nullptr)
  {
    return dynamic_cast<zan::CReadOutAlt*>(viewOf("ui:readout-alt", name, AttrVector(attrs), failure));
  }

  // Sets a simple parameter's value text as it is (no reference expansion).
  static void setValue(zan::CObject* param, const char* text)
  {
    ASSERT_EQ(firstLine(param->setAttrString("shared-attribute-value", text, true)), "");
  }

  WriteCounter* countWrites(zan::CObject* param)
  {
    auto* counter = static_cast<WriteCounter*>(make(ui, "test:write-counter", "writes", {}));
    counter->listenObject(param->getFullName(), "value-changed", "seen");
    return counter;
  }
};

} // namespace readouttest
