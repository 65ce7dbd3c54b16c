// The group selector: the index from "group-index" or from its group
// parameter, kept to the active-groups list, announced once per change.

#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/ParamGroupSelector.h"
#include "tests/ui/logic/UIParamTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using uiparamtest::takeEventLog;
using zantest::firstLine;
using zantest::text;

class ParamGroupSelectorTest : public uiparamtest::UIParamWorld
{
protected:
  // Listeners are registered before the selector is made, so the events fired during creation are
  // logged too: group-change 0, then group-selector-ready.
  zan::CParamGroupSelector* selector(const char* name, const Attrs& attrs)
  {
    events->listenObject((std::string("ui.") + name).c_str(), "group-change", "seen-group-change");
    events->listenObject((std::string("ui.") + name).c_str(), "group-selector-ready", "seen-group-selector-ready");
    return dynamic_cast<zan::CParamGroupSelector*>(makeIn(ui, name, "ui:param-group-selector", attrs));
  }

  // Each item of this manual value list gives a group number after a semicolon, and the selector
  // reads the list as its active-groups list.
  zan::CValueList* groupList(const char* name, std::vector<const char*> items)
  {
    auto* list = dynamic_cast<zan::CValueList*>(makeIn(ui, name, "ui:value-list-manual", {}));
    setItems(list, items);
    return list;
  }
  static void setItems(zan::CValueList* list, std::vector<const char*> items)
  {
    zan::CStringArray texts;
    for (const char* item : items)
      texts.add(item);
    EXPECT_EQ(firstLine(list->setValues(texts)), "");
  }
};

TEST_F(ParamGroupSelectorTest, IndexFromTheAttributeAnnouncedOnce)
{
  zan::CParamGroupSelector* s = selector("groupsel", {});
  EXPECT_EQ(takeEventLog(), (Strings{"group-change 0", "group-selector-ready"}));
  set(s, "group-index", "3");
  EXPECT_EQ(s->getGroupIndex(), 3);
  EXPECT_EQ(takeEventLog(), Strings{"group-change 3"});
  set(s, "group-index", "3");
  // The repeated value 3 is no change, so no event follows.
  EXPECT_EQ(takeEventLog(), Strings{});
  // A missing group parameter is no reason to disable anything.
  EXPECT_EQ(s->active, 0);
  // A negative index comes back as it is, list or not.
  groupList("active-groups", {";1", ";3"});
  set(s, "active-groups-list", "^active-groups");
  set(s, "group-index", "-4");
  EXPECT_EQ(s->getGroupIndex(), -4);
}

TEST_F(ParamGroupSelectorTest, TheListKeepsTheIndexToItsGroups)
{
  // These items give active groups 0 and 2: each is the number after the semicolon minus one, the
  // second 3 is kept once, and the item without a semicolon is skipped.
  zan::CValueList* list = groupList("active-groups", {"Main;1", "Aux;3", "More;3", "plain"});
  zan::CParamGroupSelector* s = selector("groupsel", {{"active-groups-list", "^active-groups"}});
  zan::CArray<int32_t> active;
  s->getActiveGroups(active);
  ASSERT_EQ(active.count(), 2);
  EXPECT_EQ(active[0], 0);
  EXPECT_EQ(active[1], 2);

  setItems(list, {";1", ";3"});
  takeEventLog();
  struct Case
  {
    const char* index;
    int32_t group;
  };
  // With groups 0 and 2 active, index 2 stays 2, while indexes 1 and 7 are not in the list and
  // give 0 here.
  for (const Case& c : {Case{"1", 0}, Case{"2", 2}, Case{"0", 0}, Case{"7", 0}}) {
    set(s, "group-index", c.index);
    EXPECT_EQ(s->getGroupIndex(), c.group) << c.index;
  }
  // The list's change re-evaluates: index 7 is now allowed.
  takeEventLog();
  // The requested 7 was kept even though 0 was shown; groups 0 and 7 now allow it, so one change
  // is announced.
  setItems(list, {";1", ";8"});
  EXPECT_EQ(takeEventLog(), Strings{"group-change 7"});
  // An empty list leaves the index alone.
  setItems(list, {});
  EXPECT_EQ(s->getGroupIndex(), 7);
  // The title is the text before the semicolon, or the whole text when there is none.
  EXPECT_EQ(text(zan::CParamGroupSelector::getItemTitle("Main;1")), "Main");
  EXPECT_EQ(text(zan::CParamGroupSelector::getItemTitle("Main")), "Main");
}

TEST_F(ParamGroupSelectorTest, TheGroupParameterRulesWhileActive)
{
  describedParam("plugin.modMain.sel", "Group", "-1", "7", "0", "shared::real", true);
  bridge("sel-bridge", "plugin.modMain.sel");
  zan::CObject* s0 = nullptr;
  ASSERT_EQ(firstLine(ui->addChild(s0, "ui:param-group-selector", "groupsel", false)), "");
  events->follow(s0, "group-change");
  set(s0, "group-index", "5", false);
  set(s0, "interface-client", "^interface-client", false);
  EXPECT_EQ(firstLine(s0->init()), "");
  EXPECT_EQ(firstLine(s0->initAttrs()), "");
  uiParam(s0, "ui-param-group", {{"bridge", "^^sel-bridge"}});
  EXPECT_EQ(firstLine(s0->initChilds()), "");
  auto* s = dynamic_cast<zan::CParamGroupSelector*>(s0);
  EXPECT_EQ(s->active, 1);
  // The active parameter, at its default 0, overrides the group-index attribute 5.
  EXPECT_EQ(s->getGroupIndex(), 0);
  takeEventLog();

  // Written through the parameter, announced once as it comes back.
  EXPECT_EQ(firstLine(s->setGroupIndex(2)), "");
  EXPECT_EQ(takeEventLog(), Strings{"group-change 2"});
  // The write appears in the base log as one change to 2, and the event is logged once.
  EXPECT_EQ(uiparamtest::takeBaseLog(), Strings{"change #- g0 0+1 2"});
  struct Case
  {
    double value;
    int32_t group;
  };
  // Plain values round to the nearest group with halves away from zero: 1.5 gives 2, -0.5 gives -1
  // and 0.49 gives 0.
  for (const Case& c : {Case{1.5, 2}, Case{-0.5, -1}, Case{0.49, 0}}) {
    zan::CParamValue v = value(c.value);
    dynamic_cast<zan::CParamBridge*>(ui->findChild("sel-bridge"))->setPlainValues(0, 0, v);
    EXPECT_EQ(s->getGroupIndex(), c.group) << c.value;
  }
  // The client's group count re-evaluates too.
  takeEventLog();
  zan::CWriteSeqBuffer w;
  zantest::AudioClientWorld::message(w, "update-group-count", {4});
  EXPECT_EQ(deliver(editor.client, w), "");
  // With four groups the current index 0 is still valid, so the re-evaluation announces nothing.
  EXPECT_EQ(takeEventLog(), Strings{});
}

} // namespace
