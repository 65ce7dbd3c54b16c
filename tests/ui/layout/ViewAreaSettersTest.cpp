/*
 * Checks the CViewArea setters against one small tree: a root, a plain child and a scrolling
 * child. All three share the root's CViewAreaSolver. Each test writes the inputs the layout loop
 * would supply straight into that solver, calls setters, and reads back three things: the
 * evaluated value, the size mode or expression words recorded for the quantity, and which solver
 * lists the area or its parent was filed on. Most size setters take pixels and store them divided
 * by the drawing scale, so a later setPixelScale call rescales them.
 */
#include "Sources/UI/Layout/ViewArea.h"

#include "tests/core/ConsoleCapture.h"
#include "tests/ui/layout/LayoutTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using zan::CViewArea;
using zan::CViewAreaSolver;
using layouttest::listOf;

namespace {

using Areas = std::vector<CViewArea*>;

// A root with a plain child and a scrolling child.
struct SettersTest : testing::Test
{
  // Members initialise in declaration order, so the tree must come first; the areas are added from
  // it and the solver reference is taken from the root once it exists.
  layouttest::AreaTree tree;
  CViewArea* root = tree.add(nullptr);
  CViewArea* child = tree.add(root);
  // The extra true gives this child scroll support, which the ScrollQuantities tests rely on and
  // the plain child lacks.
  CViewArea* scroller = tree.add(root, true);
  // The solver belongs to the root, and every area in the tree writes its variables into it, so
  // lists and constant counts read here cover all three areas.
  CViewAreaSolver& solver = *root->solver();

