// The ruler scale: the four layouts, linear, log and waveform hairlines,
// label thinning and deduplication, value formatting, and passes that must
// end whatever the configuration.

#include "Sources/UI/Controls/Ruler/RulerScale.h"
#include "Sources/UI/Lists/ValueList.h"
#include "tests/core/ObjectTestUtil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using zan::CRulerScale;
using zan::CString;
using testing::DoubleNear;
using testing::Pointwise;
using zantest::text;

namespace {

struct Label
{
  double position;
  std::string text;
  bool operator==(const Label& o) const { return std::fabs(position - o.position) < 1e-9 && text == o.text; }
};

std::ostream& operator<<(std::ostream& out, const Label& l)
{
  return out << "(" << l.position << ", \"" << l.text << "\")";
}

std::vector<Label> labelsOf(const CRulerScale& scale)
{
  std::vector<Label> out;
  for (const zan::CRulerLabel* l : scale.labels)
    out.push_back({l->position, text(l->text)});
  return out;
}

std::vector<std::string> textsOf(const CRulerScale& scale)
{
  std::vector<std::string> out;
  for (const zan::CRulerLabel* l : scale.labels)
    out.push_back(text(l->text));
  return out;
}

std::vector<double> hairlinesOf(CRulerScale& scale, int32_t level)
{
  std::vector<double> out;
  if (auto* node = scale.levelHairlines.find(level))
    for (const zan::CRulerHairline& h : node->value)
      out.push_back(h.position);
  return out;
}

int hairlineCount(CRulerScale& scale)
{
  int n = 0;
  for (auto& node : scale.levelHairlines)
    n += node.value.count();
  return n;
}

zan::CRulerStepSet absoluteSet(double sub, double minor, double major)
{
  return zan::CRulerStepSet{{0, 0, 0}, {sub, minor, major}, {0, 0, 0}};
}

// A vertical scale of 200 pixels: maximum at 0, minimum at 200.
void vertical(CRulerScale& scale, double min, double max, const char* format)
{
  scale.startPos = 0.0;
  scale.endPos = 200.0;
  scale.minValue = min;
  scale.maxValue = max;
  scale.labelFormat = format;
  scale.labelSize = 10.0;
  scale.labelSpacing = 16.0;
  scale.uiScale = 1.0;
  scale.visibleStart = 0.0;
  scale.visibleEnd = 200.0;
}

TEST(RulerScale, DegenerateRangesAndSpans)
{
  CRulerScale empty;
  vertical(empty, 0.0, 0.0, "%.0f");
  empty.stepping.add(absoluteSet(1, 2, 5));
  empty.build(true);
  EXPECT_EQ(empty.labels.count(), 0);
  EXPECT_EQ(hairlineCount(empty), 0);

  CRulerScale point;
  vertical(point, -3.0, 7.0, "%.0f");
  point.endPos = point.startPos = 42.0;
  point.stepping.add(absoluteSet(1, 2, 5));
  point.build(true);
  EXPECT_EQ(labelsOf(point), (std::vector<Label>{{42.0, "7"}}));
  EXPECT_EQ(hairlineCount(point), 0);
}

TEST(RulerScale, EvenLabelsStopAtTheLineCount)
{
  CRulerScale scale;
  vertical(scale, 0.0, 1.0, "%.0f");
  scale.endPos = 400.0;
  scale.visibleEnd = 400.0;
  scale.lineCount = 5;
  scale.build(true);
  // t = 0, .25, .5, .75, 1 from startPos + span back to startPos.
  const std::vector<double> at{400.0, 300.0, 200.0, 100.0, 0.0};
  ASSERT_EQ(scale.labels.count(), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_DOUBLE_EQ(scale.labels[i].position, at[i]);
  EXPECT_THAT(hairlinesOf(scale, 1), Pointwise(DoubleNear(1e-9), at));
  EXPECT_TRUE(hairlinesOf(scale, 0).empty()); // no second pass
}

TEST(RulerScale, EvenLabelsFillInHalfStepsWhereTheViewShowsFewer)
{
  // Only the upper half is visible: the first pass finds 3 positions, the
  // second adds the 2 between them at level 0.
  CRulerScale scale;
  vertical(scale, 0.0, 1.0, "%.0f");
  scale.endPos = 400.0;
  scale.visibleStart = 0.0;
  scale.visibleEnd = 200.0;
  scale.lineCount = 5;
  scale.build(true);
  EXPECT_THAT(hairlinesOf(scale, 1), Pointwise(DoubleNear(1e-9), std::vector<double>{200.0, 100.0, 0.0}));
  EXPECT_THAT(hairlinesOf(scale, 0), Pointwise(DoubleNear(1e-9), std::vector<double>{150.0, 50.0}));
}

TEST(RulerScale, EvenLabelsEndWhenAPassAddsNothing)
{
  // Scrolled away: no position is visible, so the passes must end at once
  // (halving the step for ever hung the editor).
  CRulerScale scale;
  vertical(scale, 0.0, 1.0, "%.0f");
  scale.visibleStart = 5000.0;
  scale.visibleEnd = 5100.0;
  scale.lineCount = 9;
  scale.build(true);
  EXPECT_EQ(scale.labels.count(), 0);
  EXPECT_EQ(hairlineCount(scale), 0);

  // A line count far beyond the span's pixels draws nothing rather than
  // billions of labels.
  CRulerScale dense;
  vertical(dense, 0.0, 1.0, "%.0f");
  dense.lineCount = 2000000000;
  dense.build(true);
  EXPECT_EQ(dense.labels.count(), 0);
}

TEST(RulerScale, LinearStepsPlaceEndZeroMajorAndMinorMarks)
{
  CRulerScale scale;
  vertical(scale, 0.0, 10.0, "%.0f");
  scale.stepping.add(absoluteSet(1, 2, 5));
  scale.build(true);

  // Ends and zero at level 3 (zero coincides with the minimum: no label of
  // its own); major 5; minor 8, 6, 4, 2 in descending order.
  EXPECT_THAT(hairlinesOf(scale, 3), Pointwise(DoubleNear(1e-9), std::vector<double>{0.0, 200.0, 200.0}));
  EXPECT_THAT(hairlinesOf(scale, 2), Pointwise(DoubleNear(1e-9), std::vector<double>{100.0}));
  EXPECT_THAT(hairlinesOf(scale, 1), Pointwise(DoubleNear(1e-9), std::vector<double>{40.0, 80.0, 120.0, 160.0}));
  EXPECT_EQ(labelsOf(scale), (std::vector<Label>{
                                 {0.0, "10"}, {200.0, "0"}, {100.0, "5"}, {40.0, "8"}, {80.0, "6"}, {120.0, "4"},
                                 {160.0, "2"}}));
  // Sub steps avoid the major hairline (hidden beside it) and the marks of
  // the ends, and are flagged.
  const std::vector<double> sub = hairlinesOf(scale, 0);
  EXPECT_THAT(sub, Pointwise(DoubleNear(1e-9), std::vector<double>{20, 40, 60, 80, 120, 140, 160, 180}));
  for (const zan::CRulerHairline& h : scale.getLevelHairlines(0))
    EXPECT_EQ(h.isSubHairline, 1);
}

TEST(RulerScale, ZeroInsideTheRangeGetsAHairlineAndALabel)
{
  CRulerScale scale;
  vertical(scale, -18.0, 18.0, "%.0f");
  scale.stepping.add(absoluteSet(3, 6, 12));
  scale.build(true);
  EXPECT_THAT(hairlinesOf(scale, 3), Pointwise(DoubleNear(1e-9), std::vector<double>{0.0, 200.0, 100.0}));
  const std::vector<std::string> texts = textsOf(scale);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "18");
  EXPECT_EQ(texts[1], "-18");
  EXPECT_EQ(texts[2], "0");
}

TEST(RulerScale, RelativeStepsFollowTheRange)
{
  CRulerScale scale;
  vertical(scale, 0.0, 10.0, "%.0f");
  scale.stepping.add(zan::CRulerStepSet{{1, 1, 1}, {0, 0, 0}, {0.1, 0.2, 0.5}});
  scale.build(true);
  EXPECT_DOUBLE_EQ(scale.stepping[0].step[zan::CRulerStepSet::kMajor], 5.0);
  EXPECT_THAT(hairlinesOf(scale, 2), Pointwise(DoubleNear(1e-9), std::vector<double>{100.0}));
}

TEST(RulerScale, TheFirstStepSetWideEnoughIsChosen)
{
  // Minor step 0.5 is 10 pixels, below 16; minor step 2 is 40: set 1.
  CRulerScale scale;
  vertical(scale, 0.0, 10.0, "%.0f");
  scale.stepping.add(absoluteSet(0.1, 0.5, 1));
  scale.stepping.add(absoluteSet(1, 2, 5));
  scale.build(true);
  EXPECT_THAT(hairlinesOf(scale, 2), Pointwise(DoubleNear(1e-9), std::vector<double>{100.0}));

  // None wide enough: the last set.
  CRulerScale narrow;
  vertical(narrow, 0.0, 10.0, "%.0f");
  narrow.stepping.add(absoluteSet(0.1, 0.2, 0.4));
  narrow.stepping.add(absoluteSet(0.1, 0.5, 2.5));
  narrow.build(true);
  EXPECT_THAT(hairlinesOf(narrow, 2), Pointwise(DoubleNear(1e-9), std::vector<double>{50.0, 100.0, 150.0}));
}

TEST(RulerScale, ReversedRangeStepsUpward)
{
  CRulerScale scale;
  vertical(scale, 10.0, 0.0, "%.0f");
  scale.stepping.add(absoluteSet(1, 2, 5));
  scale.build(true);
  EXPECT_THAT(hairlinesOf(scale, 2), Pointwise(DoubleNear(1e-9), std::vector<double>{100.0}));
  EXPECT_THAT(hairlinesOf(scale, 1), Pointwise(DoubleNear(1e-9), std::vector<double>{40.0, 80.0, 120.0, 160.0}));
  EXPECT_EQ(textsOf(scale), (std::vector<std::string>{"0", "10", "5", "2", "4", "6", "8"}));
}

TEST(RulerScale, PassesThatCouldNotEndAreSkipped)
{
  // Steps of 0 or below, NaN, and steps finer than a pixel: the end marks
  // stay, the passes add nothing.
  for (double step : {0.0, -1.0, std::nan(""), 1e-9}) {
    CRulerScale scale;
    vertical(scale, 0.0, 10.0, "%.0f");
    scale.stepping.add(absoluteSet(step, step, step));
    scale.build(true);
    EXPECT_EQ(textsOf(scale), (std::vector<std::string>{"10", "0"})) << step;
    EXPECT_EQ(hairlinesOf(scale, 2).size() + hairlinesOf(scale, 1).size() + hairlinesOf(scale, 0).size(), 0u)
        << step;
  }
  // Values so large that subtracting the step changes nothing.
  CRulerScale huge;
  vertical(huge, 1e20, 1e20 + 1e6, "%.0f");
  huge.stepping.add(absoluteSet(5000, 5000, 5000));
  huge.build(true);
  EXPECT_EQ(huge.labels.count(), 2);
}

TEST(RulerScale, LogScaleLabelsDecadesInThousands)
{
  // Horizontal: maximum at the right (startPos 799), minimum at 0.
  CRulerScale scale;
  scale.startPos = 799.0;
  scale.endPos = 0.0;
  scale.minValue = 20.0;
  scale.maxValue = 20000.0;
  scale.isLog = 1;
  scale.labelFormat = "%.0f";
  scale.labelSize = 30.0;
  scale.labelSpacing = 48.0;
  scale.stepping.add(absoluteSet(1, 2, 5));
  scale.build(false);

  const std::vector<Label> labels = labelsOf(scale);
  ASSERT_GE(labels.size(), 2u);
  EXPECT_EQ(labels[0], (Label{799.0, "20k"}));
  EXPECT_EQ(labels[1], (Label{0.0, "20"}));
  // Every hairline is level 1; inner labels keep labelSize apart.
  EXPECT_EQ(scale.levelHairlines.count(), 1u);
  std::vector<double> at;
  for (size_t i = 2; i < labels.size(); ++i)
    at.push_back(labels[i].position);
  for (size_t i = 1; i < at.size(); ++i)
    EXPECT_GT(std::fabs(at[i] - at[i - 1]), 30.0);
  std::vector<std::string> inner;
  for (size_t i = 2; i < labels.size(); ++i)
    inner.push_back(labels[i].text);
  EXPECT_EQ(inner, (std::vector<std::string>{"10k", "7k", "5k", "3k", "2k", "1k", "700", "500", "300", "200", "100",
                                              "70", "50", "30"}));
  // A decade value sits where valueToPos puts it.
  EXPECT_NEAR(labels[7].position, scale.valueToPos(false, false, 1000.0), 1e-9);

  // The first candidate below the maximum goes when it stands within a label
  // of it: 10000 under 11000, while 9000 keeps its hairline.
  scale.maxValue = 11000.0;
  scale.build(false);
  const std::vector<double> marks = hairlinesOf(scale, 1);
  auto has = [&](double v) {
    const double p = scale.valueToPos(false, false, v);
    return std::any_of(marks.begin(), marks.end(), [&](double m) { return std::fabs(m - p) < 1e-9; });
  };
  EXPECT_FALSE(has(10000.0));
  EXPECT_TRUE(has(9000.0));
}

TEST(RulerScale, LogCandidatesStayWithinTheirSequence)
{
  CRulerScale scale;
  vertical(scale, 0.5, 5.0, "%.1f");
  scale.isLog = 1;
  scale.labelSize = 1.0;
  scale.stepping.add(absoluteSet(1, 2, 5));
  scale.build(true);
  // Ends, then 4, 3, 2 (three passes over the same candidates).
  std::vector<double> values;
  for (double p : hairlinesOf(scale, 1)) {
    const double u = 1.0 - p / 200.0;
    values.push_back(std::round(0.5 * std::pow(10.0, u) * 1000.0) / 1000.0);
  }
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  EXPECT_EQ(values, (std::vector<double>{0.5, 2.0, 3.0, 4.0, 5.0}));
}

TEST(RulerScale, WaveformMirrorsLevelLabels)
{
  CRulerScale scale;
  vertical(scale, 0.0, 1.0, "%.2f");
  scale.endPos = 400.0;
  scale.isWaveform = 1;
  scale.stepping.add(absoluteSet(0.1, 0.25, 0.5));
  scale.build(true);
  const std::vector<Label> labels = labelsOf(scale);
  // Maximum at both ends, minimum in the middle.
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels[0], (Label{0.0, "1.00"}));
  EXPECT_EQ(labels[1], (Label{400.0, "1.00"}));
  EXPECT_EQ(labels[2], (Label{200.0, "0.00"}));
  const size_t level = labels.size() - 3;
  ASSERT_EQ(level % 2, 0u);
  ASSERT_GT(level, 0u);
  for (size_t i = 0; i < level / 2; ++i)
    EXPECT_EQ(labels[3 + level / 2 + i], (Label{400.0 - labels[3 + i].position, labels[3 + i].text}));
  // Hairlines are mirrored too.
  for (double p : hairlinesOf(scale, 2)) {
    const std::vector<double> all = hairlinesOf(scale, 2);
    EXPECT_NE(std::find(all.begin(), all.end(), 400.0 - p), all.end()) << p;
  }
}

