/*
 * Tests the rebuild steps that come before placement: splitting inline children into rows, the row
 * length and thickness variables, the row sums and maxima, automatic compact sizes, the child box
 * term lists and the flow child count. RebuildWorld puts the parent under a root so that it can
 * hold children of every placement kind, and rowRanges lists each row's first and last child. Most
 * tests call one rebuild step directly, and the rest run rebuildChildLayout to check the combined
 * result.
 */
#include "Sources/UI/Layout/ViewArea.h"

#include "tests/ui/layout/LayoutTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using zan::CViewArea;
using zan::CViewAreaSolver;
using layouttest::AreaTree;
using layouttest::give;
using layouttest::listOf;
using layouttest::valueOf;

namespace {

using Areas = std::vector<CViewArea*>;

// A parent under a root, so that both docked kinds and rows are possible.
struct RebuildWorld
{
  AreaTree tree;
  CViewArea* root = tree.add(nullptr);
  // parent is the area every test rebuilds; root only gives it a place in a tree.
  CViewArea* parent = tree.add(root);
  CViewAreaSolver& solver = *root->solver();

  CViewArea* child(int32_t kind, double width, double height)
  {
    // Adds a child to parent with a placement kind and a fixed size.
    CViewArea* area = tree.add(parent);
    area->setPlacement(kind);
    area->setFixedWidth(width);
    area->setFixedHeight(height);
    return area;
  }

