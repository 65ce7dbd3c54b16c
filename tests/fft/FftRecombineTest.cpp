#include "FftBuilds.h"
#include "FftReference.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace zan;
using namespace zan::test;

namespace {

using FftRecombination = FftBuildCase;
using FftSseRecombination = FftBuildCase;

// Real order at which each build's twiddles switch to the two-level layout.
int32_t twoLevelOrder(const FftBuildFns& build)
{
  switch (build.index) {
  case 1: return 18;
  case 3: return 19;
  default: return 17;
  }
}

// 64-byte aligned doubles.
struct AlignedDoubles
{
  explicit AlignedDoubles(size_t count)
    : storage(count + 8)
  {
  }
  double* data()
  {
    auto p = reinterpret_cast<uintptr_t>(storage.data());
    return reinterpret_cast<double*>((p + 63) & ~uintptr_t(63));
  }
  Doubles storage;
};

// The recombination and pre-processing tables of one build and order, built
// by the build's own table builders.
struct HalfTables
{
  HalfTables(const FftBuildFns& build, int32_t order)
    : sine(order > 10 ? (size_t(1) << order) / 4 + 1 : 0)
    , post((size_t(1) << order) / 2 + 2048)
    , pre((size_t(1) << order) / 2 + 2048)
  {
    const double* table = kFftSineTable10;
    int32_t tableOrder = 10;
    if (order > 10) {
      build.sineTable(order, sine.data());
      table = sine.data();
      tableOrder = order;
    }
    build.postTwiddles(order, table, tableOrder, post.data());
    build.preTwiddles(order, table, tableOrder, pre.data());
  }
  AlignedDoubles sine, post, pre;
};

// A real signal with its packed spectrum and the spectrum Z of its samples
// read as complex values, both from the long-double reference.
struct Signal
{
  Doubles packed, halfSpectrum;
};

const Signal& signalOf(int32_t order)
{
  static std::map<int32_t, Signal> cache;
  auto found = cache.find(order);
  if (found != cache.end())
    return found->second;
  const Doubles x = randomDoubles(size_t(1) << order, unsigned(order));
  return cache[order] = Signal{referenceRealDft(x), referenceComplexDft(x, -1)};
}

Doubles complexValues(const Doubles& v, size_t from, size_t to)
{
  return Doubles(v.begin() + long(2 * from), v.begin() + long(2 * to));
}

// Orders on both sides of every build's layout switch, and small ones.
const int32_t kOrders[] = {5, 6, 9, 12, 16, 17, 18, 19};

TEST_P(FftRecombination, ForwardTurnsTheHalfLengthSpectrumIntoThePackedOne)
{
  for (int32_t order : kOrders) {
    if (order == 5 && build.index != 4)
      continue; // the 128-bit builds serve order 5 with a real codelet
    const int32_t m = int32_t(1) << (order - 1);
    const Signal& s = signalOf(order);
    HalfTables tables(build, order);
    AlignedDoubles data(2 * size_t(m));
    Doubles z = s.halfSpectrum;
    z[0] = 0.125, z[1] = -0.5; // value 0 is the driver's
    std::copy(z.begin(), z.end(), data.data());
    build.fwdPost(data.data(), m, tables.post.data());
    const Doubles got(data.data(), data.data() + 2 * m);
    const std::string what = std::string(build.name) + " order " + std::to_string(order) +
                             (order >= twoLevelOrder(build) ? " two-level" : " single-level");
    EXPECT_EQ(got[0], 0.125) << what;
    EXPECT_EQ(got[1], -0.5) << what;
    const double tolerance = 4e-16 * peakOf(s.packed) * (order + 1);
    expectNear(complexValues(got, 1, size_t(m)), complexValues(s.packed, 1, size_t(m)), tolerance, what);
  }
}

TEST_P(FftRecombination, InverseGivesTwiceTheHalfLengthSpectrumAlsoInPlace)
{
  for (int32_t order : kOrders) {
    if (order == 5 && build.index != 4)
      continue;
    const int32_t m = int32_t(1) << (order - 1);
    const Signal& s = signalOf(order);
    HalfTables tables(build, order);
    AlignedDoubles src(2 * size_t(m)), dst(2 * size_t(m));
    std::copy(s.packed.begin(), s.packed.end(), src.data());
    std::fill(dst.data(), dst.data() + 2 * m, 7.0);
    build.invPre(src.data(), dst.data(), m, tables.pre.data());
    const Doubles got(dst.data(), dst.data() + 2 * m);
    Doubles want = s.halfSpectrum;
    for (double& v : want)
      v *= 2;
    const std::string what = std::string(build.name) + " order " + std::to_string(order);
    EXPECT_EQ(got[0], 7.0) << what;
    EXPECT_EQ(got[1], 7.0) << what;
    expectNear(complexValues(got, 1, size_t(m)), complexValues(want, 1, size_t(m)),
               4e-16 * peakOf(want) * (order + 1), what);
    build.invPre(src.data(), src.data(), m, tables.pre.data());
    const Doubles inPlace(src.data(), src.data() + 2 * m);
    expectSameBits(complexValues(inPlace, 1, size_t(m)), complexValues(got, 1, size_t(m)), "in place, " + what);
  }
}

// The middle bin pairs with itself: conj(Z[M/2]) forward, 2 conj(X[M/2])
// back, exactly in the single-level layout.
TEST_P(FftRecombination, MiddleBinIsConjugatedExactlyInTheSingleLevelLayout)
{
  const int32_t order = 8, m = 128;
  HalfTables tables(build, order);
  AlignedDoubles data(2 * m);
  const Doubles values = randomDoubles(2 * m, 3);
  std::copy(values.begin(), values.end(), data.data());
  build.fwdPost(data.data(), m, tables.post.data());
  EXPECT_EQ(data.data()[m], values[m]) << build.name;
  EXPECT_EQ(data.data()[m + 1], -values[m + 1]) << build.name;
  std::copy(values.begin(), values.end(), data.data());
  build.invPre(data.data(), data.data(), m, tables.pre.data());
  EXPECT_EQ(data.data()[m], 2 * values[m]) << build.name;
  EXPECT_EQ(data.data()[m + 1], -2 * values[m + 1]) << build.name;
}

// The three 128-bit builds run one routine: on the same layout their bits
// agree. A case of Ssse3 and of Sse41 each, against Sse3.
TEST_P(FftSseRecombination, AgreesBitForBitWithSse3OnTheSameLayout)
{
  const int32_t order = 12, m = 2048;
  const Doubles values = randomDoubles(2 * m, 4);
  auto roundTrip = [&](const FftBuildFns& of) {
    HalfTables tables(of, order);
    AlignedDoubles data(2 * m);
    std::copy(values.begin(), values.end(), data.data());
    of.fwdPost(data.data(), m, tables.post.data());
    of.invPre(data.data(), data.data(), m, tables.pre.data());
    return Doubles(data.data(), data.data() + 2 * m);
  };
  expectSameBits(roundTrip(build), roundTrip(kFftBuilds[0]), build.name);
}

// The pair formulas, one pair (k, M-k) at a time in plain doubles, reading the
// twiddles of either layout from the build's own table. Every build must give
// these bits: the formulas fix the rounding of each operation.
struct PairTwiddle
{
  double a, b; // single level: A_k, B_k; two levels: P, Q
};

PairTwiddle pairTwiddle(const double* table, int32_t k, bool twoLevel)
{
  auto blockValue = [](const double* blocks, int32_t i, int32_t part) {
    return blocks[4 * ((i - 1) / 2) + 2 * part + (i - 1) % 2];
  };
  if (!twoLevel)
    return {blockValue(table, k, 0), blockValue(table, k, 1)};
  const int32_t t = (k - 1) / 512, i = k - 512 * t;
  const double p = blockValue(table, i, 0), q = blockValue(table, i, 1);
  const double c = table[1024 + 2 * t], s = table[1024 + 2 * t + 1];
  const double cp = c * p, sq = s * q, cq = c * q, sp = s * p;
  return {cp - sq, cq + sp};
}

Doubles modelPairs(const Doubles& in, int32_t m, const double* table, bool twoLevel, bool inverse)
{
  Doubles out = in;
  for (int32_t k = 1; k <= m / 2; ++k) {
    double a = in[2 * k], b = in[2 * k + 1], c = in[2 * (m - k)], d = in[2 * (m - k) + 1];
    const PairTwiddle w = pairTwiddle(table, k, twoLevel);
    double front[2], back[2];
    if (!inverse && !twoLevel) {
      const double u = a - c, v = b + d;
      const double av = w.a * v, bu = w.b * u, bv = w.b * v, au = w.a * u;
      const double g = av + bu, h = bv - au;
      front[0] = c + g, front[1] = h - d, back[0] = a - g, back[1] = h - b;
    } else {
      if (!inverse) {
        a *= 0.5;
        b *= 0.5;
        c *= 0.5;
        d *= 0.5;
      }
      const double u = a - c, v = b + d, sum = a + c, diff = b - d;
      double re, im;
      if (!inverse) { // two levels: w = (P, Q)
        const double vp = v * w.a, uq = u * w.b, vq = v * w.b, up = u * w.a;
        re = vp + uq, im = vq - up;
      } else if (!twoLevel) { // w = (A, B)
        const double bu = w.b * u, av = w.a * v, au = w.a * u, bv = w.b * v;
        re = bu - av, im = au + bv;
      } else {
        const double uq = u * w.b, vp = v * w.a, up = u * w.a, vq = v * w.b;
        re = uq - vp, im = up + vq;
      }
      front[0] = sum + re, front[1] = im + diff, back[0] = sum - re, back[1] = im - diff;
    }
    out[2 * k] = front[0], out[2 * k + 1] = front[1];
    out[2 * (m - k)] = back[0], out[2 * (m - k) + 1] = back[1]; // the middle bin keeps this one
  }
  return out;
}

TEST_P(FftRecombination, EveryBuildGivesTheBitsOfThePairFormulasOnBothLayouts)
{
  for (int32_t order : {5, 6, 12, 19}) {
    if (order == 5 && build.index != 4)
      continue;
    const int32_t m = int32_t(1) << (order - 1);
    const bool twoLevel = order >= twoLevelOrder(build);
    const std::string what = std::string(build.name) + " order " + std::to_string(order);
    HalfTables tables(build, order);
    const Doubles values = randomDoubles(2 * size_t(m), unsigned(40 + order));
    AlignedDoubles data(2 * size_t(m));
    std::copy(values.begin(), values.end(), data.data());
    build.fwdPost(data.data(), m, tables.post.data());
    expectSameBits(Doubles(data.data(), data.data() + 2 * m),
                   modelPairs(values, m, tables.post.data(), twoLevel, false), "forward, " + what);
    build.invPre(values.data(), data.data(), m, tables.pre.data());
    expectSameBits(Doubles(data.data(), data.data() + 2 * m),
                   modelPairs(values, m, tables.pre.data(), twoLevel, true), "inverse, " + what);
  }
}

ZAN_FFT_BUILD_CASES(FftRecombination, kFftBuilds);
ZAN_FFT_BUILD_CASES(FftSseRecombination, kFftBuilds, 1, 3);

} // namespace
