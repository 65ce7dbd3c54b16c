// The scroller bar on the generated "scroller" set, headless: a scrollable
// view holding the picture "scroller-v" (state "shown" 22 wide) with the
// bar and its timer, as the product composes them. Offset and ratio with
// the enlarged thumb, the parent's "shown" state, drags with the pointer
// hidden and recentred, track presses and "scroll-start" under a timer and
// a clock driven by hand, the layout of the parts, hover colours,
// snapshots, the wheel, bad input, and golden pictures (within 1 a
// channel).

#include "tests/ui/GoldenImage.h"
#include "tests/ui/controls/ControlsTestUtil.h"

#include "Sources/UI/Controls/ScrollerBar.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Window/HIDInfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace controlstest;

// Tolerance passed to matchesGoldenWithin when the rendered frame is compared with its golden
// picture.
const zantest::GoldenLimits kWithinOne{1, 0.0, 1};

using List = std::vector<std::pair<const char*, const char*>>;

// Fixture whose window clock reads the static sNow, so hold times, repeat rates and animations
// depend only on the times a test writes.
class ScrollerTest : public ControlsWorld
{
protected:
  // clock is declared before loop, so it is already constructed when loop takes its address.
  ScrollerTest() : loop(&clock) {}

  void SetUp() override
  {
    ControlsWorld::SetUp();
    // Creator table for the timer, bar and parameter types, ended by the entry with an empty name
    // and null functions.
    static const zan::CCreatorEntry table[] = {
        {"core:timer", &zan::CTimerQueued::createObject, &zan::CTimerQueued::initObjectClass},
        {"ui:scroller-bar", &zan::CScrollerBar::createObject, &zan::CScrollerBar::initObjectClass},
        {"ui:ui-param", &zan::CUIParam::createObject, &zan::CUIParam::initObjectClass},
        {"ui:update-timer", &zan::CUpdateTimer::createObject, &zan::CUpdateTimer::initObjectClass},
        {"ui:update-timer-group", &zan::CUpdateTimerGroup::createObject, &zan::CUpdateTimerGroup::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    // A lambda without captures standing in for the module clock; TearDown puts moduleClock back,
    // so later suites see real time again.
    zan::CWindowSharedData::sClock = [] { return sNow; };
    sNow = 0.0;
    // The update-timer group is tagged "system-timer-tag", which is itself a template of type
    // core:timer.
    templ("ui:update-timer-group", "ui:update-timer-group", {{"timer-tag", "system-timer-tag"}});
    templ("system-timer-tag", "core:timer", {});
    // Face colours: "ScrollerBar" is the bar's own colour, "ScrollerBar_Hilite" and
    // "ScrollerBar_Hover" are the two hover looks the hover test tells apart.
    paint("Window", 1.0, 28, 30, 34);
    paint("ScrollerBar", 1.0, 150, 160, 180);
    paint("ScrollerBar_Hilite", 1.0, 200, 210, 230);
    paint("ScrollerBar_Hover", 1.0, 240, 120, 60);
    paint("ScrollerBarEdge", 1.0, 60, 60, 70);
    set = generatedSet("scroller");
  }

  void TearDown() override
  {
    ControlsWorld::TearDown();
    zan::CWindowSharedData::sClock = &zan::CWindowSharedData::moduleClock;
  }

  // Builds a template object whose body is placed in memory from CMemPool and registers it in the
  // root's template table under its name; findOrAdd reuses the entry if the name is already there.
  void templ(const char* name, const char* type, Attrs attrs)
  {
    zan::CObject* t = add(root, name, "template");
    t->templateBody.reset(new (zan::CMemPool::allocateOrAbort(sizeof(windowtest::AttrBody)))
                              windowtest::AttrBody(type, attrs));
    root->templates.findOrAdd(name)->value = t;
  }

  // A scrollable view at (x, y) of w x h with the product's composition:
  // the picture "scroller-v" (or "scroller-h") holding the bar "bar" and
  // its 30 fps timer. Extra attributes go to the bar.
  zan::CScrollerBar* scrolled(const char* name, int x, int y, int w, int h, bool vertical = true,
                              const List& extra = {}, bool withParams = false)
  {
    // For example x = 10, y = 10 gives the outer border "l10 t10".
    const std::string border = "l" + std::to_string(x) + " t" + std::to_string(y);
    const std::string ws = std::to_string(w), hs = std::to_string(h);
    zan::CObject* view = make(rootView, "ui:view", name,
                              {{"is-scrollable", "1"}, {"placement", "overlay"}, {"outer-border", border.c_str()},
                               {"width", ws.c_str()}, {"height", hs.c_str()}, {"scroller-width", "0"}});
    const char* pictureName = vertical ? "scroller-v" : "scroller-h";
    // The picture is made with the last argument false and its initChilds runs only at 441, after
    // the "shown" state exists.
    zan::CObject* picture =
        make(view, "ui:picture", pictureName,
             {{"placement", pictureName}, {"scrolled-view", "^"}, {vertical ? "width" : "height", "0"},
              {vertical ? "height" : "width", "100%"}},
             false);
    // The "shown" state sets the picture's width (height for a horizontal bar) to 22 over 0.2 s;
    // without it that size stays 0 and the bar is hidden.
    state(picture, "shown",
          {{"state-name", "shown"}, {"state-attrs", vertical ? "width" : "height"}, {vertical ? "width" : "height", "22"},
           {"duration", "0.2"}});
    EXPECT_EQ(firstLine(picture->initChilds()), "");
    // Defaults for every bar: a step of 0.1, 8 repeats a second on the track, a page of 0.9 times
    // the ratio, a hold of 0.2 s and 4 screens a second for scroll-start.
    List attrs = {{"placement", "overlay"},
                   {"width", "100%"},
                   {"height", "100%"},
                   {"is-vertical", vertical ? "true" : "false"},
                   {"image-set", set.c_str()},
                   {"image-set-range", vertical ? "VBar" : "HBar"},
                   {"color", "ScrollerBar"},
                   {"scroll-step-size", "0.1"},
                   {"scroll-fast-fps", "8"},
                   {"scroll-frame-size", "0.9"},
                   {"scroll-hold-time", "0.2"},
                   {"scroll-screens-per-second", "4"},
                   {"scroll-timer", ".scroll-timer"}};
    // Extra attributes come after the defaults and are set in order, so a repeated name such as
    // "scroll-step-size" is set again and its extra value is the one that stands.
    for (const auto& a : extra)
      attrs.push_back(a);
    // Made as the loader makes it: the timer exists before initChilds.
    zan::CObject* bar = nullptr;
    // The scroll timer is added after init and initAttrs but before initChilds; the missing-timer
    // test shows the bar without it.
    EXPECT_EQ(firstLine(picture->addChild(bar, "ui:scroller-bar", "bar", false)), "");
    for (const auto& a : attrs)
      EXPECT_EQ(firstLine(bar->setAttribute(a.first, a.second, false)), "") << a.first;
    EXPECT_EQ(firstLine(bar->init()), "");
    EXPECT_EQ(firstLine(bar->initAttrs()), "");
    make(bar, "ui:update-timer", "scroll-timer", {{"fps", "30"}});
    // The two parameters run over 0 to 1 with a default of 0; only the parameter test asks for
    // them.
    if (withParams)
      for (const char* param : {"ui-param-offset", "ui-param-ratio"})
        make(bar, "ui:ui-param", param,
             {{"is-simple-attr", "true"}, {"simple-min-value", "0"}, {"simple-max-value", "1"},
              {"simple-def-value", "0"}, {"shared-attribute-value", "0"}});
    EXPECT_EQ(firstLine(bar->initChilds()), "");
    // dynamic_cast gives null if the child made under "ui:scroller-bar" is not a CScrollerBar.
    return dynamic_cast<zan::CScrollerBar*>(bar);
  }

  static zan::CView* viewOf(zan::CScrollerBar* bar) { return bar->scrolledView(); }
  static zan::CView* pictureOf(zan::CScrollerBar* bar) { return bar->parentViewObject(); }

  // The scrolled view shows offset and ratio along the bar's axis; the
  // view tells its listeners, as a text view does after its layout.
  void scrollTo(zan::CScrollerBar* bar, double offset, double ratio)
  {
    // Writes "ratio-y" and "offset-y" (or the x pair) on the view, ratio first, then asks the view
    // to update its scroller, as a real view does after its layout.
    zan::CView* view = viewOf(bar);
    const char* axis = bar->isVertical() ? "y" : "x";
    ASSERT_EQ(firstLine(view->setAttrDouble((std::string("ratio-") + axis).c_str(), ratio, true)), "");
    ASSERT_EQ(firstLine(view->setAttrDouble((std::string("offset-") + axis).c_str(), offset, true)), "");
    ASSERT_EQ(firstLine(view->updateScroller()), "");
  }

  double viewOffset(zan::CScrollerBar* bar)
  {
    return viewOf(bar)->getAttrDouble(bar->isVertical() ? "offset-y" : "offset-x");
  }

  // The pointer at (x, y) of the bar's view coordinates.
  void pointAt(zan::CScrollerBar* bar, double x, double y)
  {
    // Converts bar coordinates to pointer units: at scale 2 with the bar at y = 20, y = 110 gives
    // (20 + 110) / 2 = 65; the tracked position is set to the same value.
    const zan::CLayoutRect& r = bar->area()->totalRect();
    zan::CHIDInfo& record = shared->hidInfo;
    record.x = record.trackedX = (r.x + x) / scale;
    record.y = record.trackedY = (r.y + y) / scale;
  }

  std::string mouse(zan::CScrollerBar* bar, const char* event, double x, double y, const List& extra = {})
  {
    pointAt(bar, x, y);
    // x and y go into the event as numbers; extras such as {"button", "76"} go in as strings.
    zan::CAttrList list;
    list.findOrInsert("x")->value.setDouble(x);
    list.findOrInsert("y")->value.setDouble(y);
    for (const auto& a : extra)
      list.findOrInsert(a.first)->value.setString(zan::CString(a.second));
    return firstLine(bar->runEvent(event, list));
  }

  std::string tickAt(zan::CScrollerBar* bar, double t)
  {
    // Sets the clock and runs the bar's "scroll-timer" event directly, so each call is one tick at
    // a chosen time, apart from the 30 fps timer.
    sNow = t;
    return firstLine(bar->runEvent("scroll-timer"));
  }

  // The bar's view coordinate along its axis of a window pixel.
  static double alongInView(zan::CScrollerBar* bar, int32_t pixel)
  {
    // Subtracts the bar's top (left for a horizontal bar) from a window pixel, giving a position
    // in the same coordinates as partRect.
    const zan::CLayoutRect& r = bar->area()->totalRect();
    return pixel - (bar->isVertical() ? r.y : r.x);
  }

  static double sNow;
  zan::CVirtualClock clock;
  zan::CMainLoop loop;
  std::string set;
};

double ScrollerTest::sNow = 0.0;

TEST_F(ScrollerTest, OffsetIsClampedAndTheRatioShowsOrHidesTheBar)
{
  zan::CScrollerBar* bar = scrolled("list", 10, 10, 100, 200);
  layout(140, 240);
  // The view has not reported a ratio yet, so the bar stays hidden and its length is the whole
  // view height of 200.
  EXPECT_FALSE(pictureOf(bar)->isStateActive("shown")) << "everything visible: no bar";
  EXPECT_DOUBLE_EQ(bar->barLength(), 200.0);

  scrollTo(bar, 0.0, 0.25);
  EXPECT_DOUBLE_EQ(bar->ratio(), 0.25);
  EXPECT_TRUE(pictureOf(bar)->isStateActive("shown"));
  EXPECT_DOUBLE_EQ(pictureOf(bar)->getAttrDouble("width"), 22.0) << "no animation in the first second";
  // With ratio 0.25 the offset can reach 1 - 0.25 = 0.75, so 0.9 is clamped there; -0.3 below is
  // clamped to 0.
  ASSERT_EQ(firstLine(bar->setOffset(0.9, true, true)), "");
  EXPECT_DOUBLE_EQ(bar->offset(), 0.75);
  EXPECT_DOUBLE_EQ(viewOffset(bar), 0.75) << "written into the scrolled view";
  ASSERT_EQ(firstLine(bar->setOffset(-0.3, false, true)), "");
  EXPECT_DOUBLE_EQ(bar->offset(), 0.0);

  scrollTo(bar, 0.0, 1.0);
  EXPECT_FALSE(pictureOf(bar)->isStateActive("shown"));
  EXPECT_DOUBLE_EQ(pictureOf(bar)->getAttrDouble("width"), 0.0);

  // Later the state animates.
  shared->frameTime = 5.0;
  // At frame time 5 the "shown" state morphs over its 0.2 s instead of jumping as it did at the
  // start.
  scrollTo(bar, 0.0, 0.5);
  EXPECT_TRUE(pictureOf(bar)->isStateActive("shown"));
  EXPECT_TRUE(pictureOf(bar)->isMorphRunning());

  // A resizeable bar is shown from the start and stays.
  zan::CScrollerBar* zoom = scrolled("zoom", 120, 10, 10, 200, true, {{"is-resizeable", "true"}});
  // A resizeable bar is shown right after it is made, before any layout or ratio, and a ratio of 1
  // does not hide it.
  EXPECT_TRUE(pictureOf(zoom)->isStateActive("shown"));
  layout(140, 240);
  scrollTo(zoom, 0.0, 0.5);
  scrollTo(zoom, 0.0, 1.0);
  EXPECT_TRUE(pictureOf(zoom)->isStateActive("shown"));
}

TEST_F(ScrollerTest, ShortRangesGetTheMinimumThumbAndStopAtTheViewsMinimumRatio)
{
  struct Case
  {
    double scale, ratio, offset, thumbSize, thumbStart;
  };
  // Bar of 200 points: the thumb is at least 40 pixels at the drawing
  // scale; placed around the range's centre when the ratio is set, then
  // moved with the offset at half speed, over the range.
  const Case cases[] = {
      {1.0, 0.1, 0.5, 0.2, 0.425}, // 40 of 200 pixels over 20, moved at half speed
      {1.0, 0.3, 0.5, 0.3, 0.5},   // long enough: the range itself
      {2.0, 0.1, 0.5, 0.2, 0.425}, // 80 of 400 pixels
      {1.0, 0.1, 0.0, 0.2, 0.0},   // kept inside the bar
      {1.0, 0.1, 0.9, 0.2, 0.8},
  };
  // Each case builds a fresh bar under its own name at its own scale and destroys the scrolled
  // view at the end, so one case's layout does not reach the next.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    setScale(c.scale);
    const std::string name = "list" + std::to_string(n++);
    zan::CScrollerBar* bar = scrolled(name.c_str(), 10, 10, 100, 200);
    layout(140, 240);
    scrollTo(bar, c.offset, c.ratio);
    EXPECT_DOUBLE_EQ(bar->ratio(), c.ratio);
    EXPECT_DOUBLE_EQ(bar->offset(), c.offset);
    EXPECT_NEAR(bar->thumbSize(), c.thumbSize, 1e-12);
    EXPECT_NEAR(bar->thumbStart(), c.thumbStart, 1e-12);
    zan::CObject::destroyObject(viewOf(bar));
  }

  setScale(1.0);
  zan::CScrollerBar* bar = scrolled("min", 10, 10, 100, 200);
  // The view's "min-ratio-y" of 0.05 is the floor: setRatio with 0 stops at 0.05 and writes that
  // to the view too.
  ASSERT_EQ(firstLine(viewOf(bar)->setAttrDouble("min-ratio-y", 0.05, true)), "");
  layout(140, 240);
  scrollTo(bar, 0.0, 0.5);
  ASSERT_EQ(firstLine(bar->setRatio(0, true, 0.01)), "");
  EXPECT_DOUBLE_EQ(bar->ratio(), 0.05);
  EXPECT_DOUBLE_EQ(viewOf(bar)->getAttrDouble("ratio-y"), 0.05);
}

TEST_F(ScrollerTest, DraggingAnEnlargedThumbMovesItAtHalfSpeedWithThePointerHiddenAndRecentred)
{
  // Ratio 0.1 gives a thumb enlarged from 20 to 40 pixels; offset 0.5 puts it at 0.425 × 200 = 85.
  zan::CScrollerBar* bar = scrolled("list", 10, 10, 100, 200);
  layout(140, 240);
  scrollTo(bar, 0.5, 0.1);
  layout(140, 240);
  ASSERT_NEAR(bar->thumbStart(), 0.425, 1e-12);
  EXPECT_DOUBLE_EQ(bar->partRect(zan::CScrollerBar::kBody).y, 85.0);
  EXPECT_DOUBLE_EQ(bar->partRect(zan::CScrollerBar::kBody).height, 40.0);

  // y = 110 lies on the thumb from 85 to 125, so the press grabs the body; button "76" is kept on
  // every move of this drag.
  ASSERT_EQ(mouse(bar, "mouse-press", 11.0, 110.0, {{"button", "76"}}), "");
  EXPECT_EQ(bar->draggedPart(), zan::CScrollerBar::kBody);
  EXPECT_TRUE(bar->isPointerLocked()) << "an enlarged thumb";
  const double startY = shared->hidInfo.trackedY;

  // Moving 10 of the bar's 200 pixels adds 10 / 200 = 0.05 to the offset, 0.5 to 0.55, while the
  // thumb moves half of that.
  ASSERT_EQ(mouse(bar, "mouse-move", 11.0, 120.0, {{"button", "76"}}), "");
  EXPECT_NEAR(bar->offset(), 0.55, 1e-12) << "10 of 200 pixels";
  EXPECT_NEAR(bar->thumbStart(), 0.45, 1e-12) << "half of it";
  EXPECT_NEAR(viewOffset(bar), 0.55, 1e-4);
  EXPECT_GT(shared->hidInfo.pointerHideCount, 0) << "hidden";
  EXPECT_EQ(shared->hidInfo.trackedY, startY + 10.0) << "inside the bar: not moved";

  // Past the end of the bar: held at the last offset and recentred.
  ASSERT_EQ(mouse(bar, "mouse-move", 11.0, 230.0, {{"button", "76"}}), "");
  // With ratio 0.1 the offset cannot pass 1 - 0.1 = 0.9, and the thumb of 0.2 ends at 1 - 0.2 =
  // 0.8.
  EXPECT_NEAR(bar->offset(), 0.9, 1e-12);
  EXPECT_NEAR(bar->thumbStart(), 0.8, 1e-12);
  EXPECT_EQ(shared->hidInfo.trackedY, startY) << "back at the drag start";
  EXPECT_GT(shared->hidInfo.pointerHideCount, 0);

  // The wheel does nothing while a part is dragged.
  ASSERT_EQ(mouse(bar, "mouse-wheel", 11.0, 110.0, {{"delta", "1"}}), "");
  // The wheel event is ignored here: the offset stays at its limit of 0.9.
  EXPECT_NEAR(bar->offset(), 0.9, 1e-12);

  ASSERT_EQ(mouse(bar, "mouse-release", 11.0, 110.0), "");
  EXPECT_EQ(bar->draggedPart(), zan::CScrollerBar::kNoPart);
  EXPECT_EQ(shared->hidInfo.pointerHideCount, 0) << "shown again";
  const zan::CLayoutRect& body = bar->partRect(zan::CScrollerBar::kBody);
  EXPECT_NEAR(alongInView(bar, int32_t(shared->hidInfo.trackedY * scale)), body.y + body.height * 0.5, 1.0)
      << "on the thumb's centre";
}

TEST_F(ScrollerTest, APlainThumbDragKeepsThePointerAndStopsAtTheEnds)
{
  zan::CScrollerBar* bar = scrolled("list", 10, 10, 100, 200);
  layout(140, 240);
  // Ratio 0.5 at offset 0.2 gives a thumb from 40 to 140 pixels, no larger than the range, so the
  // pointer is not locked.
  scrollTo(bar, 0.2, 0.5);
  layout(140, 240); // the bar shows
  ASSERT_EQ(mouse(bar, "mouse-press", 11.0, 100.0), "");
  EXPECT_FALSE(bar->isPointerLocked());
  // A move of -40 pixels is -0.2, leaving 0.0; the later move of +150 pixels would give 0.95 and
  // is held at 1 - 0.5 = 0.5.
  ASSERT_EQ(mouse(bar, "mouse-move", 11.0, 60.0), "");
  EXPECT_NEAR(bar->offset(), 0.0, 1e-12) << "bounded at the start";
  EXPECT_NEAR(bar->thumbStart(), 0.0, 1e-12);
  ASSERT_EQ(mouse(bar, "mouse-move", 11.0, 250.0), "");
  EXPECT_NEAR(bar->offset(), 0.5, 1e-12) << "and at the end";
  EXPECT_EQ(shared->hidInfo.pointerHideCount, 0);
  ASSERT_EQ(mouse(bar, "mouse-release", 11.0, 250.0), "");
}

TEST_F(ScrollerTest, ATrackPressPagesAfterTheHoldTimeUntilTheRangeReachesThePointer)
{
  zan::CScrollerBar* bar = scrolled("list", 10, 10, 100, 200);
  layout(140, 240);
  scrollTo(bar, 0.5, 0.1);
  layout(140, 240);
  sNow = 10.0;
  // A press at 20 is 20 / 200 = 0.1 along the bar, which the range must reach; the first page of
  // 0.9 × 0.1 = 0.09 is taken at once.
  ASSERT_EQ(mouse(bar, "mouse-press", 11.0, 20.0), ""); // before the thumb (85..125)
  EXPECT_EQ(bar->draggedPart(), zan::CScrollerBar::kNoPart);
  EXPECT_TRUE(bar->isFastScrollActive());
  EXPECT_NEAR(bar->offset(), 0.41, 1e-12) << "0.9 x the ratio back at once";

  struct Step
  {
    double t, offset;
  };
  // After 0.2 s, 8 pages a second, until the range covers 0.1.
  const Step steps[] = {{10.1, 0.41},  {10.21, 0.32}, {10.3, 0.32},  {10.34, 0.23},
                        {10.47, 0.14}, {10.6, 0.05},  {10.75, 0.05}, {11.5, 0.05}};
  for (const Step& s : steps) {
    ASSERT_EQ(tickAt(bar, s.t), "");
    EXPECT_NEAR(bar->offset(), s.offset, 1e-9) << s.t;
  }
  ASSERT_EQ(mouse(bar, "mouse-release", 11.0, 20.0), "");
  EXPECT_FALSE(bar->isFastScrollActive());

  // A press after the thumb pages forward; the target follows the pointer.
  scrollTo(bar, 0.0, 0.1);
  sNow = 20.0;
  // At offset 0 the thumb runs from 0 to 40 pixels; a press at 150 pages forward by 0.09 at once.
  ASSERT_EQ(mouse(bar, "mouse-press", 11.0, 150.0), "");
  EXPECT_NEAR(bar->offset(), 0.09, 1e-12);
  ASSERT_EQ(mouse(bar, "mouse-move", 11.0, 190.0), "");
  // The pointer at 190 of 200 pixels makes the target 0.95, and the next repeat after the hold
  // adds another 0.09 to reach 0.18.
  EXPECT_NEAR(bar->fastScrollTarget(), 0.95, 1e-12);
  EXPECT_GT(bar->fastScrollStep(), 0.0);
  ASSERT_EQ(tickAt(bar, 20.21), "");
  EXPECT_NEAR(bar->offset(), 0.18, 1e-12);
  ASSERT_EQ(mouse(bar, "mouse-release", 11.0, 190.0), "");
}

TEST_F(ScrollerTest, ScrollStartStepsEveryTickUntilScrollStop)
{
  zan::CScrollerBar* bar = scrolled("list", 10, 10, 100, 200);
  layout(140, 240);
  scrollTo(bar, 0.0, 0.25);
  sNow = 1.0;
  zan::CAttrList forward;
  forward.findOrInsert("delta")->value.setDouble(1.0);
  // "delta" of 1 scrolls forward; the offset moves by one step as soon as the event runs.
  ASSERT_EQ(firstLine(bar->runEvent("scroll-start", forward)), "");
  // 33 ms x 4 screens a second = 0.132, rounded to the step of 0.1.
  EXPECT_NEAR(bar->fastScrollStep(), 0.1 * 0.25, 1e-12);
  EXPECT_NEAR(bar->offset(), 0.025, 1e-12) << "one step at once";
  // At 1.1 the 0.2 s hold from 1.0 has not passed; from 1.21 each tick adds one step of 0.025.
  ASSERT_EQ(tickAt(bar, 1.1), "");
  EXPECT_NEAR(bar->offset(), 0.025, 1e-12) << "the hold time";
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(tickAt(bar, 1.21 + 0.033 * (i - 1)), "");
    EXPECT_NEAR(bar->offset(), 0.025 + 0.025 * i, 1e-12) << i;
  }
  ASSERT_EQ(firstLine(bar->runEvent("scroll-stop")), "");
  // After "scroll-stop" a tick changes nothing: three repeats plus the first step leave 0.1.
  ASSERT_EQ(tickAt(bar, 1.5), "");
  EXPECT_NEAR(bar->offset(), 0.1, 1e-12);