  std::vector<std::pair<int32_t, int32_t>> rowRanges() const
  {
    std::vector<std::pair<int32_t, int32_t>> ranges;
    // first and last index the parent's whole child list, so a row's range can cover children of
    // other kinds.
    for (const CViewArea::CInlineRow& row : parent->inlineRows())
      ranges.emplace_back(row.first, row.last);
    return ranges;
  }
};

struct RebuildTest : testing::Test, RebuildWorld
{
};

// --- inline rows ---------------------------------------------------------------------

TEST_F(RebuildTest, RowsEndOnlyBeforeAChildMarkedNewInlineRow)
{
  using Ranges = std::vector<std::pair<int32_t, int32_t>>;
  struct Case
  {
    const char* name;
    std::function<void(RebuildWorld&)> setup;
    Ranges rows;
    double firstRowLength;
  };
  const Case cases[] = {
    {"three unmarked",
     [](RebuildWorld& t) {
       for (int i = 0; i < 3; ++i)
         t.child(CViewArea::kPlaceInline, 10, 10);
     },
     {{0, 2}}, 30},
    {"second marked",
     [](RebuildWorld& t) {
       t.child(CViewArea::kPlaceInline, 10, 10);
       t.child(CViewArea::kPlaceInline, 10, 10)->setNewInlineRow(true);
       t.child(CViewArea::kPlaceInline, 10, 10);
     },
     {{0, 0}, {1, 2}}, 10},
    {"hidden marked child between",
     [](RebuildWorld& t) {
       t.child(CViewArea::kPlaceInline, 10, 10);
       // The hidden marked child still ends the first row yet belongs to neither row, so the rows
       // are 0..0 and 2..2.
       CViewArea* hidden = t.child(CViewArea::kPlaceInline, 10, 10);
       hidden->setNewInlineRow(true);
       hidden->setVisible(false);
       t.child(CViewArea::kPlaceInline, 10, 10);
     },
     {{0, 0}, {2, 2}}, 10},
    {"left child inside the range is no member",
     [](RebuildWorld& t) {
       t.child(CViewArea::kPlaceInline, 10, 10);
       // The left child lies inside the range 0..2, but its 40 stays out of the length: 10 + 15 =
       // 25.
       t.child(CViewArea::kPlaceLeft, 40, 10);
       t.child(CViewArea::kPlaceInline, 15, 10);
     },
     {{0, 2}}, 25},
    {"a marked first child opens the only row",
     [](RebuildWorld& t) { t.child(CViewArea::kPlaceInline, 10, 10)->setNewInlineRow(true); }, {{0, 0}}, 10},
    {"no inline children", [](RebuildWorld& t) { t.child(CViewArea::kPlaceTop, 10, 10); }, {}, 0},
  };
  for (const Case& c : cases) {
    RebuildWorld t;
    c.setup(t);
    t.parent->rebuildInlineRows();
    EXPECT_EQ(t.rowRanges(), c.rows) << c.name;
    // The first row's length is checked only for cases that have rows.
    if (!c.rows.empty()) {
      EXPECT_EQ(t.solver.value(t.parent->inlineRows()[0].length), c.firstRowLength) << c.name;
    }
    // Rebuilding again frees the old row variables instead of piling up.
    const uint32_t live = t.solver.liveVariableCount();
    t.parent->rebuildInlineRows();
    EXPECT_EQ(t.solver.liveVariableCount(), live) << c.name;
  }
}

TEST_F(RebuildTest, RowSizesCountOuterBordersAndFixedSizesLeaveSharesOut)
{
  // a counts 1 + 10 + 2 = 13 along the row and 3 + 20 = 23 across it.
  CViewArea* a = child(CViewArea::kPlaceInline, 10, 20);
  a->setOuterBorderLeft(1);
  a->setOuterBorderRight(2);
  a->setOuterBorderTop(3);
  CViewArea* b = child(CViewArea::kPlaceInline, 0, 0);
  give(b, CViewArea::kAvailableWidth, 100);
  give(b, CViewArea::kAvailableHeight, 50);
  b->setWidthFraction(0.3);  // 30, a share of the offered width
  b->setHeightBalanced();    // 50 with no flow children counted yet
  parent->rebuildInlineRows();
  ASSERT_EQ(parent->inlineRows().count(), 1);
  const CViewArea::CInlineRow& row = parent->inlineRows()[0];
  // The length adds b's share, 13 + 30, while the fixed length keeps only a's 13; the thickness
  // takes the larger of 23 and b's 50, the fixed thickness only a's 23.
  EXPECT_EQ(solver.value(row.length), 13 + 30);
  EXPECT_EQ(solver.value(row.fixedLength), 13);
  EXPECT_EQ(solver.value(row.thickness), 50);
  EXPECT_EQ(solver.value(row.fixedThickness), 23);
  // The row follows its members.
  a->setFixedWidth(40);
  // The row's variables are expressions over its members, so a's new width of 40 gives 43 + 30
  // without a rebuild.
  EXPECT_EQ(solver.value(row.length), 43 + 30);

  // Members that are all shares: fixed length and thickness 0, the full sums kept.
  a->setWidthBalanced();
  a->setHeightFraction(1);
  b->setHeightFraction(1);
  parent->rebuildInlineRows();
  const CViewArea::CInlineRow& shares = parent->inlineRows()[0];
  EXPECT_EQ(solver.value(shares.fixedLength), 0);
  // With no fixed member the fixed length is a plain 0, not an expression.
  EXPECT_TRUE(solver.variable(shares.fixedLength).expression.isEmpty());
  EXPECT_EQ(solver.value(shares.fixedThickness), 0);
  EXPECT_GT(solver.value(shares.length), 30);
}

TEST_F(RebuildTest, ColumnsRunAlongTheHeight)
{
  parent->setInlineVertical(true);
  child(CViewArea::kPlaceInline, 10, 20);
  child(CViewArea::kPlaceInline, 15, 5);
  parent->rebuildInlineRows();
  const CViewArea::CInlineRow& column = parent->inlineRows()[0];
  // In a vertical parent the length adds heights, 20 + 5, and the thickness takes the larger
  // width, 15.
  EXPECT_EQ(solver.value(column.length), 25);
  EXPECT_EQ(solver.value(column.thickness), 15);
}

TEST_F(RebuildTest, RowListsSumAndMaxTheFixedVariables)
{
  zan::CViewAreaExpr e;
  // Without rows both builders return false and leave an expression worth 0.
  EXPECT_FALSE(parent->buildRowsSum(e));
  EXPECT_EQ(valueOf(parent, e), 0);
  EXPECT_FALSE(parent->buildRowsMax(e));
  EXPECT_EQ(valueOf(parent, e), 0);

  child(CViewArea::kPlaceInline, 10, 20);
  child(CViewArea::kPlaceInline, 5, 7);
  // Rows: a and b (fixed length 15, fixed thickness 20), then c (30 and 4); the sum adds
  // thicknesses, 20 + 4, and the max takes the longer fixed length, 30.
  child(CViewArea::kPlaceInline, 30, 4)->setNewInlineRow(true);
  parent->rebuildInlineRows();
  EXPECT_TRUE(parent->buildRowsSum(e));
  EXPECT_EQ(valueOf(parent, e), 20 + 4);
  EXPECT_TRUE(parent->buildRowsMax(e));
  EXPECT_EQ(valueOf(parent, e), 30);

  // The row storage grows past its one inline record and keeps the rows.
  parent->reserveInlineRows(5);
  EXPECT_EQ(parent->inlineRows().capacity(), 5);
  EXPECT_EQ(rowRanges(), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {2, 2}}));
}

// --- automatic compact sizes -----------------------------------------------------------------

