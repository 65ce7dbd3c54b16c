#pragma once
// The buttons' and control arrays' world: the UI parameter world (a live
// audio interface, bridges, the base's record) with a root view "ui.main",
// the global settings, a dynamic list whose titles, values and unavailable
// items a test sets, and a probe that records what the controls report
// ("popup-result" with its parameters, "state-changed", "on-ab",
// "control-array-ready").

#include "tests/ui/logic/UIParamTestUtil.h"
#include "tests/ui/window/WindowTestUtil.h"

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/UI/Controls/Button.h"
#include "Sources/UI/Controls/ButtonAB.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Logic/ControlArray.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace buttontest {

using Strings = std::vector<std::string>;
using uiparamtest::takeBaseLog;
using zantest::firstLine;
using zantest::text;

inline Strings& probeLog()
{
  static Strings log;
  return log;
}

inline Strings takeProbeLog()
{
  return uiparamtest::takeLines(probeLog());
}

// "test:button-probe": its events note themselves; "popup-result" as
// "popup-result index=<i> text=<t> combine=<c>" ("-" for an absent one).
struct Probe : zan::CObject
{
  static zan::CObject* createObject() { return createInPool<Probe>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CObject::initObjectClass(record);
    record->events.bindWithParams("popup-result", [](zan::CObject*, zan::CAttrList& p) -> zan::CError* {
      probeLog().push_back("popup-result index=" + uiparamtest::paramText(p, "index") +
                           " text=" + uiparamtest::paramText(p, "text") +
                           " combine=" + uiparamtest::paramText(p, "combine-changes"));
      return nullptr;
    });
    record->events.bindPlain("on-ab", [](zan::CObject*) -> zan::CError* {
      probeLog().push_back("on-ab");
      return nullptr;
    });
    record->events.bindPlain("on-copy", [](zan::CObject*) -> zan::CError* {
      probeLog().push_back("on-copy");
      return nullptr;
    });
    record->events.bindPlain("seen-state-changed", [](zan::CObject*) -> zan::CError* {
      probeLog().push_back("state-changed");
      return nullptr;
    });
    record->events.bindPlain("seen-control-array-ready", [](zan::CObject*) -> zan::CError* {
      probeLog().push_back("control-array-ready");
      return nullptr;
    });
  }
};

// "test:list": list 0 holds `titles`; each item records its own index as
// its value unless `values` gives one; items in `unavailable` are flagged.
struct TestList : zan::CDynListObject
{
  static zan::CObject* createObject() { return createInPool<TestList>(); }
  void getListItems(int32_t listId, zan::CStringArray& out) override
  {
    if (listId != 0)
      return;
    for (size_t i = 0; i < titles.size(); ++i) {
      out.add(titles[i].c_str());
      zan::CDynListItem& r = itemRecord(0, int32_t(i));
      r.value = i < values.size() ? values[i] : int32_t(i);
      r.unavailable = unavailable.count(int32_t(i)) ? 1 : 0;
    }
  }
  Strings titles;
  std::vector<int32_t> values;
  std::set<int32_t> unavailable;
};

// "test:item": a view that records its states without state definitions.
struct ItemView : zan::CView
{
  static zan::CObject* createObject() { return createInPool<ItemView>(); }
  zan::CError* init() override
  {
    if (zan::CError* e = zan::CView::init())
      return e;
    createStateData();
    return nullptr;
  }
};

