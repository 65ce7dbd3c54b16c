// The surface's editing operations on fixture layers: adding and removing
// points, simple-xy order, band switching, freeform drawing and strokes,
// the cursor read-out and the sweep.

#include "tests/ui/controls/surface/SurfaceTestUtil.h"

#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/ParamBridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using namespace surfacetest;
using zan::CControlSurface;
using zan::CControlSurfaceLayer;
using CPointRef = CStructs::CPointRef;

// Band parameters with 8 elements in three groups: count 4 | 4 | 2, modes
// 4, 0, 1, 5 in group 0.
class SurfaceEditing : public SurfaceWorld
{
protected:
  // Declares the band parameters of three groups plus a five-point curve and its freeform switch,
  // each with a bridge.
  void SetUp() override
  {
    SurfaceWorld::SetUp();
    // ';' separates groups and ',' elements, so this repeats one group's list for all three
    // groups.
    auto groups = [](const std::string& g) { return g + ";" + g + ";" + g; };
    describedParam("plugin.modMain.bcount", "Bands", "0", "8", "4;4;2", "shared::real", false);
    describedParam("plugin.modMain.bfreq", "Band freq", "20", "20020",
                   groups("100,200,400,800,1600,3200,6400,12800").c_str(), "shared::real", false);
    describedParam("plugin.modMain.bgain", "Band gain", "-24", "24", groups("0,0,0,0,0,0,0,0").c_str(),
                   "shared::real", false);
    describedParam("plugin.modMain.bbw", "Band width", "0", "10", groups("1,1,1,1,1,1,1,1").c_str(), "shared::real",
                   false);
    describedParam("plugin.modMain.bdyn", "Band dyn", "-1", "1", groups("0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5").c_str(),
                   "shared::real", false);
    // Only group 0 has non-zero modes: 4, 0, 1, 5 for the four counted bands.
    describedParam("plugin.modMain.bmode", "Band mode", "0", "8", "4,0,1,5,0,0,0,0;0,0,0,0,0,0,0,0;0,0,0,0,0,0,0,0",
                   "shared::real", false);
    describedParam("plugin.modMain.bprev", "Band prev", "0", "8", groups("0,0,0,0,0,0,0,0").c_str(), "shared::real",
                   false);
    // Selection and hover are single values shared by all groups, not per-group lists.
    describedParam("plugin.modMain.bsel", "Band sel", "0", "8", "0", "shared::real", true);
    describedParam("plugin.modMain.bhover", "Band hover", "0", "8", "0", "shared::real", true);
    for (const char* name : {"bcount", "bfreq", "bgain", "bbw", "bdyn", "bmode", "bprev", "bsel", "bhover"})
      bridge((std::string(name) + "-bridge").c_str(), ("plugin.modMain." + std::string(name)).c_str());
    describedParam("plugin.modMain.curve", "Curve", "0 0", "1 1", "0 0.1,0.25 0.3,0.5 0.5,0.75 0.7,1 0.9",
                   "shared::real", false, zan::kParamFloat, 2);
    describedParam("plugin.modMain.ffd", "Freeform", "0", "1", "0", "shared::real", false);
    bridge("curve-bridge", "plugin.modMain.curve");
    bridge("ffd-bridge", "plugin.modMain.ffd");
    takeBaseLog();
  }

