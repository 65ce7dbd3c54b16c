/*
 * Exercises the whole layout update loop: each test builds a tree through AreaTree, sets
 * quantities with give or the setters, runs root->updateLayout(), and reads the rectangles that
 * each area's recording handler was handed. LoopWorld holds the tree, its root and the root's
 * solver, and LoopTest mixes it into a gtest fixture; a test can also build its own LoopWorld per
 * case. The solver's changed, content-size, redraw and child-layout lists are read with listOf and
 * emptied with drainLists between steps, so each check sees only what one step filed. The tests
 * cover scale changes, failing handlers, the cycle limit, nested updates, clipping, hiding, redraw
 * requests and match targets.
 */
#include "Sources/UI/Layout/ViewArea.h"

#include "tests/core/ConsoleCapture.h"
#include "tests/ui/layout/LayoutTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zan::CError;
using zan::CLayoutRect;
using zan::CViewArea;
using zan::CViewAreaSolver;
using layouttest::AreaTree;
using layouttest::give;
using layouttest::handlerOf;
using layouttest::listOf;
using layouttest::rectOf;

namespace {

using Areas = std::vector<CViewArea*>;
using Rect = std::vector<double>;

// Areas of kind none keep the positions given by hand; the loop places them
// and clips them by their ancestors.
struct LoopWorld
{
  // Members are initialized in declaration order, so the tree exists before the root is added to
  // it, and the root exists before its solver is read; reordering these members would use them
  // before they are built.
  AreaTree tree;
  CViewArea* root = tree.add(nullptr);
  CViewAreaSolver& solver = *root->solver();

  // Adds an area under parent, with scroll support when scroll is set, and gives it a hand-set
  // rectangle as four plain values; the tree keeps ownership of the returned area.
  CViewArea* area(CViewArea* parent, double x, double y, double width, double height, bool scroll = false)
  {
    CViewArea* a = tree.add(parent, scroll);
    give(a, CViewArea::kX, x);
    give(a, CViewArea::kY, y);
    give(a, CViewArea::kWidth, width);
    give(a, CViewArea::kHeight, height);
    return a;
  }

  // Runs one full update from the root. ASSERT_EQ in a void helper returns only from the helper,
  // so the calling test goes on after a failure; the message shows the error's text.
  void update()
  {
    CError* e = root->updateLayout();
    ASSERT_EQ(e, nullptr) << CError::getText(e).narrow();
  }

  // These read the newest record of the area's recording handler, so lastClip and lastTotal need
  // the area to have been updated at least once; updateCount lets a test check whether a handler
  // was called at all.
  static Rect lastClip(CViewArea* a) { return rectOf(handlerOf(a).updates.back().clip); }
  static Rect lastTotal(CViewArea* a) { return rectOf(handlerOf(a).updates.back().total); }
  static size_t updateCount(CViewArea* a) { return handlerOf(a).updates.size(); }
};

struct LoopTest : testing::Test, LoopWorld
{
};

// Each call makes a new error; the tests destroy the one updateLayout hands back with
// CError::destroy.
CError* failure()
{
  return ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_handler_Failed Handler failed.");
}

// --- the loop --------------------------------------------------------------------------

TEST_F(LoopTest, AWholeTreeIsLaidOutAndFollowsAScaleChange)
{
  // Root 200 × 100 with inline rows starting at the top left, a full-width top strip 20 high, and
  // two 30 × 30 inline knobs that form one row below the strip, so the second knob sits at x 30, y
  // 20.
  root->setFixedWidth(200);
  root->setFixedHeight(100);
  root->setInlineAlignmentH(-1);
  root->setInlineAlignmentV(-1);
  CViewArea* top = tree.add(root);
  top->setPlacement(CViewArea::kPlaceTop);
  top->setWidthFull();
  top->setFixedHeight(20);
  CViewArea* knobs[2];
  for (CViewArea*& knob : knobs) {
    knob = tree.add(root);
    knob->setPlacement(CViewArea::kPlaceInline);
    knob->setFixedWidth(30);
    knob->setFixedHeight(30);
  }
  update();
  EXPECT_EQ(lastTotal(root), (Rect{0, 0, 200, 100}));
  EXPECT_EQ(lastTotal(top), (Rect{0, 0, 200, 20}));
  EXPECT_EQ(lastClip(knobs[1]), (Rect{30, 20, 30, 30}));
  EXPECT_EQ(root->value(CViewArea::kCompactWidth), 60); // the full-width top child adds no width
  // The compact height stacks the strip and the row: 20 + 30 = 50.
  EXPECT_EQ(root->value(CViewArea::kCompactHeight), 50);
  // The first update files root, strip and both knobs for redraw: 4 entries.
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kRedrawList).size(), 4u);

  // Nothing filed: nothing called.
  layouttest::drainLists(solver);
  const size_t before = updateCount(top);
  update();
  EXPECT_EQ(updateCount(top), before);
  EXPECT_EQ(solver.list(CViewAreaSolver::kRedrawList), nullptr);

  // A pixel scale of 2 doubles every pixel value: the root becomes 400 × 200 and the second knob
  // moves to 60, 40 at 60 × 60.
  root->setPixelScale(2, 1);
  update();
  EXPECT_EQ(lastTotal(root), (Rect{0, 0, 400, 200}));
  EXPECT_EQ(lastClip(knobs[1]), (Rect{60, 40, 60, 60}));
}

