// The min-max range: from its attributes, from one parameter's display
// range, from two parameters' values; its events; the readers' mapping.

#include "Sources/UI/Logic/MinMax.h"
#include "tests/ui/logic/UIParamTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using uiparamtest::takeEventLog;
using zantest::firstLine;

class MinMaxTest : public uiparamtest::UIParamWorld
{
protected:
  // A min-max with its UI parameter children (name and bridge), made as the
  // loader makes it, its events followed from the start.
  zan::CMinMax* minMax(const char* name, const Attrs& attrs, const std::vector<std::pair<const char*, const char*>>& params)
  {
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(ui->addChild(made, "ui:min-max", name, false)), "");
    events->follow(made, "min-max-update");
    events->follow(made, "min-max-ready");
    for (const auto& a : attrs)
      set(made, a.first, a.second.c_str(), false);
    EXPECT_EQ(firstLine(made->init()), "");
    EXPECT_EQ(firstLine(made->initAttrs()), "");
    for (const auto& p : params)
      uiParam(made, p.first, {{"bridge", p.second}, {"element", "0"}});
    EXPECT_EQ(firstLine(made->initChilds()), "");
    return dynamic_cast<zan::CMinMax*>(made);
  }
};

TEST_F(MinMaxTest, RangeParameterGivesItsDisplayRange)
{
  describedParam("plugin.modMain.freq", "Frequency", "20", "20000", "1000", "shared::real", true);
  bridge("freq-bridge", "plugin.modMain.freq");
  zan::CMinMax* m = minMax("range", {{"min", "0.0"}, {"max", "0.0"}, {"scale-power", "1.0"}},
                           {{"ui-param-param-min-max", "ui.freq-bridge"}});
  EXPECT_EQ(m->getMin(), 20.0);
  EXPECT_EQ(m->getMax(), 20000.0);
  EXPECT_EQ(m->getScalePower(), 1.0);
  EXPECT_EQ(takeEventLog(), (Strings{"min-max-update", "min-max-update", "min-max-ready"}));
  // A value change leaves the range.
  dynamic_cast<zan::CParamBridge*>(ui->findChild("freq-bridge"))->setPlainValues(0, 0, value(440.0));
  EXPECT_EQ(takeEventLog(), Strings{});
  // The parameter goes: 0..0.
  set(ui->findChild("freq-bridge"), "param", "plugin.modMain.nothing-here");
  EXPECT_FALSE(dynamic_cast<zan::CUIParam*>(m->findChild("ui-param-param-min-max"))->isActive());
  EXPECT_EQ(m->getMin(), 0.0);
  EXPECT_EQ(m->getMax(), 0.0);
  EXPECT_EQ(takeEventLog(), Strings{"min-max-update"});
}

TEST_F(MinMaxTest, AttributesAndTwoParameters)
{
  zan::CMinMax* own = minMax("own", {{"min", "-60"}, {"max", "12"}}, {});
  EXPECT_EQ(own->getMin(), -60.0);
  EXPECT_EQ(own->getMax(), 12.0);
  takeEventLog();
  set(own, "min", "-60.0");
  set(own, "scale-power", "0");
  EXPECT_EQ(takeEventLog(), Strings{});
  set(own, "max", "24");
  EXPECT_EQ(takeEventLog(), Strings{"min-max-update"});
  EXPECT_EQ(firstLine(own->updateRange()), ""); // no parameter: the attributes rule
  EXPECT_EQ(own->getMax(), 24.0);

  bridge("mix-bridge", "plugin.modMain.mix");
  // Only a minimum parameter: still the attributes.
  zan::CMinMax* half = minMax("half", {{"min", "1"}, {"max", "2"}}, {{"ui-param-min", "ui.mix-bridge"}});
  EXPECT_EQ(half->getMin(), 1.0);
  EXPECT_EQ(half->getMax(), 2.0);
  // Both: their values in display units (group 0 holds 1, 2, 3).
  zan::CMinMax* both = minMax("both", {}, {{"ui-param-min", "ui.mix-bridge"}, {"ui-param-max", "ui.mix-bridge"}});
  EXPECT_DOUBLE_EQ(both->getMin(), 1.0);
  EXPECT_DOUBLE_EQ(both->getMax(), 1.0);
  dynamic_cast<zan::CParamBridge*>(ui->findChild("mix-bridge"))->setPlainValues(0, 0, value(7.0));
  EXPECT_DOUBLE_EQ(both->getMax(), 7.0);
}

TEST_F(MinMaxTest, ReadersMapping)
{
  struct Case
  {
    double t, lo, hi, power;
    bool log;
    double expected;
  };
  const Case cases[] = {
      {0.5, 20, 20000, 1, true, std::sqrt(20.0 * 20000.0)}, // the geometric mean, 632.46
      {0.0, 20, 20000, 1, true, 20},
      {1.5, 20, 20000, 1, true, 20000},                    // limited to 1
      {0.7, 0, 20000, 1, true, 0},                          // log without a positive minimum
      {0.25, 0, 10, 2, false, 5},                          // 0.25^(1/2) = 0.5
      {-1, 0, 10, 1, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(zan::mapMinMax(c.t, c.lo, c.hi, c.power, c.log), c.expected, 1e-9 * (1 + c.expected)) << c.t;
  EXPECT_NEAR(zan::mapMinMax(0.5, 20, 20000, 1, true), 632.46, 0.005);
}

} // namespace
