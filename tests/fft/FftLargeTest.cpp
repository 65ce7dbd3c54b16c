// The large-size transform of every build up to complex order 22: its
// permutations and block copies, its tables and the transform itself on both
// sides of each permutation limit. Orders from 23 on are in FftLargeSlowTest.

#include "FftBuilds.h"
#include "FftLargeFixture.h"
#include "FftReference.h"

#include <cfloat>
#include <vector>

using namespace zan;
using namespace zan::test;

namespace {

using FftBitRev = PerFftBuild<LargeBuild>;
using FftBlockCopy = PerFftBuild<LargeBuild>;
using FftLargeTables = PerFftBuild<LargeBuild>;
using FftLargeTransform = PerFftBuild<LargeBuild>;

// Value i holds (i, -i), so a permutation shows where every value went.
Values indexed(uint64_t n, size_t offset = 0)
{
  Values v(n, offset);
  for (uint64_t i = 0; i < n; ++i) {
    v.data()[2 * i] = double(i);
    v.data()[2 * i + 1] = -double(i);
  }
  return v;
}

// Afterwards v holds at rev(i) the value that came from i.
void expectReversedIndices(const Values& v, int32_t m, const std::string& what)
{
  for (uint64_t i = 0; i < v.count(); ++i) {
    const uint64_t from = reverseBits(i, m);
    ASSERT_EQ(v.data()[2 * i], double(from)) << what << " at " << i;
    ASSERT_EQ(v.data()[2 * i + 1], -double(from)) << what << " at " << i;
  }
}

std::vector<uint32_t> bitRevTable(const LargeBuild& build, int32_t m)
{
  std::vector<uint32_t> table((size_t(1) << (m - 2)) + 32);
  build.bitRevTable(m, table.data());
  return table;
}

std::vector<uint32_t> pairList(const LargeBuild& build, int32_t order)
{
  std::vector<uint32_t> list((size_t(1) << (order - 2)) + 32);
  build.bitRevPairs(order, list.data());
  return list;
}

TEST_P(FftBitRev, SixteenValuesSwapInSixPairs)
{
  Values v = indexed(16);
  build.bitRevInPlace(v.data(), 16, bitRevTable(build, 4).data());
  const int expected[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(v.data()[2 * i], expected[i]) << build.name << " position " << i;
}

TEST_P(FftBitRev, WholeArrayPermutationsEqualDirectReversal)
{
  for (size_t offset : {size_t(0), size_t(8)}) {
    for (int32_t m : {5, 10, 13}) {
      const std::string what = label(build, m) + " offset " + std::to_string(offset);
      Values v = indexed(uint64_t(1) << m, offset);
      const auto table = bitRevTable(build, m);
      build.bitRevInPlace(v.data(), v.count(), table.data());
      expectReversedIndices(v, m, what + " in place");
      build.bitRevInPlace(v.data(), v.count(), table.data());
      EXPECT_TRUE(v.sameBits(indexed(v.count()))) << what << " twice";
    }
    // 65536 walks the source, 131072 the destination.
    for (int32_t m : {16, 17}) {
      const std::string what = label(build, m) + " offset " + std::to_string(offset);
      const Values src = indexed(uint64_t(1) << m, offset);
      Values dst(src.count(), offset);
      build.bitRevCopy(src.data(), dst.data(), src.count(), bitRevTable(build, m).data());
      expectReversedIndices(dst, m, what + " copy");
      EXPECT_TRUE(src.sameBits(indexed(src.count()))) << what << " source changed";
    }
  }
}

TEST_P(FftBitRev, SwapListsDriveTheTileReversal)
{
  struct Case
  {
    int32_t order;
    int pairs, selves;
  };
  for (Case c : {Case{10, 120, 15}, Case{12, 496, 31}}) {
    const auto list = pairList(build, c.order);
    const size_t entries = (size_t(1) << (c.order - 2)) + 1;
    size_t at = 0;
    int pairs = 0, selves = 0;
    for (; list[at] != 0; at += 2)
      ++pairs;
    for (++at; list[at] != 0; ++at)
      ++selves;
    EXPECT_EQ(pairs, c.pairs) << label(build, c.order);
    EXPECT_EQ(selves, c.selves) << label(build, c.order);
    EXPECT_EQ(at, entries - 1) << label(build, c.order) << ": the closing zero is the last entry";

    Values v = indexed(uint64_t(1) << c.order);
    build.bitRevBlock(v.data(), int64_t(v.count()), list.data());
    expectReversedIndices(v, c.order, label(build, c.order) + " block");
  }
}

// A rectangle of 4 rows of 16 values, rows 40 values apart, inside 176 values.
TEST_P(FftBlockCopy, GatherAndScatterMoveWholeRows)
{
  constexpr int64_t kStride = 40, kRows = 4;
  constexpr int32_t kLen = 16;
  for (size_t offset : {size_t(0), size_t(8)}) {
    const std::string what = std::string(build.name) + " offset " + std::to_string(offset);
    const Values array = indexed(176, offset);
    Values rows(kRows * kLen);
    build.gather(array.data() + 2 * 3, rows.data(), kStride, kRows, kLen);
    for (int64_t r = 0; r < kRows; ++r)
      for (int32_t i = 0; i < kLen; ++i)
        ASSERT_EQ(rows.at(r * kLen + i), array.at(3 + r * kStride + i)) << what;

    Values back(176, offset);
    std::memset(back.data(), 0, 16 * 176);
    build.scatter(back.data() + 2 * 3, rows.data(), kStride, kRows, kLen, 0);
    for (uint64_t i = 0; i < 176; ++i) {
      const bool inside = i >= 3 && (i - 3) % kStride < uint64_t(kLen) && (i - 3) / kStride < uint64_t(kRows);
      ASSERT_EQ(back.at(i), inside ? array.at(i) : std::complex<double>(0, 0)) << what << " at " << i;
    }

    // mode 1: each split group of the batch becomes interleaved values.
    const int lanes = build.splitLanes;
    build.scatter(back.data() + 2 * 3, rows.data(), kStride, kRows, kLen, 1);
    for (int64_t r = 0; r < kRows; ++r)
      for (int32_t i = 0; i < kLen; ++i) {
        const double* group = rows.data() + 2 * (r * kLen + i - i % lanes);
        const std::complex<double> want(group[i % lanes], group[lanes + i % lanes]);
        ASSERT_EQ(back.at(3 + r * kStride + i), want) << what << " row " << r << " value " << i;
      }
  }
}

TEST_P(FftBlockCopy, GatherWithStrideEqualToRowLengthCopiesContiguously)
{
  const Values array = indexed(64);
  Values copy(64);
  build.gather(array.data(), copy.data(), 16, 4, 16);
  EXPECT_TRUE(copy.sameBits(array)) << build.name;
}

TEST_P(FftLargeTables, TileTablesAndTheirSwapLists)
{
  // Sse3 and Sse41 at their first tiled order, Ssse3 inside its range, Avx at the last below the slow test's.
  const int32_t orders[4] = {19, 20, 18, 22};
  const int32_t p = orders[&build - kLargeBuilds];
  const int32_t s = build.tileOrder, bits = p - 2 * s;
  const size_t tiles = size_t(1) << bits, listEntries = (size_t(1) << (2 * s - 2)) + 1;
  std::vector<uint32_t> area(tiles + listEntries + 64, 0xDEADBEEF);
  const uint32_t* end = build.largeBitRev(p, s, area.data());
  for (size_t k = 0; k < tiles; ++k)
    ASSERT_EQ(area[k], reverseBits(k, bits) << s) << label(build, p) << " tile " << k;
  const auto list = pairList(build, 2 * s);
  for (size_t i = 0; i < listEntries; ++i)
    ASSERT_EQ(area[tiles + i], list[i]) << label(build, p) << " list entry " << i;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(end) % 64, 0u);
  EXPECT_GE(end, area.data() + tiles + listEntries);

  std::vector<uint32_t> first(600);
  build.largeBitRev(18, 5, first.data());
  EXPECT_EQ(std::vector<uint32_t>(first.begin(), first.begin() + 5), (std::vector<uint32_t>{0, 4096, 2048, 6144, 1024}));
}

TEST_P(FftLargeTables, WorkBytesOfEveryOrder)
{
  for (int32_t p = build.firstOrder; p <= 27; ++p) {
    uint64_t tableBytes = 0, init = 0, work = 0;
    build.getSizeLarge(p, &tableBytes, &init, &work);
    EXPECT_EQ(work, workBytesOf(build, p)) << label(build, p) << " size query";
    if (p > 22)
      continue; // the slow test initialises some of these
    LargeSetup setup(build, p);
    EXPECT_EQ(setup.get()->workBytes, workBytesOf(build, p)) << label(build, p);
    EXPECT_EQ(setup.reportedWork(), workBytesOf(build, p) + 64) << label(build, p);
  }
}

// cos and -sin of 2 pi u / size, correctly rounded: computed in long double,
// folded into the first octant so that small values keep their accuracy.
std::complex<double> directTurn(uint64_t u, uint64_t size)
{
  const uint64_t quarter = size / 4, v = u % quarter;
  const long double unit = 6.283185307179586476925286766559L / static_cast<long double>(size);
  long double c = std::cos(unit * v), s = std::sin(unit * v);
  if (v > quarter / 2) {
    c = std::sin(unit * (quarter - v));
    s = std::cos(unit * (quarter - v));
  }
  const long double re[4] = {c, -s, -c, s}, im[4] = {-s, -c, s, c};
  return {double(re[u / quarter]), double(im[u / quarter])};
}

// The outer twiddles are copies of the sine table, whose entries sin(k w) and
// cos(k w) take the double product k w as their angle: up to two steps between
// neighbouring doubles off the correctly rounded value, never more.
constexpr int64_t kUnitsOff = 2;

bool withinUnits(double got, double want)
{
  if (want == 0 || got == 0)
    return got == want;
  if (std::signbit(got) != std::signbit(want))
    return false;
  const int64_t a = int64_t(bitsOf(got)), b = int64_t(bitsOf(want));
  return a - b <= kUnitsOff && b - a <= kUnitsOff;
}

// Every value of a level's outer-pass table against cos / -sin computed
// directly, walking the records in the order the passes read them.
void expectOuterTable(const LargeBuild& build, const double* table, int32_t p, const std::string& what)
{
  const int32_t a = build.outer[p - 15], pin = p - a, w = build.splitLanes;
  const uint64_t inner = uint64_t(1) << pin, columns = uint64_t(1) << (build.block[p - 15] - a);
  const double* at = table;
  uint64_t lastColumn = 0;
  for (uint64_t c0 = 0; c0 < inner; c0 += columns) {
    uint64_t groups = 1;
    for (int32_t l = pin; l < p;) {
      const int32_t rem = p - l, radix = (rem == 2 || rem == 4 || rem == 6) ? 4 : 8;
      const bool last = rem == 2;
      l += radix == 4 ? 2 : 3;
      const uint64_t size = uint64_t(1) << l;
      for (uint64_t g = 0; g < (last ? groups / 2 : groups); ++g)
        for (uint64_t j = 0; j < columns; j += w)
          for (int32_t r = 1; r <= (last ? 2 : radix - 1); ++r, at += 2 * w)
            for (int32_t c = 0; c < w; ++c) {
              const uint64_t k = c0 + g * inner + j + c;
              const std::complex<double> want = directTurn(r * k % size, size);
              if (!withinUnits(at[c], want.real()) || !withinUnits(at[w + c], want.imag()))
                FAIL() << what << " record at " << (at - table) << " column " << c << ": " << at[c] << ", "
                       << at[w + c] << " against " << want.real() << ", " << want.imag();
              lastColumn = k;
            }
      groups *= radix;
    }
  }
  EXPECT_EQ(table[0], 1.0) << what;
  EXPECT_EQ(table[w], 0.0) << what;
  EXPECT_FALSE(std::signbit(table[w])) << what << ": the first sine is +0.0";
  EXPECT_EQ(lastColumn, (uint64_t(1) << p) / 8 - 1) << what;
  EXPECT_EQ(uint64_t(at - table), (uint64_t(1) << p) - 2 * inner) << what << ": records fill N/2 - N2 values";
}

TEST_P(FftLargeTables, OuterTwiddlesAreTheDirectValuesToTheSineTablesAccuracy)
{
  for (int32_t p : {build.firstOrder, 20}) {
    LargeSetup setup(build, p);
    expectOuterTable(build, setup.get()->levelTables[0], p, label(build, p));
    EXPECT_EQ(setup.get()->levelTables[1], nullptr) << label(build, p);
  }
}

// Sse3 from order 23: level 1 (order 15, inner order 11) sits between the
// inner twiddles and the level-0 table.
TEST(FftLargeSse3Tables, TwoLevelsLieDeepestFirst)
{
  LargeSetup setup(kLargeSse3, 23);
  const FftSpec* record = setup.get();
  const uint8_t* twiddles = reinterpret_cast<const uint8_t*>(record->cplxTwiddles);
  const uint8_t* level1 = reinterpret_cast<const uint8_t*>(record->levelTables[1]);
  const uint8_t* level0 = reinterpret_cast<const uint8_t*>(record->levelTables[0]);
  EXPECT_EQ(level1 - twiddles, 16 << 11);
  EXPECT_EQ(level0 - level1, 8 << 15);
  EXPECT_EQ(record->levelTables[2], nullptr);
  expectOuterTable(kLargeSse3, record->levelTables[1], 15, "Sse3 level 1");
  expectOuterTable(kLargeSse3, record->levelTables[0], 23, "Sse3 level 0");
}

// The outer radix passes of each build, checked on their own against the sum
// they define, with records of random values so that every record read is seen.
struct OuterPassFns
{
  const char* name;
  decltype(&fftFwdRadix4PassSse3) fwd4, fwd8, inv4, inv8;
  int lanes;
  size_t offset; // bytes off a 64-byte boundary at which the build takes batch and records
};

const OuterPassFns kOuterPasses[] = {
  {"Sse3", fftFwdRadix4PassSse3, fftFwdRadix8PassSse3, fftInvRadix4PassSse3, fftInvRadix8PassSse3, 2, 16},
  {"Ssse3", fftFwdRadix4PassSsse3, fftFwdRadix8PassSsse3, fftInvRadix4PassSsse3, fftInvRadix8PassSsse3, 2, 16},
  {"Sse41", fftFwdRadix4PassSse41, fftFwdRadix8PassSse41, fftInvRadix4PassSse41, fftInvRadix8PassSse41, 2, 16},
  {"Avx", fftFwdRadix4PassAvx, fftFwdRadix8PassAvx, fftInvRadix4PassAvx, fftInvRadix8PassAvx, 4, 8},
};

using FftOuterPasses = PerFftBuild<OuterPassFns>;

// Value i of a batch in the split layout of `lanes` values.
LComplex splitAt(const double* batch, int64_t i, int lanes)
{
  const double* group = batch + 2 * (i - i % lanes);
  return {group[i % lanes], group[lanes + i % lanes]};
}

// Legs s = sum over t of w_t(j) a_rev(t) e^(-+2 pi i t s / radix); the last
// radix-4 pass (cnt 1) turns the record of j - span/2 for the upper half.
std::vector<LComplex> outerPassReference(const double* batch, const double* records, int radix, int64_t span,
                                         int64_t cnt, bool inverse, int lanes)
{
  const long double pi = 3.141592653589793238462643383279502884L;
  const int rev4[4] = {0, 2, 1, 3}, rev8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int* rev = radix == 4 ? rev4 : rev8;
  const bool last = radix == 4 && cnt == 1;
  const int residues = last ? 2 : radix - 1;
  std::vector<LComplex> out(size_t(cnt * radix * span));
  for (int64_t g = 0; g < cnt; ++g)
    for (int64_t j = 0; j < span; ++j) {
      const int64_t at = last && j >= span / 2 ? j - span / 2 : j;
      LComplex w[8];
      for (int t = 1; t <= residues; ++t)
        w[t] = splitAt(records + 2 * (at - at % lanes) * residues + 2 * (t - 1) * lanes, at % lanes, lanes);
      if (last) {
        if (j >= span / 2) {
          w[1] *= std::polar(1.0L, -pi / 4);
          w[2] *= LComplex(0, -1);
        }
        w[3] = w[1] * w[2];
      }
      LComplex z[8];
      for (int t = 0; t < radix; ++t) {
        const LComplex a = splitAt(batch, g * radix * span + rev[t] * span + j, lanes);
        z[t] = t == 0 ? a : (inverse ? std::conj(w[t]) : w[t]) * a;
      }
      for (int s = 0; s < radix; ++s) {
        LComplex sum = 0;
        for (int t = 0; t < radix; ++t)
          sum += z[t] * std::polar(1.0L, (inverse ? 2 : -2) * pi * ((t * s) % radix) / radix);
        out[size_t(g * radix * span + s * span + j)] = sum;
      }
    }
  return out;
}

TEST_P(FftOuterPasses, EveryPassComputesItsTwiddledButterflies)
{
  struct Case
  {
    int radix;
    int32_t span, cnt;
  };
  // Radix 4 and 8 over several groups (every group reads the same records) and
  // the last radix-4 pass; the batch and records sit off the 64-byte boundary
  // as far as each build allows.
  for (Case c : {Case{4, 32, 4}, Case{8, 32, 2}, Case{4, 64, 1}})
    for (bool inverse : {false, true})
      for (size_t offset : {size_t(0), build.offset}) {
        const std::string what = std::string(build.name) + " radix " + std::to_string(c.radix) + " cnt " +
                                 std::to_string(c.cnt) + (inverse ? " inverse" : " forward") + " offset " +
                                 std::to_string(offset);
        const int64_t values = int64_t(c.radix) * c.span * c.cnt;
        Values batch(uint64_t(values), offset), records(uint64_t(7 * c.span), offset);
        batch.fillRandom(unsigned(c.radix + c.cnt));
        records.fillRandom(99);
        const std::vector<LComplex> want =
          outerPassReference(batch.data(), records.data(), c.radix, c.span, c.cnt, inverse, build.lanes);
        const auto pass = c.radix == 4 ? (inverse ? build.inv4 : build.fwd4) : (inverse ? build.inv8 : build.fwd8);
        pass(batch.data(), batch.data(), c.span, c.cnt, records.data());
        for (int64_t i = 0; i < values; ++i) {
          const LComplex got = splitAt(batch.data(), i, build.lanes);
          ASSERT_LT(double(std::abs(got - want[size_t(i)])), 1e-13) << what << " value " << i;
        }
      }
}

// One order of one build: forward out of place and in place, inverse back.
void checkTransform(const LargeBuild& build, int32_t m, std::initializer_list<uint64_t> bins)
{
  const std::string what = label(build, m);
  const uint64_t n = uint64_t(1) << m;
  LargeSetup setup(build, m);
  Values x(n), kept(n), X(n), inPlace(n);
  x.fillRandom(unsigned(m * 7 + build.splitLanes));
  kept.copyFrom(x);

  build.fwd(setup.get(), x.data(), X.data(), m, setup.work());
  EXPECT_TRUE(x.sameBits(kept)) << what << ": source changed";
  inPlace.copyFrom(x);
  build.fwd(setup.get(), inPlace.data(), inPlace.data(), m, setup.work());
  EXPECT_TRUE(inPlace.sameBits(X)) << what << ": in place differs from out of place";
  expectSpotBinsAndParseval(x, X, m, -1, what, bins);

  Values y(n);
  build.inv(setup.get(), X.data(), y.data(), m, setup.work());
  build.inv(setup.get(), X.data(), X.data(), m, setup.work());
  EXPECT_TRUE(X.sameBits(y)) << what << ": inverse in place differs from out of place";
  expectTimesN(y, x, m, what);
}

TEST_P(FftLargeTransform, SmallestOrdersAndBothSidesOfThePermutationLimits)
{
  // Sse3: copy with permutation, whole copy then in place, tiles (19, chunked copy).
  // Ssse3: whole array to 17, tiles from the source to 21, chunked copy at 22;
  // at 20 the outer factor 2^7 takes a radix-8 pass before the radix-4 ones.
  // Sse41 and Avx: tiles from the source at 22 (the slow test has 23).
  const std::vector<int32_t> orders[4] = {{15, 16, 18, 19}, {17, 18, 20, 21, 22}, {17, 19, 22}, {18, 22}};
  for (int32_t m : orders[&build - kLargeBuilds])
    checkTransform(build, m, {0, 1, 3, (uint64_t(1) << m) / 2 + 5, (uint64_t(1) << m) - 1});
}

// Any alignment of source and destination gives the same bits.
TEST_P(FftLargeTransform, UnalignedArraysGiveTheSameBits)
{
  for (int32_t m : {build.firstOrder, 19}) {
    const uint64_t n = uint64_t(1) << m;
    LargeSetup setup(build, m);
    Values x(n), want(n), src(n, 8), dst(n, 8);
    x.fillRandom(5);
    src.copyFrom(x);
    build.fwd(setup.get(), x.data(), want.data(), m, setup.work());
    build.fwd(setup.get(), src.data(), dst.data(), m, setup.work());
    EXPECT_TRUE(dst.sameBits(want)) << label(build, m) << " out of place";
    build.fwd(setup.get(), src.data(), src.data(), m, setup.work());
    EXPECT_TRUE(src.sameBits(want)) << label(build, m) << " in place";
  }
}

// Scaling by 1/N, a power of two, is exact: scaled = unscaled times the factor.
TEST_P(FftLargeTransform, ScalingFlagsScaleTheirDirectionOnly)
{
  const int32_t m = build.firstOrder;
  const uint64_t n = uint64_t(1) << m;
  LargeSetup plain(build, m), forward(build, m, kFftScaleForward), inverse(build, m, kFftScaleInverse);
  const double factor = forward.get()->factor;
  EXPECT_EQ(factor, std::ldexp(1.0, -(m + 1)));
  Values x(n), want(n), got(n);
  x.fillRandom(11);
  for (bool inv : {false, true}) {
    const auto run = inv ? build.inv : build.fwd;
    run(plain.get(), x.data(), want.data(), m, plain.work());
    for (uint64_t i = 0; i < 2 * n; ++i)
      want.data()[i] *= factor;
    run((inv ? inverse : forward).get(), x.data(), got.data(), m, plain.work());
    EXPECT_TRUE(got.sameBits(want)) << label(build, m) << (inv ? " inverse" : " forward") << " scaled";
    run((inv ? forward : inverse).get(), x.data(), got.data(), m, plain.work());
    Values unscaled(n);
    run(plain.get(), x.data(), unscaled.data(), m, plain.work());
    EXPECT_TRUE(got.sameBits(unscaled)) << label(build, m) << " other direction unscaled";
  }
}

// Through the real entries: the smallest large order of each build, every
// scaling flag, a work area allocated for the call or the caller's.
TEST_P(FftLargeTransform, RealTransformsOfTheSmallestLargeOrder)
{
  const FftBuildFns& entries = kFftBuilds[&build - kLargeBuilds];
  const int32_t order = build.firstOrder + 1;
  const Doubles x = randomDoubles(size_t(1) << order, unsigned(order));
  const Doubles spectrum = referenceRealDft(x), samples = referenceRealInverse(x);
  const double tolerance = 1e-16 * (order + 2) * (peakOf(spectrum) + 1);
  for (int32_t flag : {kFftScaleNone, kFftScaleForward, kFftScaleInverse, kFftScaleSqrt}) {
    const std::string what = std::string(entries.name) + " order " + std::to_string(order) + " flag " +
                             std::to_string(flag);
    uint32_t specBytes = 0, initBytes = 0, workBytes = 0;
    ASSERT_EQ(entries.getSize(order, flag, 0, &specBytes, &initBytes, &workBytes), kFftOk);
    std::vector<uint8_t> memory(specBytes), init(initBytes), work(workBytes);
    FftSpec* setup = nullptr;
    ASSERT_EQ(entries.initSpec(&setup, order, flag, 0, memory.data(), init.data()), kFftOk);
    Doubles fwd(x.size()), inv(x.size()), inPlace = x;
    ASSERT_EQ(entries.fwdReal(x.data(), fwd.data(), setup, nullptr), kFftOk);
    ASSERT_EQ(entries.invReal(x.data(), inv.data(), setup, work.data()), kFftOk);
    Doubles want = spectrum;
    for (double& d : want)
      d *= setup->scaleForward ? setup->factor : 1.0;
    expectNear(fwd, want, tolerance, "forward, " + what);
    want = samples;
    for (double& d : want)
      d *= setup->scaleInverse ? setup->factor : 1.0;
    expectNear(inv, want, tolerance, "inverse, " + what);
    ASSERT_EQ(entries.fwdReal(inPlace.data(), inPlace.data(), setup, work.data()), kFftOk);
    expectSameBits(inPlace, fwd, "forward in place, " + what);
  }
}

ZAN_FFT_BUILD_CASES(FftBitRev, kLargeBuilds);
ZAN_FFT_BUILD_CASES(FftBlockCopy, kLargeBuilds);
ZAN_FFT_BUILD_CASES(FftLargeTables, kLargeBuilds);
ZAN_FFT_BUILD_CASES(FftOuterPasses, kOuterPasses);
ZAN_FFT_BUILD_CASES(FftLargeTransform, kLargeBuilds);

} // namespace
