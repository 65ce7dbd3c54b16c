// The surface's display geometry (plot rectangle, displayed points,
// segments, slider tracks) and its hit tests, over a small image set whose
// knob is 10 x 14 units at the world's scale 2.

#include "tests/ui/controls/surface/SurfaceImageWorld.h"

#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <set>

#include <gtest/gtest.h>

namespace {

using surfacetest::Attrs;
using surfacetest::CStructs;
using surfacetest::firstLine;
using zan::CControlSurface;
using CPointRef = CStructs::CPointRef;

class SurfaceGeometry : public surfacetest::SurfaceImageWorld
{
};

TEST_F(SurfaceGeometry, SliderModeInsetsThePlotAndLaysOutTracks)
{
  CControlSurface* s = sliders();
  ASSERT_EQ(layout(s, 320, 160), "");
  // Knob 20 x 28 at scale 2: inset by half of it.
  EXPECT_DOUBLE_EQ(s->plotRect.x, 10.0);
  EXPECT_DOUBLE_EQ(s->plotRect.y, 14.0);
  EXPECT_DOUBLE_EQ(s->plotRect.width, 300.0);
  EXPECT_DOUBLE_EQ(s->plotRect.height, 132.0);
  ASSERT_EQ(s->displayPoints.size(), 16u);
  ASSERT_EQ(s->sliderTracks.size(), 16u);
  // Point 3 of 16 at y 3/20; knob width x 0.65 in slider mode.
  const CStructs::CDisplayPoint& d = s->displayPoints[3];
  const double nx = surfacetest::SurfaceWorld::point(s, 0, 3)->baseX;
  // The x scale is 299, one less than the plot width, so a point at 1.0 maps to 10 + 299 = 309 and
  // stays short of the plot's right edge at 310, while y below scales by the full 132.
  EXPECT_DOUBLE_EQ(d.x, nx * 299.0 + 10.0);
  // For y 0.15 this gives 0.85 x 132 + 14 = 126.2, since y grows upward and the pixel axis grows
  // downward.
  EXPECT_DOUBLE_EQ(d.y, (1.0 - 0.15) * 132.0 + 14.0);
  EXPECT_EQ(d.imageBase, 100);
  EXPECT_DOUBLE_EQ(d.rect[2], 20.0 * 0.65);
  EXPECT_DOUBLE_EQ(d.rect[3], 28.0);
  const CStructs::CSliderTrack& t = s->sliderTracks[3];
  EXPECT_EQ(t.ref, (CPointRef{0, 3}));
  EXPECT_EQ((std::vector<int32_t>{t.nearEnd[0], t.nearEnd[1], t.farEnd[0], t.farEnd[1]}),
            (std::vector<int32_t>{d.ix, 146, d.ix, 14}));
  EXPECT_DOUBLE_EQ(t.trackRect.y, 14.0);
  EXPECT_DOUBLE_EQ(t.trackRect.width, 12.0);
  EXPECT_DOUBLE_EQ(t.trackRect.height, 132.0);
  // Each track's clip slot is its own and kept across rebuilds.
  const int32_t slot = t.clipSlot;
  // Tracks start at slot 2 or above; slots 0 and 1 are never given to a track in this layout.
  EXPECT_GE(slot, 2);
  EXPECT_NE(s->sliderTracks[4].clipSlot, slot);
  // A second layout with the same size and count must reuse each track's slot rather than handing
  // out fresh ones.
  ASSERT_EQ(layout(s, 320, 160), "");
  EXPECT_EQ(s->sliderTracks[3].clipSlot, slot);

  // Smaller than its insets: the plot keeps 0.001 x 0.001.
  ASSERT_EQ(layout(s, 4, 4), "");
  // 4 - 2 x 10 and 4 - 2 x 14 are negative, so both sides are floored at 0.001 instead of going to
  // zero or below.
  EXPECT_DOUBLE_EQ(s->plotRect.width, 0.001);
  EXPECT_DOUBLE_EQ(s->plotRect.height, 0.001);
  // Even a 1 x 1 surface must lay out without an error.
  ASSERT_EQ(layout(s, 1, 1), "");
}

TEST_F(SurfaceGeometry, TrackCountChangesAreRaisedOnceAndTracksGrowPastThirty)
{
  CControlSurface* s = sliders();
  ASSERT_EQ(layout(s, 320, 160), "");
  // The first layout counts as one change of track count, from none to 16.
  EXPECT_EQ(surfacetest::sliderCountChanges(), 1);
  ASSERT_EQ(firstLine(s->updatePointViews()), "");
  // Rebuilding the views with an unchanged count must not raise a second notification.
  EXPECT_EQ(surfacetest::sliderCountChanges(), 1);
  ASSERT_EQ(firstLine(s->setPointCount(0, 3)), "");
  ASSERT_EQ(firstLine(s->updatePointViews()), "");
  EXPECT_EQ(s->sliderTracks.size(), 3u);
  EXPECT_EQ(surfacetest::sliderCountChanges(), 2);
  ASSERT_EQ(firstLine(s->setPointCount(0, 64)), "");
  ASSERT_EQ(firstLine(s->updatePointViews()), "");
  EXPECT_EQ(s->sliderTracks.size(), 64u);
  EXPECT_EQ(surfacetest::sliderCountChanges(), 3);
  std::set<int32_t> slots;
  for (const auto& t : s->sliderTracks)
    slots.insert(t.clipSlot);
  // All 64 slots are distinct, so slot handing-out keeps working past thirty tracks.
  EXPECT_EQ(slots.size(), 64u);
  // An empty layer lays out nothing.
  ASSERT_EQ(firstLine(s->setPointCount(0, 0)), "");
  ASSERT_EQ(firstLine(s->updatePointViews()), "");
  EXPECT_TRUE(s->displayPoints.empty());
  EXPECT_TRUE(s->sliderTracks.empty());
  // Dropping to zero tracks still counts as one change.
  EXPECT_EQ(surfacetest::sliderCountChanges(), 4);
}

TEST_F(SurfaceGeometry, ReadOnlySliderLayerGetsKnobsWithoutTracks)
{
  // Passing no layer attributes leaves the layer non-editable, so its knobs are drawn but it gets
  // no tracks and raises no count change.
  CControlSurface* s = sliders({});
  ASSERT_EQ(layout(s, 320, 160), "");
  EXPECT_EQ(s->displayPoints.size(), 16u);
  EXPECT_TRUE(s->sliderTracks.empty());
  EXPECT_EQ(surfacetest::sliderCountChanges(), 0);
}

TEST_F(SurfaceGeometry, LayersAreListedLastFirstAndHiddenOnesLeftOut)
{
  CControlSurface* s = surface({}, {{"is-editable", "true"}});
  makeLayer(s, "second", {{"is-editable", "true"}, {"is-drag-segments", "true"}},
            {bound("ui-param-count", "count-bridge", "1"), bound("ui-param-y", "ys-bridge", "1")});
  ASSERT_EQ(layout(s, 320, 160), "");
  // No insets outside slider mode.
  EXPECT_DOUBLE_EQ(s->plotRect.x, 0.0);
  EXPECT_DOUBLE_EQ(s->plotRect.width, 320.0);
  // The default layer has 16 points and the second layer has 5.
  ASSERT_EQ(s->displayPoints.size(), 16u + 5u);
  // The layer added last is listed first, so layer 1's points come before layer 0's.
  EXPECT_EQ(s->displayPoints.front().ref, (CPointRef{1, 0}));
  EXPECT_EQ(s->displayPoints.back().ref, (CPointRef{0, 15}));
  // Outside slider mode the image base is 0, not the 100 seen in slider mode, and the width factor
  // is 0.85 instead of 0.65.
  EXPECT_EQ(s->displayPoints.back().imageBase, 0);
  EXPECT_DOUBLE_EQ(s->displayPoints.back().rect[2], 16.0 * 0.85);
  EXPECT_EQ(s->displayPoints.back().colorName, zan::CString("Off"));
  // Segments between neighbours of the layer that drags them.
  ASSERT_EQ(s->displaySegments.size(), 4u);
  EXPECT_EQ(s->displaySegments[0].from, (CPointRef{1, 0}));
  EXPECT_EQ(s->displaySegments[0].to, (CPointRef{1, 1}));
  // The second layer's 5 points give 5 - 1 = 4 segments; layer 0 sets no is-drag-segments and so
  // adds none.
  EXPECT_EQ(s->displaySegments[0].colorSlot, 2);

  // Hiding layer 1 drops its 5 points and every segment, leaving only layer 0's 16 points.
  s->setLayerVisible(1, false);
  ASSERT_EQ(firstLine(s->updatePointViews()), "");
  EXPECT_EQ(s->displayPoints.size(), 16u);
  EXPECT_TRUE(s->displaySegments.empty());
}

TEST_F(SurfaceGeometry, PositionsClampWhileRangeUsesTheLivePosition)
{
  CControlSurface* s = surface({}, {{"is-editable", "true"}});
  ASSERT_EQ(layout(s, 320, 160), "");
  struct Case
  {
    double liveX;
    bool inRange;
  };
  for (const Case& c : {Case{1.2, false}, Case{1.000009, true}, Case{-0.2, false}, Case{0.5, true}}) {
    CStructs::CPointData* p = surfacetest::SurfaceWorld::point(s, 0, 0);
    p->liveX = c.liveX;
    // baseX is kept as liveX clamped to 0..1; the range test still reads liveX, so 1.2 and -0.2
    // count as out of range, while 1.000009 is close enough to 1 to count as in range.
    p->baseX = std::min(1.0, std::max(0.0, c.liveX));
    ASSERT_EQ(firstLine(s->updatePointViews()), "");
    const CStructs::CDisplayPoint& d = s->displayPoints[0];
    EXPECT_EQ(bool(d.isInRange), c.inRange) << c.liveX;
    // With no inset the x scale is 320 - 1 = 319, applied to the clamped value, so 1.2 lands on
    // 319 and -0.2 lands on 0.
    EXPECT_DOUBLE_EQ(d.x, std::min(1.0, std::max(0.0, c.liveX)) * 319.0) << c.liveX;
  }
}

TEST_F(SurfaceGeometry, SwitchedOffBandsTakeSwatchColourZero)
{
  CControlSurface* s = surface({}, {}, false);
  makeLayer(s, "layer", {{"is-editable", "true"}},
            {bound("ui-param-count", "count-bridge"), bound("ui-param-y", "ys-bridge"),
             bound("ui-param-filter-mode", "modes-bridge")});
  for (int32_t k = 0; k < 4; ++k)
    surfacetest::SurfaceWorld::point(s, 0, k)->colorIndex = 1;
  ASSERT_EQ(layout(s, 320, 160), "");
  std::vector<std::string> names;
  std::vector<int> uncolored;
  for (size_t i = 0; i < 4; ++i) {
    names.push_back(surfacetest::text(s->displayPoints[i].colorName));
    uncolored.push_back(s->displayPoints[i].isUncolored);
  }
  // Points 0 and 2 fall back to swatch entry zero, named "Off", and are marked uncolored even
  // though their colorIndex is 1.
  EXPECT_EQ(names, (std::vector<std::string>{"Off", "Band1", "Off", "Band1"}));
  EXPECT_EQ(uncolored, (std::vector<int>{1, 0, 1, 0}));
}

TEST_F(SurfaceGeometry, MissingSwatchIsAnError)
{
  CControlSurface* s = makeSurface({{"color-swatch", ""}});
  makeLayer(s, "layer", {}, {bound("ui-param-count", "count-bridge"), bound("ui-param-y", "ys-bridge")});
  // An empty color-swatch attribute must make the layout fail with this message rather than draw.
  EXPECT_NE(layout(s, 320, 160).find("Unable to locate color swatch"), std::string::npos);
  // Empties the captured console lines once the expected error has been checked.
  console.lines.clear();
}

TEST_F(SurfaceGeometry, SegmentHoverKeepsAwayFromTheEnds)
{
  CControlSurface* s = surface({}, {{"is-editable", "true"}});
  ASSERT_EQ(layout(s, 320, 160), "");
  CStructs::CDisplaySegment seg;
  seg.from = CPointRef{0, 0};
  seg.to = CPointRef{0, 1};
  seg.line[0] = 100;
  seg.line[1] = 50;
  seg.line[2] = 200;
  seg.line[3] = 50;
  s->displaySegments = {seg};
  // Scale 2: hover radius 12, end radius 22.
  EXPECT_EQ(s->findSegmentAt(150, 55), 0);
  // 13 off the line is beyond the 12 radius.
  EXPECT_EQ(s->findSegmentAt(150, 63), -1);
  // On the line but only 10 from the end at x 200, inside the 22 end radius, so it misses.
  EXPECT_EQ(s->findSegmentAt(190, 50), -1);
  // 30 from the nearer end is outside the end radius, so it hits.
  EXPECT_EQ(s->findSegmentAt(170, 50), 0);
  s->setLayerEditable(0, false);
  // A segment of a non-editable layer can't be hovered.
  EXPECT_EQ(s->findSegmentAt(150, 55), -1);

  double t = 0.0;
  double distance = 0.0;
  // t is the fraction along the line: (125 - 100) / 100 = 0.25, and distance is the perpendicular
  // gap |40 - 50| = 10.
  CControlSurface::projectOntoSegment(seg.line, 125, 40, t, distance);
  EXPECT_DOUBLE_EQ(t, 0.25);
  EXPECT_DOUBLE_EQ(distance, 10.0);
  CControlSurface::projectOntoSegment(seg.line, 50, 50, t, distance);
  // Points before the start or past the end clamp t to 0 and 1.
  EXPECT_DOUBLE_EQ(t, 0.0);
  CControlSurface::projectOntoSegment(seg.line, 260, 50, t, distance);
  EXPECT_DOUBLE_EQ(t, 1.0);
}

} // namespace

