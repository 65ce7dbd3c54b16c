#include "tests/ui/views/ViewTestUtil.h"

namespace viewtest {
namespace {

class ViewStatesTest : public ViewWorld
{
protected:
  void SetUp() override
  {
    ViewWorld::SetUp();
    counter = probe(ui, "counter");
  }

  // A view with the given attributes and states, each state a list of
  // attributes; a "state-ready" command pokes the counter.
  TestView* statefulView(const char* name, Attrs attrs, std::initializer_list<Attrs> states)
  {
    TestView* v = view(main, name, attrs, false);
    int n = 0;
    for (const Attrs& s : states)
      state(v, ("state" + std::to_string(n++)).c_str(), s);
    command(v, "ready", {{"on-event", "state-ready"}, {"run-event", "poke"}, {"run-event-target", "ui.counter"}});
    EXPECT_EQ(firstLine(v->initChilds()), "");
    // The first switch may already have run "state-ready" (a look that
    // settles at once).
    readyCount();
    return v;
  }

  size_t readyCount()
  {
    size_t n = 0;
    for (const auto& c : zantest::recorder().take())
      n += c.proc == "poke";
    return n;
  }

  zan::CObject* counter = nullptr;
};

TEST_F(ViewStatesTest, ColourStatesJoinInNameOrderAndASlashReplaces)
{
  TestView* v = statefulView("v", {{"color-state", "A"}},
                             {{{"state-name", "b"}, {"state-attrs", "color-state"}, {"color-state", "B"}},
                              {{"state-name", "c"}, {"state-attrs", "color-state"}, {"color-state", "C"}}});
  ASSERT_EQ(firstLine(v->setState("c  b", false)), "");
  EXPECT_EQ(text(v->stateData()->nextLook.colorState), "ABC");
  EXPECT_EQ(text(v->stateData()->nextLook.names), "b c");

  TestView* w = statefulView("w", {{"color-state", "A"}},
                             {{{"state-name", "b"}, {"state-attrs", "color-state"}, {"color-state", "B"}},
                              {{"state-name", "c"}, {"state-attrs", "color-state"}, {"color-state", "/C"}}});
  ASSERT_EQ(firstLine(w->setState("b c", false)), "");
  EXPECT_EQ(text(w->stateData()->nextLook.colorState), "C");
  ASSERT_EQ(firstLine(w->unsetState("c", false)), "");
  EXPECT_EQ(text(w->stateData()->nextLook.colorState), "AB");
}

TEST_F(ViewStatesTest, WidthMorphsBetweenPercentagesAndJumpsToANumber)
{
  TestView* v = statefulView("v", {{"width", "10%"}},
                             {{{"state-name", "wide"}, {"state-attrs", "width"}, {"width", "50%"}, {"duration", "1"}},
                              {{"state-name", "fixed"}, {"state-attrs", "width"}, {"width", "100"}}});
  ASSERT_EQ(firstLine(v->setState("wide", false)), "");
  EXPECT_EQ(text(v->getAttrString("width")), "10.0000%");
  EXPECT_TRUE(v->isMorphRunning());
  tick(0.5);
  EXPECT_EQ(text(v->getAttrString("width")), "30.0000%"); // half way on the sine ease
  tick(0.75); // (sin(0.25 pi) + 1) / 2 of the way
  EXPECT_EQ(text(v->getAttrString("width")), "44.1421%");
  EXPECT_EQ(readyCount(), 0u);
  tick(1.01);
  EXPECT_EQ(text(v->getAttrString("width")), "50.0000%");
  EXPECT_EQ(readyCount(), 1u);
  tick(2.0); // unsubscribed: nothing more
  EXPECT_EQ(readyCount(), 0u);

  ASSERT_EQ(firstLine(v->unsetState("wide", false)), "");
  readyCount();
  ASSERT_EQ(firstLine(v->setState("fixed", false)), "");
  EXPECT_DOUBLE_EQ(v->getAttrDouble("width"), 100.0); // no animation between % and a number
  EXPECT_FALSE(v->isMorphRunning());
  EXPECT_EQ(readyCount(), 1u); // nothing left running: ready at once
}

TEST_F(ViewStatesTest, DurationZeroEndsAtTheFirstLaterTick)
{
  TestView* v = statefulView("v", {{"opacity", "1"}},
                             {{{"state-name", "dim"}, {"state-attrs", "opacity"}, {"opacity", "0.25"}}});
  TestView::sNow = 3.0;
  ASSERT_EQ(firstLine(v->setState("dim", false)), "");
  EXPECT_DOUBLE_EQ(v->opacity(), 0.25); // written at once
  tick(3.0);
  EXPECT_EQ(readyCount(), 0u);
  tick(3.001);
  EXPECT_EQ(readyCount(), 1u);
  EXPECT_FALSE(v->isMorphRunning());

  // immediate: no animation, but still one tick before "state-ready".
  TestView::sNow = 4.0;
  ASSERT_EQ(firstLine(v->unsetState("dim", true)), "");
  EXPECT_DOUBLE_EQ(v->opacity(), 1.0);
  EXPECT_EQ(readyCount(), 0u);
  tick(4.5);
  EXPECT_EQ(readyCount(), 1u);
}

TEST_F(ViewStatesTest, LookChangesQueueOneDeep)
{
  TestView* v = statefulView("v", {{"color-state", "base"}},
                             {{{"state-name", "a"}, {"state-attrs", "color-state"}, {"color-state", "/a"}, {"morph-duration", "1"}},
                              {{"state-name", "b"}, {"state-attrs", "color-state"}, {"color-state", "/b"}, {"morph-duration", "1"}},
                              {{"state-name", "c"}, {"state-attrs", "color-state"}, {"color-state", "/c"}, {"morph-duration", "1"}}});
  zan::CViewStateData* d = v->stateData();
  ASSERT_EQ(firstLine(v->setState("a", false)), "");
  EXPECT_EQ(text(d->targetLook.names), "a");
  tick(0.2);
  ASSERT_EQ(firstLine(v->setState("b", false)), ""); // waits
  EXPECT_EQ(text(d->targetLook.names), "a");
  EXPECT_EQ(text(d->nextLook.names), "a b");
  ASSERT_EQ(firstLine(v->setState("c", false)), ""); // replaces the waiting one
  EXPECT_EQ(text(d->nextLook.names), "a b c");
  EXPECT_GT(d->mix, 0.0);
  EXPECT_LT(d->mix, 0.95);

  tick(1.0); // the first fade passes 0.95: the third request starts
  EXPECT_EQ(text(d->currentLook.names), "a");
  EXPECT_EQ(text(d->currentLook.colorState), "a");
  EXPECT_EQ(text(d->targetLook.names), "a b c");
  EXPECT_EQ(text(d->targetLook.colorState), "c");
  EXPECT_EQ(d->mix, 0.0);
  tick(2.0);
  tick(2.1);
  EXPECT_EQ(text(d->currentLook.names), "a b c");
  EXPECT_FALSE(d->lookMorphRunning);
  EXPECT_EQ(readyCount(), 1u);
}

TEST_F(ViewStatesTest, UndefinedStateStillRunsALookMorph)
{
  TestView* v = statefulView("v", {{"color-state", "A"}},
                             {{{"state-name", "b"}, {"state-attrs", "color-state"}, {"color-state", "B"}}});
  ASSERT_EQ(firstLine(v->setState("ghost", false)), "");
  EXPECT_TRUE(v->stateData()->lookMorphRunning);
  tick(0.1);
  EXPECT_EQ(readyCount(), 1u);
  EXPECT_EQ(text(v->stateData()->currentLook.colorState), "A");
}

TEST_F(ViewStatesTest, BaseValuesAreCapturedBeforeAnyStateIsActive)
{
  // No opacity of its own: switching the state off brings opacity 0.
  TestView* v = statefulView("v", {}, {{{"state-name", "on"}, {"state-attrs", "opacity tip"}, {"opacity", "0.5"}, {"tip", "x"}}});
  ASSERT_EQ(firstLine(v->setState("on", false)), "");
  EXPECT_DOUBLE_EQ(v->opacity(), 0.5);
  EXPECT_EQ(text(v->getAttrString("tip")), "x");
  ASSERT_EQ(firstLine(v->unsetState("on", false)), "");
  EXPECT_DOUBLE_EQ(v->opacity(), 0.0);
  EXPECT_EQ(text(v->getAttrString("tip")), "");
}

TEST_F(ViewStatesTest, StatesBeforeTheChildrenOnlyRecordNames)
{
  TestView* v = view(main, "v", {{"has-view-states", "1"}}, false);
  state(v, "s", {{"state-name", "on"}, {"state-attrs", "tip"}, {"tip", "x"}});
  ASSERT_EQ(firstLine(v->setState("on", false)), "");
  EXPECT_EQ(text(v->getAttrString("tip")), "");
  ASSERT_EQ(firstLine(v->initChilds()), "");
  EXPECT_EQ(text(v->getAttrString("tip")), "x");

  ASSERT_EQ(firstLine(v->toggleState("on", false)), "");
  EXPECT_FALSE(v->isStateActive("on"));
  ASSERT_EQ(firstLine(v->toggleState("on x", false)), ""); // one name: switches both on
  EXPECT_TRUE(v->isStateActive("on"));
  EXPECT_TRUE(v->isStateActive("x"));

  // Without a block nothing happens.
  TestView* plain = view(main, "plain");
  ASSERT_EQ(firstLine(plain->setState("on", false)), "");
  EXPECT_EQ(plain->stateData(), nullptr);
}

TEST_F(ViewStatesTest, SetAndUnsetStateEvents)
{
  TestView* v = statefulView("v", {}, {{{"state-name", "on"}, {"state-attrs", "tip"}, {"tip", "x"}}});
  zan::CAttrList p;
  p.findOrInsert("state")->value.setText("on");
  ASSERT_EQ(firstLine(v->runEvent("set-state", p)), "");
  EXPECT_TRUE(v->isStateActive("on"));
  ASSERT_EQ(firstLine(v->runEvent("unset-state", p)), "");
  EXPECT_FALSE(v->isStateActive("on"));
}

TEST_F(ViewStatesTest, StateDefinitionFailures)
{
  TestView* v = view(main, "v", {}, false);
  std::string failure;
  make(v, "ui:view-state", "empty", {{"state-name", "e"}}, true, &failure);
  EXPECT_EQ(failure, "The state-attrs attribute is empty in ui.main.v.empty");
  make(v, "ui:view-state", "reserved", {{"state-name", "r"}, {"state-attrs", "tip duration"}}, true, &failure);
  EXPECT_EQ(failure, "Reserved attribute name specified in state-attrs in ui.main.v.reserved");
  make(v, "ui:view-state", "noname", {{"state-attrs", "tip"}}, true, &failure);
  EXPECT_EQ(failure, "State name is empty.");
  make(ui, "ui:view-state", "orphan", {{"state-name", "o"}, {"state-attrs", "tip"}}, true, &failure);
  EXPECT_EQ(failure, "Parent object is not a view.");
  make(ui, "ui:view-command", "orphan-command", {{"on-event", "x"}}, true, &failure);
  EXPECT_EQ(failure, "Parent object is not a view.");
}

TEST_F(ViewStatesTest, DetachedStatesAndCommandsLeaveTheView)
{
  TestView* v = statefulView("v", {}, {{{"state-name", "on"}, {"state-attrs", "tip"}, {"tip", "x"}}});
  ASSERT_NE(v->stateData()->definitions.find("on"), nullptr);
  ASSERT_NE(v->stateData()->commands.find("state-ready"), nullptr);
  zan::CObject::destroyObject(v->findChild("state0"));
  zan::CObject::destroyObject(v->findChild("ready"));
  EXPECT_EQ(v->stateData()->definitions.find("on"), nullptr);
  EXPECT_EQ(v->stateData()->commands.find("state-ready"), nullptr);
}

} // namespace
} // namespace viewtest
