// The surface and a graph as a pair (a fake graph behind the surface's
// interface), what other views ask of the surface, the hit test over the
// displayed points, slider states and the read-out request.

#include "tests/ui/controls/surface/SurfaceTestUtil.h"

#include "Sources/UI/Views/ViewColors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace surfacetest;
using zan::CControlSurface;
using CPointRef = CStructs::CPointRef;

// A response graph: the summary curve at 0.4, band curves of a slope in
// height fractions per width fraction; the nearest point as set.
struct FakeGraph : zan::CObject, zan::CControlSurfaceGraph
{
  static zan::CObject* createObject() { return createInPool<FakeGraph>(); }
  double getCurveLevel(int32_t band, uint8_t* found, double x, double fallback) override
  {
    if (found)
      *found = 1;
    ++levelCalls;
    if (band < 0)
      return 0.4;
    if (band >= bands) {
      if (found)
        *found = 0;
      return fallback;
    }
    return slope * x;
  }
  void findNearestCurvePoint(const double[2], double result[2], bool, double) override
  {
    result[0] = nearest[0];
    result[1] = nearest[1];
  }
  double slope = 0.0;
  int32_t bands = 64;
  int levelCalls = 0;
  double nearest[2] = {0.0, 0.0};
};

class SurfaceCoupling : public SurfaceWorld
{
protected:
  void SetUp() override
  {
    SurfaceWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:graph", &FakeGraph::createObject, &zan::CObject::initObjectClass}, {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    graph = dynamic_cast<FakeGraph*>(makeIn(editor.top, "graph", "test:graph", {}));
  }