  // The counted band layer in group g.
  CControlSurfaceLayer* bands(CControlSurface* s, const char* group = "0", const Attrs& attrs = {})
  {
    // is-editable comes first and the caller's attributes follow it.
    Attrs all = {{"is-editable", "true"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    auto* layer = makeLayer(s, "bands", all,
                            {bound("ui-param-count", "bcount-bridge", group), bound("ui-param-x", "bfreq-bridge", group),
                             bound("ui-param-y", "bgain-bridge", group), bound("ui-param-bw", "bbw-bridge", group),
                             bound("ui-param-dyn", "bdyn-bridge", group),
                             bound("ui-param-filter-mode", "bmode-bridge", group),
                             bound("ui-param-prev-filter-mode", "bprev-bridge", group),
                             bound("ui-param-sel", "bsel-bridge"), bound("ui-param-hover", "bhover-bridge")});
    // A 1000 x 100 plot keeps the pixel arithmetic in the tests simple.
    s->plotRect = zan::CLayoutRect{0.0, 0.0, 1000.0, 100.0};
    takeBaseLog();
    return layer;
  }

  zan::CUIParam* slot(CControlSurface* s, int32_t layer, int32_t n) { return s->getLayer(layer)->param(n); }

  // Returns the first component of the plain value; group -1 reads the current group.
  double plain(CControlSurface* s, int32_t n, int32_t element, int32_t group = -1, int32_t layer = 0)
  {
    return slot(s, layer, n)->getValue(element, group)[0];
  }

  // The pixel x of a frequency on the band layer (no range: the
  // parameter's own normalisation).
  double pixelOf(CControlSurface* s, double hz)
  {
    // With no range, x follows the parameter's own 20 to 20020 Hz span: a normalised 0.5 is pixel
    // 500 on the 1000-px plot.
    return s->plotRect.x + slot(s, 0, CStructs::kParamX)->getBridge()->plainToNorm(0, hz) * s->plotRect.width;
  }
};

// Adding -----------------------------------------------------------------------

TEST_F(SurfaceEditing, AddingACountedBandWritesItsElementCountAndReadOut)
{
  // The auto types are triples of low Hz, high Hz and mode: 20 to 200 gives mode 3, 150 to 400
  // gives mode 5.
  CControlSurface* s = makeSurface({{"add-band-auto-types", "20,200,3,150,400,5"}});
  bands(s);
  ASSERT_EQ(s->getLayer(0)->pointCount, 4);
  // 170 Hz is only in the first rule, so the new band takes mode 3.
  ASSERT_EQ(firstLine(s->addPoint(0, false, -1, pixelOf(s, 170.0), 30.0)), "");
  EXPECT_EQ(s->lastAddedPoint, (CPointRef{0, 4}));
  EXPECT_EQ(s->getLayer(0)->pointCount, 5);
  EXPECT_EQ(plain(s, CStructs::kParamCount, 0), 5.0);
  // The selection reads 5 for the new point with index 4, one more than the index.
  EXPECT_EQ(plain(s, CStructs::kParamSel, 0), 5.0);
  EXPECT_NEAR(plain(s, CStructs::kParamX, 4), 170.0, 1e-6);
  // baseY is 1 - 30 / 100 = 0.7 for a press at pixel y 30.
  EXPECT_NEAR(s->getPointData(CPointRef{0, 4})->baseY, 0.7, 1e-9);
  EXPECT_EQ(plain(s, CStructs::kParamFilterMode, 4), 3.0);
  EXPECT_EQ(submitted(takeBaseLog()), (Strings{"Control point add"}));

  // The first rule holding the frequency wins; none gives 0.
  const std::vector<std::pair<double, double>> cases = {{300.0, 5.0}, {5000.0, 0.0}};
  for (const auto& c : cases) {
    ASSERT_EQ(firstLine(s->addPoint(0, false, -1, pixelOf(s, c.first), 50.0)), "");
    EXPECT_EQ(plain(s, CStructs::kParamFilterMode, s->lastAddedPoint.point), c.second) << c.first;
  }
  // Without a layer, or without a count outside simple-xy mode, nothing.
  EXPECT_EQ(firstLine(s->addPoint(-1, false, -1, 10.0, 10.0)), "");
  EXPECT_EQ(s->lastAddedPoint, CPointRef());
  makeLayer(s, "uncounted", {}, {bound("ui-param-y", "ys-bridge")});
  takeBaseLog();
  EXPECT_EQ(firstLine(s->addPoint(1, false, -1, 10.0, 10.0)), "");
  EXPECT_EQ(changes(), Strings{});
}

TEST_F(SurfaceEditing, NeighbourBandwidthIsTheOctaveDistanceToTheNearestActiveBand)
{
  CControlSurface* s = makeSurface();
  bands(s);
  // Converts a frequency to the x parameter's normalised value.
  auto u = [&](double hz) { return slot(s, 0, CStructs::kParamX)->getBridge()->plainToNorm(0, hz); };
  // Bands 100 (mode 4), 200 (off), 400 (1), 800 (5).
  struct Case
  {
    double hz;
    double octaves;
  };
  // 1600 is log2(1600 / 800) = 1 octave from 800; 600 is closer to 800 (log2(4/3) = 0.415) than to
  // 400 (0.585); 25600 is 5 octaves away, over the 2.5 given, so the result is 2.5.
  for (const Case& c : {Case{1600.0, 1.0}, Case{800.0, 0.25}, Case{600.0, 0.415}, Case{25600.0, 2.5}})
    EXPECT_NEAR(s->getNeighbourBandwidth(0, u(c.hz), 2.5), c.octaves, 1e-3) << c.hz;
  // The band at 200 Hz is off: 150 Hz goes to 100 Hz, not 200 Hz.
  EXPECT_NEAR(s->getNeighbourBandwidth(0, u(150.0), 2.5), std::log2(1.5), 1e-9);
  // With bands 0, 2 and 3 off, no band is active and the given default is returned.
  for (int32_t k : {0, 2, 3})
    slot(s, 0, CStructs::kParamFilterMode)->setValue(k, -1, value(0.0));
  EXPECT_EQ(s->getNeighbourBandwidth(0, u(1600.0), 2.5), 2.5);
  // Layer 3 does not exist, so the default, 7, is returned.
  EXPECT_EQ(s->getNeighbourBandwidth(3, u(1600.0), 7.0), 7.0);
}

TEST_F(SurfaceEditing, SnappedAddTakesTheNeighbourBandwidthAndOtherwiseTheDefault)
{
  CControlSurface* s = makeSurface({{"is-snap-add-band", "true"}});
  bands(s);
  // 1600 Hz snaps to the neighbour at 800, one octave away, so the new band's width is 1.
  ASSERT_EQ(firstLine(s->addPoint(0, false, -1, pixelOf(s, 1600.0), 50.0)), "");
  EXPECT_NEAR(plain(s, CStructs::kParamBW, 4), 1.0, 1e-6);
  // No reset follows a neighbour bandwidth; the dynamics are reset to the
  // first element's default.
  const Strings log = takeBaseLog();
  // Only one reset line appears, for the dynamics; the bandwidth came from the neighbour.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("reset", 0) == 0; }), 1);

  CControlSurface* plainAdd = makeSurface({}, "plain-add");
  bands(plainAdd);
  plainAdd->plotRect = zan::CLayoutRect{0.0, 0.0, 1000.0, 100.0};
  takeBaseLog();
  // The first surface's add made 5 bands in group 0: this one is element 5.
  ASSERT_EQ(firstLine(plainAdd->addPoint(0, false, -1, 500.0, 50.0)), "");
  Strings resets;
  for (const std::string& line : takeBaseLog())
    if (line.rfind("reset", 0) == 0)
      resets.push_back(line);
  // Without snapping, both bandwidth and dynamics are reset from element 0's default.
  EXPECT_EQ(resets, (Strings{"reset #- g0 e5 first", "reset #- g0 e5 first"}));
}

TEST_F(SurfaceEditing, SimpleXYAddInsertsInXOrderAndKeepsClearOfTheEnds)
{
  CControlSurface* s = makeSurface({{"is-simple-xy-param-mode", "true"}});
  makeLayer(s, "layer", {{"is-editable", "true"}}, {bound("ui-param-xy", "xy-bridge")});
  s->plotRect = zan::CLayoutRect{0.0, 0.0, 1000.0, 100.0};
  // The xy-bridge points start at normalised x 0.1, 0.3 and 0.5.
  ASSERT_EQ(xs(s), (std::vector<double>{0.1, 0.3, 0.5}));
  takeBaseLog();
  // Each press is either at an end point or outside the first-to-last span (100.5 and 499.5 lie
  // next to the ends, 50 and 900 beyond them), so no point is added.
  for (double x : {100.5, 499.5, 50.0, 900.0}) {
    ASSERT_EQ(firstLine(s->addPoint(0, false, -1, x, 50.0)), "");
    EXPECT_EQ(s->lastAddedPoint, CPointRef()) << x;
  }
  EXPECT_EQ(changes(), Strings{});
  // Pixel 200 falls between 0.1 and 0.3, so the point goes in at index 1; its plain pair 2,8 comes
  // from x 0.2 and y 1 - 20 / 100.
  ASSERT_EQ(firstLine(s->addPoint(0, false, -1, 200.0, 20.0)), "");
  EXPECT_EQ(s->lastAddedPoint, (CPointRef{0, 1}));
  EXPECT_EQ(changes(), (Strings{"change g0 0+4 replace 1,2,2,8,3,4,5,6"}));
  ASSERT_EQ(s->getLayer(0)->pointCount, 4);
  EXPECT_NEAR(xs(s)[1], 0.2, 1e-12);
}

// Removing -------------------------------------------------------------------------

TEST_F(SurfaceEditing, RemovingFromACountedLayerMovesTheLastPointIntoTheGap)
{
  CControlSurface* s = makeSurface();
  bands(s);
  // Setting the count to 5 brings in element 4, at 1600 Hz, as the last band.
  slot(s, 0, CStructs::kParamCount)->setValue(0, -1, value(5));
  const double lastX = s->getPointData(CPointRef{0, 4})->baseX;
  takeBaseLog();
  // Removing band 2 copies the last band into its slot and lowers the count, rather than shifting
  // every later band.
  ASSERT_EQ(firstLine(s->removePoint(CPointRef{0, 2}, false, -1, true, nullptr)), "");
  EXPECT_EQ(s->getLayer(0)->pointCount, 4);
  EXPECT_EQ(s->getPointData(CPointRef{0, 2})->baseX, lastX);
  EXPECT_NEAR(plain(s, CStructs::kParamX, 2), 1600.0, 1e-6);
  EXPECT_EQ(submitted(takeBaseLog()), (Strings{"Control point remove"}));
}

TEST_F(SurfaceEditing, RemovingInTwoGroupsIsOneUndoEntry)
{
  CControlSurface* s = makeSurface();
  bands(s);
  takeBaseLog();
  const std::vector<int32_t> groups = {0, 1};
  // Passing groups 0 and 1 removes the band from both, while group 2 keeps its two, all under one
  // undo entry.
  ASSERT_EQ(firstLine(s->removePoint(CPointRef{0, 1}, false, -1, true, &groups)), "");
  EXPECT_EQ(plain(s, CStructs::kParamCount, 0, 0), 3.0);
  EXPECT_EQ(plain(s, CStructs::kParamCount, 0, 1), 3.0);
  EXPECT_EQ(plain(s, CStructs::kParamCount, 0, 2), 2.0);
  EXPECT_EQ(submitted(takeBaseLog()), (Strings{"Control point remove"}));
}

TEST_F(SurfaceEditing, ATemporaryPointGoesOnlyWhereItsFilterModeMatchesAndWithoutUndo)
{
  CControlSurface* s = makeSurface({{"temp-point-filter-mode", "5"}});
  bands(s);
  // Band 3 has mode 5 in group 0 but 2 in group 1, so only group 0 matches temp-point-filter-mode
  // 5.
  slot(s, 0, CStructs::kParamFilterMode)->setValue(3, 1, value(2));
  takeBaseLog();
  const std::vector<int32_t> groups = {0, 1};
  ASSERT_EQ(firstLine(s->removePoint(CPointRef{0, 3}, true, -1, true, &groups)), "");
  EXPECT_EQ(plain(s, CStructs::kParamCount, 0, 0), 3.0);
  EXPECT_EQ(plain(s, CStructs::kParamCount, 0, 1), 4.0);
  // Removing a temporary point writes no undo entry.
  EXPECT_EQ(undoLines(takeBaseLog()), Strings{});
}

TEST_F(SurfaceEditing, SimpleXYRemovalKeepsOrderAndResetsTheEnds)
{
  describedParam("plugin.modMain.five", "Five", "0 0", "10 10", "1 1,2 2,3 3,4 4,5 5", "shared::real", false,
                 zan::kParamFloat, 2);
  bridge("five-bridge", "plugin.modMain.five");
  CControlSurface* s = makeSurface({{"is-simple-xy-param-mode", "true"}});
  makeLayer(s, "layer", {{"is-editable", "true"}}, {bound("ui-param-xy", "five-bridge")});
  takeBaseLog();
  // Removing the middle pair (3,3) shifts the later pairs down, keeping x order.
  ASSERT_EQ(firstLine(s->removePoint(CPointRef{0, 2}, false, -1, true, nullptr)), "");
  EXPECT_EQ(changes(), (Strings{"change g0 0+4 replace 1,1,2,2,4,4,5,5"}));
  EXPECT_EQ(xs(s), (std::vector<double>{0.1, 0.2, 0.4, 0.5}));

  // An end point stays where it is; its y returns to its element's default.
  zan::CUIParam* xy = slot(s, 0, CStructs::kParamXY);
  // Moves the last point's y away from its default so the reset can be seen.
  zan::CParamValue moved = xy->getNormValue(3, -1);
  moved[1] = 0.9;
  xy->setNormValue(3, -1, moved);
  // The last point cannot be removed: the count stays 4, x stays 5, and y returns to 4, the
  // default of element 3 ("4 4").
  ASSERT_EQ(firstLine(s->removePoint(CPointRef{0, 3}, false, -1, true, nullptr)), "");
  EXPECT_EQ(s->getLayer(0)->pointCount, 4);
  EXPECT_NEAR(xy->getValue(3, -1)[0], 5.0, 1e-9);
  EXPECT_NEAR(xy->getValue(3, -1)[1], 4.0, 1e-9);
}

TEST_F(SurfaceEditing, SortingKeepsEqualXInOrderAndWritesOnlyAChangedOrder)
{
  describedParam("plugin.modMain.ties", "Ties", "0 0", "10 10", "1 1,3 2,3 3,2 4", "shared::real", false,
                 zan::kParamFloat, 2);
  bridge("ties-bridge", "plugin.modMain.ties");
  CControlSurface* s = makeSurface({{"is-simple-xy-param-mode", "true"}});
  makeLayer(s, "layer", {{"is-editable", "true"}}, {bound("ui-param-xy", "ties-bridge")});
  s->currentSelection()->select(CPointRef{0, 3}, true);
  takeBaseLog();
  // A stable sort by x gives 1 1, 2 4, 3 2, 3 3: the two x = 3 points keep their order.
  ASSERT_EQ(firstLine(s->sortSimpleXYPoints(0, true, -1, nullptr)), "");
  EXPECT_EQ(changes(), (Strings{"change g0 0+4 replace 1,1,2,4,3,2,3,3"}));
  // The selected point moved with its place.
  EXPECT_TRUE(s->currentSelection()->contains(CPointRef{0, 1}));
  EXPECT_FALSE(s->currentSelection()->contains(CPointRef{0, 3}));
  // Already sorted: no write at all.
  ASSERT_EQ(firstLine(s->sortSimpleXYPoints(0, true, -1, nullptr)), "");
  EXPECT_EQ(changes(), Strings{});
}

// Bands ------------------------------------------------------------------------------

TEST_F(SurfaceEditing, ToggleBandSwitchesOffAndBackRaisingTheEvent)
{
  CControlSurface* s = makeSurface({{"add-band-auto-types", "100,300,2"}});
  bands(s);
  events->listenObject(s->getFullName(), "band-mode-changed", "seen-group-change");
  uiparamtest::takeEventLog();
  bool glued = true;
  // Mode 4 moves into the previous-mode slot and the band goes to 0; glued is cleared.
  ASSERT_EQ(firstLine(s->toggleBand(CPointRef{0, 0}, false, true, glued)), "");
  EXPECT_FALSE(glued);
  EXPECT_EQ(plain(s, CStructs::kParamPrevFilterMode, 0), 4.0);
  EXPECT_EQ(plain(s, CStructs::kParamFilterMode, 0), 0.0);
  EXPECT_EQ(submitted(takeBaseLog()), (Strings{"Filter type change"}));
  s->hoveredPoint = CPointRef{0, 0};
  // Toggling again restores mode 4 from the previous-mode slot and, with the band hovered, makes
  // it the current graph point.
  ASSERT_EQ(firstLine(s->toggleBand(CPointRef{0, 0}, false, true, glued)), "");
  EXPECT_EQ(plain(s, CStructs::kParamFilterMode, 0), 4.0);
  EXPECT_EQ(s->getAttrInt("current-graph-point"), 0);
  EXPECT_EQ(uiparamtest::takeEventLog(), (Strings{"group-change 0", "group-change 0"}));

  // An active band with onlyOn: no write, no event.
  takeBaseLog();
  // Band 3 is already on and only switching on is allowed, so nothing happens.
  ASSERT_EQ(firstLine(s->toggleBand(CPointRef{0, 3}, true, true, glued)), "");
  EXPECT_EQ(changes(), Strings{});
  EXPECT_EQ(uiparamtest::takeEventLog(), Strings{});

  // Off with no previous mode: the rules choose from the frequency (120 Hz
  // here); without a match the mode stays 0 and still counts as a change.
  slot(s, 0, CStructs::kParamX)->setValue(1, -1, value(120.0));
  ASSERT_EQ(firstLine(s->toggleBand(CPointRef{0, 1}, false, false, glued)), "");
  EXPECT_EQ(plain(s, CStructs::kParamFilterMode, 1), 2.0);
  slot(s, 0, CStructs::kParamX)->setValue(1, -1, value(5000.0));
  slot(s, 0, CStructs::kParamFilterMode)->setValue(1, -1, value(0.0));
  uiparamtest::takeEventLog();
  // At 5000 Hz no rule matches, yet the event for band 1 is still raised.
  ASSERT_EQ(firstLine(s->toggleBand(CPointRef{0, 1}, false, false, glued)), "");
  EXPECT_EQ(plain(s, CStructs::kParamFilterMode, 1), 0.0);
  EXPECT_EQ(uiparamtest::takeEventLog(), (Strings{"group-change 1"}));
}

TEST_F(SurfaceEditing, CurrentGraphPointFollowsTheHoverWhileItsBandIsOn)
{
  CControlSurface* s = makeSurface();
  bands(s);
  struct Case
  {
    CPointRef hovered;
    bool force;
    int32_t expected;
  };
  // Band 1 is off, band 3 on.
  for (const Case& c : {Case{CPointRef{0, 3}, false, 3}, Case{CPointRef{0, 1}, false, -1}, Case{CPointRef{0, 1}, true, 1},
                        Case{CPointRef{0, 7}, true, -1}, Case{CPointRef{}, true, -1}}) {
    s->hoveredPoint = c.hovered;
    ASSERT_EQ(firstLine(s->updateCurrentGraphPoint(c.force)), "");
    EXPECT_EQ(s->getAttrInt("current-graph-point"), c.expected) << c.hovered.point << " " << c.force;
  }
}

TEST_F(SurfaceEditing, FilterTypePopupPreselectsTheModeAfterTheLeadingItems)
{
  auto* list = dynamic_cast<zan::CValueList*>(makeIn(editor.top, "modes", "ui:value-list-manual", {}));
  ASSERT_NE(list, nullptr);
  // One leading item before the filter modes.
  list->fixedCount = 1;
  CControlSurface* s = makeSurface({{"popup-list-tag", "ui:window-app-popup-list"}});
  bands(s);
  s->setLayerFilterModeValueList(0, list->getFullName());
  CStructs::CDisplayPoint d;
  d.x = 800.0;
  d.y = 50.0;
  // The point's hit rectangle spans 790 to 810 by 40 to 60, around the click at 800, 50.
  d.rect[0] = 790.0;
  d.rect[1] = 40.0;
  d.rect[2] = d.rect[3] = 20.0;
  d.ref = CPointRef{0, 3};
  s->displayPoints = {d};
  // The event reaches the view's popup handling, which has no window here:
  // what matters is the selection and the flag it leaves.
  zan::CError* e = s->openFilterTypePopup(800.0, 50.0);
  zan::CError::destroy(e);
  // The pending flag and the selection are set before the popup handling fails.
  EXPECT_TRUE(s->isFilterTypePopupPending);
  EXPECT_TRUE(s->currentSelection()->contains(CPointRef{0, 3}));
  // Band 3 has mode 5; the list leads with one item.
  zan::CAttrList parameters;
  s->filterTypePopupParameters(800.0, 50.0, list->getFullName(), parameters);
  ASSERT_NE(parameters.find("selected-item"), nullptr);
  // Mode 5 plus the one leading item gives item 6.
  EXPECT_EQ(parameters.find("selected-item")->value.getInt(), 6);
  EXPECT_EQ(text(parameters.find("popup-tag")->value.getString()), "ui:window-app-popup-list");
  EXPECT_EQ(text(parameters.find("popup-inner-border")->value.getString()), "LR6");
  // Two selected bands preselect nothing.
  s->currentSelection()->select(CPointRef{0, 1}, true);
  zan::CAttrList two;
  s->filterTypePopupParameters(800.0, 50.0, list->getFullName(), two);
  EXPECT_EQ(two.find("selected-item"), nullptr);

  // Slider and simple-xy surfaces open nothing.
  for (const char* mode : {"is-slider-mode", "is-simple-xy-param-mode"}) {
    CControlSurface* other = makeSurface({{mode, "true"}}, mode);
    bands(other);
    other->displayPoints = {d};
    EXPECT_EQ(firstLine(other->openFilterTypePopup(800.0, 50.0)), "");
    EXPECT_FALSE(other->isFilterTypePopupPending) << mode;
  }
}

// Freeform --------------------------------------------------------------------------

class SurfaceFreeform : public SurfaceEditing
{
protected:
  CControlSurface* curve(const Attrs& layerAttrs = {})
  {
    // A simple-xy layer on the five-point curve with the freeform switch bound.
    CControlSurface* s = makeSurface({{"is-simple-xy-param-mode", "true"}});
    makeLayer(s, "curve", layerAttrs,
              {bound("ui-param-xy", "curve-bridge"), bound("ui-param-freeform-drawing", "ffd-bridge")});
    takeBaseLog();
    return s;
  }
  zan::CUIParam* xy(CControlSurface* s) { return slot(s, 0, CStructs::kParamXY); }
};

TEST_F(SurfaceFreeform, SwitchingOnResamplesToEvenlySpacedPoints)
{
  CControlSurface* s = curve();
  ASSERT_EQ(firstLine(s->setFreeformDrawing(0, true)), "");
  EXPECT_TRUE(s->getLayer(0)->isFreeformDrawing);
  // Resamples to 60 points at x = k / 59, so the first sits at 0 and the last at 1.
  ASSERT_EQ(xy(s)->getElementCount(-1), 60);
  for (int32_t k = 0; k < 60; ++k)
    EXPECT_NEAR(xy(s)->getNormValue(k, -1)[0], k / 59.0, 1e-9) << k;
  // The ends keep the curve's end heights, 0.1 and 0.9.
  EXPECT_NEAR(xy(s)->getNormValue(0, -1)[1], 0.1, 1e-9);
  EXPECT_NEAR(xy(s)->getNormValue(59, -1)[1], 0.9, 1e-9);
  const Strings log = takeBaseLog();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.find("0+60 replace") != std::string::npos; }),
            1);
  EXPECT_EQ(submitted(log), (Strings{"Freeform drawing mode toggle"}));
  // Already on: nothing.
  ASSERT_EQ(firstLine(s->setFreeformDrawing(0, true)), "");
  EXPECT_EQ(takeBaseLog(), Strings{});
}

