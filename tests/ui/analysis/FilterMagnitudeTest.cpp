// Magnitudes of filter sections on a log grid: direct sections against a
// long-double reference, accumulation, the trig table cache, the FIR chunks
// on borrowed workers, and hostile sections and grids.

#include "Sources/Core/Runtime/WorkerThreadPool.h"
#include "Sources/UI/Analysis/FilterMagnitude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

using zan::CFilterMagnitude;
using zan::CFilterSection;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Coeffs
{
  std::vector<double> b, a;
  CFilterSection section() const
  {
    return CFilterSection{b.data(), int32_t(b.size()), a.data(), int32_t(a.size())};
  }
};

// |H(e^jw)|^2 of b over 1 + a, in long double.
long double referencePower(const Coeffs& c, long double w)
{
  std::complex<long double> num = 0, den = 1;
  for (size_t j = 0; j < c.b.size(); ++j)
    num += (long double)c.b[j] * std::polar(1.0L, -(long double)(j)*w);
  for (size_t j = 0; j < c.a.size(); ++j)
    den += (long double)c.a[j] * std::polar(1.0L, -(long double)(j + 1) * w);
  return std::norm(num) / std::norm(den);
}

struct Grid
{
  int32_t n;
  double w0, r;
  double at(int32_t k) const { return w0 * std::pow(r, k); }
};

// 20 Hz .. 20 kHz at 48 kHz.
Grid audioGrid(int32_t n)
{
  const double w0 = 2 * kPi * 20.0 / 48000.0;
  return Grid{n, w0, std::exp(std::log(1000.0) / (n - 1))};
}

struct Curve
{
  std::vector<double> power, levels;
  explicit Curve(int32_t n, double fill = 0.0) : power(n + 2, fill), levels(n + 2, fill) {}
};

// Peaking section, +6 dB at 1 kHz, Q 2, 48 kHz.
Coeffs peak()
{
  const double w = 2 * kPi * 1000.0 / 48000.0, A = std::pow(10.0, 6.0 / 40.0), alpha = std::sin(w) / 4.0;
  const double a0 = 1 + alpha / A;
  return Coeffs{{(1 + alpha * A) / a0, -2 * std::cos(w) / a0, (1 - alpha * A) / a0},
                {-2 * std::cos(w) / a0, (1 - alpha / A) / a0}};
}

struct ProcessorCount : testing::Test
{
  void TearDown() override
  {
    CFilterMagnitude::sProcessorCount = 0;
    zan::CWorkerThreadPool::releaseIdleThreads();
  }
};

} // namespace

TEST(FilterMagnitude, DirectSectionsMatchTheReference)
{
  struct Case
  {
    const char* name;
    Coeffs c;
    double expectedLevel; // NaN: compare with the reference
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"unit biquad", {{1, 0, 0}, {0, 0}}, 0.0},
      {"silent first order", {{0, 0}, {0}}, -2000.0},
      {"silent biquad", {{0, 0, 0}, {0, 0}}, -2000.0},
      {"peak biquad", peak(), nan},
      {"one-pole low-pass", {{0.1, 0.0}, {-0.9}}, nan},
      {"first-order high shelf", {{1.2, -0.7}, {-0.5}}, nan},
  };
  for (int32_t n : {1, 2, 7, 600}) {
    const Grid g = audioGrid(std::max(n, 2));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", n " + std::to_string(n));
      CFilterMagnitude eval;
      Curve out(n);
      eval.evaluateSection(c.c.section(), out.power.data(), out.levels.data(), n, true, g.w0, g.r);
      for (int32_t k = 0; k < n; ++k) {
        const double ref = std::isnan(c.expectedLevel) ? double(referencePower(c.c, g.at(k))) : 0.0;
        if (std::isnan(c.expectedLevel)) {
          EXPECT_NEAR(out.power[k], ref, 1e-12 * ref) << k;
          EXPECT_NEAR(out.levels[k], 10 * std::log10(ref), 1e-10) << k;
        } else {
          EXPECT_DOUBLE_EQ(out.levels[k], c.expectedLevel) << k;
        }
      }
      EXPECT_EQ(out.power[n], 0.0); // nothing past n
    }
  }
}

