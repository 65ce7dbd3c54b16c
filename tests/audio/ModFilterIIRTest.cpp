// The IIR filter module over the equaliser's generator array (0 Off,
// 1 Magnus peaking, 2 and 3 RBJ shelves, 4 and 5 RBJ passes): sections from
// the array, pass-through where no section runs, a type change restarting
// from silence, a value step gliding through the blocks' fade, a type
// change cut short by a reset, values a generator cannot realise keeping
// the previous filter, the product's default bands, and a "gen-array"
// naming nothing.

#include "Sources/Audio/Filters/AudioFilterGenArray.h"
#include "Sources/Audio/Processes/ModFilterIIR.h"
#include "Sources/Core/Runtime/Console.h"
#include "tests/audio/EqualiserTestUtil.h"
#include "tests/audio/SignalTestUtil.h"
#include "tests/audio/TerminalTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace zantest {
namespace {

constexpr double kPi = 3.14159265358979323846;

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
    ASSERT_EQ(addEqualiserGenerators(shared), "");
    ASSERT_EQ(firstLine(root->findObjectChecked(generators, kEqualiserArray)), "");
  }

  // One band: the module with its input link and a reader of its output.
  struct Band
  {
    zan::CAudioProcessBase* process;
    zan::CAudioProcessLink* in;
    TestLeaf* out;
  };

  // "gain" is linear here, as the generators read it. fadedTypes: a type
  // change fades between two prepared copies of the band, as in the product.
  Band band(const std::string& name, const char* type, const char* freq, const char* gain, const char* bw,
            double rate = 48000.0, const char* genArray = kEqualiserArray, bool fadedTypes = false)
  {
    DefAttrs attributes = {{"gen-array", genArray}};
    DefAttrs typeAlloc;
    if (fadedTypes) {
      attributes.emplace_back("xfade-length", "0.015");
      typeAlloc.emplace_back("is-smooth-update", "true");
    }
    zan::CObject* def = definition("audio:modFilterIIR", name.c_str(), attributes);
    param(def, 0, "index", type, typeAlloc);
    param(def, 1, "freq", freq);
    param(def, 2, "gain", gain);
    param(def, 3, "bw", bw);
    Band b;
    b.process = create(def, ("plugin." + name).c_str());
    b.in = b.process->addInputLink(0, 0);
    setLanes(b.in, {{0}}, rate);
    b.out = reader(b.process);
    return b;
  }

  // A peaking band at 1 kHz, gain 2, one octave wide.
  void make(const char* genArray = kEqualiserArray, const char* type = "1", const std::string& name = "eq",
            double rate = 48000.0)
  {
    const Band b = band(name, type, "1000", "2", "1", rate, genArray);
    eq = b.process;
    in = b.in;
    out = b.out;
  }

  // The coefficients the generator of type designs for these values.
  std::vector<double> designed(int32_t type, double freq, double gain, double bw, double rate = 48000.0)
  {
    zan::CFilterNameMap names;
    names.findOrAdd(zan::CString("freq"))->value = 0;
    names.findOrAdd(zan::CString("gain"))->value = 1;
    names.findOrAdd(zan::CString("bw"))->value = 2;
    const double values[3] = {freq, gain, bw};
    zan::CFilterPoints points;
    generators->getGen(type)->generateFilter(points, {&names, 3, values}, nullptr, rate);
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

  // x through a band in blocks of n (the last one shorter).
  std::vector<double> filter(const Band& b, const std::vector<double>& x, uint32_t n)
  {
    std::vector<double> y;
    for (size_t at = 0; at < x.size(); at += n) {
      const uint32_t m = uint32_t(std::min(size_t(n), x.size() - at));
      feedLink(b.in, pool, m, [&](uint32_t, uint32_t i) { return x[at + i]; });
      b.process->process();
      const ReadBlock r = readBlock(b.out);
      y.insert(y.end(), r.lanes[0].begin(), r.lanes[0].end());
    }
    return y;
  }

  zan::CAudioFilterGenArray* generators = nullptr;
  zan::CAudioProcessBase* eq = nullptr;
  zan::CAudioProcessLink* in = nullptr;
  TestLeaf* out = nullptr;
  uint32_t seed = 1;
};

