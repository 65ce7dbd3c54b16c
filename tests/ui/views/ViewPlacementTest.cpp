/*
 * Checks the view object's placement state: root-view rules, the class record of attribute
 * handlers and events, z-index arithmetic, inherited dynamic and unclip flags, init failures,
 * opacity products, redraw requests, disabling, and hiding. Views are created under the fixture's
 * main root view. Most checks read back values the view computed when it was created or when an
 * attribute was set, and a few run updateLayout first so that rectangles exist.
 */
#include "tests/ui/views/ViewTestUtil.h"

#include <climits>

namespace viewtest {
namespace {

using zan::CLayoutRect;
using zan::CViewArea;
using zan::CViewAreaSolver;

class ViewPlacementTest : public ViewWorld
{
protected:
  // Reports how many entries the main area's solver holds in its redraw list, counting a missing
  // list as 0.
  int redrawListCount()
  {
    const auto* list = main->area()->solver()->list(CViewAreaSolver::kRedrawList);
    return list ? list->count() : 0;
  }
};

TEST_F(ViewPlacementTest, RootViewStartsTheWindowWhateverItsAttributesSay)
{
  // A root view ignores both z-index and is-dynamic, is its own root, and has no parent view.
  TestView* root2 = view(ui, "main2", {{"is-root-view", "1"}, {"z-index", "topmost 3"}, {"is-dynamic", "1"}});
  EXPECT_EQ(root2->zIndex(), 0);
  EXPECT_FALSE(root2->isDynamic());
  EXPECT_EQ(root2->rootView(), root2);
  EXPECT_EQ(root2->parentView(), nullptr);
  EXPECT_TRUE(root2->area()->isRoot());
  EXPECT_EQ(root2->traceName(), root2->getFullName());
}

TEST_F(ViewPlacementTest, ClassRecordHoldsTheNamesOfTheChain)
{
  const zan::CObjectClass* record = zan::CCreatorRegistry::find("test:view")->record;
  // The handler and event counts are exact, so adding an attribute or an event to the view class
  // chain changes these numbers.
  EXPECT_EQ(record->attrHandlers.count(), 33u); // 32 layout attributes and is-click-through
  EXPECT_EQ(record->events.count(), 24u);       // release-child-bridged, 4 state, 19 control events
  for (const char* name : {"alignment-h", "height", "spread", "is-click-through"})
    EXPECT_NE(record->attrHandlers.find(name), nullptr) << name;
  struct Case
  {
    const char* name;
    uint8_t form;
  };
  // Each event's stored form value is checked against the one expected for that event name.
  for (const Case& c : {Case{"render-tick", 0}, Case{"set-state", 1}, Case{"timer", 0}, Case{"unset-state", 1},
                        Case{"blur", 0}, Case{"mouse-press", 1}, Case{"mouse-top-exit", 0},
                        Case{"mouse-xbutton-release", 1}}) {
    const auto* node = record->events.find(c.name);
    ASSERT_NE(node, nullptr) << c.name;
    EXPECT_EQ(node->value.form, c.form) << c.name;
  }
}

TEST_F(ViewPlacementTest, ZIndexRules)
{
  // Children of the root are 100000 apart; the count includes the view.
  view(main, "a");
  TestView* b = view(main, "b");
  TestView* c = view(main, "c");
  // c is main's third child: 3 for its position, 1000 for a static view, 0 from the z-index text,
  // and 3×100000 for a child of the root.
  EXPECT_EQ(c->zIndex(), 0 + 3 + 1000 + 0 + 300000);

  const int32_t z = b->zIndex();
  view(b, "first");
  TestView* dynamic = view(b, "second", {{"is-dynamic", "1"}});
  // The dynamic view is b's second child, so it gets 2 plus a base of 1500 instead of the static
  // 1000.
  EXPECT_EQ(dynamic->zIndex(), z + 1502);

  struct Case
  {
    const char* zText;
    int32_t expected;
  };
  // A "topmost" value works out as 900000000 plus the value times 100000: 3 gives 900300000 and -2
  // gives 899800000. A value too large for 32 bits is clamped to INT32_MAX or INT32_MIN.
  const Case cases[] = {
      {"topmost 3", 900300000},
      {"topmost -2", 899800000},
      {"topmost 99999999", INT32_MAX},  // 64-bit sum, clamped
      {"topmost -99999999", INT32_MIN}, // the same below
      {"topmost", z + 3 + 1000},        // no blank: the default rule, text value 0
      {"7", z + 3 + 1000 + 7},
  };
  // Each case is a third child of b.
  for (const Case& k : cases) {
    // Every probe is destroyed, so each one is b's third child, after "first" and "second".
    TestView* v = view(b, "probe", {{"z-index", k.zText}});
    EXPECT_EQ(v->zIndex(), k.expected) << k.zText;
    zan::CObject::destroyObject(v);
  }

  const int32_t firstZ = static_cast<TestView*>(b->children[0])->zIndex();
  TestView* relative = view(b, "relative", {{"z-index", "5 ^.first"}});
  // "5 ^.first" adds 5 to the z-index of b's first child and ignores the count-based rule.
  EXPECT_EQ(relative->zIndex(), 5 + firstZ);

  console.lines.clear();
  TestView* missing = view(b, "missing", {{"z-index", "5 ^.nothing"}});
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], "Z-index target not found: ^.nothing // ui.main.b.missing");
  // missing is b's fourth child (first, second, relative, missing), so the default rule gives
  // z+4+1000 after the target lookup fails.
  EXPECT_EQ(missing->zIndex(), z + 4 + 1000); // the whole text has no integer value
}