  // Without "delta" it goes back.
  zan::CAttrList none;
  // Without "delta" the step is negative and is applied at once, 0.1 - 0.025 = 0.075.
  ASSERT_EQ(firstLine(bar->runEvent("scroll-start", none)), "");
  EXPECT_NEAR(bar->offset(), 0.075, 1e-12);
  EXPECT_LT(bar->fastScrollStep(), 0.0);
}

TEST_F(ScrollerTest, PartsAreLaidOutOnWholePixelsWithHandlesGrabbedOnSixtyPercent)
{
  zan::CScrollerBar* bar = scrolled("list", 10, 10, 100, 200);
  zan::CScrollerBar* zoom = scrolled("zoom", 120, 10, 10, 200, true, {{"is-resizeable", "true"}});
  // Both bars are 22 wide from the "shown" state, even "zoom" in a view 10 wide.
  layout(160, 240);
  // Offset 0.1 and ratio 0.2 put a 40-pixel thumb at 20 on the 200-pixel bar; the second layout
  // places the parts at those numbers.
  scrollTo(bar, 0.1, 0.2);
  scrollTo(zoom, 0.1, 0.2);
  layout(160, 240);
  for (zan::CScrollerBar* b : {bar, zoom}) {
    SCOPED_TRACE(b->getFullName().getNarrow().narrow());
    const zan::CLayoutRect& r = b->area()->totalRect();
    ASSERT_DOUBLE_EQ(r.width, 22.0);
    // Maps a part image number to its clip slot's rectangle: 2 is the start cap, 0 the middle, 1
    // the end cap, 3 and 4 the handle images.
    const auto slot = [&](int32_t image) { return b->clipSlot(b->partSlot(image)).base; };
    // A 40-pixel thumb from 20 with caps of 6.
    EXPECT_EQ(slot(2).y - int32_t(r.y), 20) << "start cap";
    EXPECT_EQ(slot(2).height, 6);
    EXPECT_EQ(slot(0).y - int32_t(r.y), 26) << "middle";
    EXPECT_EQ(slot(0).height, 28);
    EXPECT_EQ(slot(1).y - int32_t(r.y), 54) << "end cap";
    EXPECT_EQ(slot(1).height, 6);
    EXPECT_EQ(b->partY(2), int32_t(r.y) + 20);
    EXPECT_EQ(b->partY(0), int32_t(r.y) + 26);
    EXPECT_EQ(b->partY(1), int32_t(r.y) + 54);
    EXPECT_EQ(b->partX(0), int32_t(r.x) + 5) << "12 pixels centred in 22";
  }
  // Not resizeable: the whole thumb is the body.
  EXPECT_DOUBLE_EQ(bar->partRect(zan::CScrollerBar::kBody).y, 20.0);
  EXPECT_DOUBLE_EQ(bar->partRect(zan::CScrollerBar::kBody).height, 40.0);
  EXPECT_DOUBLE_EQ(bar->partRect(zan::CScrollerBar::kStartHandle).height, 0.0);
  // Handles of 10 pixels grab 6 at each end; the end handle's image sits
  // at its slot's end.
  EXPECT_DOUBLE_EQ(zoom->partRect(zan::CScrollerBar::kStartHandle).y, 20.0);
  EXPECT_DOUBLE_EQ(zoom->partRect(zan::CScrollerBar::kStartHandle).height, 6.0);
  EXPECT_DOUBLE_EQ(zoom->partRect(zan::CScrollerBar::kBody).y, 26.0);
  EXPECT_DOUBLE_EQ(zoom->partRect(zan::CScrollerBar::kBody).height, 28.0);
  EXPECT_DOUBLE_EQ(zoom->partRect(zan::CScrollerBar::kEndHandle).y, 54.0);
  EXPECT_DOUBLE_EQ(zoom->partRect(zan::CScrollerBar::kEndHandle).height, 6.0);
  const int32_t top = int32_t(zoom->area()->totalRect().y);
  EXPECT_EQ(zoom->partY(4), top + 20);
  // The end handle's 10-pixel image is drawn at its slot's end, 54 + 6 - 10 = 50, so it reaches
  // past the slot toward the body.
  EXPECT_EQ(zoom->partY(3), top + 50);
}