TEST_F(SurfaceFreeform, SwitchingOffThinsAStraightLineToItsEnds)
{
  struct Case
  {
    const char* threshold;
    int32_t kept;
  };
  // A straight line sits within 0.05 of the chord between its ends, so only the two ends stay; a
  // threshold of 0 keeps all 60.
  for (const Case& c : {Case{"0.05", 2}, Case{"0", 60}}) {
    CControlSurface* s = curve({{"freeform-drawing-distance-threshold", c.threshold}});
    ASSERT_EQ(firstLine(s->setFreeformDrawing(0, true)), "");
    std::vector<zan::CParamValue> line(60);
    for (int32_t k = 0; k < 60; ++k) {
      line[size_t(k)][0] = k / 59.0;
      // y runs from 0.2 to 0.7 along the line.
      line[size_t(k)][1] = 0.2 + 0.5 * k / 59.0;
    }
    xy(s)->setNormValues(0, 60, line.data(), true, -1);
    takeBaseLog();
    ASSERT_EQ(firstLine(s->setFreeformDrawing(0, false)), "");
    EXPECT_EQ(xy(s)->getElementCount(-1), c.kept) << c.threshold;
    EXPECT_NEAR(xy(s)->getNormValue(c.kept - 1, -1)[1], 0.7, 1e-9);
    // Each case destroys its surface so the next one starts on its own.
    zan::CObject::destroyObject(s);
  }
}

