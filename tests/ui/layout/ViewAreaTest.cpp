/*
 * Tests view areas built on the solver. A root creates the solver, the shared scale record and two
 * scale variables, and every area allocates its quantity variables in that solver. Children take
 * their root's solver and scale and copy scroller placement and effective visibility from their
 * parent. Areas file themselves or their parent into the solver's pending lists as they join,
 * change visibility or leave. Trees are built with AreaTree, and drainLists empties the lists
 * between steps so each check sees only the filings of the step before it.
 */
#include "Sources/UI/Layout/ViewArea.h"

#include "tests/core/ConsoleCapture.h"
#include "tests/ui/layout/LayoutTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using zan::CLayoutRect;
using zan::CViewArea;
using zan::CViewAreaSolver;
using layouttest::AreaTree;
using layouttest::listOf;

namespace {

using Areas = std::vector<CViewArea*>;

TEST(ViewArea, RootOwnsSolverScaleRecordAndScaleVariables)
{
  AreaTree tree;
  CViewArea* root = tree.add(nullptr);
  EXPECT_TRUE(root->isRoot());
  EXPECT_EQ(root->root(), root);
  EXPECT_EQ(root->placementKind(), CViewArea::kPlaceFull);
  const zan::CViewAreaScale& scale = *root->scaleRecord();
  EXPECT_EQ((std::vector<double>{scale.pixelScale, scale.invPixelScale, scale.drawingScale, scale.invDrawingScale}),
            (std::vector<double>{1, 1, 1, 1}));
  // The root allocates variables 0 and 1 for drawing and pixel scale before its 25 quantities, so
  // 27 records are live.
  EXPECT_EQ(root->drawingScaleVariable(), 0u);
  EXPECT_EQ(root->pixelScaleVariable(), 1u);
  EXPECT_EQ(root->drawingScale(), 1.0);
  EXPECT_EQ(root->pixelScale(), 1.0);
  EXPECT_EQ(root->quantityCount(), 25);
  EXPECT_EQ(root->solver()->liveVariableCount(), 27u);
  // A root starts with max width 999999, width 0 and automatic compact size, and is itself filed
  // as changed.
  EXPECT_EQ(root->value(CViewArea::kMaxWidth), 999999);
  EXPECT_EQ(root->value(CViewArea::kWidth), 0);
  EXPECT_EQ(listOf(*root->solver(), CViewAreaSolver::kChangedList), Areas{root});
  EXPECT_TRUE(root->hasAutoCompactSize(CViewArea::kHorizontal));
  EXPECT_EQ(root->minRatioX(), 0.0001);
  // Nothing of this calls the owner: placing is the layout loop's work.
  EXPECT_TRUE(tree.handlers()[0]->updates.empty());
}

TEST(ViewArea, ChildJoinsItsRootsSolverAndFilesItsParent)
{
  AreaTree tree;
  CViewArea* root = tree.add(nullptr);
  CViewAreaSolver& solver = *root->solver();
  root->setVisible(false); // a root is never hidden
  EXPECT_TRUE(root->isEffectivelyVisible());
  // Areas added with the extra flag carry 31 quantities, six more than a plain area's 25, among
  // them ratios that start at 1.
  CViewArea* parent = tree.add(root, true);
  layouttest::drainLists(solver);

  CViewArea* child = tree.add(parent);
  EXPECT_EQ(child->root(), root);
  EXPECT_EQ(child->solver(), &solver);
  EXPECT_EQ(child->scaleRecord(), root->scaleRecord());
  EXPECT_EQ(child->drawingScaleVariable(), root->drawingScaleVariable());
  EXPECT_EQ(parent->children().count(), 1);
  // Joining files the parent for child layout and the child as changed.
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kChildLayoutList), Areas{parent});
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kChangedList), Areas{child});
  EXPECT_EQ(parent->quantityCount(), 31);
  EXPECT_EQ(parent->value(CViewArea::kRatioX), 1.0);
  EXPECT_EQ(parent->value(CViewArea::kRatioY), 1.0);

  const uint32_t live = solver.liveVariableCount();
  layouttest::drainLists(solver);
  solver.markRedraw(child);
  // Destroying the child unlinks it from its parent, files the parent again, takes the child out
  // of the redraw list and frees its 25 variables.
  tree.destroy(child);
  EXPECT_EQ(parent->children().count(), 0);
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kChildLayoutList), Areas{parent});
  EXPECT_TRUE(listOf(solver, CViewAreaSolver::kRedrawList).empty());
  EXPECT_EQ(solver.liveVariableCount(), live - 25);
}

