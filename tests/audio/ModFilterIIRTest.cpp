// The IIR filter module over a small generator array (0 bypass, 1 Magnus
// peaking, 2 RBJ low shelf): sections from the array, pass-through where no
// section runs, a type change restarting from silence, values a generator
// cannot realise keeping the previous filter, and a "gen-array" naming
// nothing.

#include "Sources/Audio/Filters/AudioFilterGen.h"
#include "Sources/Audio/Processes/ModFilterIIR.h"
#include "Sources/Core/Runtime/Console.h"
#include "tests/audio/TerminalTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zantest {
namespace {

// A direct-form biquad from zero state, as the blocks compute it.
struct ModelBiquad
{
  explicit ModelBiquad(const std::vector<double>& c) : c(c) {}
  double step(double x)
  {
    const double w = (x - c[4] * w2) - c[3] * w1;
    const double y = c[0] * w + c[1] * w1 + c[2] * w2;
    w2 = w1;
    w1 = w;
    return y;
  }
  std::vector<double> c;
  double w1 = 0, w2 = 0;
};

class FilterIIRTest : public TerminalWorld
{
protected:
  void SetUp() override
  {
    TerminalWorld::SetUp();
    addShared("audio:fltgen-bypass", "bypass", {});
    addShared("audio:fltgen-magnus", "peak", {{"type", "1"}});
    addShared("audio:fltgen-rbj", "shelf",
              {{"type", "7"}, {"is-q", "false"}, {"is-type2", "false"}, {"is-inverted", "false"}, {"is-gain-q", "false"}});
    zan::CObject* array = nullptr;
    ASSERT_EQ(firstLine(shared->addChild(array, "audio:fltgen-array", "std", false)), "");
    const char* gens[] = {"shared::bypass", "shared::peak", "shared::shelf"};
    for (int i = 0; i < 3; ++i) {
      zan::CObject* item = nullptr;
      ASSERT_EQ(firstLine(array->addChild(item, "audio:fltgen-array-item", ("i" + std::to_string(i)).c_str(), false)), "");
      ASSERT_EQ(firstLine(item->setAttribute("index", std::to_string(i).c_str(), false)), "");
      ASSERT_EQ(firstLine(item->setAttribute("fltgen", gens[i], false)), "");
      ASSERT_EQ(firstLine(item->init()), "");
    }
    ASSERT_EQ(firstLine(array->init()), "");
    ASSERT_EQ(firstLine(array->initChilds()), "");
  }

  void make(const char* genArray = "shared::std", const char* type = "1", const std::string& name = "eq")
  {
    zan::CObject* def = definition("audio:modFilterIIR", name.c_str(), {{"gen-array", genArray}});
    param(def, 0, "index", type);
    param(def, 1, "freq", "1000");
    param(def, 2, "gain", "2");
    param(def, 3, "bw", "1");
    eq = create(def, ("plugin." + name).c_str());
    in = eq->addInputLink(0, 0);
    setLanes(in, {{0}}, 48000.0);
    out = reader(eq);
  }

  // The coefficients the generator of type designs for the current values.
  std::vector<double> designed(const char* gen, double freq, double gain, double bw)
  {
    zan::CFilterNameMap names;
    names.findOrAdd(zan::CString("freq"))->value = 0;
    names.findOrAdd(zan::CString("gain"))->value = 1;
    names.findOrAdd(zan::CString("bw"))->value = 2;
    const double values[3] = {freq, gain, bw};
    zan::CFilterPoints points;
    dynamic_cast<zan::CAudioFilterGen*>(shared->findChild(gen))
        ->generateFilter(points, {&names, 3, values}, nullptr, 48000.0);
    std::vector<double> c(5);
    if (points.count() == 1)
      points[0].copyCoefficients(c.data());
    return c;
  }

  // One block of n samples of a fixed pseudo-random signal.
  ReadBlock block(uint32_t n, const double** input = nullptr)
  {
    feedLink(in, pool, n, [this](uint32_t, uint32_t) {
      seed = seed * 1103515245u + 12345u;
      return double(int32_t(seed)) / 2147483648.0;
    });
    if (input)
      *input = in->record(0).buffer;
    eq->process();
    return readBlock(out);
  }

  // The signal block() feeds next, for models.
  std::vector<double> nextSignal(uint32_t n) const
  {
    uint32_t s = seed;
    std::vector<double> v(n);
    for (double& x : v) {
      s = s * 1103515245u + 12345u;
      x = double(int32_t(s)) / 2147483648.0;
    }
    return v;
  }

  zan::CAudioProcessBase* eq = nullptr;
  zan::CAudioProcessLink* in = nullptr;
  TestLeaf* out = nullptr;
  uint32_t seed = 1;
};

TEST_F(FilterIIRTest, SectionsFromTheArrayAndATypeChangeRestartsFromSilence)
{
  make();
  ModelBiquad peak(designed("peak", 1000, 2, 1));
  const std::vector<double> x = nextSignal(64);
  const ReadBlock first = block(64);
  for (int i = 0; i < 64; ++i)
    EXPECT_NEAR(first.lanes[0][i], peak.step(x[i]), 1e-12) << i;

  setParam("plugin.eq.index", 0.0); // "Off": no section
  const double* input = nullptr;
  EXPECT_EQ(block(16, &input).buffers[0], input) << "passes its input from the next block";

  setParam("plugin.eq.index", 2.0); // the shelf, from a silent state
  ModelBiquad shelf(designed("shelf", 1000, 2, 1));
  const std::vector<double> y = nextSignal(64);
  const ReadBlock restarted = block(64);
  for (int i = 0; i < 64; ++i)
    EXPECT_NEAR(restarted.lanes[0][i], shelf.step(y[i]), 1e-12) << i;
}

TEST_F(FilterIIRTest, TypesWithoutGeneratorPassTheInputThrough)
{
  for (const char* type : {"3", "-1"}) {
    SCOPED_TRACE(type);
    make("shared::std", type, std::string("eq") + type);
    const double* input = nullptr;
    EXPECT_EQ(block(16, &input).buffers[0], input);
  }
}

TEST_F(FilterIIRTest, AFrequencyAboveHalfTheRateKeepsThePreviousFilter)
{
  make();
  ModelBiquad peak(designed("peak", 1000, 2, 1));
  for (double v : nextSignal(32))
    peak.step(v);
  block(32);
  setParam("plugin.eq.freq", 30000.0);
  const std::vector<double> x = nextSignal(32);
  const ReadBlock kept = block(32);
  for (int i = 0; i < 32; ++i)
    EXPECT_NEAR(kept.lanes[0][i], peak.step(x[i]), 1e-12) << i;
}

TEST_F(FilterIIRTest, AGenArrayNamingNoArrayIsReportedAndPassesAudio)
{
  ConsoleCapture console;
  make("shared::peak");
  const double* input = nullptr;
  EXPECT_EQ(block(16, &input).buffers[0], input);
  ASSERT_FALSE(console.lines.empty());
  EXPECT_EQ(console.lines.back(), "The 'gen-array' 'shared::peak' not found. // plugin.eq");
}

} // namespace
} // namespace zantest