TEST_F(SurfaceFreeform, ALayerItCannotConvertIsLeftAlone)
{
  // A point count below 2 would divide by 0; a layer without the freeform
  // parameter has no mode to switch.
  CControlSurface* s = curve({{"freeform-drawing-point-count", "1"}});
  ASSERT_EQ(firstLine(s->setFreeformDrawing(0, true)), "");
  EXPECT_FALSE(s->getLayer(0)->isFreeformDrawing);
  CControlSurface* bare = makeSurface({{"is-simple-xy-param-mode", "true"}}, "bare");
  makeLayer(bare, "curve", {}, {bound("ui-param-xy", "curve-bridge")});
  takeBaseLog();
  ASSERT_EQ(firstLine(bare->setFreeformDrawing(0, true)), "");
  EXPECT_FALSE(bare->getLayer(0)->isFreeformDrawing);
  EXPECT_EQ(takeBaseLog(), Strings{});
}

class SurfaceStroke : public SurfaceEditing
{
protected:
  // Four sliders at x 0, 40, 80, 120 of a 160 x 100 plot.
  CControlSurface* sliders(bool sliderMode)
  {
    CControlSurface* s = makeSurface({{"is-slider-mode", sliderMode ? "true" : "false"},
                                      {"freehand-right-button-delta", "3"}},
                                     sliderMode ? "sliders" : "plane");
    makeLayer(s, "layer", {{"is-editable", "true"}, {"is-vertical", "true"}, {"point-count", "4"}},
              {bound("ui-param-y", "ys-bridge")});
    s->plotRect = zan::CLayoutRect{0.0, 0.0, 160.0, 100.0};
    s->displayPoints.clear();
    for (int32_t k = 0; k < 4; ++k) {
      CStructs::CDisplayPoint d;
      d.x = 40.0 * k;
      d.y = 50.0;
      d.ref = CPointRef{0, k};
      s->displayPoints.push_back(d);
    }
    takeBaseLog();
    return s;
  }
  std::vector<double> written(CControlSurface* s)
  {
    // Flushes pending writes, then reads the normalised y rounded to four decimals.
    EXPECT_EQ(firstLine(s->flushPointWrites()), "");
    std::vector<double> out;
    for (int32_t k = 0; k < 4; ++k)
      out.push_back(std::round(slot(s, 0, CStructs::kParamY)->getNormValue(k, -1)[0] * 1e4) / 1e4);
    return out;
  }
};

TEST_F(SurfaceStroke, CrossedSlidersTakeTheValueOnThePath)
{
  CControlSurface* s = sliders(true);
  ASSERT_EQ(firstLine(s->startFreeformStroke(false, 10.0, 90.0)), "");
  // The stroke runs from (10, 90), y 0.1, to (130, 10), y 0.9; slider 1 at x 40 gets 0.1 + 30 x
  // 0.8 / 120 = 0.3, and slider 2 at x 80 gets 0.1 + 70 x 0.8 / 120 = 0.5667.
  ASSERT_EQ(firstLine(s->freeformStep(false, 130.0, 10.0)), "");
  // Slider 0 holds the press (its cell), 1 and 2 were crossed, 3 holds the
  // pointer now.
  EXPECT_EQ(written(s), (std::vector<double>{0.1, 0.3, 0.5667, 0.9}));
  // All four sliders share one parameter, so only one parameter is listed as edited.
  EXPECT_EQ(s->editedParams.size(), 1u);

  // Ctrl: every touched slider returns to its default (k / 20).
  ASSERT_EQ(firstLine(s->startFreeformStroke(true, 10.0, 90.0)), "");
  ASSERT_EQ(firstLine(s->freeformStep(true, 130.0, 10.0)), "");
  EXPECT_EQ(written(s), (std::vector<double>{0.0, 0.05, 0.1, 0.15}));
}