TEST(ViewArea, ChildrenCopyScrollerPlacementAndEffectiveVisibility)
{
  AreaTree tree;
  CViewArea* root = tree.add(nullptr);
  CViewArea* scroll = tree.add(root, true);
  CViewArea* bar = tree.add(scroll);
  bar->setPlacement(CViewArea::kPlaceScrollerV);
  bar->setVisible(false);
  CViewArea* inside = tree.add(bar);
  // inside copies bar's scroller placement and bar's hidden state, while its own visible flag
  // stays set.
  EXPECT_TRUE(inside->hasScrollerPlacement());
  EXPECT_FALSE(inside->isEffectivelyVisible());
  EXPECT_TRUE(inside->isVisible());
}

TEST(ViewArea, HidingHidesTheSubtreeAndShowingRestoresOnlyWhatWasNotHiddenItself)
{
  AreaTree tree;
  CViewArea* root = tree.add(nullptr);
  CViewArea* a = tree.add(root);
  CViewArea* b = tree.add(a);
  CViewArea* c = tree.add(b);
  CViewArea* d = tree.add(b);
  CViewAreaSolver& solver = *root->solver();
  d->setVisible(false);
  layouttest::drainLists(solver);

  // c changes visibility and files b, b files a, and a files root. d, already hidden, changes
  // nothing, and each list keeps first filings, giving b, a, root.
  a->setVisible(false);
  for (CViewArea* area : {a, b, c, d})
    EXPECT_FALSE(area->isEffectivelyVisible());
  // Each area whose effective visibility changed filed its parent.
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kChildLayoutList), (Areas{b, a, root}));

  layouttest::drainLists(solver);
  // Showing a restores c but not d, which was hidden by its own flag.
  a->setVisible(true);
  EXPECT_TRUE(a->isEffectivelyVisible());
  EXPECT_TRUE(b->isEffectivelyVisible());
  EXPECT_TRUE(c->isEffectivelyVisible());
  EXPECT_FALSE(d->isEffectivelyVisible());
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kChildLayoutList), (Areas{b, a, root}));

  // No change, no filing.
  layouttest::drainLists(solver);
  a->setVisible(true);
  EXPECT_EQ(solver.list(CViewAreaSolver::kChildLayoutList), nullptr);
}

TEST(ViewArea, SetQuantityFollowsTheDrawingScale)
{
  AreaTree tree;
  CViewArea* root = tree.add(nullptr);
  CViewArea* area = tree.add(root);
  CViewAreaSolver& solver = *root->solver();

  // The first argument is the drawing scale and the second the pixel scale. With rounding and an
  // unscaled 2 the quantity is 2 * 1.5 = 3, and after the scale change it follows to 2 * 3 = 6.
  root->setPixelScale(1.5, 1);
  area->setQuantity(CViewArea::kInnerLeft, true, false, 2);
  EXPECT_EQ(area->value(CViewArea::kInnerLeft), 3);
  root->setPixelScale(3, 2);
  EXPECT_EQ(area->value(CViewArea::kInnerLeft), 6);
  EXPECT_EQ(area->pixelScale(), 2);

  root->setPixelScale(2, 2);
  // With the last flag set, the 10 is taken as already scaled and divided by drawing scale 2 into
  // the pooled constant 5, found at the code's second word. At scale 3 it becomes 5 * 3 = 15.
  area->setQuantity(CViewArea::kOuterTop, true, true, 10);
  const zan::CViewAreaExpr& code = area->quantityRecord(CViewArea::kOuterTop)->expression;
  ASSERT_EQ(code.count(), 6);
  EXPECT_EQ(solver.constants()[int32_t(code[1])], 5);
  EXPECT_EQ(area->value(CViewArea::kOuterTop), 10);
  root->setPixelScale(3, 2);
  EXPECT_EQ(area->value(CViewArea::kOuterTop), 15);

  // Unrounded when asked.
  area->setQuantity(CViewArea::kOuterBottom, false, false, 0.25);
  // 0.25 at drawing scale 3 gives 0.75, kept with its fraction.
  EXPECT_EQ(area->value(CViewArea::kOuterBottom), 0.75);
}

