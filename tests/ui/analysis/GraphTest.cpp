// The response graph over three filter bands, behind a control surface in
// the parameter controls' window (drawing scale 2): the current graph and
// its cross-fade on a virtual frame time, the curve records and the draw
// list, the surface's two queries, and the surface gluing to the curves.

#include "tests/ui/analysis/GraphTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using responsetest::valuesOf;
using zantest::firstLine;
using zan::CGraph;
using zan::CGraphCurve;

class GraphTest : public graphtest::GraphWorld
{
protected:
  // The frame time of the window.
  void at(double seconds) { shared()->frameTime = seconds; }

  static std::vector<int32_t> list(const zan::CArray<int32_t, 16>& l) { return std::vector<int32_t>(l.begin(), l.end()); }

  // "kind band start end" per record.
  static std::vector<std::string> records(CGraph* g)
  {
    std::vector<std::string> out;
    for (const CGraphCurve* c : g->curves()) {
      char b[96];
      std::snprintf(b, sizeof b, "%s%s %d %g %g", c->isSummary ? "sum" : (c->colorSlot == CGraph::kWeightedColor ? "w" : "band"),
                    c->isFlat ? "(flat)" : "", c->band, c->startOpacity, c->endOpacity);
      out.push_back(b);
    }
    return out;
  }

};

TEST_F(GraphTest, ANewCurrentGraphFadesInUnlessAGroupChangeWasJustBefore)
{
  at(1.0);
  CGraph* g = graph({{"current-graph", "0"}});
  EXPECT_EQ(g->currentGraph(), 0);
  EXPECT_FALSE(g->isFading()); // within 0.1 s of the set-up
  at(2.0);
  set(g, "current-graph", "1");
  EXPECT_EQ(g->currentGraph(), 1);
  EXPECT_EQ(g->previousGraph(), 0);
  EXPECT_EQ(list(g->currentList()), (std::vector<int32_t>{1}));
  EXPECT_EQ(list(g->previousList()), (std::vector<int32_t>{0}));
  EXPECT_TRUE(g->isFading());
  EXPECT_EQ(g->fadeFactor(), 0.0);
  at(2.25);
  EXPECT_EQ(firstLine(g->onFadeTimer()), "");
  EXPECT_DOUBLE_EQ(g->fadeFactor(), 0.5);
  // The same value again changes neither the lists nor the fade.
  set(g, "current-graph", "1");
  EXPECT_TRUE(g->isFading());
  EXPECT_DOUBLE_EQ(g->fadeFactor(), 0.5);
  at(2.6);
  EXPECT_EQ(firstLine(g->onFadeTimer()), "");
  EXPECT_FALSE(g->isFading());
  EXPECT_EQ(g->fadeFactor(), 1.0);
  EXPECT_EQ(g->previousGraph(), -1);
  EXPECT_TRUE(g->previousList().isEmpty());

  // A group change empties both lists; a change within 0.1 s shows at once.
  at(3.0);
  EXPECT_EQ(firstLine(g->onGroupChange()), "");
  EXPECT_EQ(list(g->currentList()), (std::vector<int32_t>{1}));
  EXPECT_EQ(g->previousGraph(), -1);
  EXPECT_FALSE(g->isFading());
  at(3.05);
  set(g, "current-graph", "2");
  EXPECT_FALSE(g->isFading());
  EXPECT_EQ(g->fadeFactor(), 1.0);
  at(3.2);
  set(g, "current-graph", "0");
  EXPECT_TRUE(g->isFading());
}

TEST_F(GraphTest, FadeTimeZeroEndsAtTheFirstTick)
{
  at(1.0);
  CGraph* g = graph({{"fade-time", "0"}});
  at(2.0);
  set(g, "current-graph", "2");
  ASSERT_TRUE(g->isFading());
  EXPECT_EQ(firstLine(g->onFadeTimer()), "");
  EXPECT_FALSE(g->isFading());
  EXPECT_EQ(g->fadeFactor(), 1.0);
  EXPECT_EQ(g->previousGraph(), -1);
}