TEST_F(LoopTest, ContentSizesAreMeasuredAndTheNextCyclePlacesThem)
{
  CViewArea* text = area(root, 0, 0, 0, 10);
  text->setWidthCompact();
  update();
  // The handler is set after the first update, so only the marked content change calls it; it
  // answers by setting the compact width to 42, and the same updateLayout call then places the
  // area at that width in its next cycle.
  handlerOf(text).onCompactSize = [&] {
    text->setCompactWidth(42);
    return nullptr;
  };
  solver.markContentChanged(text);
  update();
  EXPECT_EQ(handlerOf(text).compactSizeCalls, 1);
  EXPECT_EQ(lastTotal(text), (Rect{0, 0, 42, 10}));
  EXPECT_TRUE(listOf(solver, CViewAreaSolver::kContentSizeList).empty());
}

TEST_F(LoopTest, FailuresAreReturnedAndWhatWaitedIsFiledAgain)
{
  CViewArea* a = area(root, 0, 0, 10, 10);
  CViewArea* b = area(root, 0, 0, 20, 10);
  update();
  // Both a and b are filed by new x values while a's handler now fails.
  handlerOf(a).onUpdate = [] { return failure(); };
  give(a, CViewArea::kX, 1);
  give(b, CViewArea::kX, 2);
  CError* e = root->updateLayout();
  ASSERT_NE(e, nullptr);
  // The text is read before the error is destroyed; besides the handler's message the test expects
  // it to name LayoutUpdate.cpp.
  const std::string text = CError::getText(e).narrow();
  CError::destroy(e);
  EXPECT_NE(text.find("Handler failed."), std::string::npos);
  EXPECT_NE(text.find("LayoutUpdate.cpp"), std::string::npos);
  // b waited behind a: no stale run marker, filed for the next update.
  EXPECT_EQ(b->runMarker(CViewAreaSolver::kChangedList), nullptr);
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kChangedList), Areas{b});
  // With the handler cleared, the refiled b is placed at its new x of 2.
  handlerOf(a).onUpdate = nullptr;
  update();
  EXPECT_EQ(lastTotal(b), (Rect{2, 0, 20, 10}));

  // The same for contents.
  handlerOf(a).onCompactSize = [] { return failure(); };
  // b is marked before a, yet a's failing measure still leaves b unmeasured, without a run marker
  // and filed again by itself.
  solver.markContentChanged(b);
  solver.markContentChanged(a);
  e = root->updateLayout();
  ASSERT_NE(e, nullptr);
  CError::destroy(e);
  EXPECT_EQ(b->runMarker(CViewAreaSolver::kContentSizeList), nullptr);
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kContentSizeList), Areas{b});
}

