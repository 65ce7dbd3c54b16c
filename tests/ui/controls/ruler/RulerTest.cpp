// The ruler: settings and stepping texts, the hint, hairline points and
// their drawing on every side, labels as captions or read-out views, maxed
// rulers, external spans, following the ruled view, the min/max read-outs,
// and the ruler area.

#include "tests/ui/controls/ruler/RulerTestUtil.h"

#include "bench/RulerWorld.h"

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Views/ViewColors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

using namespace rulertest;
using zan::CRuler;
using zan::CRulerStepSet;
using zan::CString;
using Points = std::vector<std::pair<int32_t, int32_t>>;

class Ruler : public RulerWorld
{
};

TEST_F(Ruler, HairlineLengthsAreFourRoundedNumbers)
{
  struct Case
  {
    const char* text;
    std::vector<int32_t> lengths; // empty: init fails
  };
  const Case cases[] = {
      {"4 5 6 8", {4, 5, 6, 8}}, {"4  5 6   8", {4, 5, 6, 8}}, {"4.5 x 6 8", {5, 0, 6, 8}},
      {"-2.5 5 6 8", {-3, 5, 6, 8}}, {"4 5 6", {}},          {"4 5 6 8 9", {}},
      {"", {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string failure;
    CRuler* r = ruler(("r" + std::to_string(n++)).c_str(), "top", {{"hairline-lengths", c.text}}, nullptr, &failure);
    if (c.lengths.empty()) {
      EXPECT_EQ(failure, "Invalid 'hairline-lengths' value.");
      continue;
    }
    EXPECT_EQ(failure, "");
    std::vector<int32_t> got(r->hairlineLengths().begin(), r->hairlineLengths().end());
    EXPECT_EQ(got, c.lengths);
  }
}

TEST_F(Ruler, SteppingTexts)
{
  struct Case
  {
    const char* text;
    bool ok;
    std::vector<CRulerStepSet> sets;
  };
  const Case cases[] = {
      {"10%/20%", true, {{{1, 1, 1}, {0, 0, 0}, {0.1, 0.1, 0.2}}}},
      {"1/2/5 10/20/50", true, {{{0, 0, 0}, {1, 2, 5}, {0, 0, 0}}, {{0, 0, 0}, {10, 20, 50}, {0, 0, 0}}}},
      {"  0.5/2//5  ", true, {{{0, 0, 0}, {0.5, 2, 5}, {0, 0, 0}}}},
      {"1/x%/y", true, {{{0, 1, 0}, {1, 0, 0}, {0, 0, 0}}}},
      {"", true, {}},
      {"1/2/5 3", false, {}},
      {"1/2/3/4", false, {}},
      {"5%", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    zan::CArray<CRulerStepSet, 1> sets;
    sets.add(CRulerStepSet{{0, 0, 0}, {9, 9, 9}, {0, 0, 0}});
    EXPECT_EQ(CRuler::parseStepping(c.text, sets), c.ok);
    ASSERT_EQ(sets.count(), int32_t(c.sets.size()));
    for (int32_t i = 0; i < sets.count(); ++i)
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(sets[i].isRelative[k], c.sets[size_t(i)].isRelative[k]) << i << " " << k;
        EXPECT_DOUBLE_EQ(sets[i].isRelative[k] ? sets[i].fraction[k] : sets[i].step[k],
                         c.sets[size_t(i)].isRelative[k] ? c.sets[size_t(i)].fraction[k] : c.sets[size_t(i)].step[k])
            << i << " " << k;
      }
  }
}

TEST_F(Ruler, ABadSteppingAttributeFailsAndLeavesNoSets)
{
  CRuler* r = ruler("r", "top", {});
  ASSERT_EQ(r->scale().stepping.count(), 1);
  EXPECT_EQ(firstLine(r->setAttribute("ruler-stepping", "1/2/5 3", true)), "Invalid ruler-stepping format.");
  EXPECT_EQ(r->scale().stepping.count(), 0);
}

// The stepping parameter's text replaces the attribute's sets while it
// parses to at least one set; otherwise the attribute's text comes back.
TEST_F(Ruler, SteppingParameterFallsBackToTheAttribute)
{
  CRuler* r = ruler("r", "top", {{"ruler-stepping", "1/2/5"}});
  zan::CObject* p = make(r, "ui:ui-param", "ui-param-ruler-stepping", {{"is-simple-attr", "true"}});
  auto major = [&] { return r->scale().stepping.count() ? r->scale().stepping[0].step[2] : -1.0; };
  struct Case
  {
    const char* text;
    int32_t count;
    double major;
  };
  for (const Case& c : {Case{"10/20/50 100/200/500", 2, 50.0}, Case{"", 1, 5.0}, Case{"3/6/9", 1, 9.0},
                        Case{"1/2/5 7", 1, 5.0}, Case{"4/8/16", 1, 16.0}, Case{"   ", 1, 5.0}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(firstLine(p->setAttribute("shared-attribute-value", c.text, true)), "");
    EXPECT_EQ(r->scale().stepping.count(), c.count);
    EXPECT_DOUBLE_EQ(major(), c.major);
  }
  // A bad attribute behind a bad parameter text fails and leaves no sets.
  EXPECT_EQ(firstLine(r->setAttribute("ruler-stepping", "1/2", true)), "");
  EXPECT_EQ(firstLine(r->setAttribute("ruler-stepping", "x/y/z/w", true)), "Invalid ruler-stepping format.");
  EXPECT_EQ(firstLine(p->setAttribute("shared-attribute-value", "7", true)), "Invalid ruler-stepping format.");
  EXPECT_EQ(r->scale().stepping.count(), 0);
}

// The scale parameter becomes the scale's display parameter at the first
// layout after it linked, and a parameter the ruler did not declare does not.
TEST_F(Ruler, TheScaleParameterLinksAsTheDisplayParameter)
{
  CRuler* r = ruler("r", "top", {});
  zan::CObject* other = make(r, "ui:ui-param", "ui-param-other", {{"is-simple-attr", "true"}});
  lay();
  EXPECT_EQ(r->scale().displayParam, nullptr);
  zan::CObject* p = make(r, "ui:ui-param", "ui-param-ruler-scale", {{"is-simple-attr", "true"}});
  EXPECT_EQ(firstLine(p->setAttribute("shared-attribute-value", "0.5", true)), "");
  lay();
  EXPECT_EQ(r->scale().displayParam, p);
  EXPECT_NE(r->scale().displayParam, other);
}

TEST_F(Ruler, HintJoinsTheRoutingLabels)
{
  zan::CValueList* labels = valueList(ui, "routing", {"In L", "In R"});
  CRuler* r = ruler("r", "top",
                    {{"is-export-channels-to-hint", "true"}, {"hint", "Channels: %s (%s)"},
                     {"audio-routing-labels", "ui.routing"}});
  EXPECT_EQ(text(r->getAttrString("hint")), "Channels: In L, In R (In L, In R)");
  // A "%s" inside the labels stays.
  setValues(labels, {"%s"});
  EXPECT_EQ(text(r->getAttrString("hint")), "Channels: %s (%s)");
  setValues(labels, {});
  EXPECT_EQ(text(r->getAttrString("hint")), "Channels: N/A (N/A)");

  CRuler* none = ruler("none", "top",
                       {{"is-export-channels-to-hint", "true"}, {"hint", "Out: %s"}, {"audio-routing-labels", "ui.nothing"}});
  EXPECT_EQ(text(none->getAttrString("hint")), "Out: N/A");
}

// Every layout takes range, log flag and power from the "min-max" object;
// without one, or with an object of another kind, the scale keeps its range.
TEST_F(Ruler, RangeComesFromTheMinMaxObject)
{
  struct Case
  {
    const char* name;
    AttrVector minMax; // empty: no object made
    const char* path;
    double lo, hi, power;
    bool log;
    const char* maxLabel;
    const char* minLabel;
  };
  const Case cases[] = {
      {"linear", {{"min", "-18"}, {"max", "18"}, {"scale-power", "1"}}, "ui.linear", -18, 18, 1, false, "18", "-18"},
      {"log", {{"min", "20"}, {"max", "20000"}, {"scale-power", "1"}, {"is-log", "true"}}, "ui.log", 20, 20000, 1,
       true, "20k", "20"},
      {"power", {{"min", "0"}, {"max", "10"}, {"scale-power", "2"}}, "ui.power", 0, 10, 2, false, "10", "0"},
      {"missing", {}, "ui.nowhere", -5, 5, 1, false, "5", "-5"},
      {"another kind", {}, "ui.root.grid", -5, 5, 1, false, "5", "-5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.minMax.empty())
      make(ui, "ui:min-max", c.path + 3, c.minMax);
    CRuler* r = ruler("r", "top", {{"min-max", c.path}});
    range(r, -5.0, 5.0);
    r->scale().stepping.clear();
    layout(600, 320);
    EXPECT_EQ(r->scale().minValue, c.lo);
    EXPECT_EQ(r->scale().maxValue, c.hi);
    EXPECT_EQ(r->scale().power, c.power);
    EXPECT_EQ(r->scale().isLog != 0, c.log);
    ASSERT_GE(captions().size(), 2u);
    EXPECT_EQ(captions().front().text, c.maxLabel);
    EXPECT_EQ(captions()[1].text, c.minLabel);
    zan::CObject::destroyObject(r);
  }
}

// A change of the range, or another range object, lays the ruler out again.
TEST_F(Ruler, MinMaxUpdatesLayTheRulerOutAgain)
{
  zan::CObject* linear = make(ui, "ui:min-max", "linear", {{"min", "-18"}, {"max", "18"}, {"scale-power", "1"}});
  make(ui, "ui:min-max", "log", {{"min", "20"}, {"max", "20000"}, {"scale-power", "1"}, {"is-log", "true"}});
  CRuler* r = ruler("r", "top", {{"min-max", "ui.linear"}});
  r->scale().stepping.clear();
  layout(600, 320);
  ASSERT_GE(captions().size(), 2u);
  EXPECT_EQ(captions().front().text, "18");

  ASSERT_EQ(setAttr(linear, "max", "24"), "");
  lay();
  EXPECT_EQ(r->scale().maxValue, 24.0);
  EXPECT_EQ(captions().front().text, "24");
  ASSERT_EQ(setAttr(linear, "scale-power", "0.5"), "");
  lay();
  EXPECT_EQ(r->scale().power, 0.5);

  ASSERT_EQ(setAttr(r, "min-max", "ui.log"), "");
  lay();
  EXPECT_TRUE(r->scale().isLog);
  EXPECT_EQ(captions().front().text, "20k");
  EXPECT_EQ(captions()[1].text, "20");
}

// A "top" ruler over C = T = (100, 50, 400, 200) at scale 1, lengths 4 5 6 8.
TEST_F(Ruler, TopHairlinesStartAtTheEdgeAndDrawOutward)
{
  CRuler* r = ruler("r", "top", {{"is-hairline-inward", "true"}, {"is-show-labels", "false"}});
  range(r, 0.0, 10.0);
  layout(600, 320);
  // The minimum end and the zero hairline at position 0, the maximum at 399.
  EXPECT_EQ(points(r, 3), (Points{{499, 50}, {100, 50}, {100, 50}}));
  EXPECT_EQ(points(r, 2), (Points{{300, 50}}));

  const std::vector<uint8_t> picture = paintAll(1);
  auto lit = [&](int x, int y) { return picture[(size_t(y) * width + x) * 4] == 250; };
  for (int y = 38; y <= 49; ++y)
    EXPECT_EQ(lit(100, y), y >= 40 && y <= 47) << "level 3 at " << y;
  for (int y = 38; y <= 49; ++y)
    EXPECT_EQ(lit(300, y), y >= 42 && y <= 47) << "level 2 at " << y;

  // Not inward: every level ends at row 40, L3 beyond the start of the longest.
  CRuler* outward =
      ruler("outward", "top", {{"is-hairline-inward", "false"}, {"color", "Red"}, {"is-show-labels", "false"}});
  range(outward, 0.0, 10.0);
  zan::CObject::destroyObject(r);
  lay();
  const std::vector<uint8_t> second = fullRepaint(1);
  auto red = [&](int x, int y) { return second[(size_t(y) * width + x) * 4] == 230; };
  ASSERT_FALSE(points(outward, 0).empty());
  const int32_t sub = points(outward, 0)[0].first;
  for (int y = 38; y <= 49; ++y)
    EXPECT_EQ(red(sub, y), y >= 40 && y <= 43) << "level 0 at " << y;
  for (int y = 38; y <= 49; ++y)
    EXPECT_EQ(red(100, y), y >= 40 && y <= 47) << "level 3 at " << y;
}

// Where each side's hairlines start and end: lengths 4 5 6 8 at scale 2, so
// g = 6, level 3 is 16 pixels and level 0 8.
TEST_F(Ruler, EverySideDrawsAwayFromTheRuledView)
{
  struct Case
  {
    const char* placement;
    bool inward;
    int32_t level;
    // Ends of the line drawn from a point at (px, py).
    int32_t x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"top", true, 3, 0, -6, 0, -21},   {"top", false, 0, 0, -14, 0, -21},
      {"bottom", true, 3, 0, 6, 0, 21},  {"bottom", false, 0, 0, 14, 0, 21},
      {"left", true, 3, -7, 0, -22, 0},  {"left", false, 0, -15, 0, -22, 0},
      {"right", true, 3, 6, 0, 21, 0},   {"right", false, 0, 14, 0, 21, 0},
  };
  setScale(2.0);
  renderer->paintCount = 1; // past the first paint, which takes the native view's scale
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.placement) + (c.inward ? " inward" : " outward"));
    const std::string name = "r" + std::to_string(n++);
    CRuler* r = ruler(name.c_str(), c.placement,
                      {{"is-hairline-inward", c.inward ? "true" : "false"}, {"is-show-labels", "false"}});
    range(r, 0.0, 10.0);
    layout(600, 320);
    const Points at = points(r, c.level);
    ASSERT_FALSE(at.empty());
    const int32_t px = at[0].first;
    const int32_t py = at[0].second;
    const std::vector<uint8_t> picture = fullRepaint(1);
    auto lit = [&](int32_t x, int32_t y) { return picture[(size_t(y) * width + x) * 4] == 250; };
    const int32_t dx = c.x2 == c.x1 ? 0 : (c.x2 > c.x1 ? 1 : -1);
    const int32_t dy = c.y2 == c.y1 ? 0 : (c.y2 > c.y1 ? 1 : -1);
    EXPECT_FALSE(lit(px + c.x1 - dx, py + c.y1 - dy)) << "before the start";
    EXPECT_TRUE(lit(px + c.x1, py + c.y1)) << "start";
    EXPECT_TRUE(lit(px + c.x2, py + c.y2)) << "end";
    EXPECT_FALSE(lit(px + c.x2 + dx, py + c.y2 + dy)) << "beyond the end";
    zan::CObject::destroyObject(r);
  }
}