namespace {

TEST_F(SurfaceGeometry, HoverPrefersTheLaterOfEqualPointsAndThenSegments)
{
  CControlSurface* s = surface({}, {{"is-editable", "true"}, {"is-drag-segments", "true"}});
  ASSERT_EQ(layout(s, 320, 160), "");
  CStructs::CDisplayPoint a;
  a.x = 50;
  a.y = 50;
  a.rect[0] = a.rect[1] = 40;
  a.rect[2] = a.rect[3] = 20;
  a.ref = CPointRef{0, 1};
  CStructs::CDisplayPoint b = a;
  b.x = 54;
  b.ref = CPointRef{0, 2};
  // Both points' rects cover 40..60, so (52, 52) lies in each at the same distance (2, 2) from
  // their centres.
  s->displayPoints = {a, b};
  CStructs::CDisplaySegment seg;
  seg.from = CPointRef{0, 1};
  seg.to = CPointRef{0, 2};
  seg.line[0] = 0;
  seg.line[1] = 52;
  seg.line[2] = 300;
  seg.line[3] = 52;
  s->displaySegments = {seg};
  // Equally near both: the later entry wins and no segment is searched.
  s->updateHover(52, 52);
  EXPECT_EQ(s->hoveredPoint, (CPointRef{0, 2}));
  // The hovered point also becomes the only dragged point.
  EXPECT_EQ(s->draggedPoints, (std::vector<CPointRef>{CPointRef{0, 2}}));
  // The pointer is on the segment's line at y 52, yet the segment is not hovered because a point
  // was found first.
  EXPECT_EQ(s->hoveredSegment, -1);
  // Away from the points the segment is hovered.
  s->updateHover(150, 55);
  EXPECT_FALSE(s->hoveredPoint.isValid());
  EXPECT_TRUE(s->draggedPoints.empty());
  EXPECT_EQ(s->hoveredSegment, 0);
}

TEST_F(SurfaceGeometry, ResetOnlyInSliderModeAndSelectionBoundsGrowWhenNotDegenerate)
{
  CControlSurface* s = surface({}, {{"is-editable", "true"}});
  ASSERT_EQ(layout(s, 320, 160), "");
  s->hoveredPoint = CPointRef{0, 3};
  s->draggedPoints = {CPointRef{0, 3}};
  const CStructs::CDisplayPoint& d = s->displayPoints[3];
  // Outside slider mode the reset does nothing: hover and drag stay as set and no parameter change
  // is recorded.
  s->resetPointAt(false, d.x, d.y);
  EXPECT_EQ(s->hoveredPoint, (CPointRef{0, 3}));
  EXPECT_EQ(s->draggedPoints.size(), 1u);
  EXPECT_TRUE(surfacetest::SurfaceWorld::changes().empty());

  struct Case
  {
    zan::CLayoutRect area;
    double x, y;
    bool inside;
  };
  const Case cases[] = {
      {{10, 10, 20, 20}, 4, 4, true},      // grown by 7
      {{10, 10, 20, 20}, 36.9, 36.9, true},
      {{10, 10, 20, 20}, 37, 20, false},   // right edge excluded
      {{10, 10, 0.000001, 20}, 9, 15, false}, // too narrow to grow
      {{10, 10, 0, 0}, 10, 10, false},     // empty holds nothing
  };
  // The area is grown by 7 on each side unless it is degenerate, so 10..30 becomes 3..37 with the
  // right edge excluded.
  for (const Case& c : cases) {
    s->selectionArea = c.area;
    EXPECT_EQ(s->isInSelectionBounds(c.x, c.y), c.inside) << c.x << "," << c.y;
  }
}

TEST_F(SurfaceGeometry, ResetPutsTheSliderUnderThePointerBackToItsDefault)
{
  CControlSurface* s = sliders();
  ASSERT_EQ(layout(s, 320, 160), "");
  // Drains earlier changes so later checks see only this test's.
  surfacetest::SurfaceWorld::changes();
  s->hoveredPoint = CPointRef{0, 3};
  // Moves slider 3 away from its default so the reset has something to undo.
  s->getLayer(0)->param(CStructs::kParamY)->setNormValue(3, -1, zan::CParamValue{{0.9, 0.0, 0.0, 0.0}});
  // Drains the base log so it holds only the reset's entries afterward.
  surfacetest::takeBaseLog();
  const CStructs::CDisplayPoint d = s->displayPoints[3];
  s->resetPointAt(false, d.x, d.y);
  // Resetting clears the hover.
  EXPECT_FALSE(s->hoveredPoint.isValid());
  // Its own undo entry, element 3 of the current group only.
  EXPECT_EQ(surfacetest::takeBaseLog(),
            (surfacetest::Strings{"create #2 'Times reset (1)'", "reset #2 g0 e3", "submit #2 ''"}));
  // Numbers are off (the product's setting): no label.
  EXPECT_EQ(s->getPointLabel(CPointRef{0, 3}), zan::CString(""));
}

} // namespace