TEST_F(ScrollerTest, HoverLightsTheThumbOrOnlyTheHoveredHandle)
{
  zan::CScrollerBar* plain = scrolled("plain", 10, 10, 30, 200, true, {{"is-resizeable", "true"}});
  zan::CScrollerBar* body = scrolled("body", 50, 10, 30, 200, true, {{"is-resizeable", "true"}});
  zan::CScrollerBar* handle = scrolled("handle", 90, 10, 30, 200, true, {{"is-resizeable", "true"}});
  layout(140, 240);
  // Ratio 0.3 at offset 0.1 gives each bar a thumb from 20 to 80 pixels, with the start handle
  // over 20 to 26.
  for (zan::CScrollerBar* b : {plain, body, handle})
    scrollTo(b, 0.1, 0.3);
  layout(140, 240);
  // y = 50 hovers the body of "body"; y = 21 hovers the start handle of "handle"; y = 150 on
  // "plain" is below its thumb.
  ASSERT_EQ(mouse(body, "mouse-move", 11.0, 50.0), "");
  EXPECT_EQ(body->hoverPart(), zan::CScrollerBar::kBody);
  ASSERT_EQ(mouse(handle, "mouse-move", 11.0, 21.0), "");
  EXPECT_EQ(handle->hoverPart(), zan::CScrollerBar::kStartHandle);
  ASSERT_EQ(mouse(plain, "mouse-move", 11.0, 150.0), "");
  EXPECT_EQ(plain->hoverPart(), zan::CScrollerBar::kNoPart);
  renderer->paintCount = 1;
  ASSERT_EQ(paintEvent(0, 0, 140, 240), "");
  const std::vector<uint8_t> picture = frame();
  const auto pixel = [&](zan::CScrollerBar* b, int32_t dy) {
    const zan::CLayoutRect& r = b->area()->totalRect();
    // Reads the red, green and blue bytes of the window pixel at column 11 of the bar, dy rows
    // below its top.
    const size_t i = (size_t(r.y + dy) * size_t(width) + size_t(r.x + 11)) * 4;
    return std::vector<uint8_t>(picture.begin() + long(i), picture.begin() + long(i) + 3);
  };
  // Thumb from 20 to 80: the start handle's grip lies past its rounded end.
  const int32_t middle = 50, handleSpot = 24;
  EXPECT_NE(pixel(body, middle), pixel(plain, middle)) << "Hilite";
  EXPECT_EQ(pixel(body, handleSpot), pixel(plain, handleSpot)) << "handles keep their look";
  EXPECT_EQ(pixel(handle, middle), pixel(plain, middle)) << "the body keeps its look";
  EXPECT_NE(pixel(handle, handleSpot), pixel(plain, handleSpot)) << "Hover";

  // Leaving the bar clears the hover.
  ASSERT_EQ(firstLine(body->runEvent("mouse-exit")), "");
  EXPECT_EQ(body->hoverPart(), zan::CScrollerBar::kNoPart);
}

