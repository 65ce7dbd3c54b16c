// The control surface's model over a live interface client: layers built
// from their attributes and point children, the binding to the UI
// parameters (counts, axis mappings, writes in runs), the way back from
// parameter changes, selection sets and the product's slider layer.

#include "tests/ui/controls/surface/SurfaceTestUtil.h"

#include "Sources/UI/Logic/ParamGroupSelector.h"

#include <gtest/gtest.h>

namespace {

using namespace surfacetest;
using zan::CControlSurface;
using zan::CControlSurfaceLayer;
using CPointRef = CStructs::CPointRef;

// Fixture for the model tests: SurfaceWorld supplies the live client, the bridges and the helpers
// (makeSurface, makeLayer, xs, ys, point), and this class adds a typed parameter lookup and the
// product's slider layer.
class SurfaceModel : public SurfaceWorld
{
protected:
  zan::CUIParam* param(zan::CObject* layer, const char* name)
  {
    // dynamic_cast gives null when the child found is not a CUIParam; callers dereference the
    // result at once, so the name must exist and be a UI parameter.
    return dynamic_cast<zan::CUIParam*>(layer->findChild(name));
  }

  // The product's slider layer: 18 attributes as its definition gives them,
  // count and y on their bridges through the group selector.
  CControlSurfaceLayer* sliders(CControlSurface* s, std::vector<LayerParam> extra = {})
  {
    // Both bindings resolve through "ui.groupsel", so every test that calls sliders first creates
    // a group selector named groupsel under editor.top.
    std::vector<LayerParam> params = {bound("ui-param-count", "count-bridge", "ui.groupsel"),
                                      bound("ui-param-y", "ys-bridge", "ui.groupsel")};
    // Extra bindings go after count and y, so a caller can add a selection binding without
    // repeating those two.
    params.insert(params.end(), extra.begin(), extra.end());
    // "base-point-num" "1" becomes the first point's label base, the character '1', which the
    // slider test checks.
    return makeLayer(s, "sliders",
                     {{"base-point-num", "1"}, {"kind", "point"}, {"is-vertical", "true"}, {"is-fixed-x", "true"},
                      {"is-balanced", "true"}, {"is-editable", "true"}, {"freeform-drawing-point-count", "60"},
                      {"freeform-drawing-distance-threshold", "0.05"}, {"min-distance", "-1"},
                      {"linked-layer", "underlays"}},
                     params);
  }
};

// Layers ---------------------------------------------------------------------

TEST_F(SurfaceModel, LayerSpreadsCountedPointsAndPointChildren)
{
  // With is-balanced the points spread evenly over 0..1: four points step by 1/3, giving 0, 1/3,
  // 2/3, 1, and a single point sits at 0.5.
  CControlSurface* s = makeSurface();
  // Fixed in x: a rebuild keeps the x of existing points otherwise, and the
  // queued handlers may rebuild before "is-vertical" ran.
  makeLayer(s, "four", {{"point-count", "4"}, {"is-vertical", "true"}, {"is-balanced", "true"}, {"is-fixed-x", "true"}},
            {});
  makeLayer(s, "one", {{"point-count", "1"}, {"is-vertical", "true"}, {"is-balanced", "true"}, {"is-fixed-x", "true"}},
            {});
  // Three empty child maps give three points, spread to 0, 0.5 and 1.
  makeLayer(s, "children", {{"is-vertical", "true"}, {"is-balanced", "true"}}, {}, {{}, {}, {}});
  // The middle child sets its own x, y, kind and colour; the last child only fixes its x.
  makeLayer(s, "mixed", {{"is-vertical", "true"}, {"is-balanced", "true"}}, {},
            {{}, {{"x", "0.25"}, {"y", "0.75"}, {"kind", "anchor"}, {"color", "4"}}, {{"is-fixed-x", "true"}}});
  // Layers are indexed in creation order, so index 0 is "four" and 3 is "mixed".
  ASSERT_EQ(s->getLayerCount(), 4);
  const std::vector<double> four = xs(s, 0);
  ASSERT_EQ(four.size(), 4u);
  // Compared with a tolerance because 1/3 and 2/3 are not exact doubles; 0.5, 0 and 1 below are,
  // so plain equality works.
  EXPECT_NEAR(four[1], 1.0 / 3, 1e-12);
  EXPECT_NEAR(four[2], 2.0 / 3, 1e-12);
  EXPECT_EQ(xs(s, 1), (std::vector<double>{0.5}));
  EXPECT_EQ(xs(s, 2), (std::vector<double>{0.0, 0.5, 1.0}));
  // The explicit x stays, and the spread still moves on past it.
  EXPECT_EQ(xs(s, 3), (std::vector<double>{0.0, 0.25, 1.0}));
  // Points that set no y read 0.
  EXPECT_EQ(ys(s, 3), (std::vector<double>{0.0, 0.75, 0.0}));
  // "anchor" is stored as kind 3.
  EXPECT_EQ(point(s, 3, 1)->kind, 3);
  EXPECT_EQ(point(s, 3, 1)->colorIndex, 4);
  // isFixedX is per point: only the child that set it carries 1.
  EXPECT_EQ(point(s, 3, 2)->isFixedX, 1);
  EXPECT_EQ(point(s, 3, 0)->isFixedX, 0);
}

TEST_F(SurfaceModel, LayerAttributesFallBackAndKeepWhatTheyCannotRead)
{
  CControlSurface* s = makeSurface();
  // Every value here except kind and point-count is unreadable, so each field keeps its default.
  CControlSurfaceLayer* layer =
      makeLayer(s, "layer",
                {{"kind", "anchor"}, {"is-hidden", "maybe"}, {"min-distance", "far"},
                 {"freeform-drawing-point-count", "many"}, {"freeform-drawing-distance-threshold", "x"},
                 {"color", "red"}, {"point-count", "2"}},
                {});
  set(layer, "kind", "bogus");
  // The bogus kind does not reset the earlier "anchor": the failed read leaves 3 in place.
  EXPECT_EQ(layer->pointTemplate().kind, 3);
  const CStructs::CLayerData* r = s->getLayer(0);
  // "maybe" is not read as true, so the layer stays visible.
  EXPECT_TRUE(r->isVisible);
  EXPECT_EQ(r->minDistance, 0.0);
  EXPECT_EQ(r->freeformPointCount, 0);
  EXPECT_EQ(r->freeformDistanceThreshold, 0.0);
  EXPECT_EQ(layer->pointTemplate().colorIndex, 0);
  set(layer, "is-hidden", "true");
  EXPECT_FALSE(r->isVisible);
  set(layer, "is-hidden", "1.5e");
  // After "true" hid the layer, "1.5e" is taken as not hidden and the layer shows again.
  EXPECT_TRUE(r->isVisible);
  // An unknown child name is no slot.
  EXPECT_NE(uiParam(layer, "ui-param-z", bridged("ys-bridge")), nullptr);
  for (zan::CUIParam* p : r->params)
    EXPECT_EQ(p, nullptr);
}

TEST_F(SurfaceModel, AttributesSetBeforeAttachmentAreStoredAndPushedAtInit)
{
  CControlSurface* s = makeSurface();
  zan::CObject* child = nullptr;
  // The layer is created under the surface without being initialised; an empty first line means no
  // error.
  ASSERT_EQ(firstLine(s->addChild(child, "ui:control-surface-layer", "early", false)), "");
  auto* layer = dynamic_cast<CControlSurfaceLayer*>(child);
  // Every handler runs at once, before the layer knows its surface.
  for (const auto& a : std::vector<std::pair<const char*, const char*>>{
           {"is-editable", "true"}, {"is-sorted", "true"}, {"is-vertical", "true"}, {"is-hidden", "true"},
           {"is-drag-segments", "true"}, {"is-balanced", "true"}, {"is-fixed-x", "true"}, {"kind", "anchor"},
           {"base-point-num", "A"}, {"color", "2"}, {"min-distance", "0.1"}, {"linked-layer", "other"},
           {"freeform-drawing-point-count", "12"}, {"freeform-drawing-distance-threshold", "0.2"},
           {"point-count", "3"}})
    set(child, a.first, a.second);
  // Until init the layer has no surface and the surface has no record for it.
  EXPECT_EQ(layer->surface(), nullptr);
  EXPECT_EQ(s->getLayerCount(), 0);
  // init, initAttrs and initChilds in this order attach the layer and push the stored values into
  // the new record.
  ASSERT_EQ(firstLine(child->init()), "");
  ASSERT_EQ(firstLine(child->initAttrs()), "");
  ASSERT_EQ(firstLine(child->initChilds()), "");
  const CStructs::CLayerData* r = s->getLayer(0);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->isEditable);
  EXPECT_TRUE(r->isSorted);
  EXPECT_TRUE(r->isVertical);
  // "is-hidden" "true" shows up as isVisible false.
  EXPECT_FALSE(r->isVisible);
  EXPECT_TRUE(r->isDragSegments);
  EXPECT_EQ(r->minDistance, 0.1);
  EXPECT_EQ(text(r->linkedLayer), "other");
  EXPECT_EQ(r->freeformPointCount, 12);
  EXPECT_EQ(r->freeformDistanceThreshold, 0.2);
  // "A" gives the label base the character code of 'A'.
  EXPECT_EQ(r->defaultPoint.labelBase, uint32_t('A'));
  EXPECT_EQ(r->defaultPoint.kind, 3);
  // point-count 3 with is-balanced set spreads to 0, 0.5, 1.
  EXPECT_EQ(xs(s), (std::vector<double>{0.0, 0.5, 1.0}));
  // The stored colour reaches the points as well, checked here on the last one.
  EXPECT_EQ(point(s, 0, 2)->colorIndex, 2);
}

