// The filter response in the UI parameter world: three bands (freq, gain,
// bw, type) through a generator array, the grid, the filter count, the
// summary, weighted curves and what marks curves dirty.

#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/ui/analysis/AnalysisTestUtil.h"
#include "tests/ui/analysis/FilterResponseTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace {

using analysistest::EventCounter;
using responsetest::gridFreq;
using responsetest::valuesOf;
using zantest::firstLine;
using zan::CFilterResponse;

class FilterResponseTest : public responsetest::FilterBandsWorld<analysistest::AnalysisWorld>
{
protected:
  void SetUp() override
  {
    AnalysisWorld::SetUp();
    sendSampleRate(48000.0);
    makeBands();
    shared = dynamic_cast<zan::CWindowSharedData*>(editor.top->findChild("window-shared-data"));
    ASSERT_NE(shared, nullptr);
  }

  void addResponseChildren(zan::CObject* made) override
  {
    updates = counter(made, "update");
    if (withListener)
      dynamic_cast<zan::CLevelMeterListener*>(makeIn(made, "listener", "test:level-meter-listener", listenerAttrs()))
          ->clock = &analysistest::meterClock;
  }

  zan::CWindowSharedData* shared = nullptr;
  EventCounter* updates = nullptr;
  bool withListener = false;
};

TEST_F(FilterResponseTest, CurvesFollowTheGeneratorsOnTheGrid)
{
  CFilterResponse* r = response({{"filter-count", "3"}});
  ASSERT_EQ(r->getFilterCount(), 3);
  // No grid yet: empty curves and summary.
  EXPECT_EQ(r->getFilterCurve(0), nullptr);
  ASSERT_NE(r->getSummaryCurve(false), nullptr);
  EXPECT_TRUE(r->getSummaryCurve(false)->isEmpty());

  r->setFrequencyRange(200, 20.0, 20000.0);
  const int32_t types[] = {1, 1, 2};
  const double freq[] = {100, 1000, 5000}, gain[] = {1, 2, 0.5}, bw[] = {1, 1, 2};
  std::vector<double> sum(200, 0.0);
  for (int32_t i = 0; i < 3; ++i) {
    const std::vector<double> levels = valuesOf(r->getFilterCurve(i));
    ASSERT_EQ(levels.size(), 200u) << i;
    // The point nearest the band's frequency holds the value at that frequency.
    const int32_t centre = int32_t(std::lround(199 * std::log(freq[i] / 20) / std::log(1000.0)));
    for (int32_t k = 0; k < 200; ++k) {
      const double f = k == centre ? freq[i] : gridFreq(200, 20, 20000, k);
      const double want = 20 * std::log10(reference(types[i], freq[i], gain[i], bw[i], f));
      ASSERT_NEAR(levels[size_t(k)], want, 1e-6) << i << " at " << k;
      sum[size_t(k)] += levels[size_t(k)];
    }
  }
  const std::vector<double> summary = valuesOf(r->getSummaryCurve(false));
  ASSERT_EQ(summary.size(), 200u);
  for (int32_t k = 0; k < 200; ++k)
    EXPECT_NEAR(summary[size_t(k)], sum[size_t(k)], 1e-9) << k;

  // Without the last filter (the summary must be marked dirty to follow).
  r->isSummaryDirty = 1;
  const std::vector<double> first2 = valuesOf(r->getSummaryCurve(true));
  for (int32_t k = 0; k < 200; ++k)
    EXPECT_NEAR(first2[size_t(k)], sum[size_t(k)] - valuesOf(r->getFilterCurve(2))[size_t(k)], 1e-9) << k;

  // Off gives 0 dB everywhere.
  setBand("type", 1, 0);
  const std::vector<double> off = valuesOf(r->getFilterCurve(1));
  ASSERT_EQ(off.size(), 200u);
  for (double v : off)
    ASSERT_EQ(v, 0.0);
}

// Points above half the rate are not computed; the summary is as short.
TEST_F(FilterResponseTest, TheGridStopsBelowHalfTheRate)
{
  sendSampleRate(32000.0);
  CFilterResponse* r = response({{"filter-count", "3"}});
  r->setFrequencyRange(300, 20.0, 20000.0);
  const int32_t m = int32_t(valuesOf(r->getFilterCurve(0)).size());
  ASSERT_GT(m, 250);
  ASSERT_LT(m, 300);
  EXPECT_LT(gridFreq(300, 20, 20000, m - 1), 16000.0);
  EXPECT_GE(gridFreq(300, 20, 20000, m), 16000.0);
  EXPECT_EQ(int32_t(valuesOf(r->getSummaryCurve(false)).size()), m);

  // A grid that starts above half the rate, one of one point, one with
  // equal ends: empty curves.
  for (const auto& g : {std::make_tuple(10u, 17000.0, 20000.0), std::make_tuple(1u, 100.0, 1000.0),
                        std::make_tuple(10u, 1000.0, 1000.0), std::make_tuple(10u, 0.0, 1000.0)}) {
    r->setFrequencyRange(std::get<0>(g), std::get<1>(g), std::get<2>(g));
    EXPECT_EQ(r->getFilterCurve(0), nullptr) << std::get<0>(g) << " " << std::get<1>(g);
    EXPECT_TRUE(r->getSummaryCurve(false)->isEmpty());
  }
}