TEST_F(LoopTest, HandlersThatNeverSettleStopTheLoopAfterItsCycleLimit)
{
  CViewArea* a = area(root, 0, 0, 10, 10);
  CViewArea* b = area(root, 0, 0, 10, 10);
  update();
  // Each widens the other: every cycle files one of them again.
  handlerOf(a).onUpdate = [&] {
    give(b, CViewArea::kWidth, b->value(CViewArea::kWidth) + 1);
    return nullptr;
  };
  handlerOf(b).onUpdate = [&] {
    give(a, CViewArea::kWidth, a->value(CViewArea::kWidth) + 1);
    return nullptr;
  };
  // ConsoleCapture collects the text the loop writes once it gives up.
  ConsoleCapture console;
  // Widening a to 11 files a and starts the chain: each cycle runs one handler, which files the
  // other area.
  give(a, CViewArea::kWidth, 11);
  update();
  EXPECT_EQ(console.texts(), std::vector<std::string>{"Layout update stopped after 1000 cycles"});
  // The first update called each handler once (2); the stopped update added one call per cycle, up
  // to kMaxLayoutCycles.
  EXPECT_EQ(updateCount(a) + updateCount(b), 2u + CViewArea::kMaxLayoutCycles);
  // What is filed waits for the next update.
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kChangedList).size(), 1u);
}

// A handler may run a whole update itself. An area the outer update still
// holds is placed by the nested one, once, and may then go away before the
// outer update would have reached it.
TEST_F(LoopTest, NestedUpdatesTakeOverWhatTheOuterOneHolds)
{
  CViewArea* a = area(root, 0, 0, 10, 10);
  CViewArea* b = area(root, 0, 0, 10, 10);
  CViewArea* c = area(root, 0, 0, 10, 10);
  update();
  // The handler record is taken before c is destroyed, so its updates can still be counted without
  // going through c.
  layouttest::RecordingHandler& cOwner = handlerOf(c);
  bool nested = false;
  // nested keeps the handler from starting yet another update when the nested one calls it again;
  // the first call moves c, runs the inner update, destroys c and passes the inner update's result
  // on.
  handlerOf(a).onUpdate = [&]() -> CError* {
    if (nested)
      return nullptr;
    nested = true;
    give(c, CViewArea::kX, 5);
    CError* e = root->updateLayout();
    tree.destroy(c);
    return e;
  };
  give(a, CViewArea::kX, 1);
  give(b, CViewArea::kY, 1);
  give(c, CViewArea::kY, 1);
  const size_t cBefore = cOwner.updates.size();
  update();
  // c gets exactly one new update, from the nested run, combining the inner x of 5 with the outer
  // y of 1; b, also held by the outer update, is still placed.
  EXPECT_EQ(cOwner.updates.size(), cBefore + 1);
  EXPECT_EQ(rectOf(cOwner.updates.back().total), (Rect{5, 1, 10, 10}));
  EXPECT_EQ(lastTotal(b), (Rect{0, 1, 10, 10}));
}

// --- placement ------------------------------------------------------------------------------

TEST_F(LoopTest, SpreadGrowsANonEmptyBoxByRoundedScaledAmounts)
{
  give(root, CViewArea::kWidth, 1000);
  give(root, CViewArea::kHeight, 1000);
  CViewArea* a = area(root, 10, 10, 100, 50);
  CViewArea* empty = area(root, 10, 10, 0, 50);
  // Spread is given in pixels and stored divided by the scale: 3 / 1.5 = 2.
  root->setPixelScale(1.5, 1);
  a->setSpreadLeft(3); // stored as 2
  empty->setSpreadLeft(3);
  update();
  // The left spread of 3 pixels moves x from 10 to 7 and widens 100 to 103 in both rectangles; the
  // zero-width area is not grown.
  EXPECT_EQ(lastClip(a), (Rect{7, 10, 103, 50}));
  EXPECT_EQ(lastTotal(a), (Rect{7, 10, 103, 50}));
  EXPECT_EQ(lastClip(empty), (Rect{10, 10, 0, 50}));

  // The stored spread follows the scale: 2 × 2.25 = 4.5 rounds to 5.
  root->setPixelScale(2.25, 1);
  // markChanged makes a recompute with the new scale, so x becomes 10 − 5 = 5.
  solver.markChanged(a);
  update();
  EXPECT_EQ(lastClip(a)[0], 5);
}