TEST_F(ScrollerTest, DoubleClicksSwitchSnapshotsAndTheWheelScrollsHalfAPage)
{
  // With snapshots on, a double click swaps between the current offset and ratio and the full
  // view: first (0, 1), then back to (0.3, 0.25).
  zan::CScrollerBar* bar = scrolled("list", 10, 10, 100, 200, true, {{"is-snapshots-enabled", "true"}});
  layout(140, 240);
  scrollTo(bar, 0.3, 0.25);
  ASSERT_EQ(mouse(bar, "mouse-press", 11.0, 100.0, {{"is-double-click", "1"}}), "");
  EXPECT_DOUBLE_EQ(bar->offset(), 0.0);
  EXPECT_DOUBLE_EQ(bar->ratio(), 1.0);
  EXPECT_DOUBLE_EQ(viewOf(bar)->getAttrDouble("ratio-y"), 1.0);
  EXPECT_EQ(bar->draggedPart(), zan::CScrollerBar::kNoPart) << "no drag";
  ASSERT_EQ(mouse(bar, "mouse-release", 11.0, 100.0), "");
  ASSERT_EQ(mouse(bar, "mouse-press", 11.0, 100.0, {{"is-double-click", "1"}}), "");
  EXPECT_DOUBLE_EQ(bar->offset(), 0.3);
  EXPECT_DOUBLE_EQ(bar->ratio(), 0.25);
  ASSERT_EQ(mouse(bar, "mouse-release", 11.0, 100.0), "");

  // Without snapshots a double click is a press.
  zan::CScrollerBar* plain = scrolled("plain", 120, 10, 10, 200);
  layout(140, 240);
  // Ratio 0.25 at offset 0.3 puts the thumb from 60 to 110, so the press at 100 starts a body
  // drag.
  scrollTo(plain, 0.3, 0.25);
  layout(140, 240);
  ASSERT_EQ(mouse(plain, "mouse-press", 11.0, 100.0, {{"is-double-click", "1"}}), "");
  EXPECT_EQ(plain->draggedPart(), zan::CScrollerBar::kBody);
  ASSERT_EQ(mouse(plain, "mouse-release", 11.0, 100.0), "");

  // One wheel unit: half a visible page, through the scrolled view too.
  zan::CAttrList wheel;
  wheel.findOrInsert("delta")->value.setDouble(-1.0);
  // One unit moves half of the 0.25 page and a negative delta moves forward: 0.3 + 0.125 = 0.425;
  // the delta of 2 below moves back 0.25 to 0.175.
  ASSERT_EQ(firstLine(viewOf(bar)->passMouseWheelToScroller(wheel)), "");
  EXPECT_NEAR(bar->offset(), 0.425, 1e-12);
  EXPECT_NEAR(viewOffset(bar), 0.425, 1e-4);
  wheel.findOrInsert("delta")->value.setDouble(2.0);
  ASSERT_EQ(firstLine(bar->runEvent("mouse-wheel", wheel)), "");
  EXPECT_NEAR(bar->offset(), 0.175, 1e-12);

  // A resizeable bar zooms around the centre.
  zan::CScrollerBar* zoom = scrolled("zoom", 120, 10, 10, 200, true, {{"is-resizeable", "true"}});
  layout(140, 240);
  // Centre 0.4 + 0.2 / 2 = 0.5; a delta of 1 widens the ratio to 0.3 around it, giving offset 0.5
  // - 0.15 = 0.35.
  scrollTo(zoom, 0.4, 0.2);
  wheel.findOrInsert("delta")->value.setDouble(1.0);
  ASSERT_EQ(firstLine(zoom->runEvent("mouse-wheel", wheel)), "");
  EXPECT_NEAR(zoom->ratio(), 0.3, 1e-12);
  EXPECT_NEAR(zoom->offset(), 0.35, 1e-12);
  zan::CAttrList by;
  by.findOrInsert("delta")->value.setDouble(-0.1);
  ASSERT_EQ(firstLine(zoom->runEvent("change-ratio-by", by)), "");
  EXPECT_NEAR(zoom->ratio(), 0.2, 1e-12);
}