// The grid point nearest the band's own frequency carries the exact
// magnitude there, so the curve passes through the peak.
TEST_F(FilterResponseTest, TheCurvePassesThroughTheFiltersOwnFrequency)
{
  CFilterResponse* r = response({{"filter-count", "3"}});
  r->setFrequencyRange(101, 20.0, 20000.0); // 1000 Hz lies between grid points
  const double step = std::log(1000.0) / 100;
  const int32_t k = int32_t(std::lround(std::log(1000.0 / 20.0) / step));
  ASSERT_GT(std::fabs(gridFreq(101, 20, 20000, k) - 1000.0), 5.0);
  const std::vector<double> levels = valuesOf(r->getFilterCurve(1));
  EXPECT_NEAR(levels[size_t(k)], 20 * std::log10(2.0), 1e-5); // the peak's gain, not the grid's
  EXPECT_NEAR(levels[size_t(k + 1)], 20 * std::log10(reference(1, 1000, 2, 1, gridFreq(101, 20, 20000, k + 1))), 1e-9);
}

TEST_F(FilterResponseTest, FilterCountFromTheParameterAndTheSplineNames)
{
  std::vector<Param> params = bandParams();
  params.push_back({"filter-count-param", "ui.band-count", {}});
  CFilterResponse* r = response({{"filter-count", "5"}, {"spline-filters", "spline"}}, params);
  EXPECT_EQ(r->getFilterCount(), 1 + 3);
  bridges[4]->setPlainValues(0, 0, value(2.6));
  EXPECT_EQ(r->getFilterCount(), 1 + 3);
  bridges[4]->setPlainValues(0, 0, value(1.4));
  EXPECT_EQ(r->getFilterCount(), 1 + 1);
  updates->take();
  bridges[4]->setPlainValues(0, 0, value(1.0));
  EXPECT_EQ(updates->take(), 0); // no change of count, no update

  // Any inactive parameter: no curves.
  set(bridges[2], "param", "plugin.modMain.nothing-here");
  pull();
  // The parameter notices when next asked.
  EXPECT_FALSE(dynamic_cast<zan::CUIParam*>(r->findChild("bw"))->isActive());
  EXPECT_EQ(r->getFilterCount(), 0);
  EXPECT_EQ(r->getSummaryCurve(false), nullptr);
}

TEST_F(FilterResponseTest, AttributeFilterCountBelowTwoGivesOne)
{
  for (const char* count : {"0", "-3", "1", "x"}) {
    CFilterResponse* r = response({{"filter-count", count}}, bandParams(), count);
    EXPECT_EQ(r->getFilterCount(), 1) << count;
    zan::CObject::destroyObject(r);
  }
}

TEST_F(FilterResponseTest, SplineParametersMustComeFirst)
{
  zantest::ConsoleCapture console;
  std::vector<Param> params = bandParams();
  params.insert(params.begin(), {"late", "ui.band-bw", {{"genname", "shape"}, {"is-spline", "true"}}});
  params.push_back({"wrong", "ui.band-bw", {{"genname", "shape2"}, {"is-spline", "true"}}});
  response({{"spline-filters", "shape"}}, params);
  std::vector<std::string> invalid;
  for (const std::string& line : console.lines)
    if (line.find("Invalid filter") != std::string::npos)
      invalid.push_back(line);
  // "freq" takes index 1, below no spline slot: fine; "shape2" at 4 is a
  // spline beyond the one name.
  ASSERT_EQ(invalid.size(), 1u);
  EXPECT_EQ(invalid[0].rfind("Invalid filter 'shape2' precedence. // ", 0), 0u) << invalid[0];
}