TEST_F(LoopTest, UnclipLevelsChooseTheAncestorsThatClip)
{
  struct Case
  {
    const char* name;
    int32_t level;
    Rect clip;
  };
  // root 300 × 300 ⊃ scroll 200 × 200 ⊃ parent 100 × 100 (inner border 10) ⊃ child 250 × 250.
  const Case cases[] = {
    {"every ancestor, the parent by its inner box", 0, {10, 10, 80, 80}},
    {"the parent passed over", 1, {0, 0, 200, 200}},
    {"the parent and the scroll area passed over", 2, {0, 0, 250, 250}},
    {"only ancestors with scroll support", -1, {0, 0, 200, 200}},
    {"only the root", -2, {0, 0, 250, 250}},
    {"below -2: as 0", -7, {10, 10, 80, 80}},
  };
  // Each case builds its own LoopWorld, so the cases share no areas or lists.
  for (const Case& c : cases) {
    LoopWorld t;
    give(t.root, CViewArea::kWidth, 300);
    give(t.root, CViewArea::kHeight, 300);
    CViewArea* scroll = t.area(t.root, 0, 0, 200, 200, true);
    CViewArea* parent = t.area(scroll, 0, 0, 100, 100);
    parent->setInnerBorderLeft(10);
    parent->setInnerBorderTop(10);
    parent->setInnerBorderRight(10);
    parent->setInnerBorderBottom(10);
    CViewArea* child = t.area(parent, 0, 0, 250, 250);
    // The child's own rectangle is always 250 × 250 at 0, 0, so the level only chooses which
    // ancestor boxes cut it down; level 2 and -2 reach the 300 × 300 root, which leaves it whole.
    child->setUnclipLevel(c.level);
    t.update();
    EXPECT_EQ(lastClip(child), c.clip) << c.name;
    EXPECT_EQ(lastTotal(child), (Rect{0, 0, 250, 250})) << c.name;
  }
}

TEST_F(LoopTest, PlacementKindsChangeWhatTheParentClipsBy)
{
  give(root, CViewArea::kWidth, 300);
  give(root, CViewArea::kHeight, 300);
  // The parent's inner box spans x 30 to 120 and y 20 to 120, because of its left inner border of
  // 10.
  CViewArea* parent = area(root, 20, 20, 100, 100);
  parent->setInnerBorderLeft(10);
  // plain keeps its hand-set 0, 0, 60, 60 and is cut by the inner box to x 30..60, y 20..60.
  CViewArea* plain = area(parent, 0, 0, 60, 60);
  CViewArea* overlay = area(parent, 0, 0, 60, 60);
  overlay->setPlacement(CViewArea::kPlaceOverlay);
  // overlay starts at the parent's x 20 − 15 = 5, so the parent's whole box leaves it x 20..65.
  overlay->setOuterBorderLeft(-15); // placed at x 5
  CViewArea* window = area(parent, 0, 0, 60, 60);
  window->setPlacement(CViewArea::kPlaceWindowOverlay); // placed at the root's corner
  // The scroll area sits at y 150 with a vertical scroller strip 10 wide, leaving x 0..90 for its
  // content.
  CViewArea* scroll = area(root, 0, 150, 100, 100, true);
  scroll->setScrollerWidth(10);
  CViewArea* bar = area(scroll, 0, 0, 10, 100);
  bar->setPlacement(CViewArea::kPlaceScrollerV); // placed at x 90
  // content's hand-set rectangle lies wholly in the strip, so its visible part is empty.
  CViewArea* content = area(scroll, 90, 150, 10, 100);
  update();
  EXPECT_EQ(lastClip(plain), (Rect{30, 20, 30, 40}));   // the parent's inner box
  EXPECT_EQ(lastClip(overlay), (Rect{20, 20, 45, 60})); // the parent's whole box
  EXPECT_EQ(lastClip(window), (Rect{0, 0, 60, 60}));    // the root alone
  EXPECT_EQ(lastClip(bar), (Rect{90, 150, 10, 100}));   // into the scroller strip
  EXPECT_EQ(lastClip(content), (Rect{90, 150, 0, 0}));  // not beyond the visible part
}

