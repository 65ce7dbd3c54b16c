// The control array over a live audio interface: items from the count, the
// count parameter and its shrink, values and their titles through a list,
// the popup choice (unique values, combined undo), the toggle memory and
// its bad indexes, attribute mode and the choice by text.

#include "tests/ui/controls/ButtonTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using buttontest::Strings;
using buttontest::takeProbeLog;
using uiparamtest::takeBaseLog;
using zantest::firstLine;

class ControlArrayTest : public buttontest::ButtonWorld
{
protected:
  void SetUp() override
  {
    ButtonWorld::SetUp();
    templ("test:item", "test:item-view", {{"object-state-path", ".button"}});
    bridge("mix-bridge", "plugin.modMain.mix");
    takeBaseLog();
  }

  // An array of "test:item" items; children() adds its UI parameters and lists.
  zan::CControlArray* array(const Attrs& attrs, const std::function<void(zan::CObject*)>& children = nullptr)
  {
    Attrs all = {{"object-tag", "test:item"}, {"interface-client", "ui.interface-client"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    auto* made = dynamic_cast<zan::CControlArray*>(build(main, "ui:control-array", "array", all, children));
    takeBaseLog();
    return made;
  }

  std::function<void(zan::CObject*)> values(const char* bridgeName = "ui.mix-bridge")
  {
    return [=](zan::CObject* a) { uiParam(a, "ui-param-values", {{"bridge", bridgeName}}); };
  }

  std::string itemAttr(zan::CControlArray* a, int32_t i, const char* name)
  {
    return attr(a->object(i), name);
  }
};

TEST_F(ControlArrayTest, ObjectCountMakesNamedIndexedItems)
{
  // Listened to by name before the array exists.
  probe->listenObject("ui.main.array", "control-array-ready", "seen-control-array-ready");
  zan::CControlArray* a = array({{"object-count", "3"}});
  ASSERT_EQ(a->objectCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(zantest::text(a->object(i)->getName()), "object" + std::to_string(i));
    EXPECT_EQ(itemAttr(a, i, "object-index"), std::to_string(i));
    EXPECT_EQ(itemAttr(a, i, "object-index-incr"), std::to_string(i + 1));
  }
  EXPECT_EQ(takeProbeLog(), Strings{"control-array-ready"});

  zan::CObject::destroyObject(a);
  EXPECT_EQ(array({{"object-count", "-1"}})->objectCount(), 0);

  zan::CObject* bad = nullptr;
  ASSERT_EQ(firstLine(main->addChild(bad, "ui:control-array", "bad", false)), "");
  EXPECT_EQ(firstLine(bad->init()), "Object tag not defined.");
}

TEST_F(ControlArrayTest, CountParameterRoundsAndShrinkHidesThenReleases)
{
  zan::CControlArray* a = array({}, [&](zan::CObject* o) {
    uiParam(o, "ui-param-count", {{"bridge", "ui.mix-bridge"}});
  });
  setParam("mix-bridge", 2.5);
  ASSERT_EQ(a->objectCount(), 3);
  zan::CView* second = a->object(1);
  zan::CView* third = a->object(2);
  setParam("mix-bridge", 1.0);
  EXPECT_EQ(a->objectCount(), 1);
  // Hidden at once, still in the tree until the bridge runs the release.
  ASSERT_EQ(a->findChild("object1"), second);
  EXPECT_TRUE(second->getAttrBool("is-hidden"));
  EXPECT_TRUE(third->getAttrBool("is-hidden"));
  loop.runPending();
  EXPECT_EQ(a->findChild("object1"), nullptr);
  EXPECT_EQ(a->findChild("object2"), nullptr);
}

TEST_F(ControlArrayTest, ValuesAndTitlesThroughTheValueList)
{
  buttontest::TestList* l = list("titles", {"Zero", "One", "[N/A]Two", "Three;3", "Four", "Five"});
  zan::CControlArray* a = array({{"object-count", "3"},
                                 {"object-value-list", "ui.titles"},
                                 {"unknown-value-char", "?"},
                                 {"value-separator-char", ";"}},
                                values());
  // Group 0 of "mix" holds 1, 2, 3.
  EXPECT_EQ(itemAttr(a, 0, "object-value"), "1");
  EXPECT_EQ(itemAttr(a, 0, "object-value-title"), "One");
  EXPECT_EQ(itemAttr(a, 1, "object-value-title"), "Two"); // shown without the prefix
  EXPECT_EQ(itemAttr(a, 2, "object-value-title"), "Three");
  EXPECT_EQ(itemAttr(a, 0, "object-value-list"), "ui.titles");

  // A value no item records: the unknown text and "error" on the state view.
  setParam("mix-bridge", 9.0);
  EXPECT_EQ(itemAttr(a, 0, "object-value"), "-1");
  EXPECT_EQ(itemAttr(a, 0, "object-value-title"), "?");
  EXPECT_TRUE(a->object(0)->isStateActive("error"));
  setParam("mix-bridge", 4.0);
  EXPECT_EQ(itemAttr(a, 0, "object-value-title"), "Four");
  EXPECT_FALSE(a->object(0)->isStateActive("error"));

  // Disabled: every title empty, the states left alone.
  setParam("mix-bridge", 9.0);
  set(a, "is-disabled", "true");
  EXPECT_EQ(itemAttr(a, 0, "object-value-title"), "");
  EXPECT_TRUE(a->object(0)->isStateActive("error"));
  (void)l;
}

TEST_F(ControlArrayTest, PopupChoiceWritesTheElementAndClearsEqualOnes)
{
  zan::CControlArray* a = array({{"object-count", "3"}, {"is-unique-values-only", "true"}}, values());
  zan::CAttrList choice = params({{"index", "2"}, {"source", "ui.main.array.object0"}});
  ASSERT_EQ(firstLine(a->runEvent("popup-result", choice)), "");
  EXPECT_EQ(paramValue("mix-bridge", 0), 2.0);
  EXPECT_EQ(paramValue("mix-bridge", 1), 0.0); // held 2
  EXPECT_EQ(paramValue("mix-bridge", 2), 3.0);
  // One gesture: one undo entry for both changes.
  Strings log = takeBaseLog();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("submit", 0) == 0; }),
            1);

  // A source whose index is -1 changes nothing.
  zan::CObject* stray = makeIn(main, "stray", "ui:view", {{"object-index", "-1"}});
  zan::CAttrList none = params({{"index", "5"}, {"source", "ui.main.stray"}});
  ASSERT_EQ(firstLine(a->runEvent("popup-result", none)), "");
  EXPECT_EQ(changes(), Strings{});
  (void)stray;

  // Combined changes go through the array's undo group.
  zan::CAttrList combined = params({{"index", "7"}, {"source", "ui.main.array.object2"}, {"combine-changes", "1"}});
  ASSERT_EQ(firstLine(a->runEvent("popup-result", combined)), "");
  EXPECT_EQ(paramValue("mix-bridge", 2), 7.0);
}