TEST(RulerScale, DeduplicationKeepsTheNearestValue)
{
  // 0..2 with minor step 0.5 printed whole: 1.5 prints "2" like the maximum
  // and goes; 0.5 prints "0" (round to even) like the minimum and goes;
  // 1.0 stays.
  CRulerScale scale;
  vertical(scale, 0.0, 2.0, "%.0f");
  scale.labelSize = 1.0;
  scale.stepping.add(absoluteSet(0.5, 0.5, 1.0));
  scale.build(true);
  EXPECT_EQ(textsOf(scale), (std::vector<std::string>{"2", "0", "1"}));

  // The same with decimals printed: nothing is removed.
  CRulerScale decimals;
  vertical(decimals, 0.0, 2.0, "%.1f");
  decimals.labelSize = 1.0;
  decimals.stepping.add(absoluteSet(0.5, 0.5, 1.0));
  decimals.build(true);
  EXPECT_EQ(textsOf(decimals), (std::vector<std::string>{"2.0", "0.0", "1.0", "1.5", "0.5"}));

  // Two inner labels with one text: the one nearer the printed number stays
  // at its own position (major 3.4 and minor 3.2 both print "3").
  CRulerScale pair;
  vertical(pair, 0.0, 10.0, "%.0f");
  pair.labelSize = 1.0;
  pair.stepping.add(absoluteSet(0.8, 0.8, 3.4));
  pair.build(true);
  const std::vector<Label> labels = labelsOf(pair);
  int threes = 0;
  for (const Label& l : labels)
    if (l.text == "3") {
      ++threes;
      EXPECT_NEAR(l.position, pair.valueToPos(false, false, 3.2), 1e-9);
    }
  EXPECT_EQ(threes, 1);
  std::vector<std::string> texts = textsOf(pair);
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end());

  // A format with a unit after "%.0f" is not deduplicated.
  CRulerScale unit;
  vertical(unit, 0.0, 10.0, "%.0f dB");
  unit.labelSize = 1.0;
  unit.stepping.add(absoluteSet(0.8, 0.8, 3.4));
  unit.build(true);
  const std::vector<std::string> unitTexts = textsOf(unit);
  EXPECT_EQ(std::count(unitTexts.begin(), unitTexts.end(), "3 dB"), 2);
}