namespace {

// Virtual time returned by the window clock during SurfaceHeld tests; tests move it directly or
// through frame.
double gNow = 0.0;

// Held notifications on a virtual clock; the timer ticks at the pointer
// window's frames.
class SurfaceHeld : public SurfaceGeometry
{
protected:
  void SetUp() override
  {
    SurfaceGeometry::SetUp();
    gNow = 1.0;
    // Every clock read in these tests returns gNow, so timer deadlines depend only on the values
    // the test sets.
    zan::CWindowSharedData::sClock = [] { return gNow; };
  }
  void TearDown() override
  {
    // Puts the module clock back so tests outside this fixture see real time again.
    zan::CWindowSharedData::sClock = &zan::CWindowSharedData::moduleClock;
    SurfaceGeometry::TearDown();
  }

  // Builds a slider surface with a 0.2 unhold time and an interval timer, appending any layer
  // attributes to the vertical and balanced defaults.
  CControlSurface* heldSliders(const Attrs& layerAttrs = {{"is-editable", "true"}})
  {
    Attrs all = {{"is-vertical", "true"}, {"is-balanced", "true"}};
    all.insert(all.end(), layerAttrs.begin(), layerAttrs.end());
    return surface({{"is-slider-mode", "true"}, {"unhold-time", "0.2"}, {"interval-timer-tag", "ui:interval-timer"}},
                   all);
  }