TEST_F(RebuildTest, AutomaticCompactSizesFollowRowsAndDockedChildren)
{
  struct Case
  {
    const char* name;
    std::function<void(RebuildWorld&)> setup;
    double width;
    double height;
  };
  const Case cases[] = {
    {"a row and a wider top child",
     [](RebuildWorld& t) {
       // The row is 10 + 20 = 30 wide and 8 high; the top child widens the result to 50 and adds
       // its 5 below the row.
       t.child(CViewArea::kPlaceInline, 10, 8);
       t.child(CViewArea::kPlaceInline, 20, 6);
       t.child(CViewArea::kPlaceTop, 50, 5);
     },
     50, 8 + 5},
    {"left then right without rows: the right child counts once",
     [](RebuildWorld& t) {
       // 4 + 36 + 30 = 70 wide; the height is the taller child's 17.
       t.child(CViewArea::kPlaceLeft, 36, 12)->setOuterBorderLeft(4);
       t.child(CViewArea::kPlaceRight, 30, 17);
     },
     70, 17},
    {"the last docked child of a separate kind joins the sum",
     [](RebuildWorld& t) {
       // 40 + 25 = 65 wide, 10 high.
       t.child(CViewArea::kPlaceLeft, 40, 10);
       t.child(CViewArea::kPlaceTop, 25, 7);
     },
     65, 10},
    {"balanced and fraction children add nothing",
     [](RebuildWorld& t) {
       // Only the fixed 40 counts; neither the balanced child nor the half of 300 adds width.
       t.child(CViewArea::kPlaceLeft, 40, 10);
       CViewArea* shared = t.child(CViewArea::kPlaceLeft, 0, 10);
       shared->setWidthBalanced();
       CViewArea* fraction = t.child(CViewArea::kPlaceRight, 0, 10);
       fraction->setWidthFraction(0.5);
       give(fraction, CViewArea::kAvailableWidth, 300);
     },
     40, 10},
    {"a full-width child adds its compact width and inner borders, not its width",
     [](RebuildWorld& t) {
       // 30 + 2 + 3 + 1 = 36, not the 500 offered.
       CViewArea* full = t.child(CViewArea::kPlaceFull, 0, 10);
       give(full, CViewArea::kAvailableWidth, 500);
       full->setWidthFull();
       full->setCompactWidth(30);
       full->setInnerBorderLeft(2);
       full->setInnerBorderRight(3);
       full->setOuterBorderRight(1);
     },
     36, 10},
    {"a scroll area sized from the parent's compact width adds its bar's strip as well",
     [](RebuildWorld& t) {
       // 30 + 4 + 4 + 22 = 60.
       CViewArea* list = t.tree.add(t.parent, true);
       list->setPlacement(CViewArea::kPlaceTop);
       list->setFixedHeight(10);
       give(list, CViewArea::kAvailableWidth, 20);
       list->setWidthCompactFraction(1.0);
       list->setCompactWidth(30);
       list->setInnerBorderLeft(4);
       list->setInnerBorderRight(4);
       list->setScrollerWidth(22);
     },
     60, 10},
    {"hidden children add nothing",
     [](RebuildWorld& t) {
       t.child(CViewArea::kPlaceInline, 10, 8)->setVisible(false);
       t.child(CViewArea::kPlaceLeft, 10, 8)->setVisible(false);
     },
     0, 0},
    {"columns side by side",
     [](RebuildWorld& t) {
       // Columns add their thicknesses, max(10, 20) + 5 = 25, and the height is the longer column,
       // max(8 + 6, 30) = 30.
       t.parent->setInlineVertical(true);
       t.child(CViewArea::kPlaceInline, 10, 8);
       t.child(CViewArea::kPlaceInline, 20, 6);
       t.child(CViewArea::kPlaceInline, 5, 30)->setNewInlineRow(true);
     },
     20 + 5, 30},
  };
  for (const Case& c : cases) {
    RebuildWorld t;
    c.setup(t);
    // Rows are rebuilt before the compact sizes are built, since the row cases rest on them.
    t.parent->rebuildInlineRows();
    t.parent->buildAutoCompactWidth();
    t.parent->buildAutoCompactHeight();
    EXPECT_EQ(t.parent->value(CViewArea::kCompactWidth), c.width) << c.name;
    EXPECT_EQ(t.parent->value(CViewArea::kCompactHeight), c.height) << c.name;
  }
}

TEST_F(RebuildTest, WithoutChildrenTheCompactSizeIsAPlainZero)
{
  // The given 12 is replaced by a plain 0 with no expression, and no rows or flow children remain.
  give(parent, CViewArea::kCompactWidth, 12);
  parent->rebuildChildLayout();
  EXPECT_EQ(parent->value(CViewArea::kCompactWidth), 0);
  EXPECT_TRUE(parent->quantityRecord(CViewArea::kCompactWidth)->expression.isEmpty());
  EXPECT_TRUE(parent->inlineRows().isEmpty());
  EXPECT_EQ(parent->value(CViewArea::kFlowChildCount), 0);
}