TEST_F(ScrollerTest, HandlesAndTheRightButtonZoomAResizeableBar)
{
  zan::CScrollerBar* zoom = scrolled("zoom", 10, 10, 10, 200, true, {{"is-resizeable", "true"}});
  layout(140, 240);
  scrollTo(zoom, 0.4, 0.3); // thumb 80..140
  // The start handle moves the start edge; the end stays.
  ASSERT_EQ(mouse(zoom, "mouse-press", 11.0, 82.0), "");
  EXPECT_EQ(zoom->draggedPart(), zan::CScrollerBar::kStartHandle);
  EXPECT_TRUE(zoom->isPointerLocked());
  ASSERT_EQ(mouse(zoom, "mouse-move", 11.0, 62.0), "");
  EXPECT_NEAR(zoom->offset(), 0.3, 1e-12);
  EXPECT_NEAR(zoom->ratio(), 0.4, 1e-12);
  ASSERT_EQ(mouse(zoom, "mouse-release", 11.0, 62.0), "");
  EXPECT_EQ(shared->hidInfo.pointerHideCount, 0);

  // The end handle moves the end edge.
  ASSERT_EQ(mouse(zoom, "mouse-press", 11.0, 138.0), "");
  EXPECT_EQ(zoom->draggedPart(), zan::CScrollerBar::kEndHandle);
  ASSERT_EQ(mouse(zoom, "mouse-move", 11.0, 158.0), "");
  EXPECT_NEAR(zoom->offset(), 0.3, 1e-12);
  EXPECT_NEAR(zoom->ratio(), 0.5, 1e-12);
  ASSERT_EQ(mouse(zoom, "mouse-release", 11.0, 158.0), "");

  // Right drag on the body of a vertical bar: up widens around the centre.
  ASSERT_EQ(mouse(zoom, "mouse-press-r", 11.0, 110.0, {{"button", "82"}}), "");
  EXPECT_EQ(zoom->draggedPart(), zan::CScrollerBar::kBody);
  ASSERT_EQ(mouse(zoom, "mouse-move", 11.0, 90.0, {{"button", "82"}}), "");
  EXPECT_NEAR(zoom->ratio(), 0.6, 1e-12);
  EXPECT_NEAR(zoom->offset(), 0.25, 1e-12);
  ASSERT_EQ(mouse(zoom, "mouse-release-r", 11.0, 90.0), "");
  EXPECT_EQ(zoom->draggedPart(), zan::CScrollerBar::kNoPart);
}

