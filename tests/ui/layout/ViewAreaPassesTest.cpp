/*
 * Tests the child placement passes of CViewArea by running them by hand: runDockedPass rebuilds
 * the inline rows, counts flow children, builds the child term lists for the inner box, clears old
 * child expressions and runs the docked pass, and runFlowPasses adds the inline pass. Between
 * passes boxOf reads the four box terms, which the docked and inline passes shrink as they place
 * children. Placed values stay expressions, so a later size change reaches them without another
 * pass. Scroller, overlay, window overlay and match kinds are run through rebuildChildLayout,
 * which does all passes at once.
 */
#include "Sources/UI/Layout/ViewArea.h"

#include "tests/ui/layout/LayoutTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

using zan::CViewArea;
using zan::CViewAreaSolver;
using layouttest::AreaTree;
using layouttest::give;
using layouttest::placed;
using layouttest::valueOf;

namespace {

using Rect = std::vector<double>;

// A root box of the given size, children placed by hand-run passes, so the
// box term lists can be read between the passes.
struct PassWorld
{
  AreaTree tree;
  CViewArea* root = tree.add(nullptr);
  CViewAreaSolver& solver = *root->solver();

  // Fixes the root's size, which is the box the root's passes share out.
  void box(double width, double height)
  {
    root->setFixedWidth(width);
    root->setFixedHeight(height);
  }

  // Adds a child under parent, or under the root when none is given, with a placement kind and a
  // fixed size.
  CViewArea* child(int32_t kind, double width, double height, CViewArea* parent = nullptr)
  {
    CViewArea* area = tree.add(parent ? parent : root);
    area->setPlacement(kind);
    area->setFixedWidth(width);
    area->setFixedHeight(height);
    return area;
  }

  // The rebuild up to the inline pass: the term lists then hold the box
  // that is left.
  void runDockedPass(CViewArea* parent)
  {
    // The steps run in this order; buildChildTermLists(true) sets up the term lists for the inner
    // box, which the docked pass then shrinks.
    parent->rebuildInlineRows();
    parent->updateFlowChildCount();
    parent->buildChildTermLists(true);
    parent->clearChildExpressions();
    parent->layoutDockedChildren();
  }
  void runFlowPasses(CViewArea* parent)
  {
    runDockedPass(parent);
    parent->layoutInlineChildren();
  }