TEST_F(RebuildTest, AnExplicitCompactSizeIsLeftAlone)
{
  child(CViewArea::kPlaceLeft, 40, 10);
  // The explicit compact width stays 7 through the rebuild, while the height, left automatic,
  // comes from the left child's 10.
  parent->setCompactWidth(7);
  parent->rebuildChildLayout();
  EXPECT_EQ(parent->value(CViewArea::kCompactWidth), 7);
  EXPECT_EQ(parent->value(CViewArea::kCompactHeight), 10);
}

// --- box, flow count, cleared expressions ------------------------------------------------------

TEST_F(RebuildTest, TermListsDescribeTheInnerOrWholeBox)
{
  give(parent, CViewArea::kX, 10.4);
  give(parent, CViewArea::kY, 3);
  parent->setFixedWidth(100);
  parent->setFixedHeight(50);
  parent->setInnerBorderLeft(2);
  parent->setInnerBorderRight(3);
  parent->setInnerBorderTop(4);
  // x 10.4 plus the inner left border of 2 rounds 12.4 to 12; top 3 + 4 = 7; width 100 − 2 − 3 =
  // 95; height 50 − 4 = 46, with no bottom border set.
  parent->buildChildTermLists(true);
  EXPECT_EQ(valueOf(parent, parent->boxLeft()), 12); // rounded
  EXPECT_EQ(valueOf(parent, parent->boxTop()), 7);
  EXPECT_EQ(valueOf(parent, parent->boxWidth()), 95);
  EXPECT_EQ(valueOf(parent, parent->boxHeight()), 46);
  // false gives the whole box: x rounded to 10, width 100.
  parent->buildChildTermLists(false);
  EXPECT_EQ(valueOf(parent, parent->boxLeft()), 10);
  EXPECT_EQ(valueOf(parent, parent->boxWidth()), 100);

  // A scroll area offers its scrolled content, unrounded.
  CViewArea* scroll = tree.add(root, true);
  scroll->setFixedWidth(200);
  scroll->setFixedHeight(100);
  scroll->setScrollerWidth(10);
  scroll->setRatioX(0.5);
  scroll->setOffsetX(0.25);
  give(scroll, CViewArea::kX, 5);
  scroll->setInnerBorderLeft(4);
  // Visible width 200 − 10 = 190; at ratio 0.5 the content is 190 / 0.5 = 380 wide, and the offset
  // 0.25 × 380 = 95 shifts its left to 5 − 95 = −90.
  scroll->buildChildTermLists(false);
  EXPECT_EQ(valueOf(scroll, scroll->boxWidth()), 380);
  EXPECT_EQ(valueOf(scroll, scroll->boxLeft()), 5 - 0.25 * 190 / 0.5);
  EXPECT_EQ(valueOf(scroll, scroll->boxHeight()), 100);
  // The inner box takes the left border of 4 off the width and adds it to the left: 376 and −86.
  scroll->buildChildTermLists(true);
  EXPECT_EQ(valueOf(scroll, scroll->boxWidth()), 376);
  EXPECT_EQ(valueOf(scroll, scroll->boxLeft()), 5 - 95 + 4);
}

TEST_F(RebuildTest, RebuildCountsFlowChildrenAndFilesEveryChild)
{
  CViewArea* kinds[CViewArea::kPlaceMatch + 1];
  // Needs the kinds to be the numbers 0 to kPlaceMatch, one child each.
  for (int32_t kind = 0; kind <= CViewArea::kPlaceMatch; ++kind)
    kinds[kind] = child(kind, 10, 10);
  CViewArea* hiddenLeft = child(CViewArea::kPlaceLeft, 10, 10);
  hiddenLeft->setVisible(false);
  give(kinds[CViewArea::kPlaceNone], CViewArea::kX, 33);
  layouttest::drainLists(solver);

  parent->rebuildChildLayout();
  EXPECT_EQ(parent->value(CViewArea::kFlowChildCount), 6); // inline, full, top, bottom, left, right
  const Areas changed = listOf(solver, CViewAreaSolver::kChangedList);
  // Every child, the hidden one included, ends up on the changed list.
  for (CViewArea* area : parent->children())
    EXPECT_NE(std::find(changed.begin(), changed.end(), area), changed.end());
  // A child no pass places keeps its position as a plain value.
  EXPECT_EQ(kinds[CViewArea::kPlaceNone]->value(CViewArea::kX), 33);
  EXPECT_TRUE(kinds[CViewArea::kPlaceNone]->quantityRecord(CViewArea::kX)->expression.isEmpty());
  EXPECT_FALSE(kinds[CViewArea::kPlaceLeft]->quantityRecord(CViewArea::kX)->expression.isEmpty());
  // Hidden children get nothing new from the passes.
  EXPECT_TRUE(hiddenLeft->quantityRecord(CViewArea::kPlacementX)->expression.isEmpty());
}

} // namespace