TEST(RulerScale, ValueToPosFollowsDirectionPowerAndInversion)
{
  CRulerScale scale;
  scale.startPos = 100.0;
  scale.endPos = 300.0;
  scale.minValue = 0.0;
  scale.maxValue = 4.0;
  EXPECT_DOUBLE_EQ(scale.valueToPos(false, false, 4.0), 0.0);
  EXPECT_DOUBLE_EQ(scale.valueToPos(false, false, 0.0), 200.0);
  EXPECT_DOUBLE_EQ(scale.valueToPos(false, true, 1.0), 250.0);
  EXPECT_DOUBLE_EQ(scale.valueToPos(true, true, 1.0), 150.0);
  scale.power = 2.0;
  EXPECT_DOUBLE_EQ(scale.valueToPos(false, false, 2.0), 150.0);
  EXPECT_DOUBLE_EQ(scale.valueToPos(false, false, -1.0), 200.0); // below the range: u = 0
  scale.power = 1.0;
  scale.startPos = 300.0;
  scale.endPos = 100.0; // maximum at the larger coordinate
  EXPECT_DOUBLE_EQ(scale.valueToPos(false, false, 1.0), 50.0);
  EXPECT_DOUBLE_EQ(scale.valueToPos(false, true, 1.0), 150.0);
  scale.minValue = scale.maxValue = 3.0;
  EXPECT_DOUBLE_EQ(scale.valueToPos(false, false, 7.0), 0.0);
  scale.isLog = 1;
  EXPECT_DOUBLE_EQ(scale.valueToPos(false, false, 7.0), 0.0); // no NaN on an empty log range
}