TEST_F(ScrollerTest, BadInputLeavesNoNonFiniteValueInTheView)
{
  // "abc" gives a step size of 0 and "0" gives a repeat rate of 0.
  zan::CScrollerBar* bar = scrolled("list", 10, 10, 100, 200, true,
                                    {{"scroll-step-size", "abc"}, {"scroll-fast-fps", "0"}});
  layout(140, 240);
  scrollTo(bar, 0.5, 0.1);
  EXPECT_DOUBLE_EQ(bar->stepSize(), 0.0);
  sNow = 1.0;
  // The press before the thumb still pages once, 0.5 - 0.9 × 0.1 = 0.41, with no step to round to.
  ASSERT_EQ(mouse(bar, "mouse-press", 11.0, 20.0), "");
  EXPECT_NEAR(bar->offset(), 0.41, 1e-12) << "an unrounded page";
  EXPECT_DOUBLE_EQ(bar->fastScrollRate(), 0.0);
  for (double t : {1.3, 2.0, 5.0})
    ASSERT_EQ(tickAt(bar, t), "");
  EXPECT_NEAR(bar->offset(), 0.41, 1e-12) << "a rate of 0 repeats nothing";
  ASSERT_EQ(mouse(bar, "mouse-release", 11.0, 20.0), "");
  // A text of "nan" also leaves the step size 0.
  ASSERT_EQ(firstLine(bar->setAttribute("scroll-step-size", "nan", true)), "");
  EXPECT_DOUBLE_EQ(bar->stepSize(), 0.0);
  zan::CAttrList start;
  // The delta is given as the text "inf" to scroll-start.
  start.findOrInsert("delta")->value.setString(zan::CString("inf"));
  ASSERT_EQ(firstLine(bar->runEvent("scroll-start", start)), "");
  ASSERT_EQ(firstLine(bar->runEvent("scroll-stop")), "");

  // A scrolled view without height.
  zan::CScrollerBar* flat = scrolled("flat", 120, 10, 10, 0);
  layout(140, 240);
  zan::CAttrList wheel;
  wheel.findOrInsert("delta")->value.setDouble(1.0);
  ASSERT_EQ(firstLine(flat->runEvent("mouse-wheel", wheel)), "");
  wheel.findOrInsert("delta")->value.setString(zan::CString("nan"));
  ASSERT_EQ(firstLine(bar->runEvent("mouse-wheel", wheel)), "");
  // Whatever the input above, offset and ratio in both views and both bars stay finite.
  for (zan::CScrollerBar* b : {bar, flat}) {
    for (const char* name : {"offset-y", "ratio-y"})
      EXPECT_TRUE(std::isfinite(viewOf(b)->getAttrDouble(name))) << name;
    EXPECT_TRUE(std::isfinite(b->offset()));
    EXPECT_TRUE(std::isfinite(b->ratio()));
  }
}