TEST_F(LoopTest, HiddenAreasGetZeroRectanglesAndNoRedraw)
{
  give(root, CViewArea::kWidth, 100);
  give(root, CViewArea::kHeight, 100);
  CViewArea* a = area(root, 5, 5, 10, 10);
  update();
  a->setVisible(false);
  // Hiding after the first update and then draining lets the loop check that later moves neither
  // redraw nor hand over a rectangle.
  layouttest::drainLists(solver);
  for (double x : {6.0, 7.0}) {
    give(a, CViewArea::kX, x);
    update();
    EXPECT_EQ(lastTotal(a), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(lastClip(a), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(solver.list(CViewAreaSolver::kRedrawList), nullptr);
  }
  // The stored clip stays for when it shows.
  EXPECT_EQ(rectOf(a->clipRect()), (Rect{5, 5, 10, 10}));
  EXPECT_EQ(rectOf(a->totalRect()), (Rect{0, 0, 0, 0}));
  a->setVisible(true);
  update();
  // Showing the area again reports the last hand-set x of 7, not the 5 it had when it was hidden.
  EXPECT_EQ(lastTotal(a), (Rect{7, 5, 10, 10}));
}

TEST_F(LoopTest, AChildListedBeforeItsParentPlacesTheParentFirst)
{
  give(root, CViewArea::kWidth, 300);
  give(root, CViewArea::kHeight, 300);
  CViewArea* parent = area(root, 0, 0, 100, 100);
  CViewArea* child = area(parent, 10, 10, 20, 20);
  update();
  const size_t parentBefore = updateCount(parent);
  const size_t childBefore = updateCount(child);
  // The parent's owner moves the child: the child's second computation sees it.
  handlerOf(parent).onUpdate = [&] {
    give(child, CViewArea::kX, 50);
    return nullptr;
  };
  layouttest::drainLists(solver);
  // child is filed first, then the width change files the parent behind it, giving the order
  // child, parent.
  solver.markChanged(child);
  give(parent, CViewArea::kWidth, 15); // would clip the child where it was
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kChangedList), (Areas{child, parent}));
  // The update still runs the parent's handler first, and its move of the child to x 50 is what
  // the child's one computation uses.
  update();
  EXPECT_EQ(updateCount(parent), parentBefore + 1);
  EXPECT_EQ(updateCount(child), childBefore + 1);
  EXPECT_EQ(lastTotal(child), (Rect{50, 10, 20, 20}));
  EXPECT_EQ(lastClip(child), (Rect{50, 10, 0, 0})); // beyond the parent's new width
}

TEST_F(LoopTest, AnAncestorsNewClipReachesDescendantsWhoseQuantitiesStayed)
{
  give(root, CViewArea::kWidth, 300);
  give(root, CViewArea::kHeight, 300);
  // frame 200 ⊃ panel 100 ⊃ child, plus a level-1 child that reaches past the panel to x 170, and
  // a hidden child.
  CViewArea* frame = area(root, 0, 0, 200, 200);
  CViewArea* panel = area(frame, 0, 0, 100, 100);
  CViewArea* child = area(panel, 10, 10, 80, 80);
  CViewArea* unclipped = area(panel, 20, 20, 150, 50);
  unclipped->setUnclipLevel(1); // clipped by the frame, not the panel
  CViewArea* hidden = area(panel, 0, 0, 10, 10);
  hidden->setVisible(false);
  update();
  EXPECT_EQ(lastClip(child), (Rect{10, 10, 80, 80}));
  EXPECT_EQ(lastClip(unclipped), (Rect{20, 20, 150, 50}));
  const size_t hiddenCalls = updateCount(hidden);

  // Only the frame's own quantities change.
  give(frame, CViewArea::kWidth, 50);
  update();
  EXPECT_EQ(lastClip(panel), (Rect{0, 0, 50, 100}));
  EXPECT_EQ(lastTotal(panel), (Rect{0, 0, 100, 100}));
  EXPECT_EQ(lastClip(child), (Rect{10, 10, 40, 80}));
  EXPECT_EQ(lastTotal(child), (Rect{10, 10, 80, 80}));
  EXPECT_EQ(lastClip(unclipped), (Rect{20, 20, 30, 50}));
  EXPECT_EQ(updateCount(hidden), hiddenCalls);

  // Growing back opens the clips again.
  give(frame, CViewArea::kWidth, 200);
  update();
  EXPECT_EQ(lastClip(child), (Rect{10, 10, 80, 80}));
  EXPECT_EQ(lastClip(unclipped), (Rect{20, 20, 150, 50}));
}