TEST_F(ViewPlacementTest, ParentCanLiftStaticAndDynamicChildren)
{
  TestView* p = view(main, "p", {{"z-index-static-childs", "5000"}, {"z-index-dynamic-childs", "9000"}});
  // The parent's static and dynamic values are added on top of each child's position and base:
  // 5000+1+1000 and 9000+2+1500.
  EXPECT_EQ(view(p, "s")->zIndex(), 5000 + 1 + 1000);
  EXPECT_EQ(view(p, "d", {{"is-dynamic", "1"}})->zIndex(), 9000 + 2 + 1500);
}

TEST_F(ViewPlacementTest, DynamicIsInheritedAndSwitchedOffOnlyExplicitly)
{
  TestView* d = view(main, "d", {{"is-dynamic", "1"}});
  EXPECT_TRUE(view(d, "child")->isDynamic());
  // is-dynamic passes down to child views unless a child sets is-force-non-dynamic.
  EXPECT_FALSE(view(d, "forced", {{"is-force-non-dynamic", "1"}})->isDynamic());
}

TEST_F(ViewPlacementTest, UnclipLevelFollowsTheParent)
{
  TestView* two = view(main, "two", {{"unclip-level", "2"}});
  TestView* minus = view(main, "minus", {{"unclip-level", "-1"}});
  // A positive level passes down increased by one (2 gives 3), -1 passes down unchanged, an
  // explicit value wins, and the default is 0.
  EXPECT_EQ(view(two, "c")->area()->unclipLevel(), 3);
  EXPECT_EQ(view(minus, "c")->area()->unclipLevel(), -1);
  EXPECT_EQ(view(two, "own", {{"unclip-level", "5"}})->area()->unclipLevel(), 5);
  EXPECT_EQ(view(main, "plain")->area()->unclipLevel(), 0);
}

TEST_F(ViewPlacementTest, InitFailures)
{
  std::string failure;
  // A view created directly under ui, with no view above it, cannot find a parent view.
  make(ui, "test:view", "orphan", {}, true, &failure);
  EXPECT_EQ(failure, "Unable to locate parent view.");

  // Destroying the shared window data makes the next view fail, and the message gives the path it
  // searched for and the new view's name.
  zan::CObject::destroyObject(shared);
  make(main, "test:view", "nodata", {}, true, &failure);
  EXPECT_EQ(failure, "Unable to find object 'ui.window-shared-data' ('ui.window-shared-data') at ui.main.nodata.");
}