TEST_F(ScrollerTest, AMissingTimerDisablesAutoRepeat)
{
  zan::CObject* view = make(rootView, "ui:view", "list",
                            {{"is-scrollable", "1"}, {"placement", "overlay"}, {"width", "100"}, {"height", "200"}});
  zan::CObject* picture = make(view, "ui:picture", "scroller-v",
                               {{"placement", "scroller-v"}, {"scrolled-view", "^"}, {"width", "10"}, {"height", "100%"}});
  // Made in one call, with no "scroll-timer" child, so the ".scroll-timer" target cannot be found
  // when it is looked up.
  auto* bar = dynamic_cast<zan::CScrollerBar*>(
      make(picture, "ui:scroller-bar", "bar",
           {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}, {"is-vertical", "true"},
            {"scroll-timer", ".scroll-timer"}, {"scroll-frame-size", "0.9"}, {"scroll-fast-fps", "8"}}));
  bool reported = false;
  for (const std::string& line : console.lines)
    reported = reported || line.find("Target object not found") != std::string::npos;
  EXPECT_TRUE(reported);
  layout(140, 240);
  scrollTo(bar, 0.5, 0.1);
  // A press on the track, above the thumb, neither starts repeating nor pages: the offset stays
  // 0.5.
  ASSERT_EQ(mouse(bar, "mouse-press", 5.0, 10.0), "");
  EXPECT_FALSE(bar->isFastScrollActive());
  EXPECT_DOUBLE_EQ(bar->offset(), 0.5);
}

