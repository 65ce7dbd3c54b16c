// The renderer's input routing on a 400 x 300 window at the screen's
// origin (screen points are window pixels): buttons with press view,
// capture and popups, the disabled rule, keys, the focus grace, the host's
// wheel, pointer warps, auto-click and drops.

#include "tests/ui/window/WindowTestUtil.h"

#include "Sources/Platform/NativeWindow.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace windowtest;
using zan::CAttrList;

// Records the control events too; isTextView answers `textView`.
struct InputView : RecView
{
  // Answered by isTextView below; the tests set it so that right presses leave the focus alone and
  // auto-click repeats over the view.
  bool textView = false;
  // Registered under "test:input-view" by the creator table in SetUp; it is built through
  // createInPool.
  static zan::CObject* createObject() { return createInPool<InputView>(); }
  // The base view's class is initialised first so the record keeps every event a view has. Then
  // two more events are bound, so the recorder can see them too.
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CView::initObjectClass(record);
    // The parameter list is passed on, so the recorded line carries the auto-click's arguments
    // like the mouse events below.
    record->events.bindWithParams("auto-click", [](zan::CObject* o, CAttrList& p) -> zan::CError* {
      return static_cast<InputView*>(o)->on("auto-click", &p);
    });
    record->events.bindWithParams("take-screenshot", [](zan::CObject* o, CAttrList&) -> zan::CError* {
      return static_cast<InputView*>(o)->on("take-screenshot");
    });
  }
  bool isTextView() const override { return textView; }
  // Each handler hands its event name to on(), which produces the lines the tests expect, such as
  // "a:mouse-press"; returning its error lets a hook fail the event.
  zan::CError* onMousePress(CAttrList& p) override { return on("mouse-press", &p); }
  zan::CError* onMousePressR(CAttrList& p) override { return on("mouse-press-r", &p); }
  zan::CError* onMouseRelease(CAttrList& p) override { return on("mouse-release", &p); }
  zan::CError* onMouseReleaseR(CAttrList& p) override { return on("mouse-release-r", &p); }
  // Cancels carry no parameters, so nothing is recorded with them.
  zan::CError* onMouseCancel() override { return on("mouse-cancel"); }
  zan::CError* onMouseCancelR() override { return on("mouse-cancel-r"); }
  zan::CError* onMouseMove(CAttrList& p) override { return on("mouse-move", &p); }
  zan::CError* onMouseWheel(CAttrList& p) override { return on("mouse-wheel", &p); }
  zan::CError* onKeyPress(CAttrList& p) override { return on("key-press", &p); }
  zan::CError* onKeyRelease(CAttrList& p) override { return on("key-release", &p); }
  // The popup tests see this event as "pop:close-window" when a press outside closes the popup.
  zan::CError* onCloseWindow() override { return on("close-window"); }
  zan::CError* onDropFiles(CAttrList& p) override { return on("drop-files", &p); }
};

// The events of the routing: hover, focus and window events left out.
std::vector<std::string> routed()
{
  // takeEvents empties the recorded lines, so every call returns only what happened since the
  // previous one.
  std::vector<std::string> out;
  for (const std::string& line : takeEvents()) {
    // The event is the text after the first ':'. For "b:mouse-enter" that is "mouse-enter". With
    // no ':' at all, npos + 1 wraps to 0 and the whole line is tested.
    const std::string event = line.substr(line.find(':') + 1);
    // Any event containing "enter" or "exit" is dropped, so "mouse-exit" never reaches the
    // expected lists; focus and blur are dropped by exact match.
    if (event == "focus" || event == "blur" || event.find("enter") != std::string::npos ||
        event.find("exit") != std::string::npos)
      continue;
    out.push_back(line);
  }
  return out;
}

using Lines = std::vector<std::string>;