TEST_F(SurfaceStroke, OutsideSliderModeAStrokeWaitsForTheFreehandDelta)
{
  CControlSurface* s = sliders(false);
  const std::vector<double> before = written(s);
  ASSERT_EQ(firstLine(s->startFreeformStroke(false, 10.0, 90.0)), "");
  // A 2-px move stays under the 3-px delta, so nothing is written.
  ASSERT_EQ(firstLine(s->freeformStep(false, 12.0, 90.0)), "");
  EXPECT_EQ(written(s), before);
  // The move is now past the delta, so slider 0 takes 1 - 80 / 100 = 0.2.
  ASSERT_EQ(firstLine(s->freeformStep(false, 14.0, 80.0)), "");
  EXPECT_EQ(written(s)[0], 0.2);
}

// Read-out ----------------------------------------------------------------------------

TEST_F(SurfaceEditing, NoteNamesAndCents)
{
  const double semitone = std::pow(2.0, 1.0 / 12.0);
  struct Case
  {
    double hz;
    const char* name;
    int32_t cents;
  };
  // 452 Hz is 1200 x log2(452 / 440) = 46.6, which rounds to 47 cents above A4; half a semitone
  // either side of A4 gives the next note with -50 or 50; 1 Hz is C-4 with -38; zero and negative
  // frequencies give no name and 0 cents.
  for (const Case& c : {Case{440.0, "A4", 0}, Case{452.0, "A4", 47}, Case{466.16, "A#4", 0}, Case{261.63, "C4", 0},
                        Case{246.94, "B3", 0}, Case{440.0 * std::sqrt(semitone), "A#4", -50},
                        Case{440.0 / std::sqrt(semitone), "G#4", 50}, Case{1.0, "C-4", -38}, Case{0.0, "", 0},
                        Case{-5.0, "", 0}}) {
    zan::CString name;
    // Starting at 99 shows the call overwrites cents even when there is no name.
    int32_t cents = 99;
    CControlSurface::getNoteName(c.hz, name, cents);
    EXPECT_EQ(text(name), c.name) << c.hz;
    EXPECT_EQ(cents, c.cents) << c.hz;
  }
  int32_t bytes[3];
  // Each channel is clamped to 0 to 1 and scaled to 255: 0.5 gives 127.5, which rounds to 128.
  CControlSurface::colorToBytes(-0.5, 0.5, 2.0, bytes);
  EXPECT_EQ((std::vector<int32_t>{bytes[0], bytes[1], bytes[2]}), (std::vector<int32_t>{0, 128, 255}));
}

TEST_F(SurfaceEditing, ReadOutWithoutARangeDescribesOneHertzAndTellsTheHover)
{
  CControlSurface* s = makeSurface({{"is-export-x", "true"}});
  bands(s);
  s->isPointerOutside = false;
  ASSERT_EQ(firstLine(s->updateExportedReadouts()), "");
  EXPECT_EQ(text(s->getAttrString("curpos-x")), "");
  // With no hovered point and no range, the read-out describes 1 Hz: C-4, -38 cents, and no x
  // text.
  EXPECT_EQ(text(s->getAttrString("curpos-note")), "C-4");
  EXPECT_EQ(text(s->getAttrString("curpos-detune")), "-38");
  EXPECT_EQ(s->getAttrInt("curpos-hide-labels"), 0);
  EXPECT_EQ(plain(s, CStructs::kParamHover, 0), 0.0);
  s->hoveredPoint = CPointRef{0, 2};
  ASSERT_EQ(firstLine(s->updateExportedReadouts()), "");
  // The hover parameter holds the hovered index plus one: index 2 gives 3.
  EXPECT_EQ(plain(s, CStructs::kParamHover, 0), 3.0);
  // Outside the surface the labels hide and the texts stay.
  s->isPointerOutside = true;
  set(s, "curpos-note", "kept");
  ASSERT_EQ(firstLine(s->updateExportedReadouts()), "");
  EXPECT_EQ(s->getAttrInt("curpos-hide-labels"), 1);
  // Outside the surface the labels hide and the note text is not rewritten.
  EXPECT_EQ(text(s->getAttrString("curpos-note")), "kept");
}

TEST_F(SurfaceEditing, ReadOutThroughARangeNamesTheNote)
{
  makeIn(editor.top, "audible", "ui:min-max", {{"min", "20"}, {"max", "20000"}, {"is-log", "true"}, {"scale-power", "1"}});
  CControlSurface* s = makeSurface({{"is-export-x", "true"}, {"is-readout-position-fixed", "true"}});
  bands(s, "0", {{"min-max-x", "ui.audible"}});
  s->isPointerOutside = false;
  s->hoveredPoint = CPointRef{0, 0};
  CStructs::CPointData* p = s->getPointData(CPointRef{0, 0});
  // On the log range 20 to 20000, which spans a factor of 1000, baseX = ln(22) / ln(1000) gives 20
  // x 1000^baseX = 440 Hz.
  p->baseX = std::log(440.0 / 20.0) / std::log(1000.0);
  ASSERT_EQ(firstLine(s->updateExportedReadouts()), "");
  EXPECT_EQ(text(s->getAttrString("curpos-note")), "A4");
  EXPECT_EQ(text(s->getAttrString("curpos-detune")), "0");
  EXPECT_FALSE(text(s->getAttrString("curpos-x")).empty());
  // With the fixed read-out position, the alignment reads "top".
  EXPECT_EQ(text(s->getAttrString("curpos-alignment")), "top");
}

TEST_F(SurfaceEditing, ReadOutOfGainBandwidthAndDynamicsForTheReportedPoint)
{
  CControlSurface* s = makeSurface({{"is-export-y", "true"}, {"is-export-bw", "true"}, {"is-export-dyn", "true"}});
  bands(s);
  s->isPointerOutside = false;
  s->hoveredPoint = CPointRef{0, 1};
  ASSERT_EQ(firstLine(s->updateExportedReadouts()), "");
  // The gain hides unless it is shown or Ctrl is held; the others show.
  EXPECT_EQ(text(s->getAttrString("curpos-y")), "");
  EXPECT_EQ(s->getAttrDouble("curpos-y-opacity"), 0.0);
  EXPECT_FALSE(text(s->getAttrString("curpos-bw")).empty());
  EXPECT_EQ(s->getAttrDouble("curpos-bw-opacity"), 1.0);
  EXPECT_FALSE(text(s->getAttrString("curpos-dyn")).empty());
  EXPECT_EQ(s->getAttrDouble("curpos-dyn-opacity"), 1.0);
  // The horizontal line at the point's height.
  EXPECT_NEAR(s->crosshairH[1], (1.0 - s->getPointData(CPointRef{0, 1})->baseY) * 99.0, 1e-9);
  s->isCtrlHeld = true;
  ASSERT_EQ(firstLine(s->updateExportedReadouts()), "");
  EXPECT_FALSE(text(s->getAttrString("curpos-y")).empty());
  EXPECT_EQ(s->getAttrDouble("curpos-y-opacity"), 1.0);
  // No reported point: no bandwidth.
  s->hoveredPoint = CPointRef{};
  ASSERT_EQ(firstLine(s->updateExportedReadouts()), "");
  // Without a reported point, the bandwidth read-out is empty and hidden.
  EXPECT_EQ(text(s->getAttrString("curpos-bw")), "");
  EXPECT_EQ(s->getAttrDouble("curpos-bw-opacity"), 0.0);
}

// Sweep -------------------------------------------------------------------------------