TEST_F(FilterIIRTest, SectionsFromTheArrayAndATypeChangeRestartsFromSilence)
{
  make();
  // The next block is the section of type from a silent state.
  auto expectFromSilence = [this](int32_t type) {
    ModelBiquad section(designed(type, 1000, 2, 1));
    const std::vector<double> x = nextSignal(64);
    const ReadBlock b = block(64);
    for (int i = 0; i < 64; ++i)
      EXPECT_NEAR(b.lanes[0][i], section.step(x[i]), 1e-12) << "type " << type << ", sample " << i;
  };
  expectFromSilence(1);

  setParam("plugin.eq.index", 0.0); // "Off": no section
  const double* input = nullptr;
  EXPECT_EQ(block(16, &input).buffers[0], input) << "passes its input from the next block";

  setParam("plugin.eq.index", 1.0); // back to Peaking
  expectFromSilence(1);
  setParam("plugin.eq.index", 2.0); // the low shelf
  expectFromSilence(2);
}

TEST_F(FilterIIRTest, TypesWithoutGeneratorPassTheInputThrough)
{
  for (const char* type : {"6", "-1"}) {
    SCOPED_TRACE(type);
    make(kEqualiserArray, type, std::string("eq") + type);
    const double* input = nullptr;
    EXPECT_EQ(block(16, &input).buffers[0], input);
  }
}

// A step of "freq" glides over 25 ms as two sections side by side: the one
// that stays keeps its state while its coefficients move from the old set to
// the new, the other runs the old set on a copy of the state taken at the
// step, and the output crossfades from the second to the first along the
// raised cosine, within a block and across blocks.
TEST_F(FilterIIRTest, AStepOfFreqGlidesOver25MillisecondsAsTwoSectionsSideBySide)
{
  struct Case
  {
    double rate;
    int32_t length;
  };
  for (const Case& c : {Case{44100, 1103}, Case{48000, 1200}}) {
    SCOPED_TRACE(c.rate);
    const std::string name = "eq" + std::to_string(int(c.rate));
    make(kEqualiserArray, "1", name, c.rate);
    const std::vector<double> from = designed(1, 1000, 2, 1, c.rate), to = designed(1, 1100, 2, 1, c.rate);
    ModelBiquad stays(from);
    for (int k = 0; k < 3; ++k) {
      const std::vector<double> x = nextSignal(100);
      const ReadBlock b = block(100);
      for (int i = 0; i < 100; ++i)
        ASSERT_NEAR(b.lanes[0][i], stays.step(x[i]), 1e-12) << i;
    }

    setParam(("plugin." + name + ".freq").c_str(), 1100);
    ModelBiquad old = stays;
    std::vector<double> expected, got;
    for (int32_t at = 0; at < 2000; at += 256) {
      const std::vector<double> x = nextSignal(256);
      const ReadBlock b = block(256);
      got.insert(got.end(), b.lanes[0].begin(), b.lanes[0].end());
      for (int32_t i = 0; i < 256; ++i) {
        const int32_t j = at + i;
        if (j >= c.length) {
          stays.c = to;
          expected.push_back(stays.step(x[size_t(i)]));
          continue;
        }
        const double cosine = 0.5 * std::cos(j * kPi / c.length);
        const double gNew = 0.5 - cosine, gOld = 0.5 + cosine;
        for (int k = 0; k < 5; ++k)
          stays.c[size_t(k)] = gOld * from[size_t(k)] + gNew * to[size_t(k)];
        expected.push_back(gNew * stays.step(x[size_t(i)]) + gOld * old.step(x[size_t(i)]));
      }
    }
    // The weights come from a recurrence in the blocks, from the cosine here.
    const double tolerance = 1e-10 * peak(expected);
    for (size_t i = 0; i < expected.size(); ++i)
      ASSERT_NEAR(got[i], expected[i], tolerance) << "sample " << i << " of the glide";
  }
}