TEST_F(GraphTest, CurrentIsLastTakesTheLastFilter)
{
  CGraph* g = graph({{"current-graph", "0"}});
  set(g, "is-sweep-mode", "true");
  EXPECT_EQ(g->currentGraph(), 2);
  set(g, "current-graph", "0");
  EXPECT_EQ(g->currentGraph(), 2);
  set(g, "is-sweep-mode", "false");
  EXPECT_EQ(g->currentGraph(), 0);

  // A response without filters (an inactive parameter): -1.
  std::vector<Param> params = bandParams();
  bridge("dead-bridge", "plugin.modMain.nothing-here");
  params.push_back({"late", "ui.dead-bridge", {{"genname", "late"}}});
  zan::CFilterResponse* none = response({}, params, "none");
  EXPECT_EQ(none->getFilterCount(), 0);
  set(g, "filter-response", "ui.none");
  set(g, "is-sweep-mode", "true");
  EXPECT_EQ(g->currentGraph(), -1);
}

TEST_F(GraphTest, BandModeChangedShowsTheBandsWeightedCurve)
{
  CGraph* g = graph();
  at(7.0);
  for (int32_t i = 0; i < 3; ++i) {
    main->getCurve(i)->activityTime = 1.0;
    main->getCurve(i)->weight = 0.3;
  }
  struct Case
  {
    const char* index; // null: absent
    int32_t band;      // the band that shows, -1 none
  };
  for (const Case& c : {Case{"5", -1}, Case{"-1", -1}, Case{"2", 2}, Case{nullptr, 0}}) {
    zan::CAttrList parameters;
    if (c.index)
      parameters.findOrInsert("index")->value.setText(c.index);
    EXPECT_EQ(firstLine(g->onBandModeChanged(parameters)), "");
    for (int32_t i = 0; i < 3; ++i) {
      const bool shown = i == c.band;
      EXPECT_EQ(main->getCurve(i)->activityTime, shown ? 7.0 : 1.0) << c.band << " " << i;
      EXPECT_EQ(main->getCurve(i)->weight, shown ? 1.0 : 0.3) << c.band << " " << i;
      main->getCurve(i)->activityTime = 1.0;
      main->getCurve(i)->weight = 0.3;
    }
  }
}

// One point per visible pixel column from the visible origin; the summary
// first with weights; all bands shown at 0.5 while not current.
TEST_F(GraphTest, RecordsOnePointPerColumn)
{
  CGraph* g = graph({{"is-use-weights", "true"}, {"current-graph", "1"}});
  // A visible width of 300.4 pixels.
  const zan::CLayoutRect total{10.0, 20.0, 300.4, 160.0};
  ASSERT_EQ(firstLine(g->handleViewAreaUpdate(total, total)), "");
  ASSERT_TRUE(g->prepare());
  const zan::CLayoutRect& clip = g->lastClipRect();
  // The weighted curve of a band that never reported activity is missing.
  EXPECT_EQ(records(g), (std::vector<std::string>{"sum -1 1 1", "w(flat) -1 0 1", "band 1 0 1", "sum -1 1 1"}));
  for (const CGraphCurve* c : g->curves()) {
    if (c->isFlat)
      continue;
    ASSERT_EQ(c->points.count(), 300);
    EXPECT_EQ(c->points[0].x, clip.x);
    EXPECT_EQ(c->points[299].x, clip.x + 299);
  }
  // The summary's y: gmax at the top, gmin at the bottom.
  const std::vector<double> sum = valuesOf(main->getSummaryCurve(false));
  EXPECT_NEAR(g->curves()[3].points[10].y, total.y + total.height * (24 - sum[10]) / 48, 1e-9);

  set(g, "is-all-bands-shown", "true");
  setBand("type", 2, 0); // band 2 off: a flat curve
  ASSERT_TRUE(g->prepare());
  EXPECT_EQ(records(g), (std::vector<std::string>{"sum -1 1 1", "w(flat) -1 0 1", "band 0 0.5 0.5", "band 1 0.5 1",
                                                  "band(flat) 2 0.5 0.5", "sum -1 1 1"}));
  // Neither the flat band nor the missing weighted curve is drawn: 4
  // strokes, and no fills without colorized bands.
  EXPECT_EQ(g->drawItems().count(), 4);
}