TEST_F(ViewPlacementTest, OpacityProductsAndTheirRedraws)
{
  TestView* parent = view(main, "p");
  TestView* child = view(parent, "c", {{"opacity", "0.5"}});
  parent->setOpacity(0.5);
  // The effective opacity is the product along the chain: 0.5×0.5=0.25. Draw opacity forms a
  // separate product (0.2×0.5=0.1).
  EXPECT_DOUBLE_EQ(child->effectiveOpacity(), 0.25);
  EXPECT_TRUE(parent->isFullRedrawPending());

  parent->clearRedrawRequests();
  // Setting the same opacity again requests no redraw.
  parent->setOpacity(0.5);
  EXPECT_FALSE(parent->isFullRedrawPending());

  parent->setDrawOpacity(0.2);
  child->setDrawOpacity(0.5);
  EXPECT_DOUBLE_EQ(child->effectiveDrawOpacity(), 0.1);
  EXPECT_DOUBLE_EQ(child->effectiveOpacity(), 0.25); // the two products are apart
}

TEST_F(ViewPlacementTest, RedrawRequests)
{
  TestView* v = view(main, "v", {{"width", "100"}, {"height", "50"}, {"placement", "top"}});
  TestView* other = view(main, "o", {{"height", "20"}, {"placement", "top"}});
  ASSERT_EQ(firstLine(main->updateLayout()), "");
  const CLayoutRect total = other->area()->totalRect();
  ASSERT_GT(total.y, 0.0);
  v->clearRedrawRequests();
  other->clearRedrawRequests();

  // A width of 0.000001 is too small to be recorded, while 0.00001 is kept. The rectangle is
  // stored shifted by the view's totalRect origin.
  other->invalidateRect(CLayoutRect{1, 2, 0.000001, 5});
  EXPECT_TRUE(other->dirtyRects().isEmpty());
  other->invalidateRect(CLayoutRect{1, 2, 0.00001, 5});
  ASSERT_EQ(other->dirtyRects().count(), 1);
  EXPECT_DOUBLE_EQ(other->dirtyRects()[0].x, total.x + 1); // root-area coordinates
  EXPECT_DOUBLE_EQ(other->dirtyRects()[0].y, total.y + 2);
  EXPECT_EQ(other->preparedFrame(), 0);

  other->invalidate();
  // A pending full redraw absorbs a rectangle request, so the count stays at the earlier 1.
  other->invalidateRect(CLayoutRect{0, 0, 4, 4});
  EXPECT_EQ(other->dirtyRects().count(), 1); // a full redraw covers it
  other->clearRedrawRequests();
  other->invalidateRect(CLayoutRect{0, 0, 4, 4});
  EXPECT_EQ(other->dirtyRects().count(), 1);

  // While being prepared, nothing is taken.
  other->clearRedrawRequests();
  // A prepared frame of -1 marks the view as being prepared, and while it is, both full and
  // rectangle requests are dropped.
  other->setPreparedFrame(-1);
  other->invalidate();
  other->invalidateRect(CLayoutRect{0, 0, 4, 4});
  EXPECT_FALSE(other->isFullRedrawPending());
  EXPECT_TRUE(other->dirtyRects().isEmpty());

  // A hidden view takes no full redraw.
  ASSERT_EQ(setAttr(v, "is-hidden", "1"), "");
  v->clearRedrawRequests();
  v->invalidate();
  EXPECT_FALSE(v->isFullRedrawPending());
}

TEST_F(ViewPlacementTest, InvalidateSubtreeLeavesTheViewItself)
{
  TestView* p = view(main, "p");
  TestView* c = view(p, "c");
  TestView* g = view(c, "g");
  for (TestView* v : {p, c, g})
    v->clearRedrawRequests();
  // Only descendants are marked: p itself gets no full redraw.
  p->invalidateSubtree();
  EXPECT_FALSE(p->isFullRedrawPending());
  EXPECT_TRUE(c->isFullRedrawPending());
  EXPECT_TRUE(g->isFullRedrawPending());
}