  // What the layout loop would fill in.
  void give(CViewArea* area, int32_t k, double v) { solver.setValue(area->quantityVariable(k), v); }
};

// --- size formulas ------------------------------------------------------------------

TEST_F(SettersTest, FixedWidthFollowsTheScaleWithinItsLimits)
{
  // With drawing scale 2 the 400 pixels are kept as 200 scaled units; raising the scale to 3 then
  // reads back 200 × 3 = 600 without calling the setter again.
  root->setPixelScale(2, 1);
  child->setFixedWidth(400);
  EXPECT_EQ(child->value(CViewArea::kWidth), 400);
  EXPECT_EQ(child->sizeMode(CViewArea::kHorizontal), CViewArea::kModeFixed);
  root->setPixelScale(3, 1);
  EXPECT_EQ(child->value(CViewArea::kWidth), 600);
  root->setPixelScale(2, 1);
  // A minimum of 500 lifts the fixed 400 to 500, and a maximum of 450 below that minimum caps it
  // again. The order is applied minimum first, then maximum.
  child->setMinWidth(500);
  EXPECT_EQ(child->value(CViewArea::kWidth), 500);
  child->setMaxWidth(450); // below the minimum: the maximum wins
  EXPECT_EQ(child->value(CViewArea::kWidth), 450);
  // Negative fixed and minimum values both end at 0, not at a negative width.
  child->setFixedWidth(-20);
  child->setMinWidth(-3);
  EXPECT_EQ(child->value(CViewArea::kWidth), 0);
}

TEST_F(SettersTest, RootFixedSizeSnapsToWholePointsAndIsTheWindowSize)
{
  // 301 pixels at scale 2 are 150.5 points, which snap to 151, so the root's width is 302 while
  // its clip rectangle keeps the requested 301.
  root->setPixelScale(2, 2);
  root->setFixedWidth(301);
  EXPECT_EQ(root->value(CViewArea::kWidth), 302);
  EXPECT_EQ(root->clipRect().width, 301);
  root->setFixedHeight(-5);
  EXPECT_EQ(root->value(CViewArea::kHeight), 0);
  EXPECT_EQ(root->clipRect().height, 0);
}

TEST_F(SettersTest, BalancedWidthSharesTheAvailableWidthAmongFlowChildren)
{
  // 300 available shared by 3 flow children is 100, less the 5 + 5 outer borders, giving 90. With
  // a flow count of 0 nothing is divided and the result is 300 − 10 = 290.
  give(root, CViewArea::kFlowChildCount, 3);
  give(child, CViewArea::kAvailableWidth, 300);
  child->setOuterBorderLeft(5);
  child->setOuterBorderRight(5);
  child->setWidthBalanced();
  EXPECT_EQ(child->value(CViewArea::kWidth), 90);
  give(root, CViewArea::kFlowChildCount, 0);
  EXPECT_EQ(child->value(CViewArea::kWidth), 290);

  // The root has no parent to share from, so its balanced height starts from 0 and only the
  // minimum of 20 gives it a size.
  root->setMinHeight(20);
  root->setHeightBalanced();
  EXPECT_EQ(root->value(CViewArea::kHeight), 20);
}

TEST_F(SettersTest, FractionOfTheAvailableWidth)
{
  give(child, CViewArea::kAvailableWidth, 300);
  const struct
  {
    double fraction;
    double width;
  } cases[] = {{0.5, 150}, {1, 300}, {2, 300}, {-1, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    child->setWidthFraction(c.fraction);
    EXPECT_EQ(child->value(CViewArea::kWidth), c.width) << c.fraction;
  }
}

TEST_F(SettersTest, CompactFractionGrowsFromTheParentsCompactWidthUnrounded)
{
  // The parent's compact width 101 times 1.25 gives 126.25, kept unrounded even though it exceeds
  // the 80 available. With factor 1 the value is 101, and once the available width is 120.4 it
  // becomes 120, which is rounded.
  give(root, CViewArea::kCompactWidth, 101);
  give(child, CViewArea::kAvailableWidth, 80);
  child->setWidthCompactFraction(1.25);
  EXPECT_EQ(child->value(CViewArea::kWidth), 126.25);
  child->setWidthCompactFraction(1);
  EXPECT_EQ(child->value(CViewArea::kWidth), 101);
  give(child, CViewArea::kAvailableWidth, 120.4);
  EXPECT_EQ(child->value(CViewArea::kWidth), 120); // rounded with factor 1

  // Without a parent there is no compact width to scale, so the setter records no formula and
  // leaves the horizontal mode at none.
  root->setWidthCompactFraction(2); // no parent to read
  EXPECT_EQ(root->sizeMode(CViewArea::kHorizontal), CViewArea::kModeNone);
  EXPECT_TRUE(root->quantityRecord(CViewArea::kWidth)->expression.isEmpty());
}

TEST_F(SettersTest, CompactAndFullSizesAddBordersAndScroller)
{
  // Borders are given in points and scaled (3 → 6, 1 → 2), while the 12-pixel scroller width stays
  // 12 at this scale, so the compact width is 100 + 6 + 2 + 12 = 120. The same sum becomes the
  // minimum width.
  root->setPixelScale(2, 2);
  give(scroller, CViewArea::kCompactWidth, 100);
  scroller->setInnerBorderLeft(3);  // 6 at this scale
  scroller->setInnerBorderRight(1); // 2
  scroller->setScrollerWidth(12);
  scroller->setWidthCompact();
  EXPECT_EQ(scroller->value(CViewArea::kWidth), 120);
  scroller->setMinWidthCompact();
  EXPECT_EQ(scroller->value(CViewArea::kMinWidth), 120);

  // The full height of 198 comes from the available 200 combined with the top outer border and the
  // scroller height.
  give(scroller, CViewArea::kAvailableHeight, 200);
  scroller->setOuterBorderTop(10);
  scroller->setScrollerHeight(8);
  scroller->setHeightFull();
  EXPECT_EQ(scroller->value(CViewArea::kHeight), 198);

  give(root, CViewArea::kCompactWidth, 100.6);
  root->setWidthCompact(); // 100.6 → 50.3 points → 50 → 100
  EXPECT_EQ(root->value(CViewArea::kWidth), 100);
}

// The words each setter hands the solver, for a plain child, a scrolling
// child and the root; qN is the area's quantity N, pN the parent's.
TEST_F(SettersTest, WordLists)
{
  // At drawing scale 2, pixel arguments appear in the words as halved constants (300 → 150, 50 →
  // 25, 40 → 20). The inner border of 40 appears as 40 because borders are already in points. The
  // k helper interns a constant and returns its id, so the expected lists name the same constant
  // ids the setters produced.
  root->setPixelScale(2, 2);
  const uint32_t s = root->drawingScaleVariable();
  const uint32_t px = root->pixelScaleVariable();
  const auto k = [&](double v) { return uint32_t(solver.internConstant(v)); };
  struct Case
  {
    const char* what;
    CViewArea* area;
    std::function<void(CViewArea*)> set;
    int32_t quantity;
    std::function<std::vector<uint32_t>(std::function<uint32_t(int32_t)>, std::function<uint32_t(int32_t)>)> words;
  };
  using Q = std::function<uint32_t(int32_t)>;
  // Cases run in order on the same fixture. Each checks only the expression record of the quantity
  // its setter targets. A case like "height fraction 2" shows the factor dropped once it is held
  // at 1, and "min height balanced, root" shows the root records no balanced minimum at all.
  const std::vector<Case> cases = {
    {"width full", child, [](CViewArea* a) { a->setWidthFull(); }, CViewArea::kWidth,
     [&](Q q, Q) { return std::vector<uint32_t>{13, q(23), 13, q(9), 9, 13, q(10), 9, 13, q(15), 13, q(17), 8, 12}; }},
    {"height full, scrolling", scroller, [](CViewArea* a) { a->setHeightFull(); }, CViewArea::kHeight,
     [&](Q q, Q) {
       return std::vector<uint32_t>{13, q(24), 13, q(11), 9, 13, q(8), 9, 13, q(30), 11, 13, q(16), 13, q(18), 8, 12};
     }},
    {"fixed width", child, [](CViewArea* a) { a->setFixedWidth(300); }, CViewArea::kWidth,
     [&](Q q, Q) { return std::vector<uint32_t>{0, k(150), 13, s, 10, 13, q(15), 13, q(17), 8, 12}; }},
    {"fixed height, root", root, [](CViewArea* a) { a->setFixedHeight(300); }, CViewArea::kHeight,
     [&](Q q, Q) {
       return std::vector<uint32_t>{0, k(150), 13, s, 10, 13, q(16), 13, q(18), 8, 13, px, 1, 12, 13, px, 10, 12};
     }},
    {"width balanced", child, [](CViewArea* a) { a->setWidthBalanced(); }, CViewArea::kWidth,
     [&](Q q, Q p) {
       return std::vector<uint32_t>{13, q(23), 13, p(12), 13, q(23), 2, 13, q(9), 9, 13, q(10), 9, 13, q(15), 13, q(17), 8, 12};
     }},
    {"height balanced, root", root, [](CViewArea* a) { a->setHeightBalanced(); }, CViewArea::kHeight,
     [&](Q q, Q) { return std::vector<uint32_t>{0, k(0), 13, q(16), 13, q(18), 8, 12}; }},
    {"width compact, scrolling", scroller, [](CViewArea* a) { a->setWidthCompact(); }, CViewArea::kWidth,
     [&](Q q, Q) {
       return std::vector<uint32_t>{13, q(13), 13, q(5), 11, 13, q(6), 11, 13, q(29), 11, 13, q(15), 13, q(17), 8, 12};
     }},
    {"height compact, root", root, [](CViewArea* a) { a->setHeightCompact(); }, CViewArea::kHeight,
     [&](Q q, Q) {
       return std::vector<uint32_t>{13, q(14), 13, q(7), 11, 13, q(4), 11, 13, q(16), 13, q(18), 8,
                                    13, px, 1, 12, 13, px, 10, 12};
     }},
    {"width compact fraction 1.25", child, [](CViewArea* a) { a->setWidthCompactFraction(1.25); }, CViewArea::kWidth,
     [&](Q q, Q p) {
       return std::vector<uint32_t>{13, p(13), 13, q(23), 13, q(9), 9, 13, q(10), 9, 5, 0, k(1.25), 10, 13, q(15), 13, q(17), 8};
     }},
    {"height compact fraction 1", child, [](CViewArea* a) { a->setHeightCompactFraction(1); }, CViewArea::kHeight,
     [&](Q q, Q p) {
       return std::vector<uint32_t>{13, p(14), 13, q(24), 13, q(11), 9, 13, q(8), 9, 5, 13, q(16), 13, q(18), 8, 12};
     }},
    {"width fraction 0.5", child, [](CViewArea* a) { a->setWidthFraction(0.5); }, CViewArea::kWidth,
     [&](Q q, Q) { return std::vector<uint32_t>{13, q(23), 0, k(0.5), 10, 13, q(9), 9, 13, q(10), 9, 13, q(15), 13, q(17), 8, 12}; }},
    {"height fraction 2", child, [](CViewArea* a) { a->setHeightFraction(2); }, CViewArea::kHeight,
     [&](Q q, Q) { return std::vector<uint32_t>{13, q(24), 13, q(11), 9, 13, q(8), 9, 13, q(16), 13, q(18), 8, 12}; }},
    {"min width balanced", child, [](CViewArea* a) { a->setMinWidthBalanced(); }, CViewArea::kMinWidth,
     [&](Q q, Q p) { return std::vector<uint32_t>{13, q(23), 13, p(12), 13, q(23), 2, 13, q(9), 9, 13, q(10), 9}; }},
    {"min height balanced, root", root, [](CViewArea* a) { a->setMinHeightBalanced(); }, CViewArea::kMinHeight,
     [&](Q, Q) { return std::vector<uint32_t>{}; }},
    {"min width compact, scrolling", scroller, [](CViewArea* a) { a->setMinWidthCompact(); }, CViewArea::kMinWidth,
     [&](Q q, Q) { return std::vector<uint32_t>{13, q(13), 13, q(5), 11, 13, q(6), 11, 13, q(29), 11}; }},
    {"min height compact", child, [](CViewArea* a) { a->setMinHeightCompact(); }, CViewArea::kMinHeight,
     [&](Q q, Q) { return std::vector<uint32_t>{13, q(14), 13, q(7), 11, 13, q(4), 11}; }},
    {"min height fraction 0.25", child, [](CViewArea* a) { a->setMinHeightFraction(0.25); }, CViewArea::kMinHeight,
     [&](Q q, Q) { return std::vector<uint32_t>{13, q(24), 0, k(0.25), 10, 13, q(11), 9, 13, q(8), 9}; }},
    {"max width fraction 3 (kept as factor 1)", child, [](CViewArea* a) { a->setMaxWidthFraction(3); }, CViewArea::kMaxWidth,
     [&](Q q, Q) { return std::vector<uint32_t>{13, q(23), 0, k(1), 10, 13, q(9), 9, 13, q(10), 9}; }},
    {"max height", child, [](CViewArea* a) { a->setMaxHeight(50); }, CViewArea::kMaxHeight,
     [&](Q, Q) { return std::vector<uint32_t>{0, k(25), 13, s, 10, 12}; }},
    {"compact width", child, [](CViewArea* a) { a->setCompactWidth(40); }, CViewArea::kCompactWidth,
     [&](Q, Q) { return std::vector<uint32_t>{0, k(20), 13, s, 10, 12}; }},
    {"inner border, unscaled", child, [](CViewArea* a) { a->setInnerBorderLeft(40); }, CViewArea::kInnerLeft,
     [&](Q, Q) { return std::vector<uint32_t>{0, k(40), 13, s, 10, 12}; }},
  };
  // The q and p helpers turn quantity indices into this area's or its parent's variable ids. The p
  // helper is only called by word lists of cases on a child, so the root's missing parent is never
  // read.
  for (const Case& c : cases) {
    c.set(c.area);
    CViewArea* area = c.area;
    const Q q = [area](int32_t n) { return area->quantityVariable(n); };
    const Q p = [area](int32_t n) { return area->parent()->quantityVariable(n); };
    EXPECT_EQ(layouttest::wordsOf(area->quantityRecord(c.quantity)->expression), c.words(q, p)) << c.what;
  }
}

TEST_F(SettersTest, SizeModesRecordTheFormula)
{
  const struct
  {
    std::function<void()> set;
    std::function<CViewArea::SizeMode()> mode;
    CViewArea::SizeMode expected;
  } cases[] = {
    {[&] { child->setWidthBalanced(); }, [&] { return child->sizeMode(CViewArea::kHorizontal); }, CViewArea::kModeBalanced},
    {[&] { child->setHeightCompact(); }, [&] { return child->sizeMode(CViewArea::kVertical); }, CViewArea::kModeCompact},
    {[&] { child->setWidthCompactFraction(2); }, [&] { return child->sizeMode(CViewArea::kHorizontal); },
     CViewArea::kModeCompactFraction},
    {[&] { child->setHeightFull(); }, [&] { return child->sizeMode(CViewArea::kVertical); }, CViewArea::kModeFull},
    {[&] { child->setWidthFraction(0.2); }, [&] { return child->sizeMode(CViewArea::kHorizontal); }, CViewArea::kModeFraction},
    {[&] { child->setMinHeightBalanced(); }, [&] { return child->minMode(CViewArea::kVertical); }, CViewArea::kModeBalanced},
    {[&] { child->setMinWidthCompact(); }, [&] { return child->minMode(CViewArea::kHorizontal); }, CViewArea::kModeCompact},
    {[&] { child->setMinWidthFraction(0.5); }, [&] { return child->minMode(CViewArea::kHorizontal); }, CViewArea::kModeFraction},
    {[&] { child->setMinHeight(4); }, [&] { return child->minMode(CViewArea::kVertical); }, CViewArea::kModeFixed},
    {[&] { child->setMaxWidthFraction(0.5); }, [&] { return child->maxMode(CViewArea::kHorizontal); }, CViewArea::kModeFraction},
    {[&] { child->setMaxWidth(4); }, [&] { return child->maxMode(CViewArea::kHorizontal); }, CViewArea::kModeFixed},
  };
  // Before any setter runs, the vertical maximum is already fixed from construction and the
  // vertical minimum has no mode.
  EXPECT_EQ(child->maxMode(CViewArea::kVertical), CViewArea::kModeFixed); // from construction
  EXPECT_EQ(child->minMode(CViewArea::kVertical), CViewArea::kModeNone);
  int i = 0;
  // All cases act on the same child one after another. A setter changes only the mode of its own
  // axis and limit, so each expectation reads the mode just written. The index is streamed to
  // identify a failing case.
  for (const auto& c : cases) {
    c.set();
    EXPECT_EQ(c.mode(), c.expected) << i++;
  }
}

TEST_F(SettersTest, RepeatingASetterLeavesTheSolverUntouched)
{
  // Switching to full and back to fixed 400 first interns the constant and settles the lists.
  // After draining, an identical call must neither file the child as changed nor intern a new
  // constant.
  root->setPixelScale(2, 1);
  child->setFixedWidth(400);
  child->setWidthFull();
  child->setFixedWidth(400);
  layouttest::drainLists(solver);
  const int32_t constants = solver.constants().count();
  child->setFixedWidth(400);
  EXPECT_EQ(solver.list(CViewAreaSolver::kChangedList), nullptr);
  EXPECT_EQ(solver.constants().count(), constants);
}

TEST_F(SettersTest, CompactSizeEndsTheAutomaticOne)
{
  root->setPixelScale(2, 1);
  // A negative compact width clamps to 0 and ends the automatic compact width on the horizontal
  // axis only; the vertical one stays automatic until setCompactHeight is called.
  child->setCompactWidth(-5);
  EXPECT_EQ(child->value(CViewArea::kCompactWidth), 0);
  EXPECT_FALSE(child->hasAutoCompactSize(CViewArea::kHorizontal));
  EXPECT_TRUE(child->hasAutoCompactSize(CViewArea::kVertical));
  // 20 pixels at scale 2 are stored as 10 units, so scale 3 reads back 30.
  child->setCompactHeight(20);
  root->setPixelScale(3, 1);
  EXPECT_EQ(child->value(CViewArea::kCompactHeight), 30);
  EXPECT_FALSE(child->hasAutoCompactSize(CViewArea::kVertical));
}

// --- scroll quantities -----------------------------------------------------------------

TEST_F(SettersTest, ScrollQuantities)
{
  root->setPixelScale(2, 1);
  // Ratios and their minimums are kept within 0.0001 and 1. A minimum of 0 is raised to 0.0001 and
  // a ratio of 0 follows it. A minimum of 2 is held at 1 and lifts the current ratio to 1 at once.
  // A later ratio of 0.5 below that minimum stays 1, and a NaN minimum falls back to 0.0001.
  scroller->setMinRatioX(0);
  EXPECT_EQ(scroller->minRatioX(), 0.0001);
  scroller->setRatioX(0);
  EXPECT_EQ(scroller->value(CViewArea::kRatioX), 0.0001);
  scroller->setMinRatioY(2);
  EXPECT_EQ(scroller->minRatioY(), 1);
  EXPECT_EQ(scroller->value(CViewArea::kRatioY), 1); // not evaluated again
  scroller->setRatioY(0.5);
  EXPECT_EQ(scroller->value(CViewArea::kRatioY), 1);
  scroller->setMinRatioY(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(scroller->minRatioY(), 0.0001);

  // The offset is stored as a plain value, so its record carries no expression.
  scroller->setOffsetY(0.25);
  EXPECT_EQ(scroller->value(CViewArea::kOffsetY), 0.25);
  EXPECT_TRUE(scroller->quantityRecord(CViewArea::kOffsetY)->expression.isEmpty());
  scroller->setScrollerWidth(12);
  root->setPixelScale(3, 1);
  EXPECT_EQ(scroller->value(CViewArea::kScrollerWidth), 18);
}

// An area without scroll support has no variables for these; nothing may be
// written in their place.
TEST_F(SettersTest, ScrollSettersDoNothingWithoutScrollSupport)
{
  // The plain child has no scroll variables; after draining, none of these setters may allocate a
  // variable, file the child as changed, or land in another slot such as the root's scales.
  layouttest::drainLists(solver);
  const uint32_t live = solver.liveVariableCount();
  child->setOffsetX(0.5);
  child->setOffsetY(0.5);
  child->setRatioX(0.5);
  child->setRatioY(0.5);
  child->setScrollerWidth(12);
  child->setScrollerHeight(12);
  EXPECT_EQ(root->drawingScale(), 1);
  EXPECT_EQ(root->pixelScale(), 1);
  EXPECT_EQ(solver.list(CViewAreaSolver::kChangedList), nullptr);
  EXPECT_EQ(solver.liveVariableCount(), live);
}

// --- settings ------------------------------------------------------------------------

TEST_F(SettersTest, ScrollerPlacementUnderAPlainParentBecomesInline)
{
  // A scroller placement under a parent without scroll support logs one line and acts as inline
  // placement, yet the area still reports a scroller placement. The parent is filed for child
  // layout.
  CViewArea* bar = tree.add(child);
  layouttest::drainLists(solver);
  ConsoleCapture console;
  bar->setPlacement(CViewArea::kPlaceScrollerV);
  EXPECT_EQ(console.texts(), std::vector<std::string>{"Invalid placement 11, parent view does not support scrolling"});
  EXPECT_EQ(bar->placementKind(), CViewArea::kPlaceInline);
  EXPECT_TRUE(bar->hasScrollerPlacement());
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kChildLayoutList), Areas{child});

  // Under the scrolling child the same kind of placement is kept as given, and the console gains
  // no second line.
  CViewArea* pane = tree.add(scroller);
  pane->setPlacement(CViewArea::kPlaceScrollerP);
  EXPECT_EQ(pane->placementKind(), CViewArea::kPlaceScrollerP);
  EXPECT_TRUE(pane->hasScrollerPlacement());
  EXPECT_EQ(console.texts().size(), 1u);
}

TEST_F(SettersTest, PlacementFilesTheParentAndFullEndsAutomaticCompactWidth)
{
  layouttest::drainLists(solver);
  // A new placement files the parent, here the root, for child layout.
  child->setPlacement(CViewArea::kPlaceLeft);
  EXPECT_EQ(child->placementKind(), CViewArea::kPlaceLeft);
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kChildLayoutList), Areas{root});
  EXPECT_TRUE(child->hasAutoCompactSize(CViewArea::kHorizontal));
  // Full placement ends the automatic compact width on the horizontal axis but leaves the vertical
  // one automatic.
  child->setPlacement(CViewArea::kPlaceFull);
  EXPECT_FALSE(child->hasAutoCompactSize(CViewArea::kHorizontal));
  EXPECT_TRUE(child->hasAutoCompactSize(CViewArea::kVertical));
  EXPECT_FALSE(child->hasScrollerPlacement());

  // The root's placement stays full whatever kind is asked for.
  root->setPlacement(CViewArea::kPlaceInline);
  EXPECT_EQ(root->placementKind(), CViewArea::kPlaceFull);
}