// Gives every test a 400 x 300 window "editor" with the focusable views a and b side by side, and
// a1 inside a.
class RendererInputTest : public WindowWorld
{
protected:
  void SetUp() override
  {
    WindowWorld::SetUp();
    // The empty entry ends the table. The renderer class is created as a ShellRenderer but
    // initialised with CWindowRenderer's class, so it routes input as the real renderer does.
    static const zan::CCreatorEntry table[] = {
        {"test:input-view", &InputView::createObject, &InputView::initObjectClass},
        {"test:renderer", &viewtest::ShellRenderer::createObject, &zan::CWindowRenderer::initObjectClass},
        {"", nullptr, nullptr}};
    // firstLine of the returned error is empty only when registration succeeded; the same
    // convention is used for every event run below.
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    // The last argument picks the renderer class just registered; rendererOf then fetches it, and
    // the NE check stops the test before any null use.
    main = window("editor", {}, 400, 300, nullptr, "test:renderer");
    win = rendererOf(main);
    ASSERT_NE(win, nullptr);
    // b covers window x 200 to 300 and y 10 to 110. The wheel test depends on this: a pointer at
    // (230, 40) is b-local (30, 30).
    a = iview(main, "a", 10, 10, 100, 100, {{"is-focusable", "1"}});
    a1 = iview(a, "a1", 20, 20, 40, 40);
    b = iview(main, "b", 200, 10, 100, 100, {{"is-focusable", "1"}});
    lay(main);
    // Creation and layout record events of their own; clearing them here keeps them out of every
    // test's first routed() list.
    takeEvents();
  }

  // Extra attributes are set before init, as a definition gives them.
  InputView* iview(zan::CObject* parent, const char* name, int x, int y, int w, int h, Attrs extra = {})
  {
    // For example, x = 10 and y = 10 give the border "l10 t10".
    const std::string border = "l" + std::to_string(x) + " t" + std::to_string(y);
    const std::string ws = std::to_string(w), hs = std::to_string(h);
    // The pairs point into border, ws and hs, which must outlive make. They do, because make runs
    // inside this scope.
    std::vector<std::pair<const char*, const char*>> attrs = {
        {"placement", "overlay"}, {"outer-border", border.c_str()}, {"width", ws.c_str()}, {"height", hs.c_str()}};
    // Extra attributes are appended after the placement ones, before make creates and initialises
    // the view.
    attrs.insert(attrs.end(), extra.begin(), extra.end());
    zan::CObject* made = make(parent, "test:input-view", name, attrs);
    return static_cast<InputView*>(made);
  }

  // The code is a character such as 'L' or 'R'. Without a renderer the event goes to the main
  // window; returning the first error line lets callers assert "".
  std::string button(int code, bool down, double x, double y, zan::CWindowRenderer* to = nullptr)
  {
    CAttrList list;
    list.findOrInsert("button")->value.setInt(code);
    list.findOrInsert("is-button-down")->value.setInt(down ? 1 : 0);
    list.findOrInsert("x")->value.setDouble(x);
    list.findOrInsert("y")->value.setDouble(y);
    return firstLine((to ? to : win)->runEvent("mouse-button", list));
  }

  // A non-zero delta turns the event into "mouse-wheel" and adds the delta; with 0 it is a plain
  // "mouse-move" carrying no delta.
  std::string move(double x, double y, int delta = 0)
  {
    CAttrList list;
    list.findOrInsert("x")->value.setDouble(x);
    list.findOrInsert("y")->value.setDouble(y);
    if (delta)
      list.findOrInsert("delta")->value.setInt(delta);
    return firstLine(win->runEvent(delta ? "mouse-wheel" : "mouse-move", list));
  }

  // Sends the key code with its modifier flags as integers 0 or 1; there is no release.
  std::string key(int code, bool ctrl, bool shift)
  {
    CAttrList list;
    list.findOrInsert("keycode")->value.setInt(code);
    list.findOrInsert("is-ctrl")->value.setInt(ctrl ? 1 : 0);
    list.findOrInsert("is-shift")->value.setInt(shift ? 1 : 0);
    return firstLine(win->runEvent("key-press", list));
  }

  // A popup window of 100 x 100 points at (500, 0) with the item "item";
  // the opener opens it when pressed.
  void makePopup(InputView* opener)
  {
    // The popup's root is an InputView named "pop", so its close-window is recorded.
    popupRoot = window("pop", {}, 100, 100, nullptr, "test:renderer", "test:input-view");
    popup = rendererOf(popupRoot);
    // Screen points are window pixels, so the popup spans screen x 500 to 600. A main-window
    // release at (520, 20) therefore lands 20 points into item, which fills the popup's top half.
    popup->setContentOrigin(500, 0);
    item = iview(popupRoot, "item", 0, 0, 100, 50);
    lay(popupRoot);
    // Every press on the opener makes popup the active popup with the opener as owner. The hook
    // returns no error, so the press still counts as delivered.
    opener->hook = [this](RecView* self, const char* event, CAttrList*) -> zan::CError* {
      if (std::string(event) == "mouse-press")
        shared->setActivePopup(self, popup);
      return nullptr;
    };
    takeEvents();
  }