TEST_F(Ruler, LabelsShowOnlyInsideTheVisibleRange)
{
  // External ends: the maximum's label exactly at C.x shows, half a pixel
  // left of it hides (its caption keeps no text).
  CRuler* r = ruler("r", "top", {});
  range(r, 0.0, 10.0);
  r->scale().stepping.clear();
  r->setSpanExternal(true);
  r->scale().startPos = 0.0;
  r->scale().endPos = 399.0;
  layout(600, 320);
  ASSERT_EQ(captions().size(), 2u);
  EXPECT_EQ(captions()[0].text, "10");
  EXPECT_EQ(captions()[1].text, "0");

  r->scale().startPos = -0.5;
  r->requestLayoutUpdate();
  lay();
  ASSERT_EQ(captions().size(), 2u);
  EXPECT_EQ(captions()[0].text, "");
  EXPECT_EQ(captions()[1].text, "0");
}

TEST_F(Ruler, CaptionBoxesSitBesideTheEdgeAndSizeTheArea)
{
  // Horizontal top ruler: boxes W = label size, H = ruler size, above C by
  // label shift + ruler size, centred on their hairline.
  CRuler* r = ruler("r", "top", {{"label-shift", "3"}});
  range(r, 0.0, 10.0);
  r->scale().stepping.clear();
  layout(600, 320);
  const auto c = captions();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].text, "10");
  EXPECT_DOUBLE_EQ(c[0].x, 499.0 - 20.0);
  EXPECT_DOUBLE_EQ(c[0].y, 50.0 - 23.0);
  EXPECT_DOUBLE_EQ(c[0].w, 40.0);
  EXPECT_DOUBLE_EQ(c[0].h, 20.0);
  EXPECT_DOUBLE_EQ(c[1].x, 100.0 - 20.0);
  // The area is the union of the boxes, in window pixels.
  const zan::CLayoutRect& a = area->area()->totalRect();
  EXPECT_DOUBLE_EQ(a.x, 80.0);
  EXPECT_DOUBLE_EQ(a.y, 27.0);
  EXPECT_DOUBLE_EQ(a.width, 439.0);
  EXPECT_DOUBLE_EQ(a.height, 20.0);

  // A bottom ruler puts them below C; a left one beside it, centred on y.
  CRuler* bottom = ruler("bottom", "bottom", {{"label-shift", "3"}, {"label-area-path", "ui.root.labels"}});
  range(bottom, 0.0, 10.0);
  bottom->scale().stepping.clear();
  zan::CObject::destroyObject(r);
  lay();
  ASSERT_EQ(captions().size(), 2u);
  EXPECT_DOUBLE_EQ(captions()[0].y, 253.0);

  CRuler* left = ruler("left", "left", {{"label-shift", "3"}});
  range(left, 0.0, 10.0);
  left->scale().stepping.clear();
  zan::CObject::destroyObject(bottom);
  lay();
  ASSERT_EQ(captions().size(), 2u);
  // Maximum at the top: y = 50, box 40 high centred; x = C.x - (3 + 30).
  EXPECT_DOUBLE_EQ(captions()[0].x, 67.0);
  EXPECT_DOUBLE_EQ(captions()[0].y, 30.0);
  EXPECT_DOUBLE_EQ(captions()[0].w, 30.0);
  EXPECT_DOUBLE_EQ(captions()[0].h, 40.0);
}

