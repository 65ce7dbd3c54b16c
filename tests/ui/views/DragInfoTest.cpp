// The drag tracker against a window whose renderer moves the pointer as the
// real one does: the pointer service's state, the input-state record, then
// every listener's onHIDInfoUpdate. The user's own moves only change the
// record. The window sits at screen (100, 50) with pixel scale 2.

#include "tests/ui/views/ViewTestUtil.h"

#include "Sources/Platform/PointerService.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Views/DragInfo.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using zantest::firstLine;

// Answers the two pointer events a drag can send to its window: "move-mouse-cursor" moves the
// headless system pointer and the shared input-state record, then notifies the listeners, and
// "wrap-around-mouse-cursor" changes only the record. The two counters let each test check whether
// the drag asked the window to touch the pointer at all.
struct PointerRenderer : viewtest::ShellRenderer
{
  // Counts handled "move-mouse-cursor" events, which covers both pinning and the move back to the
  // start when a hidden drag stops.
  int32_t moves = 0;
  int32_t wraps = 0;

  static zan::CObject* createObject() { return createInPool<PointerRenderer>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    // The base registration runs first, so the ordinary renderer events stay bound and these two
    // are added to them.
    zan::CWindowRenderer::initObjectClass(record);
    record->events.bindWithParams("move-mouse-cursor", [](zan::CObject* o, zan::CAttrList& p) -> zan::CError* {
      auto* self = static_cast<PointerRenderer*>(o);
      ++self->moves;
      // The coordinates are screen points: the drag start at window pixel (20, 20) arrives as
      // (110, 60) with the origin (100, 50) and scale 2.
      self->moveSystemPointer(p.find("x")->value.getDouble(), p.find("y")->value.getDouble());
      return nullptr;
    });
    // Jumps 100 points to the left, as at the screen's right edge.
    record->events.bindPlain("wrap-around-mouse-cursor", [](zan::CObject* o) -> zan::CError* {
      auto* self = static_cast<PointerRenderer*>(o);
      ++self->wraps;
      zan::CHIDInfo& record = self->shared->hidInfo;
      // No listener is told here. In the wrap test the record goes from x 130 to 30, and a later
      // user move to 31 still measures only 2 window pixels, so the drag re-reads the record after
      // asking for the wrap.
      record.x = record.trackedX = record.trackedX - 100.0;
      return nullptr;
    });
  }

  // The content origin is what turns screen points into window positions. SetUp opens the window
  // at (100, 50).
  void open(double x, double y)
  {
    mNativeWindowOpen = true;
    setContentOrigin(x, y);
  }

  void moveSystemPointer(double x, double y)
  {
    zan::headlessPointer().state.x = x;
    zan::headlessPointer().state.y = y;
    zan::CHIDInfo& record = shared->hidInfo;
    record.x = record.trackedX = x;
    record.y = record.trackedY = y;
    // Listeners run only after the record holds the new position. A drag that hears of a move made
    // by the program takes it as its new reference, not as movement.
    for (int32_t i = 0; i < record.updateListeners.count(); ++i)
      record.updateListeners[i]->onHIDInfoUpdate();
  }

  // Must be set before either event arrives, because both handlers write through it. SetUp assigns
  // it right after creating the renderer.
  zan::CWindowSharedData* shared = nullptr;
};