class SurfaceSweep : public SurfaceEditing
{
protected:
  CControlSurface* sweeping(const char* units = "ui.units-x")
  {
    // These titles are swapped for "Hz" and "dB" during a sweep and must come back at its end.
    makeIn(editor.top, "units-x", "core:object", {{"title", "kHz"}});
    makeIn(editor.top, "units-y", "core:object", {{"title", "%"}});
    auto* list = dynamic_cast<zan::CValueList*>(makeIn(editor.top, "groups", "ui:value-list-manual", {}));
    zan::CStringArray items;
    // Each item names a group by its one-based number after ';': 1 and 3 give groups 0 and 2; an
    // item without a number, a repeated 3 and 9 (past the three groups) are skipped.
    items.add("Left;1");
    items.add("Right;3");
    items.add("no number");
    items.add("Again;3");
    items.add("Beyond;9");
    EXPECT_EQ(firstLine(list->setValues(items)), "");
    CControlSurface* s = makeSurface({{"temp-point-filter-mode", "7"},
                                      {"temp-point-audio-groups", "ui.groups"},
                                      {"label-units-x", units},
                                      {"label-units-y", "ui.units-y"}});
    // The current group is 1.
    bands(s, "1");
    takeBaseLog();
    return s;
  }
  double count(CControlSurface* s, int32_t group) { return plain(s, CStructs::kParamCount, 0, group); }
};