TEST_F(SurfaceModel, ARemovedLayerLeavesItsRecordWithoutParameters)
{
  CControlSurface* s = makeSurface();
  CControlSurfaceLayer* layer = makeLayer(s, "layer", {}, {bound("ui-param-count", "count-bridge"),
                                                            bound("ui-param-y", "ys-bridge")});
  // Taken while the layer lives, to ask about the selection after it is gone.
  zan::CUIParam* y = s->getLayer(0)->param(CStructs::kParamY);
  zan::CObject::destroyObject(layer);
  ASSERT_EQ(s->getLayerCount(), 1);
  for (zan::CUIParam* p : s->getLayer(0)->params)
    EXPECT_EQ(p, nullptr);
  // The count of 16 read from count-bridge before removal stays in the record.
  EXPECT_EQ(s->getLayer(0)->pointCount, 16);
  EXPECT_TRUE(s->isPointSelected(y, 0));
  // A record without parameters flushes with no error.
  ASSERT_EQ(firstLine(s->flushPointWrites()), "");
}

TEST_F(SurfaceModel, LayerOutsideASurfaceFailsAtInit)
{
  zan::CObject* child = nullptr;
  // The parent is a panel, not a surface: adding works, and only init reports "Incompatible type".
  ASSERT_EQ(firstLine(panel->addChild(child, "ui:control-surface-layer", "stray", false)), "");
  EXPECT_NE(firstLine(child->init()).find("Incompatible type"), std::string::npos);
}

