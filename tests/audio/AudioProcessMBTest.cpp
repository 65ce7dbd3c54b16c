// The multiband process: band counts from the count and crossover
// parameters, the band wiring with and without high-pass and pre processes
// (scaling leaves make every path's share visible in the output), bands
// coming and going, and the reports of init.

#include "Sources/Audio/Graph/AudioProcessMB.h"
#include "tests/audio/GraphTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace zantest {
namespace {

class MultibandTest : public GraphWorld
{
protected:
  // A multiband definition "name" (module gain 1) with a low-pass of gain 2
  // and, when asked, a high-pass of gain 3 and a pre process of gain 5.
  zan::CObject* multiband(const char* name, bool highPass, bool pre, DefAttrs more = {})
  {
    zan::CObject* defs = addDef(root, "core:object", (std::string(name) + "-defs").c_str());
    addDef(defs, "test:mul-def", "lp", {{"gain", "2"}});
    addDef(defs, "test:mul-def", "hp", {{"gain", "3"}});
    addDef(defs, "test:mul-def", "pre", {{"gain", "5"}});
    DefAttrs attributes = {{"gain", "1"},
                           {"is-multiband", "true"},
                           {"multiband-freq-param", "freqs"},
                           {"multiband-count-param", "count"},
                           {"multiband-lp", "^lp"}};
    if (highPass)
      attributes.emplace_back("multiband-hp", "^hp");
    if (pre)
      attributes.emplace_back("multiband-pre", "^pre");
    for (const auto& a : more)
      attributes.push_back(a);
    addDef(defs, "test:mul-def", name, attributes);
    EXPECT_EQ(initTree(defs), "");
    return defs->findChild(name);
  }

  zan::CAudioProcessMB* mb() { return static_cast<zan::CAudioProcessMB*>(graph.get()); }
};

TEST_F(MultibandTest, BandCountFollowsTheCountAndTheRisingCrossoversBelowHalfTheRate)
{
  const struct
  {
    const char* count;
    const char* freqs;
    int32_t bands;
  } cases[] = {
      {"4", "2,10,50", 4}, {"4", "2,1.5,50", 2}, {"4", "2,300", 2},   {"0", "2,10", 1},
      {"1", "2,10", 1},    {"2", "2,10,50", 2},  {"3.5", "2,10,50", 4}, {"4", "-0.05,1", 1},
  };
  // At a hundredth of 44.1 kHz and of the crossovers (200, 1000, 5000 Hz ...),
  // within the test parameters' range of +-1000.
  const double rate = 441.0;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.count) + " / " + c.freqs);
    const std::string name = "mb" + std::to_string(n++);
    floatParam(("plugin." + name + ".count").c_str(), c.count);
    floatParam(("plugin." + name + ".freqs").c_str(), c.freqs);
    ASSERT_EQ(build(multiband(name.c_str(), false, false), ("plugin." + name).c_str(), {0, 1}, rate), "");
    // Without a high-pass every band's low-pass takes the whole input; one
    // band alone takes it directly.
    EXPECT_TRUE(rampTimes(ramp(), c.bands == 1 ? 1.0 : 2.0 * c.bands));
    ASSERT_EQ(mb()->bandCount(), c.bands);
    for (int32_t b = 0; b < c.bands; ++b) {
      EXPECT_EQ(mb()->band(b).module->getElement(), b);
      EXPECT_EQ(text(mb()->band(b).module->getFullName()), "plugin." + name + ".mod");
    }
    if (c.bands == 1) {
      EXPECT_EQ(mb()->runList().count(), 1) << "the module alone";
    }
    graph->disconnect();
    graph.reset();
    reader.reset();
  }
}

TEST_F(MultibandTest, HighPassChainsFeedTheNextBandAndBandsComeAndGo)
{
  for (const bool pre : {false, true}) {
    SCOPED_TRACE(pre ? "with pre" : "without pre");
    const std::string name = pre ? "mbp" : "mbh";
    zan::CAudioParam* count = floatParam(("plugin." + name + ".count").c_str(), "3");
    floatParam(("plugin." + name + ".freqs").c_str(), "200,1000,5000");
    ASSERT_EQ(build(multiband(name.c_str(), true, pre), ("plugin." + name).c_str()), "");
    // band 0: lp(x); band 1: lp(hp(x)); band 2: hp(hp(x)) straight to its module.
    const double p = pre ? 5.0 : 1.0;
    EXPECT_TRUE(rampTimes(ramp(), 2 * p + 6 * p + 9));
    ASSERT_EQ(mb()->bandCount(), 3);
    EXPECT_EQ(mb()->band(2).lowPass[0], nullptr) << "the last band has no splitters";
    EXPECT_NE(mb()->band(1).highPass[0], nullptr);
    const struct
    {
      double count;
      double factor;
    } steps[] = {{2, 2 * p + 3}, {1, 1}, {3, 2 * p + 6 * p + 9}, {4, 2 * p + 6 * p + 18 * p + 27}, {2, 2 * p + 3}};
    for (const auto& s : steps) {
      count->setValue(0, nullptr, nullptr, s.count);
      runSubBlock();
      EXPECT_TRUE(rampTimes(ramp(), s.factor)) << s.count << " bands";
    }
    graph->disconnect();
    graph.reset();
    reader.reset();
  }
}

TEST_F(MultibandTest, InitReports)
{
  const struct
  {
    DefAttrs attributes;
    const char* line;
  } cases[] = {
      {{{"multiband-freq-param", ""}}, "No 'multiband-freq-param' attribute defined."},
      {{{"multiband-count-param", ""}}, "No 'multiband-count-param' attribute defined."},
      {{{"multiband-lp", ""}}, ""},
      {{{"multiband-lp", "^nothing"}}, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "bad" + std::to_string(n++);
    zan::CObject* def = multiband(name.c_str(), false, false, c.attributes);
    const std::string line = build(def, ("plugin." + name).c_str());
    if (*c.line) {
      EXPECT_EQ(line, c.line);
    } else {
      EXPECT_NE(line.find("multiband-lp"), std::string::npos) << line;
    }
    if (graph)
      graph->disconnect();
    graph.reset();
    reader.reset();
  }
}

} // namespace
} // namespace zantest