TEST(ViewArea, SetQuantityOfZeroOrNonFiniteGivesAPlainZero)
{
  // Zero and non-finite inputs replace the earlier scaled 4 with a plain 0 that carries no code.
  for (double v : {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    AreaTree tree;
    CViewArea* root = tree.add(nullptr);
    root->setQuantity(CViewArea::kInnerTop, true, false, 4);
    ASSERT_EQ(root->value(CViewArea::kInnerTop), 4);
    root->setQuantity(CViewArea::kInnerTop, true, true, v);
    EXPECT_EQ(root->value(CViewArea::kInnerTop), 0) << v;
    EXPECT_TRUE(root->quantityRecord(CViewArea::kInnerTop)->expression.isEmpty()) << v;
  }
}

TEST(ViewArea, OpaqueRectAndSpreadAreScaled)
{
  AreaTree tree;
  CViewArea* root = tree.add(nullptr);
  CViewArea* area = tree.add(root);
  root->setPixelScale(2, 2);
  // At scale 2 the borders 2, 1, 3, 4 become left 4, top 2, right 6 and bottom 8. The 100 x 50
  // rect therefore shrinks to x 4, y 2, width 100 - 4 - 6 = 90 and height 50 - 2 - 8 = 40.
  area->setOpaqueBorder(true, 2, 1, 3, 4);
  EXPECT_TRUE(area->hasOpaqueBorder());
  CLayoutRect rect{0, 0, 100, 50};
  area->getOpaqueRect(rect);
  EXPECT_EQ((std::vector<double>{rect.x, rect.y, rect.width, rect.height}), (std::vector<double>{4, 2, 90, 40}));

  layouttest::drainLists(*root->solver());
  area->setSpreadLeft(3); // 1.5 unscaled
  area->setSpreadBottom(-2);
  EXPECT_EQ(listOf(*root->solver(), CViewAreaSolver::kChangedList), Areas{area});
  // Spreads are kept unscaled: 3 at scale 2 is stored as 1.5 and -2 as -1, so at drawing scale 3
  // they read 4.5 and -3. The untouched top stays 0.
  root->setPixelScale(3, 2);
  EXPECT_EQ(area->getSpreadLeft(), 4.5);
  EXPECT_EQ(area->getSpreadBottom(), -3);
  EXPECT_EQ(area->getSpreadTop(), 0);
}

// An area destroyed while it waits in a detached list leaves it; the layout
// loop would otherwise reach freed memory.
TEST(ViewArea, RunMarkersAreLeftOnDestruction)
{
  AreaTree tree;
  CViewArea* root = tree.add(nullptr);
  CViewArea* a = tree.add(root);
  CViewArea* b = tree.add(root);
  CViewAreaSolver& solver = *root->solver();
  layouttest::drainLists(solver);
  solver.markChanged(a);
  solver.markChanged(b);
  solver.markLayout(b);
  solver.markLayout(a);
  zan::COwnedPtr<zan::CViewAreaList> changed(solver.detachList(CViewAreaSolver::kChangedList));
  zan::COwnedPtr<zan::CViewAreaList> layout(solver.detachList(CViewAreaSolver::kChildLayoutList));
  // setRunMarker records which detached list each area waits in, so the area can leave that list
  // itself.
  for (CViewArea* area : {a, b}) {
    area->setRunMarker(CViewAreaSolver::kChangedList, changed.get());
    area->setRunMarker(CViewAreaSolver::kChildLayoutList, layout.get());
  }

  // leaveChangedRun removes a only from the changed run; its layout entry stays.
  a->leaveChangedRun();
  EXPECT_EQ(a->runMarker(CViewAreaSolver::kChangedList), nullptr);
  EXPECT_EQ(Areas(changed->begin(), changed->end()), Areas{b});
  EXPECT_EQ(Areas(layout->begin(), layout->end()), (Areas{b, a}));

  // Destroying b takes it out of both runs it is marked in.
  tree.destroy(b);
  EXPECT_TRUE(changed->isEmpty());
  EXPECT_EQ(Areas(layout->begin(), layout->end()), Areas{a});
  // A parent waiting in a child-layout run is not filed again.
  root->setRunMarker(CViewAreaSolver::kChildLayoutList, layout.get());
  layouttest::drainLists(solver);
  // root is marked as waiting in the detached layout run, so destroying its child a does not file
  // root into a new list.
  tree.destroy(a);
  EXPECT_EQ(solver.list(CViewAreaSolver::kChildLayoutList), nullptr);
  // The marker is cleared because layout, declared after tree, is freed before tree destroys root
  // at the end of the test.
  root->setRunMarker(CViewAreaSolver::kChildLayoutList, nullptr);
}

TEST(ViewArea, DumpWritesFiveLines)
{
  AreaTree tree;
  CViewArea* root = tree.add(nullptr);
  CViewArea* area = tree.add(root);
  area->setInnerBorderTop(1);
  area->setInnerBorderRight(2);
  area->setInnerBorderBottom(3);
  area->setInnerBorderLeft(4);
  area->setOuterBorderTop(5);
  area->setOuterBorderRight(6);
  area->setOuterBorderBottom(7);
  area->setOuterBorderLeft(8);
  area->setCompactWidth(12.25);
  root->solver()->setValue(area->quantityVariable(CViewArea::kAvailableHeight), 33.25);
  ConsoleCapture console;
  // Each area writes five lines behind its prefix, with one decimal per value. The compact width
  // set to 12.25 prints as 12.0 with horizontal auto size off, inner and outer borders print in
  // the order set (top, right, bottom, left), and the directly set 33.25 prints as 33.2.
  root->dumpDebug("");
  area->dumpDebug("  ");
  EXPECT_EQ(console.texts(), (std::vector<std::string>{
                               "* COMPACT-SIZE: 0.0 0.0 (AUTO 1 1)",
                               "* CLIP-AREA: 0.0 0.0 0.0 0.0",
                               "* INNER-BORDER: 0.0 0.0 0.0 0.0",
                               "* OUTER-BORDER: 0.0 0.0 0.0 0.0",
                               "* PLACEMENT: 0.0 0.0 0.0 0.0 | 0.0 0.0",
                               "  * COMPACT-SIZE: 12.0 0.0 (AUTO 0 1)",
                               "  * CLIP-AREA: 0.0 0.0 0.0 0.0",
                               "  * INNER-BORDER: 1.0 2.0 3.0 4.0",
                               "  * OUTER-BORDER: 5.0 6.0 7.0 8.0",
                               "  * PLACEMENT: 0.0 0.0 0.0 0.0 | 0.0 33.2",
                             }));
}

TEST(ViewAreaDeathTest, RootMustOutliveItsTree)
{
  // The threadsafe style runs the death check in a freshly executed test binary. Destroying root
  // while a grandchild still lives must end it with a message containing "outlive".
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
    {
      AreaTree tree;
      CViewArea* root = tree.add(nullptr);
      CViewArea* child = tree.add(root);
      tree.add(child);
      tree.destroy(child); // the grandchild still lives
      tree.destroy(root);
    },
    "outlive");
}

} // namespace