// Binding ----------------------------------------------------------------------

TEST_F(SurfaceModel, PointCountsFromTheCountParameterOrTheElements)
{
  CControlSurface* s = makeSurface();
  CControlSurfaceLayer* counted = makeLayer(s, "counted", {}, {bound("ui-param-count", "count-bridge"),
                                                                bound("ui-param-y", "ys-bridge")});
  makeLayer(s, "uncounted", {}, {bound("ui-param-y", "ys-bridge")});
  // 7.5 is rounded up, so the layer gets 8 points; the maximum reported is 64.
  param(counted, "ui-param-count")->setValue(0, -1, value(7.5));
  int32_t count = 0, maximum = 0;
  EXPECT_EQ(firstLine(s->getPointCount(0, -1, count, maximum)), "");
  EXPECT_EQ(count, 8);
  EXPECT_EQ(maximum, 64);
  EXPECT_EQ(s->getLayer(0)->pointCount, 8);
  // Layer 1 binds no count parameter, so asking for its count fails.
  EXPECT_EQ(firstLine(s->getPointCount(1, -1, count, maximum)), "UIParamCount not defined.");
  // An index past the layers is no error and yields count 0.
  EXPECT_EQ(firstLine(s->getPointCount(7, -1, count, maximum)), "");
  EXPECT_EQ(count, 0);

  // The default holds twelve comma-separated elements.
  describedParam("plugin.modMain.twelve", "Twelve", "0", "1", "0,0,0,0,0,0,0,0,0,0,0,0", "shared::real", false);
  bridge("twelve-bridge", "plugin.modMain.twelve");
  CControlSurface* xy = makeSurface({{"is-simple-xy-param-mode", "true"}}, "xy-surface");
  makeLayer(xy, "layer", {}, {bound("ui-param-y", "twelve-bridge")});
  EXPECT_EQ(firstLine(xy->getPointCount(0, -1, count, maximum)), "");
  // In simple-xy mode the count is the bound parameter's element count, 12, and the maximum is
  // 999.
  EXPECT_EQ(count, 12);
  EXPECT_EQ(maximum, 999);
  EXPECT_EQ(xy->getLayer(0)->pointCount, 12);
}

