// The button over a live audio interface: the activity parameter and its
// rounding, the inverse and checkbox looks, the mouse handling, the shared
// attribute toggle, the popup state, the item list's stepping, wheel and
// extra buttons, and the A/B button with its labels and copy button.

#include "tests/ui/controls/ButtonTestUtil.h"

#include <gtest/gtest.h>

namespace {

using buttontest::Strings;
using buttontest::takeProbeLog;
using uiparamtest::takeBaseLog;
using zantest::firstLine;

// Each test starts with a bridge "solo-bridge" on the plugin's solo parameter, and with the base's
// record drained, so changes() sees only what the test itself writes.
class ButtonTest : public buttontest::ButtonWorld
{
protected:
  void SetUp() override
  {
    ButtonWorld::SetUp();
    bridge("solo-bridge", "plugin.modMain.solo");
    // Drains the lines that making the bridge left in the base's record.
    takeBaseLog();
  }

  // A button bound to "solo" through ".ui-param-activity".
  zan::CButton* bound(const char* name, const Attrs& attrs = {})
  {
    // Made first as a plain button with the probe as its popup-result target; the activity
    // parameter is attached afterwards.
    zan::CButton* b = button(name, attrs);
    uiParam(b, "ui-param-activity", {{"bridge", "ui.solo-bridge"}});
    // Binding the parameter may write to the base's record; draining it here keeps later changes()
    // counts limited to the test's own steps.
    takeBaseLog();
    return b;
  }
};

// Activity -------------------------------------------------------------------------------

TEST_F(ButtonTest, ParameterValuesRoundToTheActiveFlagWithoutWritingBack)
{
  zan::CButton* b = bound("b");
  zan::CButton* inverse = bound("inv", {{"is-inverse", "true"}});
  // Only b is followed, so the probe log counts b's state changes and none from the inverse
  // button.
  follow(b, "state-changed");
  struct Case
  {
    double value;
    bool active;
  };
  // 0.5 counts as active and 0.49 does not. Run in order, active goes off, on, stays on at 0.5,
  // then off at 0.49. That is two real changes, which the check after the loop expects.
  for (const Case& c : {Case{0.4, false}, Case{0.6, true}, Case{0.5, true}, Case{0.49, false}}) {
    SCOPED_TRACE(c.value);
    // The one write per iteration that changes() should find. changes() drains the record each
    // time, so each iteration counts from zero.
    setParam("solo-bridge", c.value);
    EXPECT_EQ(b->isActive(), c.active);
    EXPECT_EQ(b->getAttrBool("is-active"), c.active);
    EXPECT_EQ(b->isStateActive("active"), c.active);
    // Inverse swaps only the look.
    EXPECT_EQ(inverse->isActive(), c.active);
    EXPECT_EQ(inverse->isStateActive("active"), !c.active);
    // Only the test's own write reaches the base.
    EXPECT_EQ(changes().size(), 1u);
  }
  EXPECT_EQ(takeProbeLog(), (Strings{"state-changed", "state-changed"})); // 0.6 on, 0.49 off
}

TEST_F(ButtonTest, IsActiveWritesOnlyARealChange)
{
  // Inverse here shows that the written value ignores the look.
  zan::CButton* b = bound("b", {{"is-inverse", "true"}});
  follow(b, "state-changed");
  // Starts from an inactive parameter with a drained record, so writing "0" next is no change at
  // all.
  setParam("solo-bridge", 0.0);
  takeBaseLog();
  set(b, "is-active", "0");
  EXPECT_EQ(changes(), Strings{});
  EXPECT_EQ(takeProbeLog(), Strings{});
  set(b, "is-active", "1");
  EXPECT_EQ(paramValue("solo-bridge"), 1.0); // inverse still writes 1.0 for active
  EXPECT_EQ(changes().size(), 1u);
  EXPECT_EQ(takeProbeLog(), Strings{"state-changed"});
  // Active, yet the inverse look leaves the "active" state off.
  EXPECT_FALSE(b->isStateActive("active"));
}

TEST_F(ButtonTest, ShadowFollowsPushActiveAndCheckbox)
{
  zan::CButton* plain = button("plain", {});
  zan::CButton* box = button("box", {{"is-checkbox", "true"}});
  // Both buttons are switched on before the shadow is read.
  for (zan::CButton* b : {plain, box})
    set(b, "is-active", "1");
  EXPECT_EQ(attr(plain, "is-shadow-hidden"), "1");
  EXPECT_EQ(attr(box, "is-shadow-hidden"), "0"); // a checkbox keeps its shadow while on
  // An empty parameter list for events that take parameters.
  zan::CAttrList none;
  // Pressing a checkbox hides its shadow, and releasing it brings the shadow back, because it is
  // still on.
  ASSERT_EQ(firstLine(box->runEvent("mouse-press", none)), "");
  EXPECT_EQ(attr(box, "is-shadow-hidden"), "1");
  ASSERT_EQ(firstLine(box->runEvent("mouse-release", none)), "");
  EXPECT_EQ(attr(box, "is-shadow-hidden"), "0");
  set(box, "ui-style-shadow-hidden", "true");
  // The style attribute hides the shadow whatever the checkbox would show.
  EXPECT_EQ(attr(box, "is-shadow-hidden"), "1");
}

TEST_F(ButtonTest, InactiveParameterOrEmptyListKeepsTheButtonDisabled)
{
  bridge("ghost-bridge", "plugin.modMain.ghost"); // no such parameter: never active
  zan::CButton* b = button("b", {});
  // Bound to a bridge with no parameter behind it, the button stays disabled even after
  // "is-disabled" is cleared.
  uiParam(b, "ui-param-activity", {{"bridge", "ui.ghost-bridge"}});
  set(b, "is-disabled", "false");
  EXPECT_TRUE(b->isDisabled());

  // Bound to an existing parameter, "is-disabled" alone decides, both ways.
  zan::CButton* free = bound("free");
  set(free, "is-disabled", "true");
  EXPECT_TRUE(free->isDisabled());
  set(free, "is-disabled", "false");
  EXPECT_FALSE(free->isDisabled());
}

// Mouse ----------------------------------------------------------------------------------

TEST_F(ButtonTest, PressReleaseHoverAndTheRightButton)
{
  zan::CButton* b = button("b", {});
  zan::CAttrList none;
  // Without "is-right-click-allowed" the right press leaves the button unpushed.
  ASSERT_EQ(firstLine(b->runEvent("mouse-press-r", none)), "");
  EXPECT_FALSE(b->isPushed());
  EXPECT_FALSE(b->isStateActive("pushed"));

  ASSERT_EQ(firstLine(b->runEvent("mouse-press", none)), "");
  EXPECT_TRUE(b->isPushed());
  EXPECT_TRUE(b->isStateActive("pushed"));
  // Dragged out while held: idle look, still held; back in: pushed again.
  ASSERT_EQ(firstLine(b->runEvent("mouse-exit-top")), "");
  EXPECT_TRUE(b->isPushed());
  EXPECT_FALSE(b->isStateActive("pushed"));
  ASSERT_EQ(firstLine(b->runEvent("mouse-enter-top")), "");
  EXPECT_TRUE(b->isStateActive("hover"));
  EXPECT_TRUE(b->isStateActive("pushed"));
  ASSERT_EQ(firstLine(b->runEvent("mouse-release", none)), "");
  EXPECT_FALSE(b->isPushed());
  EXPECT_FALSE(b->isStateActive("pushed"));

  zan::CButton* right = button("right", {{"is-right-click-allowed", "true"}});
  ASSERT_EQ(firstLine(right->runEvent("mouse-press-r", none)), "");
  EXPECT_TRUE(right->isPushed());
  // The cancel ends the push without any release.
  ASSERT_EQ(firstLine(right->runEvent("mouse-cancel-r")), "");
  EXPECT_FALSE(right->isPushed());
}

TEST_F(ButtonTest, SharedAttributeToggleWritesTrueUnlessItReadsTrue)
{
  zan::CObject* data = add(editor.top, "data");
  zan::CObject* shared = makeIn(data, "flag", "core:shared-attribute",
                                {{"storage-type", "global"}, {"attribute", "flag"}, {"def-value", "maybe"}});
  zan::CButton* b = button("b", {{"shared-attribute", "ui.data.flag"}});
  struct Case
  {
    const char* before;
    const char* after;
  };
  // Only an exact "true" toggles to "false". "maybe", "false" and a missing attribute all become
  // "true".
  for (const Case& c : {Case{"maybe", "true"}, Case{"true", "false"}, Case{"false", "true"}, Case{"", "true"}}) {
    SCOPED_TRACE(c.before);
    // An empty "before" removes the key instead of setting an empty value, so the
    // missing-attribute case is tested.
    if (*c.before)
      set(shared, "flag", c.before);
    else
      shared->attributes.removeKey(zan::CString("flag"));
    ASSERT_EQ(firstLine(b->runEvent("shared-attr-toggle")), "");
    loop.runPending(); // the store's news is posted
    EXPECT_EQ(attr(shared, "flag"), c.after);
  }
  // Without its object the toggle does nothing.
  zan::CButton* loose = button("loose", {{"shared-attribute", "ui.data.none"}});
  EXPECT_EQ(firstLine(loose->runEvent("shared-attr-toggle")), "");
}

// Item lists -----------------------------------------------------------------------------

TEST_F(ButtonTest, ListStateDisablesOnASingleDashAndMarksUndefinedTitles)
{
  // A list whose only title is "---" counts as empty. "Hall" is not among its titles, so the value
  // is undefined too.
  list("dash", {"---"});
  zan::CButton* b = button("b", {{"item-list", "ui.dash"}, {"title", "Hall"}});
  EXPECT_EQ(attr(b, "is-item-list-empty"), "1");
  EXPECT_EQ(attr(b, "is-value-undefined"), "1");
  EXPECT_TRUE(b->isDisabled());

  buttontest::TestList* two = list("two", {"A", "B"});
  zan::CButton* c = button("c", {{"item-list", "ui.two"}, {"title", "A"}});
  EXPECT_EQ(attr(c, "is-item-list-empty"), "0");
  EXPECT_EQ(attr(c, "is-value-undefined"), "0");
  EXPECT_FALSE(c->isDisabled());
  set(c, "title", "?");
  EXPECT_EQ(attr(c, "is-value-undefined"), "1");
  // Clearing the titles and announcing the update makes the button read the list again and disable
  // itself.
  two->titles.clear();
  ASSERT_EQ(firstLine(c->runEvent("item-list-updated")), "");
  EXPECT_TRUE(c->isDisabled());
}

TEST_F(ButtonTest, ClickThroughShortListsAndPopupCheckForLongOnes)
{
  list("two", {"A", "B"});
  list("one", {"A"});
  list("sep", {"A", "[IMG=is.button#HR:Action]"});
  struct Case
  {
    const char* list;
    const char* selected;
    Strings reported;
  };
  // With one or two items the release steps to the next item, wrapping from the last to the first.
  // A one-item list reports its only item again. "-" shows that text and combine-changes are
  // absent from these reports.
  const Case cases[] = {
      {"ui.two", "1", {"popup-result index=0 text=- combine=-"}},
      {"ui.two", "0", {"popup-result index=1 text=- combine=-"}},
      {"ui.one", "0", {"popup-result index=0 text=- combine=-"}}, // reported again
      {"ui.sep", "0", {}},                                         // the rule is not selectable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " " + c.selected);
    // Every case reuses the name "b" under main; the button is destroyed at the end of each pass
    // before the next is built.
    zan::CButton* b = button("b", {{"item-list", c.list}, {"selected-item", c.selected}});
    ASSERT_EQ(firstLine(b->runEvent("popup-toggle-check-release")), "");
    EXPECT_EQ(takeProbeLog(), c.reported);
    zan::CObject::destroyObject(b);
  }
  // Three items: the release steps nothing (the press opened the popup).
  list("three", {"A", "B", "C"});
  zan::CButton* b = button("b", {{"item-list", "ui.three"}});
  ASSERT_EQ(firstLine(b->runEvent("popup-toggle-check-release")), "");
  EXPECT_EQ(takeProbeLog(), Strings{});
}

TEST_F(ButtonTest, SteppingSkipsWrapsAndTriesEachItemOnce)
{
  // Index 1 is a rule and index 2 is marked N/A. Making index 3 unavailable leaves only 0 and 4
  // selectable.
  buttontest::TestList* l = list("items", {"A", "[IMG=is.button#HR:Action]", "[N/A]B", "C", "D"});
  l->unavailable = {3};
  struct Case
  {
    const char* selected;
    int32_t step;
    Strings reported;
  };
  // Going up from 0, the search skips 1, 2 and 3 and lands on 4. Going down from 4, it skips 3, 2
  // and 1 and reaches 0. Both directions wrap at the ends.
  const Case cases[] = {
      {"0", 1, {"popup-result index=4 text=D combine=1"}},  // 1 rule, 2 N/A, 3 unavailable
      {"4", 1, {"popup-result index=0 text=A combine=1"}},  // wraps to the start
      {"0", -1, {"popup-result index=4 text=D combine=1"}}, // wraps to the end
      {"4", -1, {"popup-result index=0 text=A combine=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.selected) + " " + std::to_string(c.step));
    zan::CButton* b = button("b", {{"item-list", "ui.items"}, {"selected-item", c.selected}});
    ASSERT_EQ(firstLine(b->selectNextItem(c.step, true)), "");
    EXPECT_EQ(takeProbeLog(), c.reported);
    zan::CObject::destroyObject(b);
  }
  // Nothing else qualifies: nothing is reported.
  l->unavailable = {3, 4};
  zan::CButton* b = button("b", {{"item-list", "ui.items"}, {"selected-item", "0"}});
  ASSERT_EQ(firstLine(b->selectNextItem(1, false)), "");
  EXPECT_EQ(takeProbeLog(), Strings{});
}

TEST_F(ButtonTest, WheelAndExtraButtonsStepWhenAllowed)
{
  list("items", {"A", "B", "C"});
  // The probe does not write its results back, so selected-item stays 1 for every turn below.
  const Attrs attrs = {{"item-list", "ui.items"}, {"selected-item", "1"}, {"is-x-button-allowed", "true"}};
  zan::CButton* b = button("b", attrs);
  // Each call drains the probe log, so it returns only the reports of that one turn.
  auto wheel = [&](zan::CButton* target, const char* delta) {
    zan::CAttrList p = params({{"delta", delta}});
    EXPECT_EQ(firstLine(target->runEvent("mouse-wheel", p)), "");
    return takeProbeLog();
  };
  // The setting is off: the wheel does nothing.
  EXPECT_EQ(wheel(b, "-1"), Strings{});
  settings->isMouseWheelOnLists = true;
  // From item 1, a delta of -1 steps forward to 2, and +1 steps back to 0.
  EXPECT_EQ(wheel(b, "-1"), Strings{"popup-result index=2 text=C combine=1"});
  EXPECT_EQ(wheel(b, "1"), Strings{"popup-result index=0 text=A combine=1"});
  // A zero or unreadable delta is no turn.
  EXPECT_EQ(wheel(b, "0"), Strings{});
  EXPECT_EQ(wheel(b, "up"), Strings{});
  // Extra button 1 steps like a wheel delta of -1: from 1 to 2.
  zan::CAttrList x1 = params({{"xbutton", "1"}});
  ASSERT_EQ(firstLine(b->runEvent("mouse-xbutton-release", x1)), "");
  EXPECT_EQ(takeProbeLog(), Strings{"popup-result index=2 text=C combine=1"});

  // Disabled wheel: neither the wheel nor the extra buttons, nor their commands.
  Attrs off = attrs;
  off.push_back({"is-mouse-wheel-disabled", "true"});
  zan::CButton* quiet = button("quiet", off);
  // A view command on the extra-button release would toggle is-active. The final check proves that
  // the disabled wheel kept it from running.
  makeIn(quiet, "toggle", "ui:view-command",
         {{"on-event", "mouse-xbutton-release"}, {"toggle-attr", "is-active"}});
  EXPECT_EQ(wheel(quiet, "-1"), Strings{});
  ASSERT_EQ(firstLine(quiet->runEvent("mouse-xbutton-release", x1)), "");
  EXPECT_EQ(takeProbeLog(), Strings{});
  EXPECT_FALSE(quiet->isActive());
}

// A/B button -----------------------------------------------------------------------------

class ButtonABTest : public ButtonTest
{
protected:
  void SetUp() override
  {
    ButtonTest::SetUp();
    // A second bridge on the same solo parameter, used as the A/B state.
    bridge("ab-bridge", "plugin.modMain.solo");
    takeBaseLog();
  }

  zan::CButtonAB* ab(const Attrs& attrs = {})
  {
    // The copy-button path always comes first, and the caller's attributes follow it.
    Attrs all = {{"copy-button-path", "^ab-copy"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    // The children are added after build's view states and before initChilds. These are a "labels"
    // view holding "a" and "b", plus the A/B state parameter.
    zan::CObject* made = build(main, "ui:button-ab", "ab", all, [&](zan::CObject* b) {
      zan::CObject* labels = makeIn(b, "labels", "ui:view", {});
      makeIn(labels, "a", "ui:view", {});
      makeIn(labels, "b", "ui:view", {});
      uiParam(b, "ui-param-ab-state", {{"bridge", "ui.ab-bridge"}});
    });
    takeBaseLog();
    return dynamic_cast<zan::CButtonAB*>(made);
  }

  std::string labelColor(zan::CObject* b, const char* which)
  {
    // The colour of the label "a" or "b", looked up under the button's ".labels".
    return attr(b->findObject(zan::CString(".labels.") + which), "color");
  }
};

TEST_F(ButtonABTest, ParameterShowsAOrBWithoutOnAB)
{
  // The probe named "plugin-control" records each "on-ab" the button sends.
  makeIn(ui, "plugin-control", "test:button-probe", {});
  zan::CButtonAB* b = ab();
  // Below 0.5 shows A, and 0.5 already shows B. Changes made from outside never raise "on-ab", as
  // the final check confirms.
  for (double v : {0.49, 0.5, 1.0, 0.0}) {
    SCOPED_TRACE(v);
    setParam("ab-bridge", v);
    const bool a = v < 0.5;
    EXPECT_EQ(b->isA(), a);
    EXPECT_EQ(b->isStateActive("b-state"), !a);
    EXPECT_EQ(labelColor(b, "a"), a ? "Selection" : "ButtonAB");
    EXPECT_EQ(labelColor(b, "b"), a ? "ButtonAB" : "Selection");
  }
  EXPECT_EQ(takeProbeLog(), Strings{});
}

TEST_F(ButtonABTest, ClickFlipsWritesAndRunsOnABOnce)
{
  makeIn(ui, "plugin-control", "test:button-probe", {});
  zan::CButtonAB* b = ab();
  zan::CAttrList none;
  // The press colours label a and gives both labels the "LT1 BR-1" border; the release clears the
  // border again.
  ASSERT_EQ(firstLine(b->runEvent("mouse-press", none)), "");
  EXPECT_EQ(labelColor(b, "a"), "Selection");
  EXPECT_EQ(attr(b->findObject(".labels.a"), "outer-border"), "LT1 BR-1");
  EXPECT_EQ(attr(b->findObject(".labels.b"), "outer-border"), "LT1 BR-1");
  ASSERT_EQ(firstLine(b->runEvent("mouse-release", none)), "");
  EXPECT_EQ(attr(b->findObject(".labels.a"), "outer-border"), "");
  EXPECT_FALSE(b->isA());
  EXPECT_EQ(paramValue("ab-bridge"), 1.0);
  EXPECT_EQ(takeProbeLog(), Strings{"on-ab"});
  // A second release, with no press before it, still flips back to A and writes 0.0.
  ASSERT_EQ(firstLine(b->runEvent("mouse-release", none)), "");
  EXPECT_TRUE(b->isA());
  EXPECT_EQ(paramValue("ab-bridge"), 0.0);
  EXPECT_EQ(takeProbeLog(), Strings{"on-ab"});
}

TEST_F(ButtonABTest, MissingPluginControlStillWritesTheState)
{
  // Cleared so that the checks below see only what this button prints.
  console.lines.clear();
  zan::CButtonAB* b = ab();
  EXPECT_TRUE(console.lines.empty()); // quiet at load
  zan::CAttrList none;
  ASSERT_EQ(firstLine(b->runEvent("mouse-release", none)), "");
  EXPECT_EQ(paramValue("ab-bridge"), 1.0);
  // The click still writes the state, and the missing target is reported exactly once.
  size_t reports = 0;
  for (const std::string& line : console.lines)
    reports += line.find("Target object not found: ui.plugin-control") != std::string::npos;
  EXPECT_EQ(reports, 1u);
}

TEST_F(ButtonABTest, CopyButtonMadeLaterGetsBStateAtViewReady)
{
  zan::CButtonAB* b = ab();
  // The button is in B before the copy button exists.
  setParam("ab-bridge", 1.0);
  ASSERT_FALSE(b->isA());
  // Made later, under the name that the copy-button path points to.
  zan::CButton* copy = button("ab-copy", {});
  // The copy button shows B without any new parameter change. Afterwards it follows each change.
  EXPECT_TRUE(copy->isStateActive("b-state"));
  setParam("ab-bridge", 0.0);
  EXPECT_FALSE(copy->isStateActive("b-state"));
}

} // namespace