// Two caption rulers sharing one area: each keeps its own labels there and
// the area covers the labels of both; a ruler that goes, or turns to
// another area, takes its captions along and the area shrinks to the rest.
TEST_F(Ruler, RulersSharingAnAreaKeepEveryCaptionAndTheAreaCoversThemAll)
{
  using Box = std::tuple<std::string, double, double, double, double>;
  auto shown = [&](zan::CRulerArea* in) {
    std::vector<Box> out;
    for (int32_t i = 0; i < in->captionCount(); ++i) {
      const zan::CCaptionText* c = in->captionAt(i);
      out.emplace_back(text(c->text), c->x, c->y, c->width, c->height);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  auto placed = [](zan::CRulerArea* in) {
    const zan::CLayoutRect& r = in->area()->totalRect();
    return std::vector<double>{r.x, r.y, r.width, r.height};
  };
  zan::CRulerArea* other = control<zan::CRulerArea>("ui:ruler-area", "other", {{"placement", "window-overlay"}});
  CRuler* top = ruler("top", "top", {{"label-shift", "3"}});
  CRuler* left = ruler("left", "left", {{"label-shift", "3"}});
  for (CRuler* r : {top, left}) {
    range(r, 0.0, 10.0);
    r->scale().stepping.clear();
  }
  layout(600, 320);
  // Top: 40 x 20 boxes 23 above the grid; left: 30 x 40 boxes 33 left of it.
  EXPECT_EQ(shown(area), (std::vector<Box>{{"0", 67, 229, 30, 40},
                                           {"0", 80, 27, 40, 20},
                                           {"10", 67, 30, 30, 40},
                                           {"10", 479, 27, 40, 20}}));
  EXPECT_EQ(placed(area), (std::vector<double>{67, 27, 452, 242}));

  // The top ruler's labels change; the left one's stay.
  range(top, -10.0, 10.0);
  top->requestLayoutUpdate();
  lay();
  EXPECT_EQ(shown(area), (std::vector<Box>{{"-10", 80, 27, 40, 20},
                                           {"0", 67, 229, 30, 40},
                                           {"0", 280, 27, 40, 20},
                                           {"10", 67, 30, 30, 40},
                                           {"10", 479, 27, 40, 20}}));

  zan::CObject::destroyObject(left);
  lay();
  EXPECT_EQ(shown(area).size(), 3u);
  EXPECT_EQ(placed(area), (std::vector<double>{80, 27, 439, 20}));

  ASSERT_EQ(setAttr(top, "label-area-path", "ui.root.other"), "");
  top->requestLayoutUpdate();
  lay();
  EXPECT_EQ(area->captionCount(), 0);
  EXPECT_EQ(placed(area), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(shown(other).size(), 3u);
  EXPECT_EQ(placed(other), (std::vector<double>{80, 27, 439, 20}));
}

TEST_F(Ruler, LabelsOffEmptyTheAreaAndFewerLabelsHideReadoutViews)
{
  CRuler* r = ruler("r", "top", {});
  range(r, 0.0, 10.0);
  layout(600, 320);
  EXPECT_GT(area->captionCount(), 2);
  CRuler* off = ruler("off", "top", {{"is-show-labels", "false"}});
  range(off, 0.0, 10.0);
  zan::CObject::destroyObject(r);
  lay();
  EXPECT_EQ(area->captionCount(), 0);
  const zan::CLayoutRect& a = area->area()->totalRect();
  EXPECT_DOUBLE_EQ(a.x, 0.0);
  EXPECT_DOUBLE_EQ(a.y, 0.0);
  EXPECT_DOUBLE_EQ(a.width, 0.0);
  EXPECT_DOUBLE_EQ(a.height, 0.0);
  EXPECT_FALSE(points(off, 3).empty()) << "hairlines stay";

  // Read-out views outnumbering the labels stay, transparent.
  CRuler* views = ruler("views", "bottom", {{"is-label-readout", "true"}, {"label-readout-tag", "test:label-readout"}});
  range(views, 0.0, 10.0);
  lay();
  const int32_t made = views->labelViews().count();
  ASSERT_GT(made, 2);
  for (zan::CView* v : views->labelViews())
    EXPECT_DOUBLE_EQ(v->opacity(), 1.0);
  views->scale().stepping.clear();
  views->requestLayoutUpdate();
  lay();
  ASSERT_EQ(views->labelViews().count(), made);
  for (int32_t i = 0; i < made; ++i)
    EXPECT_DOUBLE_EQ(views->labelViews()[i]->opacity(), i < 2 ? 1.0 : 0.0) << i;
}

TEST_F(Ruler, ReadoutViewsAreMadeOncePerLabelAndRetitledOnlyOnChange)
{
  CRuler* r = ruler("r", "bottom",
                    {{"is-label-readout", "true"}, {"label-readout-tag", "test:label-readout"}, {"tab-group", "rulers"}});
  range(r, 0.0, 10.0);
  r->scale().stepping.clear();
  layout(600, 320);
  ASSERT_EQ(r->labelViews().count(), 2);
  zan::CView* first = r->labelViews()[0];
  EXPECT_EQ(text(first->getName()), "label");
  EXPECT_EQ(text(r->labelViews()[1]->getName()), "label#1");
  EXPECT_EQ(first->getAttrInt("element"), 0);
  EXPECT_EQ(r->labelViews()[1]->getAttrInt("element"), 1);
  EXPECT_EQ(text(first->getAttrString("tab-group")), "rulers");
  EXPECT_EQ(text(first->getAttrString("title")), "10");
  EXPECT_EQ(text(r->labelViews()[1]->getAttrString("title")), "0");
  // Placed by its outer border in window pixels: below C, centred on x.
  const zan::CLayoutRect& box = first->area()->totalRect();
  EXPECT_DOUBLE_EQ(box.x, 479.0);
  EXPECT_DOUBLE_EQ(box.y, 250.0);
  EXPECT_DOUBLE_EQ(box.width, 40.0);
  EXPECT_DOUBLE_EQ(box.height, 20.0);

  // The same texts again: no title is set (a listener would hear it).
  ASSERT_EQ(firstLine(first->setAttribute("title", "changed elsewhere", true)), "");
  r->requestLayoutUpdate();
  lay();
  EXPECT_EQ(text(first->getAttrString("title")), "changed elsewhere");
  EXPECT_EQ(r->labelViews().count(), 2);

  // A new range retitles them.
  range(r, 0.0, 20.0);
  r->requestLayoutUpdate();
  lay();
  EXPECT_EQ(text(first->getAttrString("title")), "20");
}

TEST_F(Ruler, AMissingReadoutTemplateFailsTheLayout)
{
  CRuler* r = ruler("r", "bottom", {{"is-label-readout", "true"}, {"label-readout-tag", "no-such-template"}});
  range(r, 0.0, 10.0);
  ASSERT_EQ(setAttr(rootView, "width", "600"), "");
  EXPECT_EQ(firstLine(rootView->updateLayout()), "Run-time template 'no-such-template' does not exist.");
  EXPECT_EQ(r->labelViews().count(), 0);
}

TEST_F(Ruler, LongAndShortChannelNames)
{
  // 6 pixels a character: "Left" is 24 wide, "Left-Surround" 78; boxes 40.
  zan::CValueList* names = valueList(ui, "channels", {"Left;L", "Right;R"});
  auto texts = [&]() {
    std::vector<std::string> out;
    for (const auto& c : captions())
      out.push_back(c.text);
    return out;
  };
  CRuler* r = ruler("r", "top",
                    {{"is-labels-linear", "true"}, {"titles", "ui.channels"}, {"is-use-in-channel-labels", "true"}});
  range(r, 0.0, 1.0);
  layout(600, 320);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Left", "Right"}));
  setValues(names, {"Left;L", "Left-Surround;Ls"});
  lay();
  EXPECT_EQ(texts(), (std::vector<std::string>{"L", "Ls"}));

  // Without the setting, or on a vertical ruler, always the short forms.
  setValues(names, {"Left;L", "Right;R"});
  CRuler* plain = ruler("plain", "top", {{"is-labels-linear", "true"}, {"titles", "ui.channels"}});
  range(plain, 0.0, 1.0);
  zan::CObject::destroyObject(r);
  lay();
  EXPECT_EQ(texts(), (std::vector<std::string>{"L", "R"}));
  CRuler* left = ruler("left", "left",
                       {{"is-labels-linear", "true"}, {"titles", "ui.channels"}, {"is-use-in-channel-labels", "true"}});
  range(left, 0.0, 1.0);
  zan::CObject::destroyObject(plain);
  lay();
  EXPECT_EQ(texts(), (std::vector<std::string>{"L", "R"}));
}

TEST_F(Ruler, MaxedRulersHaveNoThicknessAndKeepLabelsInside)
{
  CRuler* r = ruler("r", "top", {{"is-maxed", "true"}, {"label-shift", "2"}});
  range(r, 0.0, 10.0);
  r->scale().stepping.clear();
  layout(600, 320);
  EXPECT_DOUBLE_EQ(r->area()->totalRect().height, 0.0);
  // Inside the ruled view, below its top edge; both end labels stand half
  // their width outside it (50 % > 30 %) and are hidden.
  const auto c = captions();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_DOUBLE_EQ(c[0].y, 52.0);
  EXPECT_EQ(c[0].text, "");
  EXPECT_EQ(c[1].text, "");
  // Boxes hidden this way still count in the area's union.
  EXPECT_DOUBLE_EQ(area->area()->totalRect().width, 439.0);

  // End labels 30 % of their width outside the view show; beyond, they hide.
  struct Case
  {
    double startPos;
    double endPos;
    bool shown;
  };
  r->setSpanExternal(true);
  for (const Case& e : {Case{392.0, 8.0, true}, Case{392.5, 7.5, false}}) {
    r->scale().startPos = e.startPos;
    r->scale().endPos = e.endPos;
    r->requestLayoutUpdate();
    lay();
    EXPECT_EQ(captions()[0].text, e.shown ? "10" : "") << e.startPos;
    EXPECT_EQ(captions()[1].text, e.shown ? "0" : "") << e.endPos;
  }

  // A maxed ruler ignores the pointer's entering: only its timer's hover test counts.
  ASSERT_EQ(firstLine(r->runEvent("mouse-enter")), "");
  EXPECT_FALSE(r->isHovered());
}

TEST_F(Ruler, AnExternalSpanSurvivesAResizeOfTheRuledView)
{
  CRuler* own = ruler("own", "top", {});
  CRuler* external = ruler("external", "top", {});
  range(own, 0.0, 10.0);
  range(external, 0.0, 10.0);
  external->setSpanExternal(true);
  external->scale().startPos = 299.0;
  external->scale().endPos = 0.0;
  layout(600, 320);
  ASSERT_EQ(firstLine(grid->setAttribute("width", "300", true)), "");
  lay();
  EXPECT_DOUBLE_EQ(own->scale().startPos, 299.0);
  ASSERT_EQ(firstLine(grid->setAttribute("width", "350", true)), "");
  lay();
  EXPECT_DOUBLE_EQ(own->scale().startPos, 349.0) << "follows the view";
  EXPECT_DOUBLE_EQ(external->scale().startPos, 299.0) << "kept";
  EXPECT_DOUBLE_EQ(external->scale().endPos, 0.0);
}

// The ruler benchmark's world: each change of the ruled view's placement,
// one after the other, lays the three rulers out again before the layout
// update returns (pixel scale 2; the grid starts at (200, 100), 800 x 400).
TEST(RulerBenchWorld, EveryPlacementOfTheRuledViewLaysTheRulersOutAgain)
{
  zanbench::RulerWorld world;
  // Where the last layout put each ruler's hairlines: the top one's right
  // end (its log scale keeps the ends on level 1), the left one's column
  // and the bottom one's row.
  auto rightEnd = [](CRuler* r) {
    int32_t x = -1;
    if (const auto* level = r->hairlinePoints().find(1))
      for (const zan::CRulerPoint& p : level->value)
        x = std::max(x, p.x);
    return x;
  };
  auto first = [](CRuler* r) {
    const auto* level = r->hairlinePoints().find(3);
    return level && level->value.count() > 0 ? level->value[0] : zan::CRulerPoint{-1, -1};
  };
  struct Step
  {
    const char* attribute;
    const char* value;
    double horizontalStart; // the top and bottom rulers' maximum end
    double verticalEnd;     // the left ruler's minimum end
    int32_t topRight;
    int32_t leftX;
    int32_t bottomY;
  };
  const Step steps[] = {
      {"width", "401", 801.0, 399.0, 1001, 200, 500},
      {"height", "201", 801.0, 401.0, 1001, 200, 502},
      {"outer-border", "l110 t60", 801.0, 401.0, 1021, 220, 522},
      {"width", "400", 799.0, 401.0, 1019, 220, 522},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.attribute) + " " + step.value);
    zanbench::must(world.grid->setAttribute(step.attribute, step.value, true));
    zanbench::must(world.main->updateLayout());
    EXPECT_DOUBLE_EQ(world.top->scale().startPos, step.horizontalStart);
    EXPECT_DOUBLE_EQ(world.bottom->scale().startPos, step.horizontalStart);
    EXPECT_DOUBLE_EQ(world.left->scale().endPos, step.verticalEnd);
    EXPECT_EQ(rightEnd(world.top), step.topRight);
    EXPECT_EQ(first(world.left).x, step.leftX);
    EXPECT_EQ(first(world.bottom).y, step.bottomY);
  }
}

TEST_F(Ruler, MinMaxReadoutsShowWhileHoveredOrEditing)
{
  zan::CView* low = cview(rootView, "low", {{"placement", "overlay"}, {"width", "40"}, {"height", "16"}});
  zan::CView* high = cview(rootView, "high", {{"placement", "overlay"}, {"width", "40"}, {"height", "16"}});
  zan::CView* title = cview(rootView, "title", {{"placement", "overlay"}});
  CRuler* r = ruler("r", "bottom",
                    {{"readout-min", "ui.root.low"}, {"readout-max", "ui.root.high"}, {"readout-min-title", "ui.root.title"}});
  range(r, 0.0, 10.0);
  layout(600, 320);
  EXPECT_DOUBLE_EQ(low->opacity(), 0.0);
  EXPECT_DOUBLE_EQ(high->opacity(), 0.0);

  ASSERT_EQ(firstLine(r->runEvent("mouse-enter")), "");
  lay();
  EXPECT_DOUBLE_EQ(low->opacity(), 1.0);
  EXPECT_DOUBLE_EQ(high->opacity(), 1.0);
  // Placed relative to the ruler (bottom strip at (100, 250)): below C, at
  // the labels of the ends.
  EXPECT_DOUBLE_EQ(high->area()->value(zan::CViewArea::kOuterLeft), 479.0 - 100.0);
  EXPECT_DOUBLE_EQ(low->area()->value(zan::CViewArea::kOuterLeft), 80.0 - 100.0);
  EXPECT_DOUBLE_EQ(high->area()->totalRect().width, 40.0);

  ASSERT_EQ(firstLine(r->runEvent("mouse-exit")), "");
  lay();
  EXPECT_DOUBLE_EQ(low->opacity(), 0.0);

  // An edit box of a title keeps them shown.
  ASSERT_EQ(firstLine(title->runEventBridged("editbox-shown", false)), "");
  EXPECT_TRUE(r->isEditboxShown());
  lay();
  EXPECT_DOUBLE_EQ(low->opacity(), 1.0);
  ASSERT_EQ(firstLine(title->runEventBridged("editbox-hidden", false)), "");
  lay();
  EXPECT_DOUBLE_EQ(low->opacity(), 0.0);

  // Only the end that has a visible label shows its read-out.
  r->setSpanExternal(true);
  r->scale().startPos = 500.0; // the maximum's label lies beyond C
  r->scale().endPos = 0.0;
  ASSERT_EQ(firstLine(r->runEvent("mouse-enter")), "");
  lay();
  EXPECT_DOUBLE_EQ(high->opacity(), 0.0);
  EXPECT_DOUBLE_EQ(low->opacity(), 1.0);
}

TEST_F(Ruler, WithoutItsAreaACaptionRulerStillPlacesHairlinesAndRaisesItsEvent)
{
  zantest::Probe* probe = this->probe(ui, "probe");
  CRuler* r = ruler("r", "top", {{"label-area-path", "ui.root.nowhere"}});
  probe->listenObject(r->getFullName(), "hairlines-update", "poke");
  zantest::recorder().take();
  range(r, 0.0, 10.0);
  layout(600, 320);
  EXPECT_FALSE(points(r, 3).empty());
  EXPECT_EQ(area->captionCount(), 0);
  int pokes = 0;
  for (const auto& call : zantest::recorder().take())
    pokes += call.proc == "poke";
  EXPECT_GE(pokes, 1);
  bool reported = false;
  for (const std::string& line : console.lines)
    reported |= line.find("NULL pointer usage detected!") != std::string::npos;
  EXPECT_TRUE(reported);
}

TEST_F(Ruler, ARuledViewMadeLaterLaysTheRulerOut)
{
  CRuler* r = ruler("r", "top", {{"ruled-view", "ui.root.later"}});
  range(r, 0.0, 10.0);
  layout(600, 320);
  EXPECT_TRUE(points(r, 3).empty());
  cview(rootView, "later", {{"placement", "overlay"}, {"outer-border", "l10 t60"}, {"width", "100"}, {"height", "50"}});
  lay();
  EXPECT_EQ(points(r, 3).front(), (std::pair<int32_t, int32_t>{109, 60}));
}

TEST_F(Ruler, HairlineColourComesFromThePaletteByTheViewsColour)
{
  CRuler* r = ruler("r", "top", {{"color", "Red"}});
  EXPECT_TRUE(r->prepare());
  ASSERT_NE(r->hairlineColor(), nullptr);
  EXPECT_EQ(r->hairlineColor()->getShade(255).r, 230);
  CRuler* hidden = ruler("hidden", "top", {{"is-show-hairlines", "false"}});
  EXPECT_FALSE(hidden->prepare());
}

TEST_F(Ruler, AreaOwnsItsCaptionsAndNamesSlotZeroByTextColor)
{
  zan::CRulerArea* plain = control<zan::CRulerArea>("ui:ruler-area", "plain", {{"placement", "window-overlay"}});
  ASSERT_EQ(plain->colors()->slotNames.count(), 1);
  EXPECT_EQ(text(plain->colors()->slotNames[0]), "");
  EXPECT_EQ(text(area->colors()->slotNames[0]), "/Label");
  EXPECT_TRUE(plain->prepare()) << "no captions: nothing to fail";

  // Destroyed with captions beyond the inline slots and texts on the heap.
  for (int i = 0; i < 12; ++i)
    plain->captionsOf(nullptr).addNew()->text = "a label text longer than the inline storage";
  zan::CObject::destroyObject(plain);
  // A caption without a font fails the prepare.
  area->captionsOf(nullptr).addNew()->text = "x";
  EXPECT_FALSE(area->prepare());
}

} // namespace