TEST_F(SurfaceModel, AxisMappingsGoThroughTheLayersRanges)
{
  // wide spans three decades (20..20000 Hz), narrow one decade (200..2000 Hz), both logarithmic;
  // squared is linear 0..1 with power 2.
  makeIn(editor.top, "wide", "ui:min-max", {{"min", "20"}, {"max", "20000"}, {"is-log", "true"}, {"scale-power", "1"}});
  makeIn(editor.top, "narrow", "ui:min-max", {{"min", "200"}, {"max", "2000"}, {"is-log", "true"}, {"scale-power", "1"}});
  makeIn(editor.top, "squared", "ui:min-max", {{"min", "0"}, {"max", "1"}, {"scale-power", "2"}});
  CControlSurface* s = makeSurface();
  makeLayer(s, "wide", {{"min-max-x", "ui.wide"}}, {bound("ui-param-x", "freq-bridge")});
  makeLayer(s, "narrow", {{"min-max-x", "ui.narrow"}, {"min-max-y", "ui.squared"}, {"point-count", "4"}},
            {bound("ui-param-x", "freq-bridge"), bound("ui-param-y", "ys-bridge")});
  makeLayer(s, "bare", {}, {bound("ui-param-x", "freq-bridge")});
  // The first argument is the axis (0 for x, 1 for y), the second the layer index.
  EXPECT_NEAR(s->paramToDisplay(0, 0, 0.5), 0.5, 1e-12);
  // About 632.5 Hz lies log10(632.5 / 200), about 0.5, into narrow's single decade.
  EXPECT_NEAR(s->paramToDisplay(0, 1, 0.5), 0.5, 1e-12); // about 632.5 Hz
  EXPECT_NEAR(s->displayToParam(0, 1, 0.5), 0.5, 1e-12);
  EXPECT_NEAR(s->paramToDisplay(0, 1, 0.0), -1.0, 1e-12); // 20 Hz lies a decade below: not clamped
  EXPECT_NEAR(s->displayToParam(0, 1, -1.0), 0.0, 1e-12);
  // On narrow's y range with power 2, 0.5 displays as 0.5 squared, 0.25.
  EXPECT_NEAR(s->paramToDisplay(1, 1, 0.5), 0.25, 1e-12);
  EXPECT_NEAR(s->displayToParam(1, 1, 0.25), 0.5, 1e-12);
  // The bare layer has no range, so values pass through unchanged.
  EXPECT_EQ(s->paramToDisplay(0, 2, 0.3), 0.3);
  EXPECT_EQ(s->displayToParam(1, 2, 0.3), 0.3); // no y parameter
  // The points read through the range, unclamped only in their live copy.
  ASSERT_EQ(s->getLayer(1)->pointCount, 4);
  // Point 0 holds 0, 20 Hz, a decade below narrow's 200 Hz: live x -1, while the base copy keeps
  // 0.
  EXPECT_NEAR(point(s, 1, 0)->liveX, -1.0, 1e-12);
  EXPECT_EQ(point(s, 1, 0)->baseX, 0.0);
  // Point 3 holds 1, 20000 Hz, two decades above 200 Hz: live x 2.
  EXPECT_NEAR(point(s, 1, 3)->liveX, 2.0, 1e-12);
  EXPECT_EQ(point(s, 1, 3)->baseX, 1.0);
}