TEST_F(FilterResponseTest, WeightedCurves)
{
  CFilterResponse* r = response({{"filter-count", "3"}, {"inactive-timeout", "2"}});
  r->setFrequencyRange(101, 20.0, 20000.0);
  const int32_t k = int32_t(std::lround(std::log(1000.0 / 20.0) / (std::log(1000.0) / 100)));
  shared->frameTime = 10.0;
  // Never active: nothing to show.
  EXPECT_EQ(r->getWeightedFilterCurve(1), nullptr);

  zan::CFilterCurve* c = r->getCurve(1);
  c->activityTime = 10.0;
  c->weight = 0.5;
  c->isWeightDirty = 1;
  const std::vector<double> weighted = valuesOf(r->getWeightedFilterCurve(1));
  ASSERT_EQ(weighted.size(), 101u);
  EXPECT_NEAR(weighted[size_t(k)], 20 * std::log10(1.5), 1e-5); // |H| = 2 there
  c->weight = 0.995;
  c->isWeightDirty = 1;
  EXPECT_EQ(r->getWeightedFilterCurve(1), r->getFilterCurve(1));

  shared->frameTime = 11.9;
  EXPECT_NE(r->getWeightedFilterCurve(1), nullptr);
  shared->frameTime = 12.1;
  EXPECT_EQ(r->getWeightedFilterCurve(1), nullptr);
  // A report of every band (band -1) brings the weights back to 1.
  c->weight = 0.2;
  r->onBandLevels(0, -1, 1.0);
  EXPECT_EQ(c->weight, 1.0);
  EXPECT_EQ(c->isWeightDirty, 1);
}

// Band levels from a listener set the weights; the reporting band's
// activity time is the frame time of its report, and older reports are
// ignored.
TEST_F(FilterResponseTest, BandLevelsWeighTheCurves)
{
  makeMeterWorld();
  withListener = true;
  CFilterResponse* r = response({{"filter-count", "3"}, {"inactive-timeout", "1"}});
  r->setFrequencyRange(20, 20.0, 20000.0);
  const auto weights = [r]() {
    std::vector<double> w;
    for (int32_t i = 0; i < r->getFilterCount(); ++i)
      w.push_back(r->getCurve(i)->weight);
    return w;
  };
  shared->frameTime = 5.0;
  sendMeters({{0, 0, 1, 0.4, 0.5, 0.5}});
  EXPECT_EQ(weights(), (std::vector<double>{1.0, 0.4, 1.0}));
  EXPECT_EQ(r->getCurve(1)->activityTime, 5.0);
  EXPECT_EQ(r->getCurve(1)->lastStamp, 0.5);
  ASSERT_NE(r->getWeightedFilterCurve(1), nullptr);
  EXPECT_NE(r->getWeightedFilterCurve(1), r->getFilterCurve(1));

  shared->frameTime = 5.5;
  sendMeters({{0, 0, 1, 0.8, 0.9, 0.25}}); // older than the last report
  EXPECT_EQ(weights(), (std::vector<double>{1.0, 0.4, 1.0}));
  EXPECT_EQ(r->getCurve(1)->activityTime, 5.0);
  sendMeters({{0, 0, 1, 0.8, 0.9, 0.75}});
  EXPECT_EQ(weights(), (std::vector<double>{1.0, 0.8, 1.0}));
  EXPECT_EQ(r->getCurve(1)->activityTime, 5.5);
}

// What marks curves dirty, and when "update" is raised.
TEST_F(FilterResponseTest, ChangesMarkOnlyTheirCurves)
{
  CFilterResponse* r = response({{"filter-count", "3"}});
  r->setFrequencyRange(50, 20.0, 20000.0);
  r->getSummaryCurve(false);
  const auto dirty = [r]() {
    std::string s;
    for (int32_t i = 0; i < r->getFilterCount(); ++i)
      s += r->getCurve(i)->isDirty ? '1' : '0';
    return s + (r->isSummaryDirty ? "+" : "-");
  };
  EXPECT_EQ(dirty(), "000-");
  updates->take();
  r->setFrequencyRange(50, 20.0, 20000.0);
  EXPECT_EQ(dirty(), "000-");
  EXPECT_EQ(updates->take(), 0);

  setBand("gain", 2, 4.0);
  EXPECT_EQ(dirty(), "001+");
  EXPECT_GE(updates->take(), 1); // the bridge delivers a change twice
  r->getSummaryCurve(false);
  setBand("type", 0, 2);
  EXPECT_EQ(dirty(), "100+");
  r->getSummaryCurve(false);

  sendSampleRate(96000.0);
  EXPECT_EQ(dirty(), "111+");
  const std::vector<double> at96 = valuesOf(r->getFilterCurve(1));
  EXPECT_NEAR(at96[10], 20 * std::log10(reference(1, 1000, 2, 1, gridFreq(50, 20, 20000, 10), 96000.0)), 1e-9);

  r->setFrequencyRange(60, 20.0, 20000.0);
  EXPECT_EQ(dirty(), "111+");
  EXPECT_EQ(valuesOf(r->getSummaryCurve(false)).size(), 60u);
}