class DragInfoTest : public viewtest::ViewObjectWorld
{
protected:
  void SetUp() override
  {
    ViewObjectWorld::SetUp();
    // The table ends with the empty entry, and it must be registered before make() can build
    // either type.
    static const zan::CCreatorEntry table[] = {
        {"test:pointer-renderer", &PointerRenderer::createObject, &PointerRenderer::initObjectClass},
        {"ui:global-settings", &zan::CGlobalSettings::createObject, &zan::CGlobalSettings::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    // Resetting the headless pointer gives each test fresh hide, show and position values.
    zan::headlessPointer() = zan::CHeadlessPointer();
    settings = static_cast<zan::CGlobalSettings*>(
        make(ui, "ui:global-settings", "global-settings", {{"shift-key-precision", "0.5"}}));
    pointer = static_cast<PointerRenderer*>(make(ui, "test:pointer-renderer", "pointer-window", {}));
    pointer->shared = shared;
    pointer->open(100.0, 50.0);
    ASSERT_EQ(firstLine(pointer->setAttribute("actual-x", "100", true)), "");
    ASSERT_EQ(firstLine(pointer->setAttribute("actual-y", "50", true)), "");
    win = cview(ui, "drag-root",
                {{"is-root-view", "1"}, {"window", "ui.pointer-window"}, {"width", "200"}, {"height", "100"}});
    ASSERT_NE(win, nullptr);
    // The scale record as the renderer keeps it.
    zan::CViewAreaScale& scale = *win->area()->scaleRecord();
    // Both scales are 2, so a screen point maps to window pixels as (x - 100) * 2, (y - 50) * 2.
    scale.pixelScale = scale.drawingScale = 2.0;
    scale.invPixelScale = scale.invDrawingScale = 0.5;
    win->area()->setPixelScale(2.0, 2.0);
    ASSERT_EQ(firstLine(win->updateLayout()), "");
    // Clearing the console afterwards leaves only each test's own reports for the checks, such as
    // the missing-settings test.
    user(110.0, 60.0); // window pixels (20, 20)
    console.lines.clear();
  }

  // The user moves the pointer (screen points): only the record changes.
  void user(double x, double y)
  {
    // Unlike moveSystemPointer, this notifies no one and leaves the system pointer alone. A drag
    // sees the move only on its next getDragDelta.
    shared->hidInfo.x = shared->hidInfo.trackedX = x;
    shared->hidInfo.y = shared->hidInfo.trackedY = y;
  }

  void start(zan::CDragInfo& drag, bool hide = false, bool giveBack = false, zan::CDragInfo* master = nullptr,
             bool vertical = false)
  {
    ASSERT_EQ(firstLine(drag.startDrag(win, master, vertical, hide, giveBack)), "");
  }

  zan::CGlobalSettings* settings = nullptr;
  PointerRenderer* pointer = nullptr;
  zan::CView* win = nullptr;
};

TEST_F(DragInfoTest, MovementIsMeasuredInWindowPixelsWithFactorsAndPrecision)
{
  zan::CDragInfo drag;
  start(drag);
  EXPECT_DOUBLE_EQ(drag.startX(), 20.0);
  EXPECT_DOUBLE_EQ(drag.startY(), 20.0);
  EXPECT_EQ(shared->hidInfo.updateListeners.count(), 1);
  zan::CDragPoint* second = drag.addPoint();
  second->factorX = -2.0;

  // 5 points right and 2 up at scale 2 give (10, -4). The added point's factor of -2 turns 10 into
  // -20.
  user(115.0, 58.0); // +10, -4 window pixels
  drag.getDragDelta(false, true);
  EXPECT_DOUBLE_EQ(drag.point(0)->deltaX, 10.0);
  EXPECT_DOUBLE_EQ(drag.point(0)->deltaY, -4.0);
  EXPECT_DOUBLE_EQ(second->deltaX, -20.0);
  EXPECT_DOUBLE_EQ(drag.point(0)->x, 10.0);

  // Deltas are per call: a second call with the pointer unmoved reports 0.
  drag.getDragDelta(false, false); // no movement
  EXPECT_EQ(drag.point(0)->deltaX, 0.0);
  EXPECT_EQ(drag.point(0)->deltaY, 0.0);

  user(120.0, 58.0);
  // 5 more points give 10 pixels, scaled to 2.581989, and the sum grows by that scaled amount.
  drag.getDragDelta(true, false); // fine: the stored shift-key precision
  EXPECT_NEAR(drag.point(0)->deltaX, 10.0 * 0.2581989, 1e-6);
  EXPECT_NEAR(drag.point(0)->sumX, 10.0 + 2.581989, 1e-6);
  // The distance is from the start and ignores the fine scaling: (120 - 110) * 2 = 20 and -4.
  EXPECT_DOUBLE_EQ(drag.getDragDistance(), std::sqrt(20.0 * 20.0 + 4.0 * 4.0));

  // Starting again does not register twice; stopping unregisters.
  start(drag);
  // The restart drops the second point added above, and the listener count stays at one.
  EXPECT_EQ(drag.pointCount(), 1);
  EXPECT_EQ(shared->hidInfo.updateListeners.count(), 1);
  drag.stopDrag();
  EXPECT_EQ(shared->hidInfo.updateListeners.count(), 0);
  EXPECT_FALSE(drag.isActive());
  user(200.0, 60.0);
  // After stopDrag the move to screen x 200 counts for nothing.
  drag.getDragDelta(false, false);
  EXPECT_EQ(drag.point(0)->deltaX, 0.0) << "no drag, no movement";
}

// Soft limits stop the position at a limit while the sum runs on; the
// movement resumes only when the sum is back inside.
TEST_F(DragInfoTest, SoftLimitsHoldThePositionUntilTheSumReturns)
{
  for (bool vertical : {false, true}) {
    zan::CDragInfo drag;
    start(drag, false, false, nullptr, vertical);
    // Limits go only on the drag's own axis, as the two hasLimit checks show.
    drag.setBoundsAxis(0.0, 100.0);
    EXPECT_EQ(drag.hasLimit(zan::CDragInfo::kMaxX), !vertical);
    EXPECT_EQ(drag.hasLimit(zan::CDragInfo::kMaxY), vertical);
    zan::CDragPoint& p = *drag.point(0);
    double& position = vertical ? p.y : p.x;
    double& sum = vertical ? p.sumY : p.sumX;
    double& delta = vertical ? p.deltaY : p.deltaX;
    // Starting at 90 lets the first step of 30 cross the maximum of 100.
    position = sum = 90.0;
    const struct
    {
      double move, delta, position, sum;
    } steps[] = {{30, 10, 100, 120}, {20, 0, 100, 140}, {-30, 0, 100, 110}, {-20, -20, 80, 90}};
    double at = 0.0; // window pixels from the start
    for (const auto& s : steps) {
      at += s.move;
      // at holds window pixels since the start, so halving it gives screen points at scale 2.
      user(vertical ? 110.0 : 110.0 + at / 2.0, vertical ? 60.0 + at / 2.0 : 60.0);
      drag.getDragDelta(false, false);
      EXPECT_DOUBLE_EQ(delta, s.delta) << "move " << s.move << (vertical ? " vertical" : "");
      EXPECT_DOUBLE_EQ(position, s.position) << "move " << s.move;
      EXPECT_DOUBLE_EQ(sum, s.sum) << "move " << s.move;
    }
  }
}

TEST_F(DragInfoTest, HardLimitsClampThePositionAndHeldAxesStay)
{
  zan::CDragInfo drag;
  start(drag);
  // A 20 x 20 box at (10, 10) dragged over a 100 x 50 area: its offset
  // stays where the two still overlap.
  drag.setBounds(zan::CLayoutRect{0, 0, 100, 50}, zan::CLayoutRect{10, 10, 20, 20});
  // The box at x 10, 20 wide, still touches the area's x range at offset -30. Downward, y 10 can
  // grow by 40 before the box's top reaches the bottom edge at 50.
  EXPECT_EQ(drag.limit(zan::CDragInfo::kMinX), -30.0);
  EXPECT_EQ(drag.limit(zan::CDragInfo::kMaxY), 40.0);
  user(210.0, 10.0); // +200, -100 window pixels
  // +200 and -100 clamp to the maximum x of 90 and the minimum y of -30.
  drag.getDragDelta(false, false);
  zan::CDragPoint& p = *drag.point(0);
  EXPECT_EQ(p.deltaX, 200.0) << "hard limits report the delta unchanged";
  EXPECT_EQ(p.x, 90.0);
  EXPECT_EQ(p.y, -30.0);

  drag.holdY = true;
  p.heldY = 5.0;
  p.heldTotalY = 7.0;
  // +10 points give +20 pixels in y. The position and total take the held values, while the sum
  // goes from -100 to -80.
  user(210.0, 20.0);
  drag.getDragDelta(false, false);
  EXPECT_EQ(p.deltaY, 0.0);
  EXPECT_EQ(p.y, 5.0);
  EXPECT_EQ(p.totalY, 7.0);
  EXPECT_EQ(p.sumY, -80.0) << "the sum runs on while held";

  // A one-sided bound at the point's position: above zero a maximum.
  drag.setSingleBound();
  EXPECT_TRUE(drag.hasLimit(zan::CDragInfo::kMaxX));
  EXPECT_FALSE(drag.hasLimit(zan::CDragInfo::kMinX));
  EXPECT_EQ(drag.limit(zan::CDragInfo::kMaxX), 90.0);
  // A negative position turns the next single bound into a minimum instead.
  p.x = -3.0;
  drag.setSingleBound();
  EXPECT_TRUE(drag.hasLimit(zan::CDragInfo::kMinX));
  EXPECT_FALSE(drag.hasLimit(zan::CDragInfo::kMaxX));
  EXPECT_EQ(drag.limit(zan::CDragInfo::kMinX), -3.0);
}

// Pinning: the pointer goes back to the start on every move; the tracker
// hears of the program's move and measures from there.
TEST_F(DragInfoTest, HiddenPinnedDragShowsThePointerAtTheStartWhenStopped)
{
  zan::CHeadlessPointer& system = zan::headlessPointer();
  zan::CDragInfo drag;
  start(drag, true, true);
  // -6 points are -12 window pixels. By the first delta the system pointer has been hidden once.
  user(104.0, 60.0); // -12 window pixels
  drag.getDragDelta(false, false);
  EXPECT_EQ(drag.point(0)->deltaX, -12.0);
  EXPECT_EQ(system.hideCalls, 1);
  EXPECT_TRUE(drag.isPointerHidden());
  // The pointer goes back to the drag start (110, 60) through the renderer, and the listener call
  // makes that the new reference.
  drag.lockPointer();
  EXPECT_EQ(pointer->moves, 1);
  EXPECT_EQ(system.state.x, 110.0);
  EXPECT_EQ(system.state.y, 60.0);
  drag.getDragDelta(false, false);
  EXPECT_EQ(drag.point(0)->deltaX, 0.0) << "the program's move is no movement";
  // +3 points from the pinned start give 6 pixels, and x runs on from -12 to -6.
  user(113.0, 60.0);
  drag.getDragDelta(false, false);
  drag.lockPointer();
  EXPECT_EQ(drag.point(0)->deltaX, 6.0);
  EXPECT_EQ(drag.point(0)->x, -6.0);
  EXPECT_EQ(system.hideCalls, 1) << "hidden once";

  user(150.0, 90.0);
  // Stopping moves the pointer to the start a third time and shows it again, which brings the hide
  // count back to 0.
  drag.stopDrag();
  EXPECT_EQ(pointer->moves, 3);
  EXPECT_EQ(system.state.x, 110.0);
  EXPECT_EQ(system.state.y, 60.0);
  EXPECT_EQ(system.showCalls, 1);
  EXPECT_EQ(shared->hidInfo.pointerHideCount, 0);
  EXPECT_FALSE(drag.isPointerHidden());

  // A second stop changes nothing: no move, show or hide.
  drag.stopDrag();
  EXPECT_EQ(pointer->moves, 3);
  EXPECT_EQ(system.showCalls, 1);
  EXPECT_EQ(system.hideCalls, 1);
}

TEST_F(DragInfoTest, ADragStartedAgainKeepsTheHideCountBalanced)
{
  zan::CHeadlessPointer& system = zan::headlessPointer();
  // Another holder of a hide, so the count starts above 0.
  win->setCursorVisible(false);
  ASSERT_EQ(shared->hidInfo.pointerHideCount, 1);
  zan::CDragInfo drag;
  for (bool hideAgain : {true, false}) {
    SCOPED_TRACE(hideAgain ? "hidden again" : "shown");
    // The drag's hide stacks on the other holder's, so the count is 2.
    start(drag, true);
    user(120.0, 60.0);
    drag.getDragDelta(false, false);
    ASSERT_TRUE(drag.isPointerHidden());
    EXPECT_EQ(shared->hidInfo.pointerHideCount, 2);
    // A restart first gives back its own hide. The next move hides again only if the restart asks
    // for it.
    start(drag, hideAgain);
    EXPECT_EQ(shared->hidInfo.pointerHideCount, 1);
    user(125.0, 60.0);
    drag.getDragDelta(false, false);
    EXPECT_EQ(drag.isPointerHidden(), hideAgain);
    EXPECT_EQ(shared->hidInfo.pointerHideCount, hideAgain ? 2 : 1);
    drag.stopDrag();
    EXPECT_EQ(shared->hidInfo.pointerHideCount, 1);
  }
  // The system pointer is hidden and shown only once in all, when the count leaves 0 and when it
  // returns to 0.
  win->setCursorVisible(true);
  EXPECT_EQ(shared->hidInfo.pointerHideCount, 0);
  EXPECT_FALSE(shared->hidInfo.pointerHidden);
  EXPECT_EQ(system.hideCalls, 1);
  EXPECT_EQ(system.showCalls, 1);
}

TEST_F(DragInfoTest, WrapAndCentreMoveTheDragReference)
{
  zan::CDragInfo drag;
  start(drag);
  user(130.0, 60.0);
  drag.wrapAroundPointer(); // the renderer jumps to screen x 30
  EXPECT_EQ(pointer->wraps, 1);
  // One point past the wrapped x 30 is 2 window pixels.
  user(31.0, 60.0);
  drag.getDragDelta(false, false);
  EXPECT_EQ(drag.point(0)->deltaX, 2.0) << "the jump is not counted";

  // Rectangle in view coordinates: its centre becomes the start.
  drag.centerPointerOnRect(zan::CLayoutRect{30, 40, 20, 10});
  // The centre (40, 45) maps to screen 100 + 40 / 2 = 120 and 50 + 45 / 2 = 72.5.
  EXPECT_EQ(zan::headlessPointer().state.x, 120.0);
  EXPECT_EQ(zan::headlessPointer().state.y, 72.5);
  EXPECT_EQ(drag.startX(), 40.0);
  EXPECT_EQ(drag.startY(), 45.0);
  // +3 and +4 points are 6 and 8 pixels from the new start, so the distance is 10.
  user(123.0, 76.5);
  EXPECT_DOUBLE_EQ(drag.getDragDistance(), 10.0);
  zan::CDragInfo idle;
  EXPECT_EQ(idle.getDragDistance(), 0.0) << "no view";
}

TEST_F(DragInfoTest, TabletModeNeitherMovesNorHidesThePointer)
{
  set(settings, "tablet-mode", "true");
  zan::CDragInfo drag;
  start(drag, true, true);
  user(130.0, 70.0);
  drag.getDragDelta(false, false);
  // (130 - 110) * 2 = 40.
  EXPECT_EQ(drag.point(0)->deltaX, 40.0) << "values still follow the pointer";
  drag.lockPointer();
  drag.wrapAroundPointer();
  drag.centerPointerOnRect(zan::CLayoutRect{0, 0, 10, 10});
  drag.stopDrag();
  EXPECT_EQ(pointer->moves, 0);
  EXPECT_EQ(pointer->wraps, 0);
  EXPECT_EQ(zan::headlessPointer().hideCalls, 0);
  EXPECT_EQ(zan::headlessPointer().showCalls, 0);
  EXPECT_EQ(shared->hidInfo.pointerHideCount, 0);
}

// Without "ui.global-settings" tablet mode counts as off and a fine drag
// moves at full speed; the missing object is reported.
TEST_F(DragInfoTest, WithoutSettingsFineDragsRunAtFullSpeed)
{
  zan::CObject::destroyObject(settings);
  settings = nullptr;
  zan::CDragInfo drag;
  start(drag, true, false);
  user(115.0, 60.0);
  // 5 points are 10 pixels, unscaled although fine is requested.
  drag.getDragDelta(true, false);
  EXPECT_EQ(drag.point(0)->deltaX, 10.0);
  EXPECT_EQ(zan::headlessPointer().hideCalls, 1) << "tablet mode off";
  bool reported = false;
  // The missing settings object shows up only as a console line.
  for (const std::string& line : console.lines)
    reported = reported || line.find("NULL pointer usage detected!") != std::string::npos;
  EXPECT_TRUE(reported);
  drag.stopDrag();
  EXPECT_EQ(zan::headlessPointer().showCalls, 1);
}

TEST_F(DragInfoTest, FollowerCopiesItsMasterUntilTheMasterStops)
{
  zan::CDragInfo master;
  zan::CDragInfo follower;
  start(master);
  // This move comes before the follower starts, yet the follower still takes the master's start of
  // 20.
  user(120.0, 60.0); // the follower starts at the master's start anyway
  start(follower, false, false, &master);
  EXPECT_EQ(follower.startX(), 20.0);
  user(125.0, 62.0);
  master.getDragDelta(false, false);
  follower.getDragDelta(false, false);
  // The follower copies the master's movement since its start, 15 and 2 points from (110, 60), and
  // not its own since joining.
  EXPECT_EQ(follower.point(0)->deltaX, 30.0);
  EXPECT_EQ(follower.point(0)->deltaY, 4.0);
  EXPECT_EQ(follower.point(0)->x, 30.0);

  // Stopping the master clears the follower's link but leaves it active, so later moves give 0.
  master.stopDrag();
  EXPECT_EQ(follower.master(), nullptr);
  EXPECT_TRUE(follower.isActive());
  user(140.0, 70.0);
  follower.getDragDelta(false, false);
  EXPECT_EQ(follower.point(0)->deltaX, 0.0) << "a detached follower moves by 0";
  EXPECT_EQ(follower.point(0)->x, 30.0);
  follower.stopDrag();
}

// Run under ASan: neither side may touch the other once it is gone.
TEST_F(DragInfoTest, DestroyingEitherSideMidDragLeavesNoDanglingLink)
{
  // Heap ownership lets each side be destroyed while its drag still runs.
  auto master = std::make_unique<zan::CDragInfo>();
  auto follower = std::make_unique<zan::CDragInfo>();
  start(*master);
  start(*follower, false, false, master.get());
  user(115.0, 60.0);
  master->getDragDelta(false, false);
  follower->getDragDelta(false, false);
  EXPECT_EQ(follower->point(0)->deltaX, 10.0);
  // The master's destructor removes its listener and clears the follower's link.
  master.reset();
  EXPECT_EQ(shared->hidInfo.updateListeners.count(), 1) << "only the follower listens";
  user(130.0, 60.0);
  follower->getDragDelta(false, false);
  EXPECT_EQ(follower->point(0)->deltaX, 0.0);
  EXPECT_EQ(follower->master(), nullptr);
  follower.reset();
  EXPECT_EQ(shared->hidInfo.updateListeners.count(), 0);

  // The other way round: the master ends after its follower went away.
  master = std::make_unique<zan::CDragInfo>();
  follower = std::make_unique<zan::CDragInfo>();
  start(*master);
  start(*follower, false, false, master.get());
  // Here the follower goes first, and the master must still step and stop without reaching it.
  follower.reset();
  master->getDragDelta(false, false);
  master->stopDrag();
  master.reset();
  EXPECT_EQ(shared->hidInfo.updateListeners.count(), 0);
}

} // namespace