  Rect boxOf(CViewArea* parent)
  {
    // Evaluates the four box term lists in the order left, top, width, height.
    return {valueOf(parent, parent->boxLeft()), valueOf(parent, parent->boxTop()),
            valueOf(parent, parent->boxWidth()), valueOf(parent, parent->boxHeight())};
  }
};

struct PassTest : testing::Test, PassWorld
{
};

// --- docked pass -------------------------------------------------------------------------

TEST_F(PassTest, DockedChildrenTakeTheirOuterSizesOutOfTheBox)
{
  box(200, 100);
  CViewArea* top = child(CViewArea::kPlaceTop, 0, 20);
  top->setWidthFull();
  CViewArea* hidden = child(CViewArea::kPlaceLeft, 30, 30);
  hidden->setVisible(false);
  child(CViewArea::kPlaceOverlay, 30, 30);
  CViewArea* left = child(CViewArea::kPlaceLeft, 50, 0);
  left->setHeightFull();

  // Only the term lists and the docked pass are run; with no inner borders the box starts as the
  // root's whole 200 × 100.
  root->buildChildTermLists(true);
  EXPECT_EQ(boxOf(root), (Rect{0, 0, 200, 100}));
  root->clearChildExpressions();
  root->layoutDockedChildren();
  // top takes its 20 off the box's top; the hidden child is passed over and the overlay is no
  // docked kind; left is offered the 80 that remain and takes 50 off the box's left, leaving 50,
  // 20, 150, 80.
  EXPECT_EQ(placed(top), (Rect{0, 0, 200, 20}));
  EXPECT_EQ(left->value(CViewArea::kAvailableHeight), 80);
  EXPECT_EQ(placed(left), (Rect{0, 20, 50, 80}));
  EXPECT_EQ(boxOf(root), (Rect{50, 20, 150, 80}));
  EXPECT_TRUE(hidden->quantityRecord(CViewArea::kPlacementX)->expression.isEmpty());

  // Expressions, not numbers: the box follows a later change at once.
  top->setFixedHeight(30);
  EXPECT_EQ(placed(left), (Rect{0, 30, 50, 70}));
  EXPECT_EQ(boxOf(root), (Rect{50, 30, 150, 70}));
}

TEST_F(PassTest, ChildrenDockedAlikeShareOneSizingSnapshot)
{
  struct Case
  {
    const char* name;
    bool sameHeightMode;
    double secondAvailable;
    double secondWidth;
  };
  const Case cases[] = {
    {"same direction and modes", true, 200, 140},
    {"another height mode takes a fresh snapshot", false, 140, 98},
  };
  for (const Case& c : cases) {
    PassWorld t;
    t.box(200, 100);
    // a takes 0.3 of the offered 200, so b starts at x 60 in both cases.
    CViewArea* a = t.child(CViewArea::kPlaceLeft, 0, 0);
    a->setWidthFraction(0.3);
    a->setHeightFull();
    CViewArea* b = t.child(CViewArea::kPlaceLeft, 0, 10);
    b->setWidthFraction(0.7);
    if (c.sameHeightMode)
      b->setHeightFull();
    t.runFlowPasses(t.root);
    // With the same height mode b shares a's snapshot of 200 and takes 0.7 × 200 = 140; otherwise
    // it gets a fresh snapshot of 200 − 60 = 140 and takes 0.7 × 140 = 98.
    EXPECT_EQ(a->value(CViewArea::kAvailableWidth), 200) << c.name;
    EXPECT_EQ(b->value(CViewArea::kAvailableWidth), c.secondAvailable) << c.name;
    EXPECT_EQ(b->value(CViewArea::kPlacementX), 60) << c.name;
    EXPECT_EQ(b->value(CViewArea::kWidth), c.secondWidth) << c.name;
  }
}

TEST_F(PassTest, DockedChildrenAlignWithinTheOfferedBox)
{
  // Box x 10, width 180; the child's outer width is 2 + 52 + 3 = 57.
  struct Case
  {
    int32_t kind;
    int32_t alignment;
    double x;
  };
  const Case cases[] = {
    {CViewArea::kPlaceFull, -1, 12},
    {CViewArea::kPlaceFull, 0, 74}, // round(10 + 2 + 61.5)
    {CViewArea::kPlaceFull, 1, 135},
    {CViewArea::kPlaceTop, 1, 135},
    {CViewArea::kPlaceRight, -1, 135}, // the outer right edge on the box's, whatever the alignment
    {CViewArea::kPlaceRight, 0, 135},
    {CViewArea::kPlaceLeft, 1, 12},
  };
  for (const Case& c : cases) {
    PassWorld t;
    t.box(200, 100);
    t.root->setInnerBorderLeft(10);
    t.root->setInnerBorderRight(10);
    CViewArea* area = t.child(c.kind, 52, 20);
    area->setOuterBorderLeft(2);
    area->setOuterBorderRight(3);
    area->setAlignmentH(c.alignment);
    t.runFlowPasses(t.root);
    EXPECT_EQ(area->value(CViewArea::kX), c.x) << c.kind << " " << c.alignment;
  }

  // Vertically: a bottom child's outer bottom edge lies on the box's.
  box(200, 100);
  CViewArea* bottom = child(CViewArea::kPlaceBottom, 50, 21);
  bottom->setOuterBorderBottom(4);
  bottom->setAlignmentV(-1);
  runDockedPass(root);
  // 100 − 4 − 21 = 75; the box keeps its top and loses the bottom child's outer height of 25.
  EXPECT_EQ(bottom->value(CViewArea::kY), 75);
  EXPECT_EQ(boxOf(root), (Rect{0, 0, 200, 75}));
}

// --- inline pass -----------------------------------------------------------------------------

TEST_F(PassTest, InlineRowsAlignAsABlockAndAlongTheirLength)
{
  struct Case
  {
    int32_t alignment; // inline alignment, both ways
    Rect first;        // x and y of the two children
    Rect second;
    double boxTopAfter;
  };
  const Case cases[] = {
    {-1, {0, 5}, {20, 0}, 20},
    {0, {25, 20}, {45, 15}, 35}, // block shift rounded, row shift not
    {1, {50, 35}, {70, 30}, 50},
  };
  for (const Case& c : cases) {
    // Row length 20 + 30 = 50 and thickness 20; a, 10 high, sits 5 down in the row. Alignment 0
    // shifts the row by (100 − 50) / 2 = 25 across and (50 − 20) / 2 = 15 down; alignment 1 by 50
    // and 30.
    PassWorld t;
    t.box(100, 50);
    t.root->setInlineAlignmentH(c.alignment);
    t.root->setInlineAlignmentV(c.alignment);
    CViewArea* a = t.child(CViewArea::kPlaceInline, 20, 10);
    // The hidden child takes no room: b follows a at 20, not after another 40.
    t.child(CViewArea::kPlaceInline, 40, 40)->setVisible(false); // skipped, the cursor goes on
    CViewArea* b = t.child(CViewArea::kPlaceInline, 30, 20);
    t.runFlowPasses(t.root);
    EXPECT_EQ((Rect{a->value(CViewArea::kX), a->value(CViewArea::kY)}), c.first) << c.alignment;
    EXPECT_EQ((Rect{b->value(CViewArea::kX), b->value(CViewArea::kY)}), c.second) << c.alignment;
    // The box moved past the row; its height lost only the row.
    EXPECT_EQ(t.boxOf(t.root)[1], c.boxTopAfter) << c.alignment;
    EXPECT_EQ(t.boxOf(t.root)[3], 30) << c.alignment;
  }
}

TEST_F(PassTest, InlineChildrenAlignAcrossTheirRow)
{
  box(100, 50);
  root->setInlineAlignmentV(-1);
  // tall sets the row thickness to 20, so bottomAligned lands at 20 − 2 − 6 = 12.
  CViewArea* tall = child(CViewArea::kPlaceInline, 10, 20);
  CViewArea* topAligned = child(CViewArea::kPlaceInline, 10, 6);
  topAligned->setAlignmentV(-1);
  CViewArea* bottomAligned = child(CViewArea::kPlaceInline, 10, 6);
  bottomAligned->setAlignmentV(1);
  bottomAligned->setOuterBorderBottom(2);
  runFlowPasses(root);
  EXPECT_EQ(tall->value(CViewArea::kY), 0);
  EXPECT_EQ(topAligned->value(CViewArea::kY), 0);
  EXPECT_EQ(bottomAligned->value(CViewArea::kY), 12); // its outer bottom edge on the row's bottom
}

TEST_F(PassTest, InlineRowsStartInTheBoxTheDockedChildrenLeft)
{
  // The docked children leave the box 50, 20, 150, 80, and the rows start at its top left corner.
  box(200, 100);
  root->setInlineAlignmentH(-1);
  root->setInlineAlignmentV(-1);
  CViewArea* top = child(CViewArea::kPlaceTop, 0, 20);
  top->setWidthFull();
  CViewArea* left = child(CViewArea::kPlaceLeft, 50, 0);
  left->setHeightFull();
  CViewArea* a = child(CViewArea::kPlaceInline, 20, 10);
  a->setOuterBorderRight(5);
  CViewArea* b = child(CViewArea::kPlaceInline, 30, 10);
  CViewArea* c = child(CViewArea::kPlaceInline, 30, 12);
  c->setNewInlineRow(true);
  runFlowPasses(root);
  // b follows a's outer right edge at 50 + 20 + 5 = 75; c opens a second row at 20 + 10 = 30, and
  // the box then starts below both rows at 30 + 12 = 42 with 100 − 42 = 58 left.
  EXPECT_EQ(placed(a), (Rect{50, 20, 20, 10}));
  EXPECT_EQ(placed(b), (Rect{75, 20, 30, 10}));
  EXPECT_EQ(placed(c), (Rect{50, 30, 30, 12}));
  EXPECT_EQ(boxOf(root), (Rect{50, 42, 150, 58}));
  // Every inline child measures against the whole inline box.
  EXPECT_EQ(c->value(CViewArea::kAvailableWidth), 150);
  EXPECT_EQ(c->value(CViewArea::kAvailableHeight), 80);
}

TEST_F(PassTest, VerticalRowsAreColumnsFromLeftToRight)
{
  box(100, 50);
  root->setInlineVertical(true);
  root->setInlineAlignmentH(-1);
  root->setInlineAlignmentV(-1);
  // The first column holds a and b, 20 + 2 + 10 = 32 long and 15 thick; c opens a second column at
  // x 15, after which the box starts at 15 + 20 = 35 and keeps 65.
  CViewArea* a = child(CViewArea::kPlaceInline, 10, 20);
  CViewArea* b = child(CViewArea::kPlaceInline, 15, 10);
  b->setOuterBorderTop(2);
  CViewArea* c = child(CViewArea::kPlaceInline, 20, 5);
  c->setNewInlineRow(true);
  runFlowPasses(root);
  EXPECT_EQ(placed(a), (Rect{3, 0, 10, 20})); // round(half of 15 − 10) across the column
  // b starts below a's 20 plus its own outer top of 2.
  EXPECT_EQ(placed(b), (Rect{0, 22, 15, 10}));
  EXPECT_EQ(placed(c), (Rect{15, 0, 20, 5}));
  EXPECT_EQ(boxOf(root), (Rect{35, 0, 65, 50}));
}

// --- overlay pass ------------------------------------------------------------------------------

TEST_F(PassTest, ScrollersSitOnTheScrollAreaWhileOverlaysMoveWithItsContent)
{
  box(400, 300);
  CViewArea* scroll = tree.add(root, true);
  give(scroll, CViewArea::kWidth, 200);
  give(scroll, CViewArea::kHeight, 100);
  scroll->setScrollerWidth(12);
  scroll->setScrollerHeight(12);
  CViewArea* bar = child(CViewArea::kPlaceScrollerH, 0, 12, scroll);
  bar->setWidthFull();
  CViewArea* column = child(CViewArea::kPlaceScrollerV, 12, 0, scroll);
  column->setHeightFull();
  CViewArea* corner = child(CViewArea::kPlaceScrollerP, 12, 12, scroll);
  CViewArea* overlay = child(CViewArea::kPlaceOverlay, 20, 10, scroll);
  overlay->setOuterBorderLeft(3);
  overlay->setOuterBorderTop(4);
  scroll->rebuildChildLayout();

  // The horizontal bar is offered 200 − 12 = 188 and placed along the bottom at 100 − 12 = 88; the
  // vertical column takes 88 of height at x 188, and the corner fills 188, 88.
  EXPECT_EQ(bar->value(CViewArea::kPlacementWidth), 188);
  EXPECT_EQ(bar->value(CViewArea::kAvailableWidth), 188);
  EXPECT_EQ(placed(bar), (Rect{0, 88, 188, 12}));
  EXPECT_EQ(column->value(CViewArea::kPlacementHeight), 88);
  EXPECT_EQ(placed(column), (Rect{188, 0, 12, 88}));
  EXPECT_EQ(placed(corner), (Rect{188, 88, 12, 12}));
  EXPECT_EQ(placed(overlay), (Rect{3, 4, 20, 10}));

  scroll->setOffsetY(0.5); // half of the 88 visible
  // The overlay moves with the content, 4 − 0.5 × 88 = −40, while the bar stays put; moving the
  // scroll area to x 7 moves the corner to 7 + 188 = 195.
  EXPECT_EQ(overlay->value(CViewArea::kY), -40);
  EXPECT_EQ(bar->value(CViewArea::kY), 88);
  give(scroll, CViewArea::kX, 7);
  EXPECT_EQ(corner->value(CViewArea::kX), 195);
}

TEST_F(PassTest, WindowOverlaysAreOfferedTheWholeWindow)
{
  box(400, 300);
  // outer and inner have kind none and keep their hand-set positions; inner sits at x 30 inside
  // outer.
  CViewArea* outer = child(CViewArea::kPlaceNone, 50, 40);
  CViewArea* inner = child(CViewArea::kPlaceNone, 20, 10, outer);
  give(inner, CViewArea::kX, 30);
  CViewArea* overlay = tree.add(inner);
  overlay->setPlacement(CViewArea::kPlaceWindowOverlay);
  overlay->setWidthFull();
  overlay->setHeightFull();
  overlay->setOuterBorderLeft(5);
  inner->rebuildChildLayout();
  // The overlay is offered the root's 400 × 300 though its parent is 20 × 10, and its outer left
  // border of 5 leaves 395 of width.
  EXPECT_EQ(overlay->value(CViewArea::kPlacementWidth), 400);
  EXPECT_EQ(placed(overlay), (Rect{5, 0, 395, 300}));
}

TEST_F(PassTest, MatchChildrenCopyTheirTargetsRectangle)
{
  box(400, 300);
  CViewArea* target = child(CViewArea::kPlaceNone, 60, 25);
  give(target, CViewArea::kX, 11);
  give(target, CViewArea::kY, 12);
  CViewArea* holder = child(CViewArea::kPlaceNone, 100, 100);
  CViewArea* follower = child(CViewArea::kPlaceNone, 5, 5, holder);
  EXPECT_TRUE(follower->setMatchTarget(target));
  follower->setPlacement(CViewArea::kPlaceMatch);
  CViewArea* loose = child(CViewArea::kPlaceMatch, 5, 5, holder);
  give(loose, CViewArea::kX, 8);
  holder->rebuildChildLayout();
  // The follower takes its target's position and size though its parent is holder, and a later
  // move or resize of the target reaches it without another pass; loose has the match kind but no
  // target and keeps its given x 8.
  EXPECT_EQ(placed(follower), (Rect{11, 12, 60, 25}));
  EXPECT_EQ(follower->value(CViewArea::kPlacementWidth), 400); // offered the root
  EXPECT_EQ(placed(loose), (Rect{8, 0, 5, 5}));               // no target: left where it was

  give(target, CViewArea::kX, 40);
  target->setFixedHeight(33);
  EXPECT_EQ(placed(follower), (Rect{40, 12, 60, 33}));
}

} // namespace