TEST_F(GraphTest, ColorizedFillsLieUnderAllStrokes)
{
  zan::CControlSurface* s = makeSurface({{"graph", "ui.panel.graph"}, {"colorized-bands-enable", "true"}});
  makeLayer(s, "bands", {{"point-count", "3"}}, {});
  CGraph* g = graph({{"control-surface", "ui.panel.surface"},
                     {"is-all-bands-shown", "true"},
                     {"is-stacked-fills", "true"},
                     {"colorized-bands-opacity", "0.5"},
                     {"current-graph", "1"}});
  ASSERT_TRUE(s->isColorizedBands());
  ASSERT_TRUE(g->prepare());
  bool strokes = false;
  int fills = 0;
  for (const zan::CCurveInfo* item : g->drawItems()) {
    const bool fill = item->pen == nullptr;
    if (fill) {
      EXPECT_FALSE(strokes) << "a fill after a stroke";
      ++fills;
      EXPECT_EQ(item->betweenCurves, 1);
      EXPECT_NE(item->secondPoints, nullptr);
    }
    strokes |= !fill;
  }
  EXPECT_EQ(fills, 1); // only the current band is colorized
}

// A stacked fill never reads past the summary, which can be shorter than
// the band: here a summary left from an earlier, coarser grid.
TEST_F(GraphTest, StackedFillStopsAtTheSummarysLength)
{
  zan::CControlSurface* s = makeSurface({{"graph", "ui.panel.graph"}, {"colorized-bands-enable", "true"}});
  makeLayer(s, "bands", {{"point-count", "3"}}, {});
  CGraph* g = graph({{"control-surface", "ui.panel.surface"},
                     {"is-stacked-fills", "true"},
                     {"colorized-bands-opacity", "0.5"},
                     {"current-graph", "0"}});
  ASSERT_TRUE(g->prepare());
  const int32_t columns = int32_t(valuesOf(main->getSummaryCurve(false)).size());
  main->setFrequencyRange(uint32_t(columns + 40), 20.0, 20000.0);
  main->isSummaryDirty = 0;
  ASSERT_TRUE(g->prepare());
  int fills = 0;
  for (const zan::CCurveInfo* item : g->drawItems()) {
    if (!item->betweenCurves)
      continue;
    ++fills;
    EXPECT_EQ(item->count, columns);
  }
  EXPECT_EQ(fills, 1);
  for (const CGraphCurve* c : g->curves())
    if (c->band == 0) {
      EXPECT_EQ(c->points.count(), columns + 40);
      EXPECT_EQ(c->secondPoints.count(), columns);
    }
}

TEST_F(GraphTest, CurveLevelAndNearestPoint)
{
  CGraph* g = graph({{"current-graph", "1"}});
  ASSERT_TRUE(g->prepare());
  const zan::CLayoutRect& total = g->lastTotalRect();
  const CGraphCurve& sum = g->curves()[g->curves().count() - 1];
  ASSERT_TRUE(sum.isSummary);
  uint8_t found = 9;
  // Past the right edge: the fallback.
  EXPECT_EQ(g->getCurveLevel(-1, &found, 1.5, -7.0), -7.0);
  EXPECT_EQ(found, 0);
  // Left of the visible part: the first point's level.
  EXPECT_NEAR(g->getCurveLevel(-1, &found, -0.5, -7.0), (total.y - sum.points[0].y) / total.height + 1.0, 1e-12);
  EXPECT_EQ(found, 1);
  // On a point: its level (x runs over the m points' width).
  const int32_t m = sum.points.count();
  EXPECT_NEAR(g->getCurveLevel(-1, &found, 100.0 * m / ((m - 1) * total.width), -7.0),
              (total.y - sum.points[100].y) / total.height + 1.0, 1e-9);
  EXPECT_EQ(g->getCurveLevel(7, &found, 0.5, -7.0), -7.0); // no such band
  EXPECT_EQ(found, 0);

  double result[2] = {5, 5};
  const double far[2] = {50, sum.points[50].y - total.y + 40.0}; // 40 px below the curve
  g->findNearestCurvePoint(far, result, false, 12.0);          // 12 layout units = 24 px
  EXPECT_EQ(result[0], 0.0);
  EXPECT_EQ(result[1], 0.0);
  const double near[2] = {50, sum.points[50].y - total.y + 10.0};
  g->findNearestCurvePoint(near, result, false, 12.0);
  EXPECT_LT(std::hypot(result[0] - 50, result[1] - (sum.points[50].y - total.y)), 10.0);
}

