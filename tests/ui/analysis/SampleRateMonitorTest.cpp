// The sample-rate monitor: the host rate from the interface client, the
// oversampling of the two quality parameters, "update" only on a change.

#include "Sources/UI/Analysis/SampleRateMonitor.h"
#include "Sources/UI/Logic/UIParam.h"
#include "tests/ui/analysis/AnalysisTestUtil.h"

#include <gtest/gtest.h>

namespace {

using analysistest::EventCounter;
using zantest::firstLine;

class SampleRateMonitorTest : public analysistest::AnalysisWorld
{
protected:
  void SetUp() override
  {
    AnalysisWorld::SetUp();
    // Both quality parameters run from -40 to 40 with default 0.
    describedParam("plugin.modMain.quality", "Quality", "-40", "40", "0", "shared::real", true);
    describedParam("plugin.modMain.host-quality", "Host quality", "-40", "40", "0", "shared::real", true);
    quality = bridge("quality-bridge", "plugin.modMain.quality");
    hostQuality = bridge("host-quality-bridge", "plugin.modMain.host-quality");
  }

  // A monitor made at the client's current rate; its "update" counted from
  // the start.
  zan::CSampleRateMonitor* monitor(bool withQuality)
  {
    std::vector<std::pair<const char*, const char*>> params;
    if (withQuality)
      params = {{"quality-param", "ui.quality-bridge"}, {"host-quality-param", "ui.host-quality-bridge"}};
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(ui->addChild(made, "test:sample-rate-monitor", "monitor", false)), "");
    // The counter is attached before init, so the "update" from the first reading is counted.
    updates = counter(made, "update");
    set(made, "interface-client", "^interface-client", false);
    EXPECT_EQ(firstLine(made->init()), "");
    for (const auto& p : params)
      uiParam(made, p.first, {{"bridge", p.second}, {"element", "0"}});
    EXPECT_EQ(firstLine(made->initChilds()), "");
    return dynamic_cast<zan::CSampleRateMonitor*>(made);
  }

  void setQuality(double q, double hq)
  {
    quality->setPlainValues(0, 0, value(q));
    hostQuality->setPlainValues(0, 0, value(hq));
  }

  zan::CParamBridge* quality = nullptr;
  zan::CParamBridge* hostQuality = nullptr;
  EventCounter* updates = nullptr;
};

TEST_F(SampleRateMonitorTest, HostRateWithoutQualityParameters)
{
  sendSampleRate(48000.0);
  zan::CSampleRateMonitor* m = monitor(false);
  EXPECT_EQ(m->getHostRate(), 48000.0);
  EXPECT_EQ(m->getEffectiveRate(), 48000.0);
  EXPECT_EQ(updates->take(), 1); // the first reading always tells
  // The same rate again sends no update; a new rate does.
  sendSampleRate(48000.0);
  EXPECT_EQ(updates->take(), 0);
  sendSampleRate(96000.0);
  EXPECT_EQ(m->getEffectiveRate(), 96000.0);
  EXPECT_EQ(updates->take(), 1);
}

TEST_F(SampleRateMonitorTest, QualityValuesChooseTheFactor)
{
  struct Case
  {
    double q, hq, factor;
  };
  // Each pair of quality and host quality multiplies the 48000 host rate by a power of two. Large
  // values of either sign end at the cap 2^16 = 65536.
  const Case cases[] = {
      {3, 0, 4}, {1, 0, 1}, {0, 2, 4}, {3, -1, 2}, {0, 0, 1}, {2.5, 0, 4}, // 2.5 rounds to 3
      {0, -3, 8},
      // Shifts past 16 are held at 16: 2^31 and more would not fit.
      {32, 0, 65536}, {0, 40, 65536}, {0, -40, 65536},
  };
  sendSampleRate(48000.0);
  zan::CSampleRateMonitor* m = monitor(true);
  for (const Case& c : cases) {
    setQuality(c.q, c.hq);
    // Only the effective rate moves with the quality values; the host rate stays at the client's
    // 48000.
    EXPECT_EQ(m->getHostRate(), 48000.0) << c.q << " " << c.hq;
    EXPECT_EQ(m->getEffectiveRate(), 48000.0 * c.factor) << c.q << " " << c.hq;
  }
  updates->take();
  // The table ended at (0, -40), so (3, 0) is a change and sends one update; repeating it sends
  // none.
  setQuality(3, 0);
  EXPECT_EQ(updates->take(), 1);
  setQuality(3, 0);
  EXPECT_EQ(updates->take(), 0);
  // The cap also holds for the integer limits.
  EXPECT_EQ(zan::CSampleRateMonitor::oversamplingFactor(INT32_MAX, 0), 65536u);
  EXPECT_EQ(zan::CSampleRateMonitor::oversamplingFactor(0, -INT32_MAX), 65536u);
}

TEST_F(SampleRateMonitorTest, InactiveQualityParameterReturnsToTheHostRate)
{
  sendSampleRate(44100.0);
  zan::CSampleRateMonitor* m = monitor(true);
  setQuality(3, 0);
  EXPECT_EQ(m->getEffectiveRate(), 4 * 44100.0);
  updates->take();
  set(hostQuality, "param", "plugin.modMain.nothing-here");
  pull();
  EXPECT_FALSE(dynamic_cast<zan::CUIParam*>(m->findChild("host-quality-param"))->isActive());
  EXPECT_EQ(m->getEffectiveRate(), 44100.0);
  EXPECT_EQ(updates->take(), 1);
  // A host rate change still reaches it.
  sendSampleRate(88200.0);
  EXPECT_EQ(m->getEffectiveRate(), 88200.0);
  EXPECT_EQ(updates->take(), 1);
}

TEST_F(SampleRateMonitorTest, MissingClientLeavesTheRatesAlone)
{
  zan::CObject* made = nullptr;
  ASSERT_EQ(firstLine(ui->addChild(made, "test:sample-rate-monitor", "lost", false)), "");
  set(made, "interface-client", "^no-client-here", false);
  EXPECT_EQ(firstLine(made->init()), "");
  auto* m = dynamic_cast<zan::CSampleRateMonitor*>(made);
  // With no client found, init still succeeds. Both rates read -1, and a rate-change call returns
  // no error and changes nothing.
  EXPECT_EQ(m->getHostRate(), -1.0);
  EXPECT_EQ(firstLine(m->onSampleRateChange()), "");
  EXPECT_EQ(m->getEffectiveRate(), -1.0);
}

} // namespace