TEST_F(SurfaceModel, FlushWritesRunsOfConsecutiveElements)
{
  CControlSurface* s = makeSurface();
  makeLayer(s, "layer", {}, {bound("ui-param-count", "count-bridge"), bound("ui-param-y", "ys-bridge")});
  takeBaseLog();
  // Moves are queued out of order; the flush sorts them, and 3 and 4 form one run of two.
  for (int32_t k : {9, 4, 3}) {
    CStructs::CPointMove m;
    m.dy = 0.1;
    m.moveY = 1;
    m.ref = CPointRef{0, k};
    s->addPointMove(m);
  }
  CStructs::CPointMove beyond; // past the edge: clamped
  beyond.dy = 5.0;
  beyond.moveY = 1;
  beyond.ref = CPointRef{0, 12};
  s->addPointMove(beyond);
  CStructs::CPointMove gone; // no such point: skipped
  gone.dy = 0.1;
  gone.moveY = 1;
  gone.ref = CPointRef{0, 40};
  s->addPointMove(gone);
  ASSERT_EQ(firstLine(s->flushPointWrites()), "");
  // Starting ys are 0.05 per index, so 3, 4 and 9 become 0.15 + 0.1, 0.2 + 0.1 and 0.45 + 0.1;
  // point 12 asks for 0.6 + 5 and is clamped to 1; point 40 is past the 16 points.
  EXPECT_EQ(changes(), (Strings{"change g0 3+2 0.25,0.3", "change g0 9+1 0.55", "change g0 12+1 1"}));
  // The points follow the parameter.
  EXPECT_NEAR(point(s, 0, 3)->baseY, 0.25, 1e-12);
  // Every write went to the one y parameter, so the undo group holds a single parameter.
  EXPECT_EQ(s->undoGroup().getParamCount(), 1);

  // Scheduled points write their live positions.
  point(s, 0, 5)->liveY = 0.5;
  // Marked in the order 6 then 5, still written as the single run 5+2.
  point(s, 0, 6)->liveY = 0.625;
  s->markPointForWrite(CPointRef{0, 6});
  s->markPointForWrite(CPointRef{0, 5});
  ASSERT_EQ(firstLine(s->flushPointWrites()), "");
  EXPECT_EQ(changes(), (Strings{"change g0 5+2 0.5,0.625"}));
  // The flush clears the marks, so a second flush writes nothing.
  ASSERT_EQ(firstLine(s->flushPointWrites()), "");
  EXPECT_EQ(changes(), Strings{});
}

// Synchronisation -----------------------------------------------------------------

TEST_F(SurfaceModel, CountChangesReadOnlyTheNewElements)
{
  CControlSurface* s = makeSurface();
  makeLayer(s, "layer", {}, {bound("ui-param-count", "count-bridge"), bound("ui-param-y", "ys-bridge")});
  ASSERT_EQ(firstLine(s->setPointCount(0, 5)), "");
  CStructs::CLayerData* r = s->getLayer(0);
  for (auto& p : r->points)
    p->baseY = 0.99;
  // Shrinking lowers the count but leaves points[3] and points[4] in storage with 0.99.
  ASSERT_EQ(firstLine(s->setPointCount(0, 3)), "");
  EXPECT_EQ(r->pointCount, 3);
  EXPECT_EQ(r->points[3]->baseY, 0.99); // kept, not read
  ASSERT_EQ(firstLine(s->setPointCount(0, 5)), "");
  // Growing back reads only elements 3 and 4, which lie past the old count of 3, giving 0.15 and
  // 0.2; the first three keep 0.99.
  EXPECT_EQ(ys(s), (std::vector<double>{0.99, 0.99, 0.99, 0.15, 0.2}));
  // A change of every element reads up to the parameter's own count.
  ASSERT_EQ(firstLine(s->syncFromParam(0, r->param(CStructs::kParamY), 0, -2)), "");
  EXPECT_NEAR(r->points[15]->baseY, 0.75, 1e-12);
}

