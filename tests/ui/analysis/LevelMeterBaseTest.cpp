// The level meter model: sums over the first listener's channels (surround
// weights, combo modes), value formatting, the export to a value list,
// thresholds per group, source events and the required listener.

#include "Sources/UI/Analysis/AnalysisMath.h"
#include "Sources/UI/Analysis/LevelMeterBase.h"
#include "Sources/UI/Analysis/LevelMeterListener.h"
#include "Sources/UI/Lists/ValueList.h"
#include "tests/ui/analysis/AnalysisTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using analysistest::Meter;
using zantest::firstLine;
using zantest::text;
using Strings = std::vector<std::string>;

class LevelMeterBaseTest : public analysistest::AnalysisWorld
{
protected:
  void SetUp() override
  {
    AnalysisWorld::SetUp();
    makeMeterWorld();
  }

  zan::CLevelMeterBase* meter(const Attrs& attrs, int listenerCount = 1, std::string* failure = nullptr)
  {
    Attrs all = {{"is-root-view", "1"}, {"group-selector", "ui.groups"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    std::vector<Attrs> listeners(size_t(listenerCount), listenerAttrs());
    auto* owner = meterOwner(all, listeners, failure, "test:level-meter");
    (void)owner; // the recording owner type does not apply here
    return dynamic_cast<zan::CLevelMeterBase*>(editor.top->findChild("meter"));
  }

  zan::CValueList* valueList(const char* name, std::vector<const char*> items, zan::CObject* parent = nullptr)
  {
    auto* list = dynamic_cast<zan::CValueList*>(makeIn(parent ? parent : editor.top, name, "ui:value-list-manual", {}));
    zan::CStringArray texts;
    for (const char* item : items)
      texts.add(item);
    EXPECT_EQ(firstLine(list->setValues(texts)), "");
    return list;
  }

  static Strings items(zan::CValueList* list)
  {
    Strings out;
    for (int32_t i = 0; i < list->items.count(); ++i)
      out.push_back(text(list->items[i]));
    return out;
  }
};

TEST_F(LevelMeterBaseTest, SurroundCombinationLeavesOutLfeAndWeighsTheSurrounds)
{
  valueList("names", {"L", "R", "LFE", "Ls", "Rs"});
  zan::CLevelMeterBase* m = meter({{"combo-mode", "rms"}, {"combo-mode-peak", "max"}, {"is-surround-combo", "1"},
                                   {"is-raw-data", "1"}, {"use-channel-routing", "1"}, {"audio-channels-names", "ui.names"},
                                   {"out-format", "%.3f"}});
  ASSERT_NE(m, nullptr);
  const double levels[] = {0.5, 0.25, 0.9, 0.125, 0.375};
  std::vector<Meter> packets;
  for (uint32_t c = 0; c < 5; ++c)
    packets.push_back({c, 0, 0, levels[c], levels[c]});
  sendMeters(packets);
  const double expected =
      std::sqrt((0.25 + 0.0625 + 1.41 * 0.125 * 0.125 + 1.41 * 0.375 * 0.375) / 4); // LFE left out
  EXPECT_DOUBLE_EQ(m->getSumLevel(), expected);
  EXPECT_EQ(m->getSumPeak(), 0.5); // LFE's 0.9 is not counted
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", expected);
  EXPECT_EQ(text(m->getAttrString("sum-value")), b);
  EXPECT_EQ(text(m->getAttrString("sum-peak")), "0.500");
}

TEST_F(LevelMeterBaseTest, MaxLevelAndMinPeakAndOnlyBandZeroByDefault)
{
  zan::CLevelMeterBase* m = meter({{"combo-mode", "max"}, {"combo-mode-peak", "min"}, {"out-format", "%.1f"}});
  sendMeters({{0, 0, 0, 0.5, 0.75}, {1, 0, 0, 0.25, 0.5}, {1, 0, 1, 1.0, 1.0}});
  EXPECT_FALSE(m->listeners[0]->bandHasData(1)); // "accept-single-band" absent: band 0 only
  EXPECT_DOUBLE_EQ(m->getSumLevel(), zan::levelToDecibels(0.375));
  EXPECT_DOUBLE_EQ(m->getSumPeak(), zan::levelToDecibels(0.5));
  EXPECT_EQ(text(m->getAttrString("sum-peak")), "-6.0");
}

TEST_F(LevelMeterBaseTest, FormatValue)
{
  struct Case
  {
    const char* format;
    double v;
    const char* expected;
  };
  const Case cases[] = {
      {"%.1f", -222.2, "-inf"}, {"%.1f", -222.1, "-222.1"}, {"%.1f", -0.04, "0.0"}, {"%.0f", -0.4, "0"},
      {"%.1f dB", -3.25, "-3.2 dB"}, {"%.1f", -0.05, "-0.1"},
      {"%s", 1.0, ""}, {"%f %f", 1.0, ""}, // a format that would read more than one double is refused
      {"%040.30f", 1.0, "000000001.000000000000000000000"}, // at most 31 characters
  };
  for (const Case& c : cases) {
    zan::CLevelMeterBase* m = meter({{"combo-mode", "max"}, {"combo-mode-peak", "max"}, {"out-format", c.format}});
    EXPECT_EQ(text(m->formatValue(c.v)), c.expected) << c.format << " " << c.v;
    zan::CObject::destroyObject(m);
  }
}

TEST_F(LevelMeterBaseTest, ExportsChannelValuesAndSharesThemWithinAGroup)
{
  zan::CValueList* out = valueList("out", {});
  zan::CObject* made = nullptr;
  ASSERT_EQ(firstLine(editor.top->addChild(made, "test:level-meter", "meter", false)), "");
  for (const auto& a : Attrs{{"is-root-view", "1"}, {"group-selector", "ui.groups"}, {"combo-mode", "max"},
                             {"combo-mode-peak", "max"}, {"out-format", "%.1f"}, {"out-value-list", "ui.out"},
                             {"is-always-show-all-channels", "1"}})
    set(made, a.first, a.second.c_str(), false);
  ASSERT_EQ(firstLine(made->init()), "");
  zan::CObject* listener = nullptr;
  ASSERT_EQ(firstLine(made->addChild(listener, "test:level-meter-listener", "listener", false)), "");
  for (const auto& a : listenerAttrs())
    set(listener, a.first, a.second.c_str(), false);
  ASSERT_EQ(firstLine(listener->init()), "");
  zan::CValueList* groups = valueList("group-per-channel-values", {}, listener);
  ASSERT_EQ(firstLine(listener->initChilds()), "");
  ASSERT_EQ(firstLine(made->initChilds()), "");

  zan::CStringArray g;
  for (const char* t : {"0", "1", "0"})
    g.add(t);
  ASSERT_EQ(firstLine(groups->setValues(g)), "");
  sendMeters({{0, 0, 0, 1.0, 1.0}, {1, 1, 0, 0.5, 0.5}, {3, 0, 0, 0.1, 0.1}});
  // Channel 2 has no data but shares group 0 with channel 0; channel 3 lies
  // beyond the group list.
  EXPECT_EQ(items(out), (Strings{"0.0", "-6.0", "0.0", "-20.0"}));
  sendMeters({{4, 0, 0, 0.5, 0.5}});
  EXPECT_EQ(items(out).size(), 5u);
}

// Every packet publishes, but texts that stay as they are go out once; what
// someone else put in their place is replaced at the next packet.
TEST_F(LevelMeterBaseTest, UnchangedTextsAreNotPublishedAgain)
{
  zan::CValueList* out = valueList("out", {});
  zan::CLevelMeterBase* m = meter({{"combo-mode", "avg"}, {"combo-mode-peak", "max"}, {"out-format", "%.1f"},
                                   {"out-value-list", "ui.out"}});
  analysistest::EventCounter* changes = counter(out, "values-changed");
  sendMeters({{0, 0, 0, 1.0, 1.0}, {1, 0, 0, 0.5, 0.5}});
  EXPECT_EQ(changes->take(), 2);
  EXPECT_EQ(items(out), (Strings{"0.0", "-6.0"}));
  EXPECT_EQ(text(m->getAttrString("sum-value")), "-2.5");
  sendMeters({{1, 0, 0, 0.5, 0.5}, {1, 0, 0, 0.50001, 0.5}}); // -6.02 and -6.02: the same texts
  EXPECT_EQ(changes->take(), 0);
  EXPECT_DOUBLE_EQ(m->getSumLevel(), zan::levelToDecibels(0.750005));
  EXPECT_EQ(text(m->getAttrString("sum-value")), "-2.5");
  sendMeters({{1, 0, 0, 0.25, 0.25}});
  EXPECT_EQ(changes->take(), 1);
  EXPECT_EQ(items(out), (Strings{"0.0", "-12.0"}));
  EXPECT_EQ(text(m->getAttrString("sum-value")), "-4.1");

  zan::CStringArray other;
  other.add("x");
  ASSERT_EQ(firstLine(out->setValues(other)), "");
  ASSERT_EQ(firstLine(m->setAttrString("sum-value", "x", true)), "");
  ASSERT_EQ(firstLine(m->setAttrString("sum-peak", "y", true)), "");
  changes->take();
  sendMeters({{1, 0, 0, 0.25, 0.25}});
  EXPECT_EQ(changes->take(), 1);
  EXPECT_EQ(items(out), (Strings{"0.0", "-12.0"}));
  EXPECT_EQ(text(m->getAttrString("sum-value")), "-4.1");
  EXPECT_EQ(text(m->getAttrString("sum-peak")), "0.0");
}

TEST_F(LevelMeterBaseTest, ThresholdsPerGroupFromTheThresholdParameter)
{
  bridge("threshold-bridge", "plugin.modMain.mix"); // groups 0 and 1: 1,2,3 and 4,5,6
  bridge("enabled-bridge", "plugin.modMain.solo");  // single group: 0.25
  struct Case
  {
    bool enabledParam;
    bool inverse;
    std::vector<double> expected;
  };
  const Case cases[] = {{false, false, {1.0, 4.0, 1.0}}, {false, true, {-1.0, -4.0, -1.0}}, {true, false, {}}};
  for (const Case& c : cases) {
    zan::CObject* made = nullptr;
    ASSERT_EQ(firstLine(editor.top->addChild(made, "test:level-meter", "meter", false)), "");
    for (const auto& a : Attrs{{"is-root-view", "1"}, {"group-selector", "ui.groups"}, {"combo-mode", "max"},
                               {"combo-mode-peak", "max"}, {"threshold-bridge", "ui.threshold-bridge"},
                               {"is-threshold-inverse", c.inverse ? "1" : "0"}})
      set(made, a.first, a.second.c_str(), false);
    ASSERT_EQ(firstLine(made->init()), "");
    ASSERT_EQ(firstLine(made->initAttrs()), "");
    uiParam(made, "ui-param-threshold", {{"bridge", "ui.threshold-bridge"}, {"element", "0"}});
    if (c.enabledParam)
      uiParam(made, "ui-param-threshold-enabled", {{"bridge", "ui.enabled-bridge"}, {"element", "0"}});
    zan::CObject* listener = nullptr;
    ASSERT_EQ(firstLine(made->addChild(listener, "test:level-meter-listener", "listener", false)), "");
    for (const auto& a : listenerAttrs())
      set(listener, a.first, a.second.c_str(), false);
    ASSERT_EQ(firstLine(listener->init()), "");
    zan::CValueList* groups = valueList("group-per-channel-values", {}, listener);
    ASSERT_EQ(firstLine(listener->initChilds()), "");
    ASSERT_EQ(firstLine(made->initChilds()), "");
    zan::CStringArray g;
    for (const char* t : {"0", "1", "0"})
      g.add(t);
    ASSERT_EQ(firstLine(groups->setValues(g)), "");
    auto* m = dynamic_cast<zan::CLevelMeterBase*>(made);
    std::vector<double> got;
    for (const auto& entry : m->getThresholds())
      got.push_back(entry.value);
    EXPECT_EQ(got, c.expected) << c.enabledParam << c.inverse;
    if (!c.expected.empty()) {
      EXPECT_EQ(m->getCurrentThreshold(), 2); // the last entry of the selected group 0
    }
    zan::CObject::destroyObject(made);
  }
}

TEST_F(LevelMeterBaseTest, SourceEventsSuspendAndGroupChangeResumes)
{
  zan::CLevelMeterBase* m = meter({{"combo-mode", "max"}, {"combo-mode-peak", "max"}}, 2);
  zan::CObject* source = add(editor.top, "source");
  set(source, "is-active", "1");
  struct Case
  {
    const char* state; // null: absent
    bool suspended;
  };
  const Case cases[] = {{nullptr, true}, {"true", false}, {"false", true}, {"maybe", true}, {"1", false}};
  for (const Case& c : cases) {
    zan::CAttrList p;
    p.findOrInsert("source")->value.setString("ui.source");
    if (c.state)
      p.findOrInsert("state")->value.setString(c.state);
    ASSERT_EQ(firstLine(m->runEvent("source-state", p)), "");
    for (zan::CLevelMeterListener* l : m->listeners)
      EXPECT_EQ(l->isSuspended(), c.suspended) << (c.state ? c.state : "absent");
  }
  zan::CAttrList p;
  p.findOrInsert("source")->value.setString("ui.source");
  ASSERT_EQ(firstLine(m->runEvent("source-state", p)), "");
  sendMeters({{0, 0, 0, 0.5, 0.5}});
  EXPECT_EQ(m->listeners[0]->getChannelCount(), 0); // suspended: nothing taken
  zan::CAttrList none;
  ASSERT_EQ(firstLine(m->runEvent("group-change", none)), "");
  EXPECT_EQ(source->getAttrInt("is-active"), 0);
  EXPECT_FALSE(m->listeners[1]->isSuspended());
  sendMeters({{0, 0, 0, 0.5, 0.5}});
  EXPECT_EQ(m->listeners[0]->getChannelCount(), 1);
}

TEST_F(LevelMeterBaseTest, WithoutListenerOrWithABadComboModeInitFails)
{
  std::string failure;
  meter({{"combo-mode", "max"}, {"combo-mode-peak", "max"}}, 0, &failure);
  EXPECT_NE(failure.find("At least one listener object is required."), std::string::npos) << failure;
  zan::CObject::destroyObject(editor.top->findChild("meter"));
  meter({{"combo-mode", "loud"}, {"combo-mode-peak", "max"}}, 1, &failure);
  EXPECT_NE(failure.find("Invalid combo mode."), std::string::npos) << failure;
}

} // namespace