class ButtonWorld : public uiparamtest::UIParamWorld
{
protected:
  void SetUp() override
  {
    UIParamWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:button-probe", &Probe::createObject, &Probe::initObjectClass},
        {"test:item-view", &ItemView::createObject, &zan::CView::initObjectClass},
        {"test:list", &TestList::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    settings = dynamic_cast<zan::CGlobalSettings*>(makeIn(ui, "global-settings", "ui:global-settings", {}));
    ASSERT_NE(settings, nullptr);
    add(ui, "palette", "ui:dynamic-palette");
    main = makeIn(ui, "main", "ui:view", {{"is-root-view", "1"}});
    probe = makeIn(ui, "probe", "test:button-probe", {});
    probeLog().clear();
    takeBaseLog();
  }

  void TearDown() override
  {
    UIParamWorld::TearDown();
    probeLog().clear();
  }

  void templ(const char* name, const char* type, const viewtest::Attrs& attrs = {})
  {
    zan::CObject* t = add(root, name, "template");
    t->templateBody.reset(new (zan::CMemPool::allocateOrAbort(sizeof(windowtest::AttrBody)))
                              windowtest::AttrBody(type, attrs));
    root->templates.findOrAdd(name)->value = t;
  }

  // Made in steps as the definition data makes it: attributes, init, the
  // children children() adds (after the view states a button shows), then
  // initChilds.
  zan::CObject* build(zan::CObject* parent, const char* type, const char* name, const Attrs& attrs,
                      const std::function<void(zan::CObject*)>& children = nullptr)
  {
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(parent->addChild(made, type, name, false)), "");
    for (const auto& a : attrs)
      set(made, a.first, a.second.c_str(), false);
    EXPECT_EQ(firstLine(made->init()), "") << name;
    EXPECT_EQ(firstLine(made->initAttrs()), "") << name;
    for (const char* state : {"active", "pushed", "hover", "temp-pushed", "b-state", "error"})
      makeIn(made, (std::string("state-") + state).c_str(), "ui:view-state",
             {{"state-name", state}, {"state-attrs", "tip"}, {"tip", state}});
    if (children)
      children(made);
    EXPECT_EQ(firstLine(made->initChilds()), "") << name;
    return made;
  }

  zan::CButton* button(const char* name, const Attrs& attrs, zan::CObject* parent = nullptr,
                       const std::function<void(zan::CObject*)>& children = nullptr)
  {
    Attrs all = {{"popup-result-target", "ui.probe"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    return dynamic_cast<zan::CButton*>(build(parent ? parent : main, "ui:button-base", name, all, children));
  }

  TestList* list(const char* name, Strings titles)
  {
    auto* l = dynamic_cast<TestList*>(makeIn(ui, name, "test:list", {}));
    EXPECT_NE(l, nullptr);
    l->titles = std::move(titles);
    return l;
  }

  // The probe hears the object's "state-changed" or "control-array-ready".
  void follow(zan::CObject* sender, const char* event)
  {
    probe->listenObject(sender->getFullName(), event, (std::string("seen-") + event).c_str());
  }

  // The bridge's element 0 set as if the user changed it elsewhere.
  void setParam(const char* bridgeName, double v, int32_t element = 0)
  {
    auto* b = dynamic_cast<zan::CParamBridge*>(ui->findChild(bridgeName));
    ASSERT_NE(b, nullptr) << bridgeName;
    b->setValues(0, element, 1, &v, false, true);
  }

  double paramValue(const char* bridgeName, int32_t element = 0)
  {
    auto* b = dynamic_cast<zan::CParamBridge*>(ui->findChild(bridgeName));
    zan::CParamValue out;
    if (b)
      b->getValues(0, element, out);
    return out[0];
  }

  static zan::CAttrList params(std::vector<std::pair<const char*, const char*>> values)
  {
    zan::CAttrList out;
    for (const auto& v : values)
      out.findOrInsert(v.first)->value.setText(v.second);
    return out;
  }

  // The change lines of the base's record since the last call.
  static Strings changes()
  {
    Strings out;
    for (const std::string& line : takeBaseLog())
      if (line.rfind("change", 0) == 0)
        out.push_back(line);
    return out;
  }

  zan::CGlobalSettings* settings = nullptr;
  zan::CObject* main = nullptr;
  zan::CObject* probe = nullptr;
};

} // namespace buttontest