TEST_F(ControlArrayTest, ToggleRemembersTheOtherValueAndIgnoresBadIndexes)
{
  zan::CControlArray* a = array({{"object-count", "3"}}, values());
  auto toggle = [&](const char* index) {
    zan::CAttrList p = params({{"object-index", index}});
    EXPECT_EQ(firstLine(a->runEvent("toggle-default-value", p)), "");
  };
  // At the default first: stays there.
  toggle("0");
  EXPECT_EQ(paramValue("mix-bridge", 0), 1.0);
  setParam("mix-bridge", 5.0);
  toggle("0");
  EXPECT_EQ(paramValue("mix-bridge", 0), 1.0);
  toggle("0");
  EXPECT_EQ(paramValue("mix-bridge", 0), 5.0);
  takeBaseLog();
  for (const char* bad : {"-1", "99", "x"}) {
    SCOPED_TRACE(bad);
    toggle(bad);
  }
  // "x" reads as 0: element 0 goes back to its default; the others nothing.
  EXPECT_EQ(changes().size(), 1u);
  EXPECT_EQ(paramValue("mix-bridge", 0), 1.0);
}

TEST_F(ControlArrayTest, AttributeModeAndChoiceByText)
{
  list("titles", {"Small", "Medium", "Large"});
  zan::CControlArray* a = array(
      {{"object-count", "2"}, {"is-attr-mode", "true"}, {"object-value-list", "ui.titles"}, {"object-value", "1"}});
  EXPECT_EQ(itemAttr(a, 1, "object-value-title"), "Medium");
  zan::CAttrList byText = params({{"string", "Large"}});
  ASSERT_EQ(firstLine(a->runEvent("set-object-value-by-string", byText)), "");
  EXPECT_EQ(attr(a, "object-value"), "2");
  EXPECT_EQ(itemAttr(a, 0, "object-value-title"), "Large");
  zan::CAttrList unknown = params({{"string", "Huge"}});
  ASSERT_EQ(firstLine(a->runEvent("set-object-value-by-string", unknown)), "");
  EXPECT_EQ(attr(a, "object-value"), "2");

  zan::CAttrList choice = params({{"index", "0"}, {"source", "ui.main.array.object1"}});
  ASSERT_EQ(firstLine(a->runEvent("popup-result", choice)), "");
  EXPECT_EQ(attr(a, "object-value"), "0");
  EXPECT_EQ(itemAttr(a, 1, "object-value-title"), "Small");
  EXPECT_EQ(changes(), Strings{});
}

} // namespace
