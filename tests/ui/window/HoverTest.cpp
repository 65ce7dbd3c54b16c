/*
 * Tests of the shared window data's hover chain, status hint and pointer-hide counter, run against
 * a window r holding a view p with two children a and b. Each test drives the shared data
 * directly, then compares the recorded view events from takeEvents against an exact expected
 * order. Views that join or leave the chain get per-view enter or exit events. Views that stay
 * only hear top-exit, and the leaf gets enter-top or exit-top.
 */
#include "tests/ui/window/WindowTestUtil.h"

#include <algorithm>

namespace {

using namespace windowtest;

class HoverTest : public WindowWorld
{
protected:
  void SetUp() override
  {
    WindowWorld::SetUp();
    r = window("r");
    p = rview(r, "p");
    a = rview(p, "a");
    b = rview(p, "b");
    // The renderer must be registered with the shared data before any hover update; an empty first
    // line means no error came back.
    EXPECT_EQ(firstLine(shared->addWindow(rendererOf(r))), "");
    // Drops the events the setup produced, so each test starts from an empty record.
    takeEvents();
  }

  // Lists the hover chain leaf first as full paths, for example "ui.r.p.b", "ui.r.p", "ui.r".
  std::vector<std::string> chain()
  {
    std::vector<std::string> out;
    for (int32_t i = 0; i < shared->hoverChain.count(); ++i)
      out.push_back(text(shared->hoverChain[i]));
    return out;
  }

  RecView* r = nullptr;
  RecView* p = nullptr;
  RecView* a = nullptr;
  RecView* b = nullptr;
};

TEST_F(HoverTest, MovingBetweenSiblings)
{
  EXPECT_EQ(firstLine(shared->updateHover(a)), "");
  // From an empty chain, enters run from the leaf up to the window. The ancestors p and r then
  // hear top-exit, and only the new leaf a hears enter-top.
  EXPECT_EQ(takeEvents(), (std::vector<std::string>{"a:mouse-enter", "p:mouse-enter", "r:mouse-enter",
                                                    "p:mouse-top-exit", "r:mouse-top-exit", "a:mouse-enter-top"}));
  EXPECT_EQ(firstLine(shared->updateHover(b)), "");
  // Moving to a sibling: only a exits and b enters, because p and r stay in the chain and so hear
  // nothing but top-exit.
  EXPECT_EQ(takeEvents(), (std::vector<std::string>{"a:mouse-exit", "b:mouse-enter", "p:mouse-top-exit",
                                                    "r:mouse-top-exit", "a:mouse-exit-top", "b:mouse-enter-top"}));
  EXPECT_EQ(chain(), (std::vector<std::string>{"ui.r.p.b", "ui.r.p", "ui.r"}));

  // The same view again: nothing. No view: every view of the chain exits.
  EXPECT_EQ(firstLine(shared->updateHover(b)), "");
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_EQ(firstLine(shared->updateHover(nullptr)), "");
  EXPECT_EQ(takeEvents(),
            (std::vector<std::string>{"b:mouse-exit", "p:mouse-exit", "r:mouse-exit", "b:mouse-exit-top"}));
  EXPECT_TRUE(chain().empty());
  EXPECT_EQ(firstLine(shared->updateHover(nullptr)), "");
  EXPECT_TRUE(takeEvents().empty());
}

TEST_F(HoverTest, DisabledAndDestroyedViews)
{
  // A disabled view still joins the chain but, as the expected events show, gets no mouse-enter
  // when the pointer goes inside it.
  RecView* off = rview(p, "off", {{"is-disabled", "1"}});
  RecView* inside = rview(off, "inside");
  takeEvents();
  EXPECT_EQ(firstLine(shared->updateHover(inside)), "");
  EXPECT_EQ(takeEvents(), (std::vector<std::string>{"p:mouse-enter", "r:mouse-enter", "off:mouse-top-exit",
                                                    "p:mouse-top-exit", "r:mouse-top-exit", "inside:mouse-enter-top"}));
  // Four entries: inside, off, p and r.
  EXPECT_EQ(chain().size(), 4u);
  EXPECT_EQ(firstLine(shared->updateHover(a)), "");
  // Leaving, off hears mouse-exit even though it never heard mouse-enter.
  EXPECT_EQ(takeEvents(), (std::vector<std::string>{"inside:mouse-exit", "off:mouse-exit", "a:mouse-enter",
                                                    "p:mouse-top-exit", "r:mouse-top-exit", "inside:mouse-exit-top",
                                                    "a:mouse-enter-top"}));

  // A hovered view destroyed: its entry resolves to nothing and hears nothing.
  zan::CObject::destroyObject(a);
  // Discards whatever destroying a recorded, so only the hover update's events are checked below.
  takeEvents();
  EXPECT_EQ(firstLine(shared->updateHover(b)), "");
  EXPECT_EQ(takeEvents(),
            (std::vector<std::string>{"b:mouse-enter", "p:mouse-top-exit", "r:mouse-top-exit", "b:mouse-enter-top"}));
}

// A mouse-enter handler on a asks for three more updates while the first is still running. Only
// the last request, d, takes effect: b and c never hear mouse-enter, d ends up as the leaf, and
// both the updating and pending flags are clear afterwards.
TEST_F(HoverTest, RequestsDuringAnUpdateCollapseIntoTheLast)
{
  RecView* c = rview(p, "c");
  RecView* d = rview(p, "d");
  a->hook = [&](RecView*, const char* event, zan::CAttrList*) -> zan::CError* {
    if (std::string(event) == "mouse-enter")
      for (zan::CView* v : {b, c, d})
        if (zan::CError* e = shared->updateHover(v))
          return e;
    return nullptr;
  };
  EXPECT_EQ(firstLine(shared->updateHover(a)), "");
  std::vector<std::string> seen = takeEvents();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "b:mouse-enter"), 0);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "c:mouse-enter"), 0);
  EXPECT_EQ(seen.back(), "d:mouse-enter-top");
  EXPECT_EQ(chain()[0], "ui.r.p.d");
  EXPECT_FALSE(shared->isHoverUpdating);
  EXPECT_FALSE(shared->isHoverPending);
}