// A generator of curves through points: records what it is handed and
// gives a flat gain of the number of point values.
struct PointsGen : zan::CAudioFilterGen
{
  static zan::CObject* createObject() { return createInPool<PointsGen>(); }
  void generateFilter(zan::CFilterPoints& points, const zan::CFilterParamSet& params, zan::CAudioBufferPoolSet*,
                      double) const override
  {
    const auto named = [&params](const char* name) {
      const auto* node = params.names->find(zan::CString(name));
      return node && int32_t(node->value) < params.count ? params.values[node->value] : -1.0;
    };
    elementSize = named("element-size");
    elementCount = named("element-count");
    seen.assign(params.pointData, params.pointData + params.pointValueCount);
    zan::CFilterPoint flat;
    flat.numerator[0] = double(params.pointValueCount);
    if (params.pointValueCount > 0)
      points.add(flat);
  }
  mutable std::vector<double> seen;
  mutable double elementSize = 0.0;
  mutable double elementCount = 0.0;
};

// Spline filters: the generator of "gen-array-points" gets the spline
// parameter's stored values of its group as point data, beside the element
// size and count, and sees them again after they change.
TEST_F(FilterResponseTest, SplineFiltersPassTheirPointsToTheGenerator)
{
  static const zan::CCreatorEntry table[] = {
      {"test:fltgen-points", &PointsGen::createObject, &zan::CObject::initObjectClass}, {"", nullptr, nullptr}};
  ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  auto* gen = dynamic_cast<PointsGen*>(makeIn(editor.top, "pts", "test:fltgen-points", {}));
  zan::CObject* array = nullptr;
  ASSERT_EQ(firstLine(editor.top->addChild(array, "audio:fltgen-array", "point-gens", false)), "");
  ASSERT_EQ(firstLine(array->init()), "");
  makeIn(array, "item0", "audio:fltgen-array-item", {{"index", "0"}, {"fltgen", "^^pts"}});
  ASSERT_EQ(firstLine(array->initChilds()), "");
  // Points of two components: two in group 0, one in group 1.
  describedParam("plugin.modMain.shape", "Shape", "0 0", "10 10", "1 2,3 4;5 6", "shared::real", false,
                 zan::kParamFloat, 2);
  zan::CParamBridge* shape = bridge("band-shape", "plugin.modMain.shape");

  const auto withSpline = [this](const char* element, const char* name) {
    std::vector<Param> params = bandParams();
    params.insert(params.begin(),
                  {"spline", "ui.band-shape", {{"genname", "shape"}, {"is-spline", "true"}, {"element", element}}});
    return response({{"filter-count", "3"}, {"spline-filters", "shape"}, {"gen-array-points", "ui.point-gens"}},
                    params, name);
  };
  struct Case
  {
    const char* element; // the spline UI parameter's element offset, which names the group
    std::vector<double> points;
  };
  const Case cases[] = {{"0", {1, 2, 3, 4}}, {"1", {5, 6}}};
  for (const Case& c : cases) {
    CFilterResponse* r = withSpline(c.element, (std::string("r") + c.element).c_str());
    r->setFrequencyRange(40, 20.0, 20000.0);
    const std::vector<double> levels = valuesOf(r->getFilterCurve(0));
    EXPECT_EQ(gen->seen, c.points) << c.element;
    EXPECT_EQ(gen->elementSize, 2.0) << c.element;
    EXPECT_EQ(gen->elementCount, double(c.points.size() / 2)) << c.element;
    ASSERT_EQ(levels.size(), 40u) << c.element;
    EXPECT_NEAR(levels[5], 20 * std::log10(double(c.points.size())), 1e-9) << c.element;
    zan::CObject::destroyObject(r);
  }

  // A moved point reaches the generator with the next curve.
  CFilterResponse* r = withSpline("0", "response");
  r->setFrequencyRange(40, 20.0, 20000.0);
  r->getFilterCurve(0);
  zan::CParamValue moved;
  moved[0] = 7;
  moved[1] = 8;
  shape->setPlainValues(0, 1, moved);
  r->getFilterCurve(0);
  EXPECT_EQ(gen->seen, (std::vector<double>{1, 2, 7, 8}));
}

TEST_F(FilterResponseTest, MissingGeneratorArrayKeepsTheCurve)
{
  CFilterResponse* r = response({{"filter-count", "3"}});
  r->setFrequencyRange(40, 20.0, 20000.0);
  const std::vector<double> before = valuesOf(r->getFilterCurve(1));
  zan::CObject::destroyObject(genArray);
  zantest::ConsoleCapture console;
  setBand("gain", 1, 3.0);
  EXPECT_EQ(valuesOf(r->getFilterCurve(1)), before);
  bool reported = false;
  for (const std::string& line : console.lines)
    reported |= line.rfind("CFilterResponse :: GenArray is NULL // ", 0) == 0;
  EXPECT_TRUE(reported);
}

} // namespace