TEST_F(SurfaceModel, HoverChangesNothingAndSelectionNamesThePendingReadOut)
{
  CControlSurface* s = makeSurface();
  CControlSurfaceLayer* layer = makeLayer(
      s, "layer", {{"point-count", "4"}},
      {bound("ui-param-y", "ys-bridge"), bound("ui-param-hover", "freq-bridge"), bound("ui-param-sel", "count-bridge")});
  CStructs::CLayerData* r = s->getLayer(0);
  // The selection parameter is bound to count-bridge, whose value 16 names the point one-based,
  // index 15.
  EXPECT_EQ(s->pendingReadoutPoint(), (CPointRef{0, 15})); // the count parameter's 16
  point(s, 0, 1)->baseY = 0.7;
  s->isPointsChanged = false;
  // Syncing from the hover parameter neither rewrites the points nor sets isPointsChanged.
  ASSERT_EQ(firstLine(s->syncFromParam(0, r->param(CStructs::kParamHover), 0, 0)), "");
  EXPECT_EQ(point(s, 0, 1)->baseY, 0.7);
  EXPECT_FALSE(s->isPointsChanged);

  param(layer, "ui-param-sel")->setValue(0, -1, value(3));
  // The value 3 names point index 2.
  EXPECT_EQ(s->pendingReadoutPoint(), (CPointRef{0, 2}));
  // The next prepare pass makes it the read-out point.
  s->isGeometryPending = true;
  EXPECT_TRUE(s->prepare());
  EXPECT_EQ(s->readoutPoint(), (CPointRef{0, 2}));
  EXPECT_EQ(s->pendingReadoutPoint(), CPointRef());
  EXPECT_FALSE(s->isGeometryPending);
  param(layer, "ui-param-sel")->setValue(0, -1, value(0));
  // A selection value of 0 clears the read-out point.
  EXPECT_EQ(s->readoutPoint(), CPointRef());
}