TEST_F(ViewPlacementTest, DisabledStateSendsOneMouseExitAndTellsTheSubtree)
{
  TestView* p = view(main, "p");
  TestView* c = view(p, "c");
  c->clearRedrawRequests();
  // The second call with the same value changes nothing, so p sends exactly one mouse exit.
  ASSERT_EQ(firstLine(p->setDisabled(true)), "");
  ASSERT_EQ(firstLine(p->setDisabled(true)), "");
  EXPECT_EQ(p->mouseExitCalls, 1);
  EXPECT_EQ(c->mouseExitCalls, 0); // the flag is the view's own
  EXPECT_EQ(c->disabledChangedCalls, 1);
  EXPECT_TRUE(c->isFullRedrawPending());
  // The child gets a notification and a redraw, but its own disabled flag stays off.
  EXPECT_FALSE(c->isDisabled());

  ASSERT_EQ(setAttr(p, "is-disabled", "0"), "");
  EXPECT_FALSE(p->isDisabled());
  // Enabling through the attribute sends a second mouse exit.
  EXPECT_EQ(p->mouseExitCalls, 2);
}

TEST_F(ViewPlacementTest, HidingAndShowing)
{
  TestView* plain = view(main, "plain", {{"width", "10"}, {"height", "10"}, {"placement", "top"}});
  TestView* dynamic = view(main, "dyn", {{"is-dynamic", "1"}});
  TestView* weak = view(main, "weak", {{"is-weak-hide", "1"}});
  ASSERT_EQ(firstLine(main->updateLayout()), "");

  ASSERT_EQ(setAttr(plain, "is-hidden", "1"), "");
  // Hiding a laid-out static view sends one sector update with its 10-wide rectangle and full
  // name, and refreshes the hover once. Hiding it again does nothing.
  ASSERT_EQ(main->sectorUpdates.size(), 1u);
  EXPECT_EQ(main->sectorUpdates[0].second, "ui.main.plain");
  EXPECT_DOUBLE_EQ(main->sectorUpdates[0].first.width, 10.0);
  EXPECT_FALSE(plain->area()->isVisible());
  EXPECT_EQ(plain->refreshHoverCalls, 1);
  ASSERT_EQ(setAttr(plain, "is-hidden", "1"), ""); // already hidden: nothing
  EXPECT_EQ(plain->refreshHoverCalls, 1);

  ASSERT_EQ(setAttr(dynamic, "is-hidden", "1"), "");
  // A dynamic view sends no sector update when it hides, but it still refreshes the hover.
  EXPECT_EQ(main->sectorUpdates.size(), 1u);
  EXPECT_EQ(dynamic->refreshHoverCalls, 1);

  ASSERT_EQ(setAttr(weak, "is-hidden", "1"), "");
  // A weak-hidden view becomes invisible without any hover refresh.
  EXPECT_EQ(weak->refreshHoverCalls, 0);
  EXPECT_FALSE(weak->area()->isVisible());

  // is-visible: unreadable hides; is-hidden: unreadable shows.
  ASSERT_EQ(setAttr(plain, "is-hidden", "maybe"), "");
  EXPECT_TRUE(plain->area()->isVisible());
  ASSERT_EQ(setAttr(plain, "is-visible", "maybe"), "");
  EXPECT_FALSE(plain->area()->isVisible());
  // Setting is-visible also rewrites is-hidden, so the two attributes stay opposite.
  EXPECT_EQ(plain->getAttrInt("is-hidden"), 1);

  // A root view's area ignores hiding.
  ASSERT_EQ(setAttr(main, "is-hidden", "1"), "");
  // A root view's area stays visible even when is-hidden is set.
  EXPECT_TRUE(main->area()->isVisible());
}

} // namespace
} // namespace viewtest