TEST(RulerScale, FormatRulerValue)
{
  struct Case
  {
    bool kilo;
    const char* format;
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {false, "%.0f", -0.2, "0"},       {false, "%.0f", -0.0, "0"},     {false, "%.1f", -0.04, "-0.0"},
      {true, "%.0f", 20000.0, "20k"},   {true, "%.0f", 999.9, "1000"},  {true, "%.1f", 1500.0, "1.5k"},
      {false, "%.0f", 20000.0, "20000"}, {false, "%+08.2f%%", 3.5, "+0003.50%"}, {false, "%e", 1.0, "1.000000e+00"},
      {false, "%s", 2.5, "2.5"},        {false, "%n", 2.5, "2.5"},     {false, "%f %f", 2.5, "2.5"},
      {false, "%d", 2.5, "2.5"},        {false, "%", 2.5, "2.5"},      {false, "plain", 2.5, "2.5"},
      {false, "%.0f Hz", 440.0, "440 Hz"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text(zan::formatRulerValue(c.kilo, c.format, nullptr, c.value, 0.0, 1.0)), c.expected)
        << c.format << " " << c.value;
}

// Scales whose labels come from a value list need an object that owns the
// list's target.
class RulerScaleList : public zantest::ObjectWorld
{
protected:
  void SetUp() override
  {
    ObjectWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"ui:value-list-manual", &zan::CValueList::createObject, &zan::CValueList::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(zantest::firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    owner = add(root, "owner");
    zan::CObject* made = nullptr;
    ASSERT_EQ(zantest::firstLine(owner->addChild(made, "ui:value-list-manual", "names", false)), "");
    list = static_cast<zan::CValueList*>(made);
    set(owner, "titles", ".names");
  }

  void fill(std::vector<const char*> texts)
  {
    zan::CStringArray values;
    for (const char* t : texts)
      values.add(t);
    EXPECT_EQ(zantest::firstLine(list->setValues(values)), "");
  }

  void bind(CRulerScale& scale) { scale.valueList.init(owner, CString(), CString(), nullptr, "titles"); }

  zan::CObject* owner = nullptr;
  zan::CValueList* list = nullptr;
};

TEST_F(RulerScaleList, LinearLabelsNameEachItem)
{
  fill({"low", "mid", "high"});
  CRulerScale scale;
  vertical(scale, 0.0, 1.0, "%.0f");
  scale.isLabelsLinear = 1;
  bind(scale);
  scale.build(true);
  EXPECT_EQ(labelsOf(scale), (std::vector<Label>{{0.0, "low"}, {100.0, "mid"}, {200.0, "high"}}));
  EXPECT_EQ(hairlineCount(scale), 0);

  // Inner labels closer than the label size to a neighbour are thinned.
  fill({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u"});
  scale.labelSize = 25.0;
  scale.build(true);
  EXPECT_EQ(textsOf(scale), (std::vector<std::string>{"a", "d", "g", "j", "m", "p", "u"}));

  fill({"only"});
  scale.build(true);
  EXPECT_EQ(labelsOf(scale), (std::vector<Label>{{100.0, "only"}}));
}

TEST_F(RulerScaleList, ListTextsReplaceNumbers)
{
  fill({"a", "b", "c", "d", "e"});
  zan::CValueList* l = list;
  EXPECT_EQ(text(zan::formatRulerValue(false, "%.0f", l, 0.0, 0.0, 4.0)), "a");
  EXPECT_EQ(text(zan::formatRulerValue(false, "%.0f", l, 2.4, 0.0, 4.0)), "c");
  EXPECT_EQ(text(zan::formatRulerValue(false, "%.0f", l, 2.5, 0.0, 4.0)), "d"); // half away from zero
  EXPECT_EQ(text(zan::formatRulerValue(false, "%.0f", l, 99.0, 0.0, 4.0)), "e");
  EXPECT_EQ(text(zan::formatRulerValue(false, "%.0f", l, -9.0, 0.0, 4.0)), "a");
  EXPECT_EQ(text(zan::formatRulerValue(false, "%.0f", l, 3.0, 1.0, 1.0)), "a");

  // The automatic layout names its end labels through the list too.
  CRulerScale scale;
  vertical(scale, 0.0, 4.0, "%.0f");
  bind(scale);
  scale.build(true);
  EXPECT_EQ(textsOf(scale), (std::vector<std::string>{"e", "a"}));
}

} // namespace