TEST_F(ScrollerTest, DeclaredParametersFollowTheBarAndMoveIt)
{
  zan::CScrollerBar* bar = scrolled("list", 10, 10, 100, 200, true, {}, true);
  layout(140, 240);
  // Ratio 0.25 at offset 0.2 puts the thumb from 40 to 90, so the press at 60 grabs the body and
  // 20 pixels down adds 0.1.
  scrollTo(bar, 0.2, 0.25);
  layout(140, 240);
  auto* offsetParam = dynamic_cast<zan::CUIParam*>(bar->findChild(zan::CString("ui-param-offset")));
  auto* ratioParam = dynamic_cast<zan::CUIParam*>(bar->findChild(zan::CString("ui-param-ratio")));
  ASSERT_NE(offsetParam, nullptr);
  ASSERT_NE(ratioParam, nullptr);
  EXPECT_TRUE(bar->active);

  ASSERT_EQ(mouse(bar, "mouse-press", 11.0, 60.0), "");
  ASSERT_EQ(mouse(bar, "mouse-move", 11.0, 80.0), "");
  ASSERT_EQ(mouse(bar, "mouse-release", 11.0, 80.0), "");
  EXPECT_NEAR(bar->offset(), 0.3, 1e-12);
  EXPECT_NEAR(offsetParam->getNormValue(0)[0], 0.3, 1e-4) << "the drag writes the offset parameter";

  // A new ratio from the parameter goes to the view and back to the bar.
  zan::CParamValue half;
  half[0] = 0.5;
  // Setting the ratio parameter to 0.5 reaches the view, and the bar reads it back with its offset
  // unchanged.
  ratioParam->setNormValue(0, -1, half);
  EXPECT_NEAR(viewOf(bar)->getAttrDouble("ratio-y"), 0.5, 1e-4);
  EXPECT_NEAR(bar->ratio(), 0.5, 1e-4);
  EXPECT_NEAR(bar->offset(), 0.3, 1e-4);

  // A bar without them is not disabled.
  zan::CScrollerBar* plain = scrolled("plain", 120, 10, 10, 200);
  // Without the two parameters "active" is false, and "is-disabled" reads false too.
  EXPECT_FALSE(plain->active);
  EXPECT_FALSE(plain->getAttrBool("is-disabled"));
}

TEST_F(ScrollerTest, AMoveWithTheButtonHeldInAPopupDragsUntilThePointerLeaves)
{
  // In a popup window the press went to the opener, so a move with the button held starts the
  // drag.
  ASSERT_EQ(firstLine(rootView->setAttribute("is-popup-window", "1", true)), "");
  zan::CScrollerBar* bar = scrolled("list", 10, 10, 100, 200);
  layout(140, 240);
  scrollTo(bar, 0.2, 0.25);
  layout(140, 240);
  // The press went to the opener; the list's popup sees only moves.
  ASSERT_EQ(mouse(bar, "mouse-move", 11.0, 60.0, {{"button", "76"}}), "");
  EXPECT_EQ(bar->draggedPart(), zan::CScrollerBar::kBody);
  EXPECT_FALSE(bar->isPointerLocked()) << "the pointer stays visible";
  ASSERT_EQ(mouse(bar, "mouse-move", 11.0, 80.0, {{"button", "76"}}), "");
  EXPECT_NEAR(bar->offset(), 0.3, 1e-12);
  EXPECT_EQ(shared->hidInfo.pointerHideCount, 0);
  // Leaving the bar ends the drag, so a later move without the button does not move the offset.
  ASSERT_EQ(firstLine(bar->runEvent("mouse-exit")), "");
  EXPECT_EQ(bar->draggedPart(), zan::CScrollerBar::kNoPart);
  ASSERT_EQ(mouse(bar, "mouse-move", 11.0, 100.0), "");
  EXPECT_NEAR(bar->offset(), 0.3, 1e-12) << "no drag without the button";
}

// Runs the golden test once per scale listed in INSTANTIATE_TEST_SUITE_P.
class ScrollerGolden : public ScrollerTest, public testing::WithParamInterface<double>
{
};

// Vertical and horizontal bars at ratio 0.3 and offset 0.4, hovered and
// not, on the window's face.
TEST_P(ScrollerGolden, BarsHoveredAndNot)
{
  const double s = GetParam();
  setScale(s);
  const std::string faceSet = generatedSet("framex1");
  // A frame filling the window, drawn under the bars in the "Window" colour.
  control<zan::CFrame>("ui:frame-base", "face",
                       {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}, {"color", "Window"},
                        {"image-set", faceSet.c_str()}});
  // Two vertical bars and two horizontal ones; "vh" and "hh" are the hovered copies of "v" and
  // "h".
  zan::CScrollerBar* bars[4] = {scrolled("v", 4, 4, 30, 110), scrolled("vh", 40, 4, 30, 110),
                                scrolled("h", 76, 4, 110, 30, false), scrolled("hh", 76, 50, 110, 30, false)};
  layout(190, 118);
  for (zan::CScrollerBar* b : bars)
    scrollTo(b, 0.4, 0.3);
  layout(190, 118);
  // Bar coordinates are in device pixels, so they are scaled: at scale 2, 60 becomes 120, still on
  // the thumb of 0.4 to 0.7 of a 220-pixel bar.
  ASSERT_EQ(mouse(bars[1], "mouse-move", 11.0 * s, 60.0 * s), "");
  ASSERT_EQ(mouse(bars[3], "mouse-move", 60.0 * s, 11.0 * s), "");
  EXPECT_EQ(bars[1]->hoverPart(), zan::CScrollerBar::kBody);
  EXPECT_EQ(bars[3]->hoverPart(), zan::CScrollerBar::kBody);
  renderer->paintCount = 1;
  ASSERT_EQ(paintEvent(0, 0, 190, 118), "");
  const std::vector<uint8_t> picture = frame();
  // Scale 1 is compared with "scroller_bar_scale1", any other scale with "scroller_bar_scale2",
  // within kWithinOne.
  EXPECT_TRUE(zantest::matchesGoldenWithin(s == 1.0 ? "scroller_bar_scale1" : "scroller_bar_scale2", picture.data(),
                                           width, height, width * 4, kWithinOne));
}

INSTANTIATE_TEST_SUITE_P(Scales, ScrollerGolden, testing::Values(1.0, 2.0));

} // namespace