TEST_F(SurfaceModel, SortedLayersOrderByPositionWithTiesInIndexOrder)
{
  CControlSurface* s = makeSurface();
  makeLayer(s, "layer", {{"is-sorted", "true"}}, {},
            {{{"x", "0.9"}}, {{"x", "0.5"}}, {{"x", "0.1"}}, {{"x", "0.7"}}, {{"x", "0.5"}}});
  // x 0.1, 0.5, 0.5, 0.7, 0.9 sit at indexes 2, 1, 4, 3, 0; the tie at 0.5 keeps 1 before 4.
  EXPECT_EQ(s->getLayer(0)->sortedOrder, (std::vector<int32_t>{2, 1, 4, 3, 0}));
  set(s->findChild("layer"), "is-vertical", "true"); // all y 0: index order
  EXPECT_EQ(s->getLayer(0)->sortedOrder, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(SurfaceModel, SimpleXYLayerEmptyInItsGroupReadsTheFirstStoredGroup)
{
  CControlSurface* s = makeSurface({{"is-simple-xy-param-mode", "true"}});
  makeLayer(s, "layer", {}, {bound("ui-param-xy", "xy-bridge", "1")});
  // The layer's own group is empty, so the three points come from the bridge's first stored group.
  EXPECT_EQ(s->getLayer(0)->pointCount, 3);
  EXPECT_EQ(xs(s), (std::vector<double>{0.1, 0.3, 0.5}));
  EXPECT_EQ(ys(s), (std::vector<double>{0.2, 0.4, 0.6}));
}

// The product's slider layer ---------------------------------------------------------

TEST_F(SurfaceModel, ProductSlidersFollowCountAndTimes)
{
  // Created before the surface, since the slider layer binds count and y through it.
  makeIn(editor.top, "groupsel", "ui:param-group-selector", {{"group-index", "0"}});
  CControlSurface* s = makeSurface({{"is-slider-mode", "true"}});
  sliders(s);
  const std::vector<double> x = xs(s);
  const std::vector<double> y = ys(s);
  ASSERT_EQ(x.size(), 16u);
  for (size_t k = 0; k < 16; ++k) {
    EXPECT_NEAR(x[k], k / 15.0, 1e-12) << k;
    // The slider x spread steps by 1/15 over 16 points; the y values step by 1/20.
    EXPECT_NEAR(y[k], k / 20.0, 1e-12) << k;
  }
  EXPECT_EQ(point(s, 0, 0)->labelBase, uint32_t('1'));
  EXPECT_TRUE(s->getLayer(0)->isEditable);

  zan::CUIParam* count = param(s->findChild("sliders"), "ui-param-count");
  count->setValue(0, -1, value(8));
  EXPECT_EQ(xs(s).size(), 8u);
  // At 8 sliders the spread refits, so the last one still sits at x 1.
  EXPECT_NEAR(xs(s)[7], 1.0, 1e-12);
  count->setValue(0, -1, value(6));
  const std::vector<double> six = ys(s);
  ASSERT_EQ(six.size(), 6u);
  for (size_t k = 0; k < 6; ++k)
    EXPECT_NEAR(six[k], k / 20.0, 1e-12);
  EXPECT_NEAR(xs(s)[5], 1.0, 1e-12);
}

TEST_F(SurfaceModel, ExplicitPointsSurviveAGroupSwitch)
{
  auto* selector = dynamic_cast<zan::CParamGroupSelector*>(
      makeIn(editor.top, "groupsel", "ui:param-group-selector", {{"group-index", "0"}}));
  CControlSurface* s = makeSurface({{"is-slider-mode", "true"}});
  sliders(s, {bound("ui-param-sel", "solo-bridge")});
  // Builds the selection set for the current key; currentSelection is null before it.
  s->switchSelectionSet();
  ASSERT_NE(s->currentSelection(), nullptr);
  s->currentSelection()->select(CPointRef{0, 1}, true);
  s->currentSelection()->select(CPointRef{0, 3}, true);
  set(selector, "group-index", "1");
  s->switchSelectionSet();
  // Group 1 holds five points.
  EXPECT_EQ(s->getLayer(0)->pointCount, 5);
  EXPECT_TRUE(s->currentSelection()->isExplicit(CPointRef{0, 1}));
  EXPECT_TRUE(s->currentSelection()->isExplicit(CPointRef{0, 3}));
  // After the switch only the explicitly chosen points 1 and 3 count as selected.
  EXPECT_FALSE(s->isPointSelected(s->getLayer(0)->param(CStructs::kParamY), 2));
  EXPECT_TRUE(s->isPointSelected(s->getLayer(0)->param(CStructs::kParamY), 3));
}

TEST_F(SurfaceModel, SelectionSetsFollowTheKeyOfGroupAndBridge)
{
  auto* selector = dynamic_cast<zan::CParamGroupSelector*>(
      makeIn(editor.top, "groupsel", "ui:param-group-selector", {{"group-index", "0"}}));
  CControlSurface* s = makeSurface();
  makeLayer(s, "layer", {{"is-editable", "true"}, {"point-count", "3"}},
            {bound("ui-param-x", "ys-bridge", "ui.groupsel"), bound("ui-param-sel", "solo-bridge")});
  // The key combines the selector's group index with the x parameter's bridge path.
  EXPECT_EQ(text(s->pendingSelectionKey()), "Group=0,Bridge=ui.ys-bridge");
  s->switchSelectionSet();
  s->currentSelection()->select(CPointRef{0, 0}, true);
  // Point 2 is selected without the explicit flag.
  s->currentSelection()->select(CPointRef{0, 2}, false);
  // Another group: a set of its own, where the single-group selection's
  // explicit points come along.
  set(selector, "group-index", "1");
  EXPECT_EQ(text(s->pendingSelectionKey()), "Group=1,Bridge=ui.ys-bridge");
  s->switchSelectionSet();
  EXPECT_TRUE(s->currentSelection()->isExplicit(CPointRef{0, 0}));
  // Only the explicit point follows into the new set; point 2, selected without the flag, stays
  // behind.
  EXPECT_FALSE(s->currentSelection()->contains(CPointRef{0, 2}));
}

} // namespace