TEST_F(LoopTest, UnchangedAreasCostNoCallUnlessARedrawIsAsked)
{
  CViewArea* a = area(root, 5, 5, 10, 10);
  update();
  const size_t before = updateCount(a);
  // markChanged alone, with no value changed, costs no handler call.
  solver.markChanged(a);
  update();
  EXPECT_EQ(updateCount(a), before);
  layouttest::drainLists(solver);
  a->setUnclipLevel(0); // asks for a redraw
  EXPECT_TRUE(a->needsRedraw());
  update();
  // The requested redraw alone brings one handler call, clears the flag and files a on the redraw
  // list.
  EXPECT_EQ(updateCount(a), before + 1);
  EXPECT_FALSE(a->needsRedraw());
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kRedrawList), Areas{a});
}

// --- match targets ------------------------------------------------------------------------------

TEST_F(LoopTest, ADestroyedMatchTargetLeavesItsFollowersWithoutATarget)
{
  root->setFixedWidth(300);
  root->setFixedHeight(300);
  CViewArea* target = area(root, 10, 20, 30, 40);
  CViewArea* holder = area(root, 0, 0, 100, 100);
  CViewArea* follower = tree.add(holder);
  // setMatchTarget returns true when the link is made; the follower then copies the target's 10,
  // 20, 30, 40.
  ASSERT_TRUE(follower->setMatchTarget(target));
  follower->setPlacement(CViewArea::kPlaceMatch);
  update();
  EXPECT_EQ(lastTotal(follower), (Rect{10, 20, 30, 40}));

  layouttest::drainLists(solver);
  // Destroying the target clears the follower's link and files for child layout the follower's
  // parent, holder, and the target's parent, root.
  tree.destroy(target);
  EXPECT_EQ(follower->matchTarget(), nullptr);
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kChildLayoutList), (Areas{holder, root}));
  // The next rebuild reads nothing of the freed area (ASan would say so).
  update();
  // The new area comes after the freed one, yet the follower keeps its last rectangle instead of
  // taking the new area's 1, 2, 3, 4.
  CViewArea* reused = area(root, 1, 2, 3, 4); // may take the freed variables
  update();
  EXPECT_EQ(rectOf(follower->totalRect()), (Rect{10, 20, 30, 40}));
  (void)reused;
}

TEST_F(LoopTest, FollowersLeaveTheirOldTargets)
{
  CViewArea* first = area(root, 0, 0, 10, 10);
  CViewArea* second = area(root, 0, 0, 10, 10);
  CViewArea* follower = area(root, 0, 0, 10, 10);
  follower->setMatchTarget(first);
  EXPECT_EQ(first->matchFollowers().count(), 1);
  // A new target moves the follower from the first target's list to the second's; destroying the
  // follower takes it off that list too.
  follower->setMatchTarget(second);
  EXPECT_EQ(first->matchFollowers().count(), 0);
  EXPECT_EQ(second->matchFollowers().count(), 1);
  tree.destroy(follower);
  EXPECT_EQ(second->matchFollowers().count(), 0);
  tree.destroy(second); // no follower left to reach

  // A target of another window is refused.
  AreaTree other;
  // A separate AreaTree has its own root; setMatchTarget returns false for it and changes nothing
  // on either side.
  CViewArea* otherRoot = other.add(nullptr);
  EXPECT_FALSE(first->setMatchTarget(otherRoot));
  EXPECT_EQ(first->matchTarget(), nullptr);
  EXPECT_EQ(otherRoot->matchFollowers().count(), 0);
}

} // namespace