TEST(FilterMagnitude, FurtherSectionsMultiplyPowerAndAddLevels)
{
  const Grid g = audioGrid(300);
  const Coeffs p = peak();
  const Coeffs fir{{0.25, 0.5, 0.25}, {}};
  for (const Coeffs* c : {&p, &fir}) {
    CFilterMagnitude eval;
    Curve once(g.n), twice(g.n);
    eval.evaluateSection(c->section(), once.power.data(), once.levels.data(), g.n, true, g.w0, g.r);
    eval.evaluateSection(c->section(), twice.power.data(), twice.levels.data(), g.n, true, g.w0, g.r);
    eval.evaluateSection(c->section(), twice.power.data(), twice.levels.data(), g.n, false, g.w0, g.r);
    for (int32_t k = 0; k < g.n; ++k) {
      EXPECT_DOUBLE_EQ(twice.levels[k], 2 * once.levels[k]) << k;
      EXPECT_DOUBLE_EQ(twice.power[k], once.power[k] * once.power[k]) << k;
    }
  }
}

TEST(FilterMagnitude, SectionsOfOtherShapesChangeNothing)
{
  const Grid g = audioGrid(20);
  const Coeffs shapes[] = {{{1, 2, 3}, {0.1, 0.2, 0.3}}, {{1, 2}, {0.1, 0.2}}, {{1, 2, 3}, {0.5}}, {{1}, {0.5}}};
  for (const Coeffs& c : shapes) {
    CFilterMagnitude eval;
    Curve out(g.n, 7.0);
    eval.evaluateSection(c.section(), out.power.data(), out.levels.data(), g.n, true, g.w0, g.r);
    for (int32_t k = 0; k < g.n + 2; ++k)
      ASSERT_TRUE(out.power[k] == 7.0 && out.levels[k] == 7.0) << c.b.size() << "/" << c.a.size() << " at " << k;
  }
}

TEST(FilterMagnitude, TrigTablesAreRefilledOnlyWhenTheGridChanges)
{
  const Coeffs p = peak();
  const Grid g = audioGrid(200);
  CFilterMagnitude eval;
  Curve out(200);
  struct Step
  {
    int32_t n;
    double w0, r;
    int32_t fills;
  };
  const Step steps[] = {
      {50, g.w0, g.r, 1},       // first grid
      {50, g.w0, g.r, 1},       // same grid
      {1, g.w0 * 3, g.r, 1},    // a single point does not use the tables
      {50, g.w0, g.r, 1},       // still cached
      {50, g.w0 * 2, g.r, 2},   // new start
      {50, g.w0 * 2, g.r * 1.001, 3}, // new ratio
      {200, g.w0 * 2, g.r * 1.001, 4}, // new count
      {200, g.w0 * 2, g.r * 1.001, 4},
  };
  for (const Step& s : steps) {
    eval.evaluateSection(p.section(), out.power.data(), out.levels.data(), s.n, true, s.w0, s.r);
    EXPECT_EQ(eval.trigFills(), s.fills) << s.n << " " << s.w0 << " " << s.r;
    const Grid now{s.n, s.w0, s.r};
    for (int32_t k = 0; k < s.n; ++k)
      ASSERT_NEAR(out.power[k], double(referencePower(p, now.at(k))), 1e-12) << k;
  }
}

// Chunks of n points: only those whose range is not empty hold points, and
// together they cover every point once.
TEST(FilterMagnitude, ChunksCoverEveryPointOnce)
{
  for (int32_t n : {0, 1, 5, 31, 32, 33, 1000}) {
    std::vector<int32_t> owners;
    int32_t next = 0;
    for (int32_t k = 0; k < CFilterMagnitude::kFIRChunks; ++k) {
      int32_t b, e;
      CFilterMagnitude::firChunkRange(k, n, b, e);
      ASSERT_EQ(b, next) << n << " chunk " << k;
      if (e > b)
        owners.push_back(k);
      next = e;
    }
    EXPECT_EQ(next, n);
    if (n == 5) {
      EXPECT_EQ(owners, (std::vector<int32_t>{6, 12, 19, 25, 31}));
    }
  }
}