  // Sets the clock first so the render event's timer tick sees the new time.
  void frame(double t)
  {
    gNow = t;
    ASSERT_EQ(firstLine(window->runEventBridged("render", false)), "");
  }

  static void write(CControlSurface* s, int32_t element, double v)
  {
    s->getLayer(0)->param(CStructs::kParamY)->setNormValue(element, -1, zan::CParamValue{{v, 0.0, 0.0, 0.0}});
  }
  // Reads the point's stored base y, which lags held writes until they are released.
  static double y(CControlSurface* s, int32_t k) { return surfacetest::SurfaceWorld::point(s, 0, k)->baseY; }
};

TEST_F(SurfaceHeld, PointsAreReadBackOnceTheUnholdTimeHasPassed)
{
  CControlSurface* s = heldSliders();
  s->holdParamUpdates();
  write(s, 3, 0.9);
  write(s, 5, 0.8);
  // While held, the write does not reach the point, which keeps its starting 0.15.
  EXPECT_DOUBLE_EQ(y(s, 3), 0.15);
  ASSERT_EQ(firstLine(s->startUnholdTimer()), "");
  ASSERT_NE(s->unholdTimer(), nullptr);
  // Released at 1.0: at 1.1 only 0.1 of the 0.2 unhold time has passed, so the value is still
  // held.
  frame(1.1);
  EXPECT_DOUBLE_EQ(y(s, 3), 0.15);
  // At 1.25 the 0.2 has passed, so both held writes arrive and the timer is removed.
  frame(1.25);
  EXPECT_DOUBLE_EQ(y(s, 3), 0.9);
  EXPECT_DOUBLE_EQ(y(s, 5), 0.8);
  EXPECT_EQ(s->unholdTimer(), nullptr);
  // Released: the next write is read at once.
  write(s, 3, 0.4);
  EXPECT_DOUBLE_EQ(y(s, 3), 0.4);
}

TEST_F(SurfaceHeld, ASecondReleaseDeliversTheFirstAndKeepsOneTimer)
{
  CControlSurface* s = heldSliders();
  s->holdParamUpdates();
  write(s, 3, 0.9);
  ASSERT_EQ(firstLine(s->startUnholdTimer()), "");
  gNow = 1.1;
  s->holdParamUpdates();
  write(s, 4, 0.7);
  // The second release at 1.1 comes while the first timer is still pending.
  ASSERT_EQ(firstLine(s->startUnholdTimer()), "");
  // Everything held so far arrives at the second release.
  EXPECT_DOUBLE_EQ(y(s, 3), 0.9);
  EXPECT_DOUBLE_EQ(y(s, 4), 0.7);
  std::vector<zan::CObject*> timers;
  // Counts children whose names begin with "unhold-timer" to show the earlier timer was replaced,
  // not joined.
  for (int32_t i = 0; i < s->children.count(); ++i)
    if (surfacetest::text(s->children[i]->getName()).rfind("unhold-timer", 0) == 0)
      timers.push_back(s->children[i]);
  EXPECT_EQ(timers.size(), 1u);
  // The new timer runs its own interval from the second release.
  frame(1.25);
  EXPECT_NE(s->unholdTimer(), nullptr);
  // 1.35 is 0.25 after it, past the 0.2 unhold time.
  frame(1.35);
  EXPECT_EQ(s->unholdTimer(), nullptr);
}

TEST_F(SurfaceHeld, ReadOnlyLayersNeverHold)
{
  CControlSurface* s = heldSliders({});
  s->holdParamUpdates();
  write(s, 3, 0.9);
  // A non-editable layer reads the write at once even after holdParamUpdates.
  EXPECT_DOUBLE_EQ(y(s, 3), 0.9);
}

} // namespace