// After a reset nothing sounds, so a value change is the new filter at once,
// from silence, without a glide.
TEST_F(FilterIIRTest, AfterAResetAValueChangeIsAtOnce)
{
  make(kEqualiserArray, "1", "eqr", 48000);
  block(256);
  eq->reset();
  setParam("plugin.eqr.freq", 1100);
  ModelBiquad now(designed(1, 1100, 2, 1, 48000));
  const std::vector<double> x = nextSignal(256);
  const ReadBlock b = block(256);
  for (int i = 0; i < 256; ++i)
    ASSERT_NEAR(b.lanes[0][i], now.step(x[i]), 1e-12) << i;
}

// A type change that comes while the last one still fades waits for that
// fade's end; a reset ends it early and makes the waiting change: the band
// heard next is the last type, from silence.
TEST_F(FilterIIRTest, AfterAResetTheTypeThatWaitedForAFadeIsHeard)
{
  const Band b = band("eqt", "1", "1000", "2", "1", 48000, kEqualiserArray, true);
  eq = b.process;
  in = b.in;
  out = b.out;
  block(256);
  setParam("plugin.eqt.index", 2.0); // the low shelf, fading in
  block(256);
  setParam("plugin.eqt.index", 3.0); // the high shelf, waiting
  block(64);
  eq->reset();
  ModelBiquad now(designed(3, 1000, 2, 1));
  const std::vector<double> x = nextSignal(256);
  const ReadBlock r = block(256);
  for (int i = 0; i < 256; ++i)
    ASSERT_NEAR(r.lanes[0][i], now.step(x[i]), 1e-12) << i;
}

// The product's default bands in series, at 0 dB (gain 1): the shelves at
// 121 and 3300 Hz are flat and the Peaking band at 641 Hz designs its unity
// gain at 0.999, so the response is that dip and nothing else.
TEST_F(FilterIIRTest, TheProductsDefaultBandsAreFlatButForThe0999PeakAt641Hz)
{
  const double rate = 48000;
  const Band bands[] = {band("band0", "2", "121", "1", "2.62"), band("band1", "1", "641", "1", "4.82"),
                        band("band2", "3", "3300", "1", "2.62")};
  std::vector<double> response(size_t(rate), 0.0);
  response[0] = 1;
  for (const Band& b : bands)
    response = filter(b, response, 256);
  ASSERT_EQ(response.size(), size_t(rate));

  const std::vector<double> dip = designed(1, 641, 1, 4.82);
  auto at = [&](const std::vector<double>& h, double f) {
    std::complex<double> sum = 0;
    for (size_t n = 0; n < h.size(); ++n)
      sum += h[n] * std::polar(1.0, -2 * kPi * f * double(n) / rate);
    return std::abs(sum);
  };
  auto designedAt = [&](double f) {
    const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / rate), z2 = z1 * z1;
    return std::abs((dip[0] + dip[1] * z1 + dip[2] * z2) / (1.0 + dip[3] * z1 + dip[4] * z2));
  };
  EXPECT_NEAR(at(response, 641), 0.999, 1e-6);
  for (int32_t i = 0; i < 40; ++i) {
    const double f = 20 * std::pow(21000.0 / 20, i / 39.0);
    const double h = at(response, f);
    EXPECT_NEAR(h, designedAt(f), 1e-9) << f << " Hz";
    EXPECT_GE(h, 0.999 - 1e-6) << f << " Hz";
    EXPECT_LE(h, 1 + 1e-9) << f << " Hz";
  }
}

TEST_F(FilterIIRTest, AFrequencyAboveHalfTheRateKeepsThePreviousFilter)
{
  make();
  ModelBiquad peak(designed(1, 1000, 2, 1));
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
  make("shared::eqtest.peak_magnusB");
  const double* input = nullptr;
  EXPECT_EQ(block(16, &input).buffers[0], input);
  ASSERT_FALSE(console.lines.empty());
  EXPECT_EQ(console.lines.back(), "The 'gen-array' 'shared::eqtest.peak_magnusB' not found. // plugin.eq");
}

} // namespace
} // namespace zantest