  RecView* main = nullptr;
  zan::CWindowRenderer* win = nullptr;
  InputView* a = nullptr;
  InputView* a1 = nullptr;
  InputView* b = nullptr;
  RecView* popupRoot = nullptr;
  zan::CWindowRenderer* popup = nullptr;
  InputView* item = nullptr;
};

TEST_F(RendererInputTest, PressViewGetsItsReleaseOrACancel)
{
  struct Case
  {
    double pressX, pressY, releaseX, releaseY;
    Lines expected;
  };
  // Pressing at (20, 90) hits a below a1. A release at (250, 50) falls on b and only cancels a. A
  // release over a1 gives a both a cancel and a release.
  const Case cases[] = {
      {20, 90, 20, 90, {"a:mouse-press", "a:mouse-release"}},
      {20, 20, 250, 50, {"a:mouse-press", "a:mouse-cancel"}},                     // released over b
      {20, 20, 40, 40, {"a:mouse-press", "a:mouse-cancel", "a:mouse-release"}},   // over a's child
      {40, 40, 40, 40, {"a1:mouse-press", "a1:mouse-release"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(button('L', true, c.pressX, c.pressY), "");
    ASSERT_EQ(button('L', false, c.releaseX, c.releaseY), "");
    EXPECT_EQ(routed(), c.expected) << c.pressX << "," << c.releaseX;
    // The press view is cleared after each release or cancel, so the cases do not leak into one
    // another.
    EXPECT_EQ(shared->pressViewPath, zan::CString());
  }
}

TEST_F(RendererInputTest, SecondButtonWhileOneIsDownSendsNothing)
{
  ASSERT_EQ(button('L', true, 20, 90), "");
  // The right press and release come while the left is down; routed() below shows that neither
  // reaches b.
  ASSERT_EQ(button('R', true, 220, 90), "");
  ASSERT_EQ(button('R', false, 220, 90), "");
  ASSERT_EQ(button('L', false, 20, 90), "");
  EXPECT_EQ(routed(), (Lines{"a:mouse-press", "a:mouse-release"}));
  EXPECT_EQ(shared->pressedButton, zan::CWindowSharedData::kNoButton);
  // A simulated right press is released as a right one.
  CAttrList press;
  press.findOrInsert("button")->value.setInt('R');
  press.findOrInsert("is-button-down")->value.setInt(1);
  press.findOrInsert("is-right-click-simulated")->value.setInt(1);
  press.findOrInsert("x")->value.setDouble(250);
  press.findOrInsert("y")->value.setDouble(50);
  ASSERT_EQ(firstLine(win->runEvent("mouse-button", press)), "");
  ASSERT_EQ(button('L', false, 220, 90), "");
  EXPECT_EQ(routed(), (Lines{"b:mouse-press-r", "b:mouse-release-r"}));
}

TEST_F(RendererInputTest, InterceptingViewKeepsEveryMoveOutsideTheWindow)
{
  // The knob covers window x 320 to 360 and y 200 to 240, so a press at (330, 210) lands on it and
  // makes it the capture view.
  InputView* knob = iview(main, "knob", 320, 200, 40, 40, {{"is-intercepting", "1"}});
  lay(main);
  takeEvents();
  ASSERT_EQ(button('L', true, 330, 210), "");
  EXPECT_EQ(shared->captureViewPath, knob->getFullName());
  // Capture sends all three moves to the knob: the two outside the window and the one over a.
  ASSERT_EQ(move(-50, -40), "");
  ASSERT_EQ(move(900, 20), "");
  ASSERT_EQ(move(20, 90), ""); // over a
  ASSERT_EQ(button('L', false, 900, 900), "");
  EXPECT_EQ(routed(), (Lines{"knob:mouse-press", "knob:mouse-move", "knob:mouse-move", "knob:mouse-move",
                             "knob:mouse-release"}));
  // The release clears the capture, so the same move over a now goes to a.
  EXPECT_EQ(shared->captureViewPath, zan::CString());
  ASSERT_EQ(move(20, 90), "");
  EXPECT_EQ(routed(), (Lines{"a:mouse-move"}));
}

// Leaving the window ends the hover and the hint of its views whatever set
// them: a move, a move under an open popup, a click. A drag goes on outside the window until its release;
// another client's grab taking the pointer ends the press there, as a cancel.
TEST_F(RendererInputTest, LeavingTheWindowEndsItsHoverAndHint)
{
  // Both b and the knob carry hints, so every case below starts with a non-empty hint path.
  InputView* knob = iview(main, "knob", 320, 200, 40, 40, {{"is-intercepting", "1"}, {"hint", "K"}});
  ASSERT_EQ(setAttr(b, "hint", "B"), "");
  lay(main);
  makePopup(a);
  // Sends "mouse-exit", flagged as a pointer taken by another client when taken is true.
  auto exitWindow = [&](bool taken) {
    CAttrList list;
    if (taken)
      list.findOrInsert("is-pointer-taken")->value.setInt(1);
    return firstLine(win->runEvent("mouse-exit", list));
  };
  // The cases share one window and run in order. Each ends by clearing the active popup, and hover
  // and press state are reset by the exit itself.
  const struct
  {
    const char* name;
    std::function<void()> before;
    bool taken;
    Lines routedAfter;
  } cases[] = {
      {"a move", [&] { ASSERT_EQ(move(220, 50), ""); }, false, Lines{"b:mouse-move"}},
      {"a move under an open popup",
       [&] {
         shared->setActivePopup(a, popup);
         ASSERT_EQ(move(220, 50), "");
       },
       false, Lines{}},
      {"a click after the move",
       [&] {
         ASSERT_EQ(move(220, 50), "");
         ASSERT_EQ(button('L', true, 220, 50), "");
         ASSERT_EQ(button('L', false, 220, 50), "");
       },
       false, Lines{"b:mouse-move", "b:mouse-press", "b:mouse-release"}},
      {"a drag whose pointer another client took",
       [&] {
         ASSERT_EQ(move(330, 210), "");
         ASSERT_EQ(button('L', true, 330, 210), "");
       },
       true, Lines{"knob:mouse-move", "knob:mouse-press", "knob:mouse-cancel"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    // These preconditions make the emptiness checks after the exit meaningful.
    ASSERT_FALSE(shared->hoverChain.isEmpty());
    ASSERT_FALSE(shared->hintViewPath.isEmpty());
    ASSERT_EQ(exitWindow(c.taken), "");
    EXPECT_TRUE(shared->hoverChain.isEmpty());
    EXPECT_TRUE(shared->hintViewPath.isEmpty());
    // In the taken-pointer case the press is ended by the exit: the knob gets a cancel and both
    // capture and button are cleared.
    EXPECT_EQ(shared->captureViewPath, zan::CString());
    EXPECT_EQ(shared->pressedButton, zan::CWindowSharedData::kNoButton);
    EXPECT_EQ(routed(), c.routedAfter);
    shared->setActivePopup(nullptr, nullptr);
  }

  // A drag out of the window keeps its capture and hover until the release.
  ASSERT_EQ(move(330, 210), "");
  ASSERT_EQ(button('L', true, 330, 210), "");
  ASSERT_EQ(move(900, 20), "");
  ASSERT_EQ(exitWindow(false), "");
  EXPECT_EQ(shared->captureViewPath, knob->getFullName());
  ASSERT_FALSE(shared->hoverChain.isEmpty());
  EXPECT_EQ(shared->hoverChain[0], knob->getFullName());
  ASSERT_EQ(button('L', false, 900, 20), "");
  EXPECT_TRUE(shared->hoverChain.isEmpty());
  EXPECT_TRUE(shared->hintViewPath.isEmpty());
  EXPECT_EQ(routed(), (Lines{"knob:mouse-move", "knob:mouse-press", "knob:mouse-move", "knob:mouse-release"}));
}

// A move whose button flags show the held press's button up (its release
// went to a hidden window, or to none) ends the press as a cancel and is
// routed as a move without a press; the flag of another button says nothing
// of it, and a simulated right press holds the left button.
TEST_F(RendererInputTest, AMoveShowingThePressedButtonUpCancelsThePress)
{
  iview(main, "knob", 320, 200, 40, 40, {{"is-intercepting", "1"}});
  lay(main);
  takeEvents();
  struct Case
  {
    const char* name;
    int button;
    bool simulated;
    // These are the is-button-l and is-button-r flags of the move that follows the press.
    int left, right; // the move's flags
    Lines expected;
  };
  // The move to (220, 90) lies over b. When it cancels the press, the move itself reaches b as a
  // plain "b:mouse-move".
  const Case cases[] = {
      {"left up", 'L', false, 0, 0, {"knob:mouse-press", "knob:mouse-cancel", "b:mouse-move"}},
      {"left up, right down", 'L', false, 0, 1, {"knob:mouse-press", "knob:mouse-cancel", "b:mouse-move"}},
      {"left held", 'L', false, 1, 0, {"knob:mouse-press", "knob:mouse-move"}},
      {"right up, left down", 'R', false, 1, 0, {"knob:mouse-press-r", "knob:mouse-cancel-r", "b:mouse-move"}},
      {"right held", 'R', false, 0, 1, {"knob:mouse-press-r", "knob:mouse-move"}},
      {"simulated right, left held", 'R', true, 1, 0, {"knob:mouse-press-r", "knob:mouse-move"}},
      {"simulated right, left up", 'R', true, 0, 0, {"knob:mouse-press-r", "knob:mouse-cancel-r", "b:mouse-move"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAttrList press;
    press.findOrInsert("button")->value.setInt(c.button);
    press.findOrInsert("is-button-down")->value.setInt(1);
    if (c.simulated)
      press.findOrInsert("is-right-click-simulated")->value.setInt(1);
    press.findOrInsert("x")->value.setDouble(330);
    press.findOrInsert("y")->value.setDouble(210);
    ASSERT_EQ(firstLine(win->runEvent("mouse-button", press)), "");
    CAttrList moved;
    moved.findOrInsert("x")->value.setDouble(220);
    moved.findOrInsert("y")->value.setDouble(50);
    moved.findOrInsert("is-button-l")->value.setInt(c.left);
    moved.findOrInsert("is-button-r")->value.setInt(c.right);
    ASSERT_EQ(firstLine(win->runEvent("mouse-move", moved)), "");
    EXPECT_EQ(routed(), c.expected);
    // A press still held leaves the knob receiving the move. For "left held", left = 1, so the
    // last line is "knob:mouse-move", the button stays pressed and capture stays set.
    const bool held = c.expected.back() == "knob:mouse-move";
    EXPECT_EQ(shared->pressedButton != zan::CWindowSharedData::kNoButton, held);
    EXPECT_EQ(shared->captureViewPath.isEmpty(), !held);
    // Then the real release: the one the press waited for, or nothing.
    ASSERT_EQ(button(c.simulated ? 'L' : c.button, false, 220, 50), "");
    // A press already cancelled by the move leaves this release with nothing to deliver.
    EXPECT_EQ(routed(), held ? Lines{c.button == 'L' ? "knob:mouse-release" : "knob:mouse-release-r"} : Lines{});
    EXPECT_EQ(shared->pressedButton, zan::CWindowSharedData::kNoButton);
    EXPECT_EQ(shared->captureViewPath, zan::CString());
  }
}

TEST_F(RendererInputTest, PopupClosesOnAPressOutsideWhichIsStillDelivered)
{
  makePopup(a);
  shared->setActivePopup(a, popup);
  // The press at (220, 90) is outside the popup over b. The popup gets close-window first, then b
  // receives both the press and the release.
  ASSERT_EQ(button('L', true, 220, 90), "");
  ASSERT_EQ(button('L', false, 220, 90), "");
  EXPECT_EQ(routed(), (Lines{"pop:close-window", "b:mouse-press", "b:mouse-release"}));
}

// A list's sub-list: a window opened from a view inside the popup (its root
// below the popup's in the object tree) is part of the popup. A press there
// reaches its view and closes nothing, and moves over it are delivered.
TEST_F(RendererInputTest, AWindowOpenedFromInsideThePopupIsPartOfIt)
{
  makePopup(a);
  shared->setActivePopup(a, popup);
  // The sub window's parent is item, so its root lies below the popup's in the object tree.
  RecView* subRoot = window("sub", {}, 100, 100, item, "test:renderer", "test:input-view");
  zan::CWindowRenderer* sub = rendererOf(subRoot);
  ASSERT_NE(sub, nullptr);
  // The origin puts the sub window at screen x 700. The move and clicks at (710, 10) are sent to
  // the sub renderer and land on "choice".
  sub->setContentOrigin(700, 0);
  iview(subRoot, "choice", 0, 0, 100, 50);
  lay(subRoot);
  takeEvents();
  CAttrList over;
  over.findOrInsert("x")->value.setDouble(710);
  over.findOrInsert("y")->value.setDouble(10);
  ASSERT_EQ(firstLine(sub->runEvent("mouse-move", over)), "");
  ASSERT_EQ(button('L', true, 710, 10, sub), "");
  ASSERT_EQ(button('L', false, 710, 10, sub), "");
  EXPECT_EQ(routed(), (Lines{"choice:mouse-move", "choice:mouse-press", "choice:mouse-release"}));
  // The press inside the sub window left the original popup active.
  EXPECT_EQ(shared->getActivePopupWindow(), popup);
}

TEST_F(RendererInputTest, DragFromTheOpenerIntoThePopupReleasesOnTheItem)
{
  makePopup(a);
  // The hook opens the popup on this press. The release at (520, 20) goes to item rather than back
  // to a, and a gets no cancel.
  ASSERT_EQ(button('L', true, 20, 90), "");   // opens the popup
  ASSERT_EQ(button('L', false, 520, 20), ""); // over the item
  EXPECT_EQ(routed(), (Lines{"a:mouse-press", "item:mouse-release"}));
}

TEST_F(RendererInputTest, ReleaseOnTheOpenerIsSwallowedUnlessDropDownIsOff)
{
  makePopup(a);
  ASSERT_EQ(button('L', true, 20, 90), "");
  ASSERT_EQ(button('L', false, 20, 90), "");
  // The release over the opener right after the press that opened the popup is not delivered.
  EXPECT_EQ(routed(), (Lines{"a:mouse-press"}));

  // The popup is closed before the second half; the hook will open it again on the next press.
  shared->setActivePopup(nullptr, nullptr);
  ASSERT_EQ(setAttr(a, "is-drop-down-behavior-disabled", "1"), "");
  ASSERT_EQ(button('L', true, 20, 90), "");
  ASSERT_EQ(button('L', false, 20, 90), "");
  EXPECT_EQ(routed(), (Lines{"a:mouse-press", "a:mouse-release"}));
}

TEST_F(RendererInputTest, DisabledParentBlocksItsChildrenButHoverFollows)
{
  // With a1 a text view that holds the key focus, auto-click and keys would reach a1 if a were
  // enabled.
  a1->textView = true;
  ASSERT_EQ(setAttr(main, "auto-click-timeout", "0.5"), "");
  shared->keyFocusViewPath = a1->getFullName();
  ASSERT_EQ(setAttr(a, "is-disabled", "1"), "");
  takeEvents();
  ASSERT_EQ(button('L', true, 40, 40), "");
  ASSERT_EQ(button('L', false, 40, 40), "");
  ASSERT_EQ(key('x', false, false), "");
  ASSERT_EQ(move(41, 41), "");
  // The tick at 2.0 arms the timer. The one at 3.0 is 1.0 later, past the 0.5 timeout, yet fires
  // nothing because a is disabled.
  shared->frameTime = 2.0;
  ASSERT_EQ(firstLine(win->runEvent("auto-click-timer")), ""); // arms
  shared->frameTime = 3.0;
  ASSERT_EQ(firstLine(win->runEvent("auto-click-timer")), "");
  EXPECT_EQ(routed(), Lines{});
  // Input is blocked but hover still moves: the move to (41, 41) leaves a1 first in the hover
  // chain.
  ASSERT_FALSE(shared->hoverChain.isEmpty());
  EXPECT_EQ(shared->hoverChain[0], a1->getFullName());

  // Enabled again, the same input reaches it.
  ASSERT_EQ(setAttr(a, "is-disabled", "0"), "");
  takeEvents();
  ASSERT_EQ(key('x', false, false), "");
  // The timer armed at 2.0 fires at 4.0 once a is enabled, so a1 gets both the key and the
  // auto-click.
  shared->frameTime = 4.0;
  ASSERT_EQ(firstLine(win->runEvent("auto-click-timer")), "");
  EXPECT_EQ(routed(), (Lines{"a1:key-press", "a1:auto-click"}));
}

TEST_F(RendererInputTest, CommandKeysBecomeEditCodes)
{
  shared->keyFocusViewPath = b->getFullName();
  // Each pair is the keycode and is-ctrl of a key-press that reached b.
  std::vector<std::pair<int, int>> sent; // keycode, is-ctrl
  b->hook = [&](RecView*, const char* event, CAttrList* p) -> zan::CError* {
    if (std::string(event) == "key-press")
      sent.emplace_back(p->find("keycode")->value.getInt(), p->find("is-ctrl")->value.getInt());
    return nullptr;
  };
  struct Case
  {
    int code;
    bool ctrl, shift;
    int expected; // 0: nothing sent
  };
  // Ctrl with 'z' arrives as 0xE018; ctrl+shift with 'Z', and ctrl with 'y', both arrive as
  // 0xE019. 'q' reaches b only without ctrl, and code 0 sends nothing.
  const Case cases[] = {
      {'Z', true, true, 0xE019}, {'z', true, false, 0xE018}, {'y', true, false, 0xE019},
      {'A', true, false, 0xE014}, {'c', true, false, 0xE016}, {'V', true, false, 0xE017},
      {'q', true, false, 0},      {'5', true, false, 0},      {0xE00B, true, false, 0xE00B},
      {0xE00D, true, false, 0},   {0xE002, true, false, 0xE016}, {0xE002, false, true, 0xE017},
      {0xE00F, false, false, 0},  {'q', false, false, 'q'},   {0, false, false, 0},
  };
  for (const Case& c : cases) {
    sent.clear();
    ASSERT_EQ(key(c.code, c.ctrl, c.shift), "");
    if (c.expected == 0) {
      EXPECT_TRUE(sent.empty()) << std::hex << c.code;
    } else {
      ASSERT_EQ(sent.size(), 1u) << std::hex << c.code;
      EXPECT_EQ(sent[0].first, c.expected) << std::hex << c.code;
      // Translated or not, a delivered key keeps its original ctrl flag.
      EXPECT_EQ(sent[0].second, c.ctrl ? 1 : 0);
    }
  }
}

TEST_F(RendererInputTest, FocusLostWithinTheGraceKeepsTheFocus)
{
  // Focus is set directly on b. Whether the loss below is ignored depends only on the grace end
  // and the frame time.
  ASSERT_EQ(firstLine(shared->setKeyFocus(b, false)), "");
  win->keyFocusGraceEnd = 10.2; // a focus taken at 10.0 with the keyboard asked for
  shared->frameTime = 10.1;
  // At 10.1, still before the grace end of 10.2, the lost focus is ignored.
  ASSERT_EQ(firstLine(win->runEvent("focus-lost")), "");
  EXPECT_EQ(shared->keyFocusViewPath, b->getFullName());
  // At 10.3 the grace is over, so the same event clears the key focus.
  shared->frameTime = 10.3;
  ASSERT_EQ(firstLine(win->runEvent("focus-lost")), "");
  EXPECT_EQ(shared->keyFocusViewPath, zan::CString());
}

TEST_F(RendererInputTest, RightPressMovesTheFocusExceptOntoATextView)
{
  b->textView = true;
  // A right press on a, which is no text view, moves the focus there.
  ASSERT_EQ(button('R', true, 20, 90), "");
  ASSERT_EQ(button('R', false, 20, 90), "");
  EXPECT_EQ(shared->keyFocusViewPath, a->getFullName());
  // A right press on b, a text view, leaves the focus on a; only the left press that follows moves
  // it to b.
  ASSERT_EQ(button('R', true, 220, 90), "");
  ASSERT_EQ(button('R', false, 220, 90), "");
  EXPECT_EQ(shared->keyFocusViewPath, a->getFullName());
  ASSERT_EQ(button('L', true, 220, 90), "");
  EXPECT_EQ(shared->keyFocusViewPath, b->getFullName());
}

TEST_F(RendererInputTest, HostWheelScrollsAtTheLastPointerPosition)
{
  // The last pointer position (230, 40) is what the host's wheel uses below.
  ASSERT_EQ(move(230, 40), "");
  takeEvents();
  double x = 0, y = 0;
  int delta = 0;
  b->hook = [&](RecView*, const char* event, CAttrList* p) -> zan::CError* {
    if (std::string(event) == "mouse-wheel") {
      delta = p->find("delta")->value.getInt();
      x = p->find("x")->value.getDouble();
      y = p->find("y")->value.getDouble();
    }
    return nullptr;
  };
  // Passing true sends a delta of -1 and false sends +1. Either way it goes to the view under the
  // last position, in that view's pixels.
  EXPECT_TRUE(zan::CWindowRenderer::postMouseWheel(win, true));
  EXPECT_EQ(routed(), (Lines{"b:mouse-wheel"}));
  EXPECT_EQ(delta, -1);
  EXPECT_EQ(x, 30.0); // view pixels
  EXPECT_EQ(y, 30.0);
  EXPECT_TRUE(zan::CWindowRenderer::postMouseWheel(win, false));
  EXPECT_EQ(delta, 1);
}

TEST_F(RendererInputTest, WarpMovesThePointerAndADragsMotionRecordIsSwallowed)
{
  CAttrList warp;
  warp.findOrInsert("x")->value.setDouble(250);
  warp.findOrInsert("y")->value.setDouble(60);
  // A drag's warp (the button held): its record is no move of the user's.
  ASSERT_EQ(button('L', true, 250, 60), "");
  takeEvents();
  ASSERT_EQ(firstLine(win->runEvent("move-mouse-cursor", warp)), "");
  EXPECT_EQ(shared->hidInfo.x, 250.0);
  EXPECT_EQ(shared->hidInfo.trackedY, 60.0);
  EXPECT_EQ(zan::headlessPointer().state.x, 250.0);
  // The first move record at the warp target is the warp's own and is dropped. An identical record
  // after it is the user's and reaches b.
  ASSERT_EQ(move(250, 60), ""); // the warp's own record
  EXPECT_EQ(routed(), Lines{});
  ASSERT_EQ(move(250, 60), ""); // the user's
  EXPECT_EQ(routed(), (Lines{"b:mouse-move"}));

  // A different first record is the user's own.
  ASSERT_EQ(firstLine(win->runEvent("move-mouse-cursor", warp)), "");
  ASSERT_EQ(move(20, 90), "");
  EXPECT_EQ(routed(), (Lines{"a:mouse-move"}));

  // The warp that ends a drag comes after the release: its record says what
  // is under the pointer now.
  ASSERT_EQ(button('L', false, 20, 90), "");
  takeEvents();
  ASSERT_EQ(firstLine(win->runEvent("move-mouse-cursor", warp)), "");
  ASSERT_EQ(move(250, 60), "");
  EXPECT_EQ(routed(), (Lines{"b:mouse-move"}));
}

TEST_F(RendererInputTest, AutoClickRepeatsOverATextViewOnly)
{
  b->textView = true;
  ASSERT_EQ(setAttr(main, "auto-click-timeout", "0.5"), "");
  ASSERT_EQ(move(220, 90), "");
  takeEvents();
  // With a 0.5 timeout, 1.0 arms the timer and 1.4 is too early. 1.5 fires, 0.5 after 1.0; 1.7 is
  // too early; 2.05 fires again, 0.55 after 1.5.
  const std::pair<double, bool> ticks[] = {{1.0, false}, {1.4, false}, {1.5, true}, {1.7, false}, {2.05, true}};
  for (const auto& t : ticks) {
    shared->frameTime = t.first;
    ASSERT_EQ(firstLine(win->runEvent("auto-click-timer")), "");
    EXPECT_EQ(routed(), t.second ? Lines{"b:auto-click"} : Lines{}) << t.first;
  }
  // The pointer now rests over a, which is no text view, so even the tick at 3.0 fires nothing.
  ASSERT_EQ(move(20, 90), ""); // a is no text view
  takeEvents();
  shared->frameTime = 3.0;
  ASSERT_EQ(firstLine(win->runEvent("auto-click-timer")), "");
  EXPECT_EQ(routed(), Lines{});
}

TEST_F(RendererInputTest, DropGoesToTheNearestViewThatTakesFiles)
{
  ASSERT_EQ(setAttr(a, "is-drop-files-enabled", "1"), "");
  CAttrList drop;
  drop.findOrInsert("count")->value.setInt(1);
  // The count gives the number of files, and each path sits under its index as a key.
  drop.findOrInsert("0")->value.setText("/tmp/a.wav");
  drop.findOrInsert("x")->value.setDouble(40);
  drop.findOrInsert("y")->value.setDouble(40);
  // (40, 40) is over a1, which does not take files, so the drop goes up to a, which does.
  ASSERT_EQ(firstLine(win->runEvent("drop-files", drop)), "");
  drop.findOrInsert("x")->value.setDouble(250);
  // At (250, 40) the pointer is over b, which takes no files, and the drop is delivered to no
  // view.
  ASSERT_EQ(firstLine(win->runEvent("drop-files", drop)), "");
  EXPECT_EQ(routed(), (Lines{"a:drop-files"}));
}

} // namespace