// Lists are drained before each case, so each expectation holds only what that setter filed: the
// parent of the changed area, or nothing. Repeating an alignment that is already set files
// nothing. Opaque borders and minimum ratios never file for child layout.
TEST_F(SettersTest, WhoIsFiledForLayout)
{
  CViewArea* grandchild = tree.add(child);
  const struct
  {
    const char* what;
    std::function<void()> set;
    Areas filed;
  } cases[] = {
    {"new alignment", [&] { grandchild->setAlignmentH(1); }, {child}},
    {"same alignment", [&] { grandchild->setAlignmentH(1); }, {}},
    {"new vertical alignment", [&] { grandchild->setAlignmentV(-1); }, {child}},
    {"inline alignment, every time", [&] { child->setInlineAlignmentH(0); }, {child}},
    {"inline alignment v", [&] { child->setInlineAlignmentV(1); }, {child}},
    {"inline vertical", [&] { child->setInlineVertical(true); }, {child}},
    {"new inline row, every time", [&] { grandchild->setNewInlineRow(false); }, {child}},
    {"opaque border", [&] { grandchild->setOpaqueBorder(true, 1, 2, 3, 4); }, {}},
    {"min ratio", [&] { scroller->setMinRatioX(0.5); }, {}},
  };
  for (const auto& c : cases) {
    layouttest::drainLists(solver);
    c.set();
    EXPECT_EQ(listOf(solver, CViewAreaSolver::kChildLayoutList), c.filed) << c.what;
  }
  EXPECT_EQ(grandchild->alignmentH(), 1);
  EXPECT_EQ(grandchild->alignmentV(), -1);
  EXPECT_EQ(child->inlineAlignmentV(), 1);
  EXPECT_TRUE(child->isInlineVertical());

  // An area waiting in a child-layout run is left alone.
  zan::CViewAreaList run;
  // While the child carries a run marker for the child-layout list, setters that would file it
  // leave the list empty. The marker is cleared before the local run goes out of scope, so the
  // child keeps no pointer to it.
  child->setRunMarker(CViewAreaSolver::kChildLayoutList, &run);
  layouttest::drainLists(solver);
  grandchild->setAlignmentH(-1);
  grandchild->setNewInlineRow(true);
  child->setInlineAlignmentH(1);
  grandchild->setPlacement(CViewArea::kPlaceInline);
  EXPECT_EQ(solver.list(CViewAreaSolver::kChildLayoutList), nullptr);
  child->setRunMarker(CViewAreaSolver::kChildLayoutList, nullptr);
}

TEST_F(SettersTest, SpreadAndUnclipLevelFileTheAreaAsChanged)
{
  layouttest::drainLists(solver);
  // The unclip level marks the area for redraw and files it on the changed list only; no child
  // layout is requested.
  child->setUnclipLevel(-1);
  EXPECT_EQ(child->unclipLevel(), -1);
  EXPECT_TRUE(child->needsRedraw());
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kChangedList), Areas{child});
  EXPECT_EQ(solver.list(CViewAreaSolver::kChildLayoutList), nullptr);
}

} // namespace