TEST_F(ProcessorCount, FIREqualsTheDTFTOnAnyNumberOfWorkers)
{
  Coeffs taps;
  for (int j = 0; j < 64; ++j)
    taps.b.push_back(std::sin(0.37 * j + 0.2) * std::exp(-0.05 * j)); // no zero of H near the grid
  struct Case
  {
    uint32_t processors;
    int32_t workers;
    int32_t points;
  };
  const Case cases[] = {{1, 0, 1000}, {2, 0, 1000}, {4, 1, 1000}, {8, 2, 1000}, {32, 8, 1000},
                        {64, 8, 1000}, {32, 8, 5},  {32, 8, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.processors) + " processors, " + std::to_string(c.points) + " points");
    CFilterMagnitude::sProcessorCount = c.processors;
    EXPECT_EQ(CFilterMagnitude::firWorkerCount(c.processors), c.workers);
    const Grid g = audioGrid(std::max(c.points, 2));
    // Accumulating onto power 1 and level 0 shows a point evaluated twice.
    Curve out(c.points, 0.0);
    std::fill(out.power.begin(), out.power.begin() + c.points, 1.0);
    CFilterMagnitude eval;
    eval.evaluateSection(taps.section(), out.power.data(), out.levels.data(), c.points, false, g.w0, g.r);
    EXPECT_EQ(eval.lastFIRWorkers(), c.workers);
    for (int32_t k = 0; k < c.points; ++k) {
      const double ref = double(referencePower(taps, g.at(k)));
      ASSERT_NEAR(out.power[k], ref, 1e-12 * ref) << k;
      ASSERT_NEAR(out.levels[k], 10 * std::log10(ref), 1e-10) << k;
    }
    EXPECT_EQ(out.power[c.points], 0.0);
  }
}

// All-zero taps are held at the direct sections' floor: -inf dB would reach
// pixel coordinates.
TEST_F(ProcessorCount, SilentFIRReadsMinus2000Decibels)
{
  CFilterMagnitude::sProcessorCount = 8;
  const Coeffs zeros{std::vector<double>(16, 0.0), {}};
  const Coeffs none{{}, {}};
  const Grid g = audioGrid(40);
  for (const Coeffs* c : {&zeros, &none}) {
    CFilterMagnitude eval;
    Curve out(g.n);
    eval.evaluateSection(c->section(), out.power.data(), out.levels.data(), g.n, true, g.w0, g.r);
    for (int32_t k = 0; k < g.n; ++k)
      ASSERT_DOUBLE_EQ(out.levels[k], -2000.0) << k;
  }
}

// Hostile coefficients and grids (the coefficients come from host state):
// evaluating them stays inside the outputs and raises no sanitizer report.
TEST_F(ProcessorCount, HostileSectionsAndGridsStayInsideTheOutputs)
{
  CFilterMagnitude::sProcessorCount = 4;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<Coeffs> sections = {
      {{nan, 0, 0}, {0, 0}},   {{1, 0, 0}, {inf, 0}},     {{1e308, 1e308, 1e308}, {0, 0}},
      {{1, 1}, {-1e308}},      {{inf, -inf}, {nan}},      {{nan, 1e308, inf}, {}},
      {{}, {}},                {std::vector<double>(65536, 1e300), {}},
  };
  struct G
  {
    int32_t n;
    double w0, r;
  };
  const G grids[] = {{0, 0.01, 1.01}, {1, 0.01, 1.01}, {2, 0.01, 1.5},  {3, kPi, 1.2},
                     {3, 4.0, 1.2},   {3, 0.0, 0.0},   {3, nan, inf},   {5, 1e308, 1e308}};
  for (const Coeffs& c : sections) {
    for (const G& g : grids) {
      CFilterMagnitude eval;
      Curve out(g.n, 5.0);
      eval.evaluateSection(c.section(), out.power.data(), out.levels.data(), g.n, true, g.w0, g.r);
      eval.evaluateSection(c.section(), out.power.data(), out.levels.data(), g.n, false, g.w0, g.r);
      ASSERT_TRUE(out.power[g.n] == 5.0 && out.power[g.n + 1] == 5.0 && out.levels[g.n] == 5.0)
          << c.b.size() << " taps, n " << g.n;
    }
  }
}