  CControlSurface* sliderSurface(const Attrs& attrs = {})
  {
    Attrs all = {{"graph", "ui.graph"}, {"is-slider-mode", "true"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    CControlSurface* s = makeSurface(all);
    makeLayer(s, "layer", {{"is-vertical", "true"}, {"is-balanced", "true"}, {"is-editable", "true"}},
              {bound("ui-param-count", "count-bridge"), bound("ui-param-y", "ys-bridge")});
    s->areaW = 160;
    s->areaH = 80;
    return s;
  }

  // One displayed point per point of layer 0, 10 x 10 hit boxes.
  static void display(CControlSurface* s, int32_t n)
  {
    s->displayPoints.clear();
    s->sliderTracks.clear();
    for (int32_t i = 0; i < n; ++i) {
      CStructs::CDisplayPoint d;
      d.x = 10.0 * i;
      d.y = 40.0;
      d.rect[0] = d.x - 5;
      d.rect[1] = d.y - 5;
      d.rect[2] = d.rect[3] = 10;
      d.ref = CPointRef{0, i};
      s->displayPoints.push_back(d);
      CStructs::CSliderTrack t;
      t.trackRect = zan::CLayoutRect{10.0 * i, 20.0, 8.0, 30.0};
      s->sliderTracks.push_back(t);
    }
  }

  FakeGraph* graph = nullptr;
};

TEST_F(SurfaceCoupling, EmptySelectionSelectsEverythingAndActiveBandsFollowIt)
{
  CControlSurface* s = sliderSurface();
  zan::CUIParam* y = s->getLayer(0)->param(CStructs::kParamY);
  EXPECT_TRUE(s->isPointSelected(y, 3));
  zan::CArray<int32_t> list, previous;
  EXPECT_FALSE(s->updateActiveBands(-1, list, previous));
  list.add(4);
  list.add(7);
  EXPECT_TRUE(s->updateActiveBands(-1, list, previous));
  EXPECT_EQ(list.count(), 0);
  ASSERT_EQ(previous.count(), 2);
  EXPECT_EQ(previous[1], 7);

  s->currentSelection()->select(CPointRef{0, 2}, true);
  s->currentSelection()->select(CPointRef{0, 5}, false);
  EXPECT_FALSE(s->isPointSelected(y, 3));
  EXPECT_TRUE(s->isPointSelected(y, 5));
  EXPECT_TRUE(s->updateActiveBands(9, list, previous));
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list[0], 2);
  EXPECT_EQ(list[2], 9);
  EXPECT_FALSE(s->updateActiveBands(9, list, previous));
  EXPECT_FALSE(s->updateActiveBands(5, list, previous) && list.count() != 2);
}

TEST_F(SurfaceCoupling, SwitchedOffBandsAreNotActive)
{
  CControlSurface* s = makeSurface();
  makeLayer(s, "layer", {{"point-count", "4"}},
            {bound("ui-param-y", "ys-bridge"), bound("ui-param-filter-mode", "ys-bridge")});
  s->switchSelectionSet();
  s->currentSelection()->select(CPointRef{0, 0}, true); // ys element 0 is 0: off
  s->currentSelection()->select(CPointRef{0, 1}, true);
  zan::CArray<int32_t> list, previous;
  EXPECT_TRUE(s->updateActiveBands(-1, list, previous));
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(s->getPointFilterModeValue(CPointRef{0, 1}), 0); // 0.05 rounds to 0
  EXPECT_EQ(s->getPointFilterModeValue(CPointRef{3, 1}), -1);
}

TEST_F(SurfaceCoupling, BandHueIsTheClampedPosition)
{
  CControlSurface* s = sliderSurface();
  EXPECT_NEAR(s->getBandHue(15), 1.0, 1e-12);
  EXPECT_NEAR(s->getBandHue(3), 0.2, 1e-12);
  EXPECT_EQ(s->getBandHue(-1), 0.0);
  EXPECT_EQ(s->getBandHue(400), 0.0);
  s->getLayer(0)->points[2]->baseX = 1.5;
  EXPECT_EQ(s->getBandHue(2), 1.0);
  EXPECT_FALSE(s->isColorizedBands());
  set(s, "colorized-bands-enable", "true");
  EXPECT_TRUE(s->isColorizedBands());
}

TEST_F(SurfaceCoupling, GluedPointsFollowTheGraphOnlyInGluedMode)
{
  CControlSurface* s = sliderSurface();
  const std::vector<double> before = ys(s);
  ASSERT_EQ(firstLine(s->onGraphChanged()), "");
  EXPECT_EQ(ys(s), before);
  EXPECT_EQ(point(s, 0, 3)->curveValue, 0.0);
  EXPECT_FALSE(s->isGlued());
  EXPECT_EQ(graph->levelCalls, 0);

  set(s, "is-glued-mode", "true");
  graph->slope = 0.0;
  ASSERT_EQ(firstLine(s->onGraphChanged()), "");
  EXPECT_TRUE(s->isGlued());
  EXPECT_EQ(point(s, 0, 3)->curveValue, 0.4);
  EXPECT_EQ(point(s, 0, 3)->slopeFactor, 1.0);
  EXPECT_EQ(ys(s), before);
  // (b - a) x H / 2 over two pixels: 4 pixels per pixel, limited to 3.
  graph->slope = 4.0 * 160 / 80;
  ASSERT_EQ(firstLine(s->onGraphChanged()), "");
  EXPECT_NEAR(point(s, 0, 3)->slopeFactor, std::pow(10.0, -0.25), 1e-12);
  graph->bands = 3; // band 3 has no curve of its own
  ASSERT_EQ(firstLine(s->onGraphChanged()), "");
  EXPECT_EQ(point(s, 0, 3)->slopeFactor, 1.0);
  EXPECT_LT(point(s, 0, 2)->slopeFactor, 1.0);
  // Glued, positions are not clamped.
  EXPECT_EQ(s->clampPosition(1.5), 1.5);
  set(s, "is-glued-mode", "false");
  EXPECT_FALSE(s->isGlued());
  EXPECT_EQ(s->clampPosition(1.5), 1.0);
}

TEST_F(SurfaceCoupling, HitTestTakesTheTopmostStrictlyInsideTheRadius)
{
  CControlSurface* s = sliderSurface();
  display(s, 4);
  // Window scale 2: a radius of 5 reaches 10 pixels.
  EXPECT_EQ(s->findDisplayPointAt(false, false, true, 20.0, 50.0, 5.0), -1); // exactly 10 away
  EXPECT_EQ(s->findDisplayPointAt(false, false, true, 20.0, 49.9, 5.0), 2);
  EXPECT_EQ(s->findDisplayPointAt(false, false, true, 15.0, 40.0, 5.0), 2);  // 1 and 2 equally near
  EXPECT_EQ(s->findDisplayPointAt(false, true, false, 25.0, 0.0, 5.0), 3);    // horizontal only
  EXPECT_EQ(s->findDisplayPointAt(false, false, false, 15.0, 40.0, 5.0), 2);  // inside 2's box only
  EXPECT_EQ(s->findDisplayPointAt(false, false, false, 14.9, 40.0, 5.0), 1);
  s->getLayer(0)->isPointsHidden = true;
  EXPECT_EQ(s->findDisplayPointAt(true, false, true, 20.0, 40.0, 5.0), -1);
  EXPECT_EQ(s->findDisplayPointAt(false, false, true, 20.0, 40.0, 5.0), 2);
}

TEST_F(SurfaceCoupling, SnapNeedsTheSettingAndRoomAwayFromPoints)
{
  CControlSurface* s = sliderSurface({{"is-snap-add-band", "true"}});
  display(s, 4);
  s->isPointerOutside = false;
  graph->nearest[0] = 80.0;
  graph->nearest[1] = 20.0;
  s->updateSnapPoint();
  EXPECT_EQ(s->snapAddPos()[0], 0.5);
  EXPECT_EQ(s->snapAddPos()[1], 0.75);
  graph->nearest[0] = 20.0; // on point 2
  graph->nearest[1] = 40.0;
  s->updateSnapPoint();
  EXPECT_EQ(s->snapAddPos()[0], 0.0);
  graph->nearest[0] = 80.0;
  s->dragTargetPoint = CPointRef{0, 1};
  s->updateSnapPoint();
  EXPECT_EQ(s->snapAddPos()[0], 0.0);
  s->dragTargetPoint = CPointRef();
  s->isPointerOutside = true;
  s->updateSnapPoint();
  EXPECT_EQ(s->snapAddPos()[0], 0.0);
}

TEST_F(SurfaceCoupling, AChangedSliderRedrawsOnlyItsTrack)
{
  CControlSurface* s = sliderSurface();
  display(s, 4);
  s->updateBandStates();
  ASSERT_EQ(s->bandStates.size(), 4u);
  EXPECT_NEAR(s->bandStates[2].y, 0.1, 1e-12);
  s->clearRedrawRequests();
  s->isGeometryPending = false;
  s->updateBandStates();
  EXPECT_FALSE(s->isGeometryPending);
  EXPECT_EQ(s->dirtyRects().count(), 0);

  point(s, 0, 2)->baseY = 0.5;
  s->updateBandStates();
  EXPECT_TRUE(s->isGeometryPending);
  EXPECT_FALSE(s->isFullRedrawPending());
  ASSERT_EQ(s->dirtyRects().count(), 1);
  EXPECT_EQ(s->dirtyRects()[0].height, s->dirtyRects()[0].height > 0 ? s->dirtyRects()[0].height : -1.0);
  EXPECT_NEAR(s->dirtyRects()[0].width / s->dirtyRects()[0].height, 8.0 / 80.0, 1e-9); // full height
  EXPECT_EQ(s->bandStates[2].y, 0.5);

  // Selection and drag flags count as changes too.
  s->clearRedrawRequests();
  s->draggedPoints.push_back(CPointRef{0, 1});
  s->updateBandStates();
  EXPECT_EQ(s->bandStates[1].isHovered, 1);
  EXPECT_EQ(s->dirtyRects().count(), 1);
}

TEST_F(SurfaceCoupling, ReadOutRequestsBeforeDeliveryCoalesce)
{
  CControlSurface* s = sliderSurface();
  loop.runPending();
  const uint32_t before = s->exportedReadoutUpdates();
  EXPECT_GE(before, 1u);
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(firstLine(s->requestExportedReadoutsUpdate()), "");
  loop.runPending();
  EXPECT_EQ(s->exportedReadoutUpdates(), before + 1);
  ASSERT_EQ(firstLine(s->requestExportedReadoutsUpdate()), "");
  loop.runPending();
  EXPECT_EQ(s->exportedReadoutUpdates(), before + 2);
}

TEST_F(SurfaceCoupling, InitSetsTheReadOutOptionsAndParsesAutoTypes)
{
  CControlSurface* s = makeSurface({{"curpos-alignment", "top"}, {"add-band-auto-types", "100,200,3,5000"},
                                    {"is-simple-xy-param-mode", "true"}, {"colorized-bands-enable", "true"}});
  EXPECT_EQ(text(s->getAttrString("curpos-alignment")), "bottom");
  EXPECT_EQ(s->getAttrInt("curpos-band-sel"), -1);
  EXPECT_EQ(s->getAttrInt("curpos-hide-values"), 1);
  ASSERT_EQ(s->autoTypes().size(), 1u);
  EXPECT_EQ(s->autoTypes()[0].filterMode, 3);
  EXPECT_TRUE(s->isSimpleXY());
  EXPECT_FALSE(s->isColorizedBands()); // never in simple-xy mode
  // No layers: nothing selected means everything is.
  EXPECT_TRUE(s->isPointSelected(nullptr, 0));
}

// The colour slots: five fixed names, and slots 3 and 6 from their
// attributes, with the painting's defaults where an attribute is absent or
// empty.
TEST_F(SurfaceCoupling, InitNamesTheColourSlotsWithDefaultsForEmptyAttributes)
{
  struct Case
  {
    const char* name;
    Attrs attrs;
    const char* underlay;
    const char* modifier;
  };
  const Case cases[] = {
      {"absent", {}, "/CSSegmentUnderlay", "/CSPointMod"},
      {"empty", {{"segment-underlay-color", ""}, {"colorized-bands-color-modifier", ""}}, "/CSSegmentUnderlay",
       "/CSPointMod"},
      {"given", {{"segment-underlay-color", "/Under"}, {"colorized-bands-color-modifier", "Tint"}}, "/Under", "Tint"},
  };
  for (const Case& c : cases) {
    CControlSurface* s = makeSurface(c.attrs, c.name);
    const zan::CViewColors* record = s->colors();
    ASSERT_NE(record, nullptr);
    Strings names;
    for (int32_t i = 0; i < record->slotNames.count(); ++i)
      names.push_back(text(record->slotNames[i]));
    EXPECT_EQ(names, (Strings{"/CSSelectBG", "/CSSelectLine", "/CSSegment", c.underlay, "/CrosshairLine",
                              "/GraphCurrentLines", c.modifier}))
        << c.name;
  }
}

} // namespace