// The surface glues its points to the drawn curves: the summary's level at
// each point, and a slope factor from the band's own curve around it.
TEST_F(GraphTest, GluedPointsFollowTheDrawnCurves)
{
  using surfacetest::SurfaceWorld;
  zan::CControlSurface* s = makeSurface({{"graph", "ui.panel.graph"}, {"is-slider-mode", "true"}, {"is-glued-mode", "true"}});
  makeLayer(s, "layer", {{"is-vertical", "true"}, {"is-balanced", "true"}, {"is-editable", "true"}},
            {bound("ui-param-count", "count-bridge"), bound("ui-param-y", "ys-bridge")});
  s->areaW = 160;
  s->areaH = 80;
  setBand("type", 0, 0); // band 0 off: flat
  CGraph* g = graph({{"control-surface", "ui.panel.surface"}, {"is-all-bands-shown", "true"}});
  ASSERT_TRUE(g->prepare());
  ASSERT_TRUE(s->isGlued());
  const zan::CControlSurfaceStructs::CPointData* p0 = point(s, 0, 0);
  const zan::CControlSurfaceStructs::CPointData* p1 = point(s, 0, 1);
  EXPECT_EQ(p0->curveValue, g->getCurveLevel(-1, nullptr, p0->liveX, p0->liveY));
  EXPECT_EQ(p0->slopeFactor, 1.0);
  EXPECT_EQ(point(s, 0, 5)->slopeFactor, 1.0); // no curve of its own

  // Band 1 peaks half an octave above point 1; over a range of 0.02 dB its
  // skirt there falls by far more than 3 pixels per pixel.
  setBand("freq", 1, 20.0 * std::pow(1000.0, p1->liveX) * std::sqrt(2.0));
  zan::CObject* gain = editor.top->findChild("gain-range");
  set(gain, "min", "-0.01");
  set(gain, "max", "0.01");
  ASSERT_TRUE(g->prepare());
  EXPECT_NEAR(p1->slopeFactor, std::pow(10.0, -0.25), 1e-12);
  EXPECT_EQ(p0->slopeFactor, 1.0);
}

// The surface's snapped add position follows the nearest point of the
// drawn summary, unless one of its own points lies within 12 pixels there.
TEST_F(GraphTest, SnapFollowsTheNearestSummaryPoint)
{
  set(settings, "is-curve-drag-adds-points", "true");
  zan::CControlSurface* s = makeSurface(
      {{"graph", "ui.panel.graph"}, {"is-snap-add-band", "true"}, {"placement", "overlay"}, {"width", "150"}});
  makeLayer(s, "layer", {{"is-editable", "true"}}, {bound("ui-param-count", "count-bridge"), bound("ui-param-y", "ys-bridge")});
  CGraph* g = graph({{"placement", "overlay"}, {"current-graph", "1"}});
  ASSERT_EQ(firstLine(panel->updateLayout()), "");
  ASSERT_TRUE(g->prepare());
  ASSERT_EQ(s->lastTotalRect().x, g->lastTotalRect().x);
  ASSERT_EQ(s->lastTotalRect().y, g->lastTotalRect().y);
  const CGraphCurve& sum = g->curves()[g->curves().count() - 1];
  ASSERT_TRUE(sum.isSummary);
  const double top = g->lastTotalRect().y;
  // The pointer 5 pixels below the summary at column 200 (window pixels,
  // the window's content at (100, 50) screen points, 2 pixels a point).
  const double px = 200.0, py = sum.points[200].y - top + 5.0;
  const auto pointAt = [&](double x, double y) {
    user(100.0 + x / 2, 50.0 + (y + top) / 2);
    s->isPointerOutside = false;
    s->updateSnapPoint();
  };
  pointAt(px, py);
  const double pointer[2] = {px, py};
  double nearest[2] = {0, 0};
  g->findNearestCurvePoint(pointer, nearest, false, 12.0);
  ASSERT_NE(nearest[0], 0.0);
  EXPECT_LT(std::hypot(nearest[0] - px, nearest[1] - (py - 5.0)), 5.0);
  EXPECT_NEAR(s->snapAddPos()[0], nearest[0] / s->areaW, 1e-12);
  EXPECT_NEAR(s->snapAddPos()[1], 1.0 - nearest[1] / s->areaH, 1e-12);

  // The radius is 12 points: 24 pixels at scale 2, scaled once. A pointer
  // between 24 and 48 pixels from the curve adds nothing.
  const double farther[2] = {px, sum.points[200].y - top + 30.0};
  double within[2] = {0, 0};
  g->findNearestCurvePoint(farther, within, false, 24.0);
  ASSERT_NE(within[0], 0.0) << "the curve lies within 48 pixels";
  g->findNearestCurvePoint(farther, within, false, 12.0);
  ASSERT_EQ(within[0], 0.0) << "but not within 24";
  pointAt(farther[0], farther[1]);
  EXPECT_EQ(s->snapAddPos()[0], 0.0);
  EXPECT_EQ(s->snapAddPos()[1], 0.0);
  pointAt(px, py);
  ASSERT_NE(s->snapAddPos()[0], 0.0);

  // A point of the surface within 12 pixels of that curve point: no snap.
  zan::CControlSurfaceStructs::CDisplayPoint d;
  d.x = nearest[0] + 6.0;
  d.y = nearest[1];
  d.ref = zan::CControlSurfaceStructs::CPointRef{0, 0};
  s->displayPoints.push_back(d);
  s->updateSnapPoint();
  EXPECT_EQ(s->snapAddPos()[0], 0.0);
  EXPECT_EQ(s->snapAddPos()[1], 0.0);
}