namespace {

class SurfaceSelecting : public SurfaceGeometry
{
protected:
  void SetUp() override
  {
    SurfaceGeometry::SetUp();
    // Registers a selection parameter with range 0 to 64 and bridges it so the layer can bind it
    // as ui-param-sel.
    describedParam("plugin.modMain.sel", "Sel", "0", "64", "0", "shared::real", false);
    bridge("sel-bridge", "plugin.modMain.sel");
  }

  CControlSurface* selectable()
  {
    // Neighbours 20 px apart; segment ends keep 4 px at scale 2.
    CControlSurface* s = surface({{"min-dist-to-segment-vertex", "2"}}, {}, false);
    makeLayer(s, "layer",
              {{"is-editable", "true"}, {"is-drag-segments", "true"}, {"is-vertical", "true"}, {"is-balanced", "true"}},
              {bound("ui-param-count", "count-bridge"), bound("ui-param-y", "ys-bridge"),
               bound("ui-param-sel", "sel-bridge")});
    EXPECT_EQ(layout(s, 320, 160), "");
    return s;
  }

  // Reads the selection parameter's first component; in the tests below it holds the selected
  // index plus one, with 0 for none.
  static double sel(CControlSurface* s) { return s->getLayer(0)->param(CStructs::kParamSel)->getValue(0, -1)[0]; }
  static std::vector<CPointRef> selected(CControlSurface* s) { return s->currentSelection()->refs(); }
};

TEST_F(SurfaceSelecting, ToggleOnTheReadOutPointClearsTheBandAndDeselects)
{
  CControlSurface* s = selectable();
  const CStructs::CDisplayPoint d = s->displayPoints[4];
  s->selectAt(true, true, false, d.x, d.y);
  EXPECT_EQ(selected(s), (std::vector<CPointRef>{CPointRef{0, 4}}));
  EXPECT_TRUE(s->currentSelection()->isExplicit(CPointRef{0, 4}));
  // Point index 4 is written as 4 + 1 = 5.
  EXPECT_DOUBLE_EQ(sel(s), 5.0);
  ASSERT_EQ(firstLine(s->setReadoutPoint(CPointRef{0, 4})), "");
  // The same toggle click on the point that is now the read-out point deselects it and writes 0.
  s->selectAt(true, true, false, d.x, d.y);
  EXPECT_TRUE(selected(s).empty());
  EXPECT_DOUBLE_EQ(sel(s), 0.0);
}

TEST_F(SurfaceSelecting, SegmentClickSelectsBothEndsUntilTheRelease)
{
  CControlSurface* s = selectable();
  s->currentSelection()->select(CPointRef{0, 9}, true);
  // Records the selection as it was before the click, so it can be restored on release.
  s->currentSelection()->preClickPoints = selected(s);
  zan::CDragPoint* dragged = s->pointDrag.addPoint();
  dragged->x = 12.5;
  dragged->totalX = 14.0;
  // Halfway between points 2 and 3 on their segment.
  const CStructs::CDisplaySegment seg = s->displaySegments[2];
  s->selectAt(false, true, true, (seg.line[0] + seg.line[2]) / 2, (seg.line[1] + seg.line[3]) / 2);
  EXPECT_EQ(s->currentSelection()->segmentIndex, 2);
  // The segment's two ends are appended after the earlier selection of point 9.
  EXPECT_EQ(selected(s), (std::vector<CPointRef>{CPointRef{0, 9}, CPointRef{0, 2}, CPointRef{0, 3}}));
  EXPECT_EQ(s->currentSelection()->segmentPoints, (std::vector<CPointRef>{CPointRef{0, 2}, CPointRef{0, 3}}));
  // The drag may only move vertically: its record keeps the x it had.
  EXPECT_TRUE(s->pointDrag.holdX);
  EXPECT_DOUBLE_EQ(dragged->heldX, 12.5);
  EXPECT_DOUBLE_EQ(dragged->heldTotalX, 14.0);
  // The release puts back the pre-click selection and forgets the segment.
  s->restorePreClickSelection();
  EXPECT_EQ(selected(s), (std::vector<CPointRef>{CPointRef{0, 9}}));
  EXPECT_EQ(s->currentSelection()->segmentIndex, -1);
}

TEST_F(SurfaceSelecting, NextWrapsFromTheRightmostAndOneColumnKeepsListOrder)
{
  CControlSurface* s = selectable();
  ASSERT_EQ(firstLine(s->setReadoutPoint(CPointRef{0, 15})), "");
  // Moving next from the rightmost point wraps to point 0, written as 0 + 1 = 1.
  s->selectNextPrevious(1);
  EXPECT_EQ(selected(s), (std::vector<CPointRef>{CPointRef{0, 0}}));
  EXPECT_DOUBLE_EQ(sel(s), 1.0);
  ASSERT_EQ(firstLine(s->setReadoutPoint(CPointRef{0, 0})), "");
  // Moving previous from point 0 wraps to point 15.
  s->selectNextPrevious(-1);
  EXPECT_EQ(selected(s), (std::vector<CPointRef>{CPointRef{0, 15}}));

  // Points 5 and 6 drawn in one column: 5 (earlier in the list) comes first.
  s->displayPoints[6].ix = s->displayPoints[5].ix;
  ASSERT_EQ(firstLine(s->setReadoutPoint(CPointRef{0, 5})), "");
  s->selectNextPrevious(1);
  EXPECT_EQ(selected(s), (std::vector<CPointRef>{CPointRef{0, 6}}));
}

TEST_F(SurfaceSelecting, AreaIncludesThePixelUnderThePointerAndSelectsExplicitly)
{
  CControlSurface* s = selectable();
  struct Case
  {
    double anchor[2];
    double to[2];
    double rect[4];
  };
  const Case cases[] = {
      {{10, 10}, {30, 40}, {10, 10, 21, 31}}, // right and down: grown by the pixel
      {{30, 40}, {10, 10}, {10, 10, 20, 30}}, // left and up
      {{10, 40}, {30, 10}, {10, 10, 21, 30}},
  };
  for (const Case& c : cases) {
    s->areaAnchor[0] = c.anchor[0];
    s->areaAnchor[1] = c.anchor[1];
    // Dragging right or down adds the pixel under the pointer: from x 10 to 30 gives 30 - 10 + 1 =
    // 21, while left or up gives plain 20.
    ASSERT_EQ(firstLine(s->updateSelectionArea(c.to[0], c.to[1])), "");
    const zan::CLayoutRect& r = s->selectionArea;
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}),
              (std::vector<double>(std::begin(c.rect), std::end(c.rect))));
  }
  const CStructs::CDisplayPoint d = s->displayPoints[7];
  s->areaAnchor[0] = d.x - 2;
  s->areaAnchor[1] = d.y - 2;
  // A 4 x 4 area centred on point 7 covers only that point.
  ASSERT_EQ(firstLine(s->updateSelectionArea(d.x + 2, d.y + 2)), "");
  s->selectInArea();
  EXPECT_EQ(selected(s), (std::vector<CPointRef>{CPointRef{0, 7}}));
  EXPECT_TRUE(s->currentSelection()->isExplicit(CPointRef{0, 7}));
}

TEST_F(SurfaceSelecting, HiddenFreeformAndInactiveLayersCannotBeSelected)
{
  CControlSurface* s = selectable();
  using Flag = bool CStructs::CLayerData::*;
  for (Flag flag : {&CStructs::CLayerData::isPointsHidden, &CStructs::CLayerData::isFreeformDrawing,
                    &CStructs::CLayerData::isInactive}) {
    // Each flag is set on its own and cleared again before the next one is tried.
    s->getLayer(0)->*flag = true;
    s->selectPoint(CPointRef{0, 2}, true);
    EXPECT_TRUE(selected(s).empty());
    s->getLayer(0)->*flag = false;
  }
  // The layer has 16 points, indices 0 to 15, so index 16 is ignored.
  s->selectPoint(CPointRef{0, 16}, true); // beyond the count
  EXPECT_TRUE(selected(s).empty());
  s->selectPoint(CPointRef{0, 2}, true);
  EXPECT_EQ(selected(s).size(), 1u);
}

} // namespace