TEST_F(SurfaceSweep, TemporaryPointsInTheListedGroupsThenTheCurrentOne)
{
  CControlSurface* s = sweeping();
  ASSERT_EQ(firstLine(s->startSweep(500.0, 50.0)), "");
  // The listed groups come first and the current group last.
  EXPECT_EQ(s->sweep().tempPointGroups, (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(count(s, 0), 5.0);
  EXPECT_EQ(count(s, 1), 5.0);
  // Each group gains one point: 4 to 5 in groups 0 and 1, 2 to 3 in group 2.
  EXPECT_EQ(count(s, 2), 3.0);
  EXPECT_EQ(s->sweep().sweptPoint, (CPointRef{0, 4}));
  ASSERT_EQ(s->currentSelection()->entries().size(), 1u);
  EXPECT_EQ(s->currentSelection()->entries()[0].ref, (CPointRef{0, 4}));
  // The swept point is index 4 of the current group, with the temporary mode 7.
  EXPECT_EQ(plain(s, CStructs::kParamFilterMode, 4, 1), 7.0);
  EXPECT_EQ(plain(s, CStructs::kParamBW, 2, 2), 0.5); // group 2 had two bands
  EXPECT_EQ(text(editor.top->findChild("units-x")->getAttrString("title")), "Hz");
  EXPECT_EQ(text(editor.top->findChild("units-y")->getAttrString("title")), "dB");
  // Temporary points write no undo entry.
  EXPECT_EQ(undoLines(takeBaseLog()), Strings{});

  // Changes the swept point's width so the release has a width to remember.
  slot(s, 0, CStructs::kParamBW)->setValue(4, -1, value(1.75));
  ASSERT_EQ(firstLine(s->endSweep()), "");
  EXPECT_FALSE(s->sweep().isSweeping());
  EXPECT_EQ(count(s, 0), 4.0);
  EXPECT_EQ(count(s, 1), 4.0);
  EXPECT_EQ(count(s, 2), 2.0);
  EXPECT_EQ(text(editor.top->findChild("units-x")->getAttrString("title")), "kHz");
  EXPECT_EQ(text(editor.top->findChild("units-y")->getAttrString("title")), "%");
  // The width at release is kept as the remembered bandwidth.
  EXPECT_EQ(s->sweep().rememberedBandwidth, 1.75);

  ASSERT_EQ(firstLine(s->startSweep(600.0, 50.0)), "");
  // The next sweep starts its temporary points with the remembered 1.75.
  EXPECT_EQ(plain(s, CStructs::kParamBW, 4, 0), 1.75);
  ASSERT_EQ(firstLine(s->endSweep()), "");
}

TEST_F(SurfaceSweep, AFailedStartIsCleanedUpByTheRelease)
{
  // An empty x-label name makes the label lookup fail.
  CControlSurface* s = sweeping("");
  // The start reports the error after the temporary point is already in group 1.
  EXPECT_NE(firstLine(s->startSweep(500.0, 50.0)), "");
  EXPECT_EQ(count(s, 1), 5.0);
  // The labels cannot be found on the way back either: the points go all
  // the same and the error is reported.
  EXPECT_NE(firstLine(s->endSweep()), "");
  EXPECT_EQ(count(s, 0), 4.0);
  EXPECT_EQ(count(s, 1), 4.0);
  EXPECT_EQ(count(s, 2), 2.0);
  EXPECT_FALSE(s->sweep().isSweeping());
}

} // namespace

namespace {

// Order after writes --------------------------------------------------------------

TEST_F(SurfaceEditing, AWriteThatPassesANeighbourReordersTheSimpleXYList)
{
  CControlSurface* s = makeSurface({{"is-simple-xy-param-mode", "true"}});
  makeLayer(s, "layer", {{"is-editable", "true"}}, {bound("ui-param-xy", "xy-bridge")});
  // The write only reorders after a drag has moved a point, so the flag is set by hand.
  s->isPointDragMoved = true;
  // A live x of 0.4 moves point 0 past the point at 0.3.
  s->getPointData(CPointRef{0, 0})->liveX = 0.4;
  s->markPointForWrite(CPointRef{0, 0});
  takeBaseLog();
  ASSERT_EQ(firstLine(s->flushPointWrites()), "");
  const Strings written = changes();
  ASSERT_FALSE(written.empty());
  // After the flush the list is sorted again: the moved point's pair 4,2 now sits second.
  EXPECT_EQ(written.back(), "change g0 0+3 replace 3,4,4,2,5,6");
  EXPECT_EQ(xs(s), (std::vector<double>{0.3, 0.4, 0.5}));
}

TEST_F(SurfaceEditing, AnEmptySimpleXYLayerTakesTheFirstPoint)
{
  CControlSurface* s = makeSurface({{"is-simple-xy-param-mode", "true"}});
  makeLayer(s, "layer", {{"is-editable", "true"}}, {bound("ui-param-xy", "xy-bridge")});
  s->plotRect = zan::CLayoutRect{0.0, 0.0, 1000.0, 100.0};
  // Writing zero values empties the layer.
  slot(s, 0, CStructs::kParamXY)->setNormValues(0, 0, nullptr, true, -1);
  ASSERT_EQ(s->getLayer(0)->pointCount, 0);
  // With no end points to stay clear of, the press at 250 becomes the only point, at 0.25.
  ASSERT_EQ(firstLine(s->addPoint(0, false, -1, 250.0, 25.0)), "");
  EXPECT_EQ(s->lastAddedPoint, (CPointRef{0, 0}));
  EXPECT_EQ(xs(s), (std::vector<double>{0.25}));
}

TEST_F(SurfaceEditing, AGroupCopyResetsItsDynamicsInItsOwnGroup)
{
  CControlSurface* s = makeSurface();
  bands(s);
  // true with group 2 adds the band in group 2 only: its count goes from 2 to 3, and group 0 keeps
  // 4.
  ASSERT_EQ(firstLine(s->addPoint(0, true, 2, 500.0, 50.0)), "");
  EXPECT_EQ(s->lastAddedPoint, (CPointRef{0, 2}));
  Strings resets;
  for (const std::string& line : takeBaseLog())
    if (line.rfind("reset", 0) == 0)
      resets.push_back(line);
  // The dynamics reset targets group 2 and the new element 2 there.
  EXPECT_EQ(resets, (Strings{"reset #- g2 e2 first"}));
  EXPECT_EQ(plain(s, CStructs::kParamCount, 0, 2), 3.0);
  EXPECT_EQ(plain(s, CStructs::kParamCount, 0, 0), 4.0);
}

// Scrolling ------------------------------------------------------------------------

class SurfaceScroll : public SurfaceEditing
{
protected:
  // A plane four times as wide as what shows; the surface follows it.
  CControlSurface* scrolled()
  {
    scroller = dynamic_cast<zan::CView*>(makeIn(panel, "plane", "ui:view",
                                                 {{"is-scrollable", "1"}, {"placement", "overlay"},
                                                  {"width", "400"}, {"height", "100"}, {"ratio-x", "0.25"}}));
    EXPECT_EQ(firstLine(panel->updateLayout()), "");
    CControlSurface* s = makeSurface({{"scroller-base-view-x", text(scroller->getFullName())}});
    bands(s);
    // The surface is marked as read and given the plane's size by hand, without a full layout
    // pass.
    s->initState = zan::CObject::kNodeRead;
    s->areaW = 400.0;
    s->areaH = 100.0;
    return s;
  }
  double offset() { return scroller->area()->value(zan::CViewArea::kOffsetX); }
  zan::CView* scroller = nullptr;
};

TEST_F(SurfaceScroll, ADraggedPointIsBroughtTwentyPixelsInside)
{
  CControlSurface* s = scrolled();
  // 10 px from the visible right edge, in the scroller's own units.
  const double size = scroller->area()->totalRect().width;
  ASSERT_GT(size, 100.0);
  // Puts the point 10 px inside the visible right edge.
  s->getPointData(CPointRef{0, 1})->baseX = (0.25 * size - 10.0) / size;
  s->currentSelection()->select(CPointRef{0, 1}, true);
  s->updateScrollOffsets();
  // The window's render tick runs the step.
  ASSERT_EQ(firstLine(window->runEventBridged(zan::CString("render"), false)), "");
  // Bringing the point 20 px inside moves the view by the 10 px it is short, which is 10 / size.
  const double target = 10.0 / size; // 20 px inside
  EXPECT_NEAR(s->autoScrollTarget[0], target, 1e-12);
  // The first tick moves 15% of the way to the target.
  EXPECT_NEAR(offset(), target * 0.15, 1e-12);
  int ticks = 1;
  // The loop is capped at 1000 ticks so the test cannot hang.
  while (s->isAutoScrolling && ticks < 1000) {
    ASSERT_EQ(firstLine(s->onAutoScrollTimer()), "");
    ++ticks;
  }
  EXPECT_FALSE(s->isAutoScrolling);
  EXPECT_NEAR(offset(), target, 1e-9);

  // Never past the end; panning stops there too.
  s->getPointData(CPointRef{0, 1})->baseX = 1.0;
  s->updateScrollOffsets();
  for (int i = 0; i < 1000 && s->isAutoScrolling; ++i)
    ASSERT_EQ(firstLine(s->onAutoScrollTimer()), "");
  // A point at x 1.0 scrolls no further than 0.75, the last offset that still shows a full
  // quarter.
  EXPECT_NEAR(offset(), 0.75, 1e-9);
  ASSERT_EQ(firstLine(s->panScroll(0.5, 0.0)), "");
  // Panning right from the end stays at 0.75; panning left by 0.5 reaches 0.25.
  EXPECT_NEAR(offset(), 0.75, 1e-12);
  ASSERT_EQ(firstLine(s->panScroll(-0.5, 0.0)), "");
  EXPECT_NEAR(offset(), 0.25, 1e-12);
}

TEST_F(SurfaceScroll, SliderModeAndStrokesDoNotScroll)
{
  CControlSurface* s = scrolled();
  s->getPointData(CPointRef{0, 1})->baseX = 0.99;
  s->currentSelection()->select(CPointRef{0, 1}, true);
  s->updateScrollOffsets();
  // While a freeform stroke is in progress, the timer does not scroll.
  s->isFreeformStroke = true;
  ASSERT_EQ(firstLine(s->onAutoScrollTimer()), "");
  EXPECT_EQ(offset(), 0.0);
  s->isFreeformStroke = false;
  set(s, "is-slider-mode", "true");
  ASSERT_EQ(firstLine(s->onAutoScrollTimer()), "");
  EXPECT_EQ(offset(), 0.0);
}


// Commands and attributes ------------------------------------------------------------

class SurfaceCommands : public SurfaceEditing
{
protected:
  // Collects the class's event and attribute handler names, each tagged "event" or "attr".
  static std::set<std::string> names(const zan::CObjectClass& c)
  {
    std::set<std::string> out;
    for (auto* n = c.events.first(); n; n = zan::CEventMap::next(n))
      out.insert("event " + text(n->key));
    for (auto* n = c.attrHandlers.first(); n; n = zan::CAttrHandlerMap::next(n))
      out.insert("attr " + text(n->key));
    return out;
  }
  static const zan::CObjectClass& classOf(const char* type)
  {
    const zan::CCreator* c = zan::CCreatorRegistry::find(zan::CString(type));
    EXPECT_NE(c, nullptr) << type;
    // When the type is unknown, the root class is returned so the caller still has a class to
    // read.
    return c ? *c->record : zan::CObjectClass::rootClass();
  }
  static zan::CError* run(zan::CObject* o, const char* event, const Attrs& params = {})
  {
    zan::CAttrList list;
    for (const auto& p : params)
      list.findOrInsert(p.first)->value.setString(zan::CString(p.second.c_str()));
    return o->runEvent(zan::CString(event), list);
  }
};

TEST_F(SurfaceCommands, TheClassAnswersItsNamesPlusTheViews)
{
  CControlSurface* s = makeSurface();
  std::set<std::string> own = names(classOf("ui:control-surface"));
  // Removing the view's names leaves only what the surface adds.
  for (const std::string& n : names(classOf("ui:view")))
    own.erase(n);
  EXPECT_EQ(own, (std::set<std::string>{
                     "attr colorized-bands-enable", "attr is-band-hiding-enabled", "attr is-crosshair-shown",
                     "attr is-glued-mode", "attr is-slider-mode", "attr ui-style-shadow-hidden", "attr update-fps",
                     "event auto-scroll-timer", "event copy-group", "event csv-load", "event csv-save",
                     "event disable-freeform-drawing", "event file-dialog-failed", "event freq-notify-timer",
                     "event min-max-update",
                     "event perform-csv-load", "event perform-csv-save", "event reset", "event sel-next",
                     "event sel-prev", "event toggle-freeform-drawing", "event unhold-timer",
                     "event update-exported-readouts", "event update-timer"}));
  // The palette event is the surface's own: it asks for a read-out update.
  const uint32_t before = s->exportedReadoutUpdates();
  ASSERT_EQ(firstLine(s->runEvent(zan::CString("dynamic-palette-updated"))), "");
  ASSERT_EQ(firstLine(s->onUpdateExportedReadouts()), "");
  // Across the palette event and the explicit update, the counter rises by exactly one.
  EXPECT_EQ(s->exportedReadoutUpdates(), before + 1);
}

TEST_F(SurfaceCommands, UpdateFpsMakesRetunesAndDeletesOneTimer)
{
  CControlSurface* s = makeSurface({{"timer-tag", "ui:update-timer"}});
  EXPECT_EQ(s->updateTimer(), nullptr);
  set(s, "update-fps", "15");
  zan::CObject* timer = s->updateTimer();
  ASSERT_NE(timer, nullptr);
  // The timer is a child of the surface named "update-timer".
  EXPECT_EQ(text(timer->getFullName()), text(s->getFullName()) + ".update-timer");
  EXPECT_EQ(timer->getAttrInt("fps"), 15);
  set(s, "update-fps", "30");
  // A new rate retunes the same timer rather than making another.
  EXPECT_EQ(s->updateTimer(), timer);
  EXPECT_EQ(timer->getAttrInt("fps"), 30);
  set(s, "update-fps", "0");
  EXPECT_EQ(s->updateTimer(), nullptr);
  size_t timers = 0;
  // At 0 fps the timer is deleted and no child with that name is left.
  for (int32_t i = 0; i < s->children.count(); ++i)
    timers += text(s->children[i]->getFullName()).find("update-timer") != std::string::npos;
  EXPECT_EQ(timers, 0u);
  // Not a number: no timer either.
  set(s, "update-fps", "fast");
  EXPECT_EQ(s->updateTimer(), nullptr);
}

TEST_F(SurfaceCommands, ColorizedBandsStayOffInSimpleXYModeAndChangesAreAnnounced)
{
  for (bool simple : {false, true}) {
    CControlSurface* s = makeSurface({{"is-simple-xy-param-mode", simple ? "true" : "false"}},
                                     simple ? "xy-surface" : "band-surface");
    events->listenObject(s->getFullName(), zan::CString("colorized-bands-enable-changed"),
                         zan::CString("seen-value-changed"));
    uiparamtest::takeEventLog();
    set(s, "colorized-bands-enable", "true");
    // In simple-xy mode the setting stays off and nothing is announced.
    EXPECT_EQ(s->isColorizedBands(), !simple);
    EXPECT_EQ(uiparamtest::takeEventLog(), simple ? Strings{} : Strings{"value-changed"});
    // The same value again: nothing to announce.
    set(s, "colorized-bands-enable", "true");
    EXPECT_EQ(uiparamtest::takeEventLog(), Strings{});
  }
}

TEST_F(SurfaceCommands, CopyGroupCopiesOnlyEachLayersFirstParameterIntoTheNumberedGroup)
{
  CControlSurface* s = makeSurface();
  bands(s);
  // Count and y: only the count; a layer that is not editable: nothing.
  makeLayer(s, "sliders", {{"is-editable", "true"}},
            {bound("ui-param-count", "count-bridge"), bound("ui-param-y", "ys-bridge")});
  makeLayer(s, "fixed", {}, {bound("ui-param-x", "freq-bridge")});
  takeBaseLog();
  // The text "2" names group index 1; the current group is 0.
  ASSERT_EQ(firstLine(run(s, "copy-group", {{"text", "2"}})), "");
  // Each editable layer copies only its first parameter: the band count 4 and the sliders' count
  // 16; the layer that is not editable copies nothing.
  EXPECT_EQ(changes(), (Strings{"change g1 0+1 replace 4", "change g1 0+1 replace 16"}));
  // The current group itself, no number, or not a number: nothing.
  for (const char* t : {"1", "", "two"}) {
    ASSERT_EQ(firstLine(run(s, "copy-group", {{"text", t}})), "") << t;
    EXPECT_EQ(changes(), Strings{}) << t;
  }
  ASSERT_EQ(firstLine(run(s, "copy-group")), "");
  EXPECT_EQ(changes(), Strings{});
}

TEST_F(SurfaceCommands, MinMaxUpdateRereadsOnlyTheLayersItRanges)
{
  makeIn(editor.top, "range", "ui:min-max", {{"min", "20"}, {"max", "20000"}, {"is-log", "true"}});
  makeIn(editor.top, "other", "ui:min-max", {{"min", "0"}, {"max", "1"}});
  CControlSurface* s = makeSurface();
  makeLayer(s, "ranged", {{"min-max-x", "ui.range"}, {"point-count", "4"}}, {bound("ui-param-x", "freq-bridge")});
  const std::vector<double> read = xs(s);
  ASSERT_EQ(read.size(), 4u);
  // The changed baseX stays until a re-read restores it from the parameter.
  point(s, 0, 1)->baseX = 0.9; // stale until re-read
  console.lines.clear();
  // A range the layer does not use does not trigger a re-read.
  ASSERT_EQ(firstLine(run(s, "min-max-update", {{"sender", "ui.other"}})), "");
  EXPECT_EQ(point(s, 0, 1)->baseX, 0.9);
  ASSERT_EQ(firstLine(run(s, "min-max-update", {{"sender", "ui.range"}})), "");
  EXPECT_EQ(xs(s), read);
  EXPECT_EQ(console.lines, Strings{});

  point(s, 0, 1)->baseX = 0.9;
  // An unknown sender re-reads nothing and prints the console line below.
  ASSERT_EQ(firstLine(run(s, "min-max-update", {{"sender", "ui.nowhere"}})), "");
  EXPECT_EQ(point(s, 0, 1)->baseX, 0.9);
  EXPECT_EQ(console.lines,
            Strings{"Unable to find min/max object: ui.nowhere // " + text(s->getFullName())});
}

TEST_F(SurfaceCommands, ResetIsOneEntryOverTheEditableActiveLayers)
{
  CControlSurface* s = makeSurface();
  bands(s);
  makeLayer(s, "fixed", {}, {bound("ui-param-x", "freq-bridge")});
  makeLayer(s, "off", {{"is-editable", "true"}}, {bound("ui-param-y", "ys-bridge")});
  s->setLayerInactive(2);
  takeBaseLog();
  // Group "1" is shown as "(2)", one-based, in the entry's title.
  ASSERT_EQ(firstLine(run(s, "reset", {{"title", "T"}, {"group", "1"}})), "");
  Strings log = takeBaseLog();
  // "create #n 'title'" and "submit #n ''": the one entry's number.
  Strings undo = undoLines(log);
  ASSERT_EQ(undo.size(), 2u);
  // Takes the entry number that follows "create " (7 characters) up to the next space.
  const std::string id = undo.front().substr(7, undo.front().find(' ', 7) - 7);
  EXPECT_EQ(undo.front(), "create " + id + " 'T (2) reset'");
  EXPECT_EQ(undo.back(), "submit " + id + " ''");
  // Only the band layer's parameters were reset, all inside the entry.
  Strings resets;
  for (const std::string& line : log)
    if (line.rfind("reset", 0) == 0)
      resets.push_back(line);
  for (const std::string& line : resets)
    EXPECT_EQ(line.substr(0, 6 + id.size()), "reset " + id) << line;
  // The band layer's seven value parameters; the other two layers would add one each.
  EXPECT_EQ(resets.size(), 7u);

  ASSERT_EQ(firstLine(run(s, "reset")), "");
  undo = undoLines(takeBaseLog());
  ASSERT_FALSE(undo.empty());
  // Without a title, the entry is called "Control surface reset".
  EXPECT_NE(undo.front().find(" 'Control surface reset'"), std::string::npos) << undo.front();
}

TEST_F(SurfaceCommands, UpdateTimerWritesThePendingMoves)
{
  CControlSurface* s = makeSurface();
  makeLayer(s, "layer", {{"is-editable", "true"}}, {bound("ui-param-count", "count-bridge"), bound("ui-param-y", "ys-bridge")});
  takeBaseLog();
  CStructs::CPointMove m;
  m.dy = 0.1;
  m.moveY = 1;
  m.ref = CPointRef{0, 3};
  // A queued move writes nothing until the update timer fires.
  s->addPointMove(m);
  EXPECT_EQ(changes(), Strings{});
  ASSERT_EQ(firstLine(s->runEvent(zan::CString("update-timer"))), "");
  EXPECT_EQ(changes().size(), 1u);
}

TEST_F(SurfaceFreeform, CommandsToggleAndDisableFreeformDrawingAndSelNextDoesNothing)
{
  CControlSurface* s = curve();
  zan::CAttrList none;
  ASSERT_EQ(firstLine(s->runEvent(zan::CString("toggle-freeform-drawing"), none)), "");
  EXPECT_TRUE(s->getLayer(0)->isFreeformDrawing);
  ASSERT_EQ(firstLine(s->runEvent(zan::CString("toggle-freeform-drawing"), none)), "");
  EXPECT_FALSE(s->getLayer(0)->isFreeformDrawing);
  // The third toggle switches it on again, so the disable command has something to turn off.
  ASSERT_EQ(firstLine(s->runEvent(zan::CString("toggle-freeform-drawing"), none)), "");
  ASSERT_EQ(firstLine(s->runEvent(zan::CString("disable-freeform-drawing"))), "");
  EXPECT_FALSE(s->getLayer(0)->isFreeformDrawing);
  // Simple-xy points are not stepped through.
  s->currentSelection()->select(CPointRef{0, 1}, true);
  ASSERT_EQ(firstLine(s->runEvent(zan::CString("sel-next"))), "");
  ASSERT_EQ(firstLine(s->runEvent(zan::CString("sel-prev"))), "");
  // In simple-xy mode, sel-next and sel-prev leave the selection on point 1.
  EXPECT_EQ(s->currentSelection()->refs(), (std::vector<CPointRef>{CPointRef{0, 1}}));
}

} // namespace