// The alt responses: the alt-current band first while its index and
// activity are set, the alt summary while its activity is set; both at full
// opacity in their own colour slots.
TEST_F(GraphTest, AltCurvesComeFirstAndOnlyWhileActive)
{
  zan::CFilterResponse* alt = response({{"filter-count", "3"}}, bandParams(), "alt");
  // Two bands only: a summary other than the main one.
  response({{"filter-count", "2"}}, bandParams(), "alt-sum");
  CGraph* g = graph({{"filter-response-alt-current", "ui.alt"},
                     {"filter-response-alt-summary", "ui.alt-sum"},
                     {"current-graph", "0"},
                     {"alt-current-graph", "2"},
                     {"alt-current-active", "-1"},
                     {"alt-summary-active", "-1"}});
  ASSERT_TRUE(g->prepare());
  EXPECT_EQ(g->curves().count(), 2); // band 0 and the summary
  set(g, "alt-current-active", "1");
  set(g, "alt-summary-active", "0");
  ASSERT_TRUE(g->prepare());
  ASSERT_EQ(g->curves().count(), 4);
  const CGraphCurve& altBand = g->curves()[0];
  const CGraphCurve& altSum = g->curves()[1];
  EXPECT_TRUE(altBand.isAlt && !altBand.isSummary);
  EXPECT_EQ(altBand.colorSlot, CGraph::kCurrentAltColor);
  EXPECT_EQ(altBand.startOpacity, 1.0);
  EXPECT_EQ(altBand.endOpacity, 1.0);
  EXPECT_EQ(altBand.points.count(), int32_t(valuesOf(alt->getFilterCurve(2)).size()));
  EXPECT_TRUE(altSum.isAlt && altSum.isSummary);
  EXPECT_EQ(altSum.colorSlot, CGraph::kSummaryAltColor);
  // A level query for band -1 reads the main response's summary, not the
  // alt one that comes first while it is shown.
  const CGraphCurve& sum = g->curves()[g->curves().count() - 1];
  ASSERT_TRUE(sum.isSummary && !sum.isAlt);
  ASSERT_NE(sum.points[0].y, altSum.points[0].y);
  uint8_t found = 0;
  const zan::CLayoutRect& total = g->lastTotalRect();
  EXPECT_NEAR(g->getCurveLevel(-1, &found, -1.0, 0.0), (total.y - sum.points[0].y) / total.height + 1.0, 1e-12);
  EXPECT_EQ(found, 1);
}

} // namespace