TEST_F(HoverTest, FailingHandlerEndsTheUpdate)
{
  // A handler error on mouse-enter stops the update at that event, so p and r never hear theirs.
  a->hook = [](RecView*, const char* event, zan::CAttrList*) -> zan::CError* {
    return std::string(event) == "mouse-enter" ? ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_hover_Fail No.")
                                               : nullptr;
  };
  EXPECT_EQ(firstLine(shared->updateHover(a)), "No.");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"a:mouse-enter"});
  // The chain was already replaced before the failing event, so it keeps a, p and r.
  EXPECT_EQ(chain().size(), 3u); // the new chain stays
  EXPECT_FALSE(shared->isHoverUpdating);
}

TEST_F(HoverTest, HintFollowsTheNearestHintedAncestor)
{
  // The status object is found through the window-status-path attribute of r, and its title
  // receives the hint.
  zan::CObject* status = make(r, "test:probe", "status", {});
  EXPECT_EQ(setAttr(r, "window-status-path", "status"), "");
  EXPECT_EQ(setAttr(p, "hint", "Panel help"), "");
  // a has no hint of its own, so the title comes from p, the nearest ancestor that has one.
  EXPECT_EQ(firstLine(shared->setHintView(a, nullptr)), "");
  EXPECT_EQ(text(shared->hintWindowPath), "ui.r.window-renderer");
  EXPECT_EQ(text(status->getAttrString("title")), "Panel help");
  EXPECT_EQ(setAttr(a, "hint", "Own"), "");
  // refreshHint rereads the hint of the current view, which now has its own.
  EXPECT_EQ(firstLine(shared->refreshHint()), "");
  EXPECT_EQ(text(status->getAttrString("title")), "Own");
  // No view: the window kept, the title cleared.
  EXPECT_EQ(firstLine(shared->setHintView(nullptr, nullptr)), "");
  EXPECT_EQ(text(status->getAttrString("title")), "");

  EXPECT_EQ(setAttr(r, "window-status-path", "nowhere"), "");
  // With a path that names no object the call fails, yet the hinted view is still recorded.
  EXPECT_EQ(firstLine(shared->setHintView(b, nullptr)), "Unable to find window status object.");
  EXPECT_EQ(text(shared->hintViewPath), "ui.r.p.b");
}

TEST_F(HoverTest, PointerHideCounter)
{
  zan::CHeadlessPointer& pointer = zan::headlessPointer();
  // The counter goes negative and logs an error, but the pointer is not touched.
  shared->setCursorVisible(true); // a show without a hide
  EXPECT_EQ(console.lines,
            std::vector<std::string>{"ERROR: Number of cursor hide/show calls mismatch // ui.window-shared-data"});
  EXPECT_EQ(shared->hidInfo.pointerHideCount, -1);
  // Hiding from -1 only brings the count back to 0, so the pointer sees no hide.
  shared->setCursorVisible(false);
  EXPECT_EQ(shared->hidInfo.pointerHideCount, 0);
  EXPECT_EQ(pointer.hideCalls, 0);

  // Through a view, as drags do: nested hides show on the last show.
  a->setCursorVisible(false);
  a->setCursorVisible(false);
  a->setCursorVisible(true);
  EXPECT_TRUE(shared->hidInfo.pointerHidden);
  EXPECT_EQ(pointer.hideCalls, 1);
  EXPECT_EQ(pointer.showCalls, 0);
  a->setCursorVisible(true);
  EXPECT_FALSE(shared->hidInfo.pointerHidden);
  EXPECT_EQ(pointer.showCalls, 1);

  console.lines.clear();
  // Not hidden, so nothing is logged and no show call is made.
  shared->showCursorForced();
  EXPECT_TRUE(console.lines.empty());
  EXPECT_EQ(pointer.showCalls, 1);
  shared->setCursorVisible(false);
  shared->setCursorVisible(false);
  // While hidden, the forced show logs, resets the count to 0 and makes one show call.
  shared->showCursorForced();
  EXPECT_EQ(console.lines, std::vector<std::string>{"Cursor is hidden in showCursorForced() // ui.window-shared-data"});
  EXPECT_EQ(shared->hidInfo.pointerHideCount, 0);
  EXPECT_FALSE(shared->hidInfo.pointerHidden);
  EXPECT_EQ(pointer.showCalls, 2);
}

TEST_F(HoverTest, RefreshHoverAsksTheHitTest)
{
  // A view that changes visibility while under the pointer becomes the hovered one.
  RecView* big = rview(r, "big", {{"width", "100"}, {"height", "100"}});
  lay(r);
  // Puts the pointer inside big, which is laid out 100 by 100 under r.
  shared->hidInfo.x = 5;
  shared->hidInfo.y = 5;
  ASSERT_EQ(shared->hitTestView(rendererOf(r), false, false), big);
  // A view under the pointer that refreshes its hover becomes the chain's leaf.
  EXPECT_EQ(firstLine(big->refreshHover()), "");
  EXPECT_EQ(chain()[0], "ui.r.big");
  takeEvents();
  EXPECT_EQ(firstLine(a->refreshHover()), ""); // not under the pointer
  EXPECT_TRUE(takeEvents().empty());
}

} // namespace
