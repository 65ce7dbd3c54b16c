// The mouse-move notifier: parent first, then the mapped event on the
// target with the same parameter list; a failing parent stops the target;
// unknown and empty names.

#include "tests/ui/controls/ControlsTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace controlstest;
using zan::CMouseMoveNotifier;
using Strings = std::vector<std::string>;

// Each test gets two recording views, "owner" and "target", and builds its notifier inside
// "owner", so "owner" is the parent it can forward to.
class NotifierTest : public ControlsWorld
{
protected:
  void SetUp() override
  {
    ControlsWorld::SetUp();
    parentView = control<RecordView>("test:record", "owner", {{"placement", "overlay"}});
    target = control<RecordView>("test:record", "target", {{"placement", "overlay"}});
  }

  // The placement attributes go first and the test's own follow them; the notifier is made as a
  // child of parentView.
  CMouseMoveNotifier* notifier(std::vector<std::pair<const char*, const char*>> attrs)
  {
    attrs.insert(attrs.begin(), {{"placement", "match"}, {"placement-match", "^"}});
    return control<CMouseMoveNotifier>("ui:mouse-move-notifier", "notifier", attrs, parentView);
  }

  // Returns the first line of the event's error text, so "" means success; a given list goes
  // through the overload that passes parameters.
  std::string run(zan::CObject* o, const char* event, zan::CAttrList* list = nullptr)
  {
    return firstLine(list ? o->runEvent(event, *list) : o->runEvent(event));
  }

  RecordView* parentView = nullptr;
  RecordView* target = nullptr;
};

TEST_F(NotifierTest, ParentFirstThenTheMappedEventOnTheTarget)
{
  CMouseMoveNotifier* n = notifier({{"is-send-to-parent", "true"},
                                    {"target-view", "^^target"},
                                    {"mouse-press-event", "mouse-release"},
                                    {"mouse-enter-event", "readout-enter"},
                                    {"mouse-wheel-event", "mouse-wheel"}});
  // With is-send-to-parent set, the parent receiver is the owner view; without it the receiver is
  // null, as the last test shows.
  EXPECT_EQ(n->parentReceiver(), parentView);
  EXPECT_EQ(text(n->mappedName(CMouseMoveNotifier::kPress)), "mouse-release");
  zan::CAttrList press;
  press.findOrInsert("x")->value.setDouble(3.0);
  // Recording views tag an event "same" when the list they get is the one registered here, which
  // shows that owner and target both got the list passed to run().
  sentParameters() = &press;
  EXPECT_EQ(run(n, "mouse-press", &press), "");
  // The owner records first, then the target under the mapped name "mouse-release" rather than the
  // name that was run.
  EXPECT_EQ(takeEvents(), (Strings{"owner:mouse-press same", "target:mouse-release same"}));
  // A plain event maps onto a plain one; the wheel's list is the one given.
  EXPECT_EQ(run(n, "mouse-enter"), "");
  EXPECT_EQ(takeEvents(), (Strings{"owner:mouse-enter", "target:readout-enter"}));
  zan::CAttrList wheel;
  wheel.findOrInsert("delta")->value.setDouble(-1.0);
  sentParameters() = &wheel;
  EXPECT_EQ(run(n, "mouse-wheel", &wheel), "");
  EXPECT_EQ(takeEvents(), (Strings{"owner:mouse-wheel same", "target:mouse-wheel same"}));
  // Unmapped: the parent alone.
  EXPECT_EQ(run(n, "mouse-exit"), "");
  // No mouse-exit-event is given, so nothing reaches the target.
  EXPECT_EQ(takeEvents(), (Strings{"owner:mouse-exit"}));
}

TEST_F(NotifierTest, FailingParentLeavesTheTargetUntouched)
{
  ASSERT_EQ(firstLine(parentView->setAttribute("fail", "true", true)), "");
  CMouseMoveNotifier* n = notifier({{"is-send-to-parent", "true"}, {"target-view", "^^target"},
                                    {"mouse-press-event", "mouse-press"}});
  zan::CAttrList press;
  // The parent's error comes back unchanged and the notifier stops before the target, which
  // records nothing.
  EXPECT_EQ(run(n, "mouse-press", &press), "Refused.");
  EXPECT_EQ(takeEvents(), (Strings{"owner:mouse-press"}));
}

TEST_F(NotifierTest, UnknownMappedNameFails)
{
  CMouseMoveNotifier* n = notifier({{"target-view", "^^target"}, {"mouse-press-event", "press-it"}});
  zan::CAttrList press;
  // The mapped name is checked only when the press is run, and the error comes before any view
  // records an event.
  EXPECT_EQ(run(n, "mouse-press", &press), "Unknown event 'press-it'.");
  EXPECT_TRUE(takeEvents().empty());
}

// Nothing mapped and no parent: every event is swallowed. A target that
// does not resolve is no error either.
TEST_F(NotifierTest, EmptyNamesAndMissingTargetsSendNothing)
{
  CMouseMoveNotifier* quiet = notifier({{"target-view", "^^target"}});
  EXPECT_EQ(quiet->parentReceiver(), nullptr);
  zan::CAttrList list;
  for (const char* e : {"mouse-press", "mouse-release", "mouse-move", "mouse-wheel", "mouse-press-r",
                        "mouse-release-r", "mouse-xbutton-press", "mouse-xbutton-release"})
    EXPECT_EQ(run(quiet, e, &list), "") << e;
  for (const char* e : {"mouse-enter", "mouse-exit", "mouse-cancel", "mouse-cancel-r", "mouse-enter-top",
                        "mouse-exit-top", "mouse-top-exit"})
    EXPECT_EQ(run(quiet, e), "") << e;
  EXPECT_TRUE(takeEvents().empty());
  // Removed before the next notifier of the same name is made in the same parent.
  zan::CObject::destroyObject(quiet);

  // The target path finds no view, yet the press still succeeds and nothing is recorded.
  CMouseMoveNotifier* lost = notifier({{"target-view", "^^nobody"}, {"mouse-press-event", "mouse-press"}});
  EXPECT_EQ(run(lost, "mouse-press", &list), "");
  EXPECT_TRUE(takeEvents().empty());
}

} // namespace
