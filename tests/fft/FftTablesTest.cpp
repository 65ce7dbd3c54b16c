/*
 * Checks the tables that each FFT build in kFftBuilds writes: the quarter-wave sine table,
 * bit-reversal words and pair lists, stage plans, per-stage complex twiddles and the pre/post
 * recombination twiddles. Each builder writes into an Arena and returns its end pointer. A test
 * compares that pointer's byte offset with the expected padded size, then checks that no marker
 * byte past the written data changed. Twiddle tests take their sine input from sineTable, which
 * uses the constant order-10 table up to order 10 and the build's own builder above it.
 */
#include "FftBuilds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

using namespace zan;
using zan::test::FftBuildFns;
using zan::test::kFftBuilds;

using FftTables = zan::test::FftBuildCase;
using FftSse41Tables = zan::test::FftBuildCase;

namespace {

// A 64-aligned destination inside a vector pre-filled with a marker, so writes
// past a table's end show.
struct Arena
{
  // Every byte of the vector starts as this marker, so any byte that differs from it was written
  // by the code under test.
  static constexpr uint8_t kMarker = 0xC3;
  std::vector<uint8_t> raw;
  // The extra 64 bytes pay for rounding the start up to a 64-byte boundary. If data() sits 8 bytes
  // past a boundary, at() skips 56 bytes and 8 spare bytes remain after the requested size.
  explicit Arena(size_t bytes)
    : raw(bytes + 64, kMarker)
  {
  }
  template <typename T>
  T* at() const
  {
    auto p = reinterpret_cast<uintptr_t>(raw.data());
    // Adding 63 and clearing the low six bits rounds up to a multiple of 64. An aligned address
    // stays put: 128 gives 128 and 130 gives 192.
    return reinterpret_cast<T*>((p + 63) & ~uintptr_t(63));
  }
  // True when nothing from byte offset `from` (relative to at()) on was written.
  bool untouchedFrom(size_t from) const
  {
    const uint8_t* p = at<uint8_t>();
    const uint8_t* end = raw.data() + raw.size();
    // The scan runs to the end of raw, not just the requested size, so it also covers the slack
    // left after alignment.
    for (const uint8_t* q = p + from; q < end; ++q)
      if (*q != kMarker)
        return false;
    return true;
  }
};

// Comparing bit patterns tells -0.0 from 0.0 and catches differences in the last bit.
uint64_t bits(double x)
{
  uint64_t b;
  std::memcpy(&b, &x, 8);
  return b;
}

// Returns 2^order/4+1 entries, for example 513 for order 11. Any order up to 10 returns the
// 257-entry constant table unchanged; the callers here never pass less than 10.
std::vector<double> sineTable(const FftBuildFns& build, int32_t order)
{
  if (order <= 10)
    return std::vector<double>(kFftSineTable10, kFftSineTable10 + 257);
  Arena arena(((size_t(1) << order) / 4 + 1) * 8);
  build.sineTable(order, arena.at<double>());
  return std::vector<double>(arena.at<double>(), arena.at<double>() + (size_t(1) << order) / 4 + 1);
}

// This is a plain pointer difference in bytes, so it assumes to is not below from.
size_t byteOffset(const void* from, const void* to)
{
  return size_t(static_cast<const uint8_t*>(to) - static_cast<const uint8_t*>(from));
}

} // namespace

TEST_P(FftTables, ConstantSineTableHoldsTheEighthsExactly)
{
  // Entry k is sin(2*pi*k/1024). The bit checks pin entries 0, 256, 128 and 64 exactly, and the
  // loop below bounds every entry against a long double pi to about one unit in the last place.
  EXPECT_EQ(bits(kFftSineTable10[0]), 0u);
  EXPECT_EQ(kFftSineTable10[256], 1.0);
  EXPECT_EQ(bits(kFftSineTable10[128]), 0x3FE6A09E667F3BCCu);
  EXPECT_EQ(bits(kFftSineTable10[64]), 0x3FD87DE2A6AEA962u); // 0.3826834323650897
  const long double pi = 3.141592653589793238462643383279502884L;
  for (int k = 0; k <= 256; ++k)
    EXPECT_NEAR(kFftSineTable10[k], double(std::sin(2 * pi * k / 1024)), 2.3e-16) << k;
  // It is what the builder gives for order 10, but for entry 64, one unit lower.
  Arena arena(257 * 8);
  double* built = arena.at<double>();
  build.sineTable(10, built);
  // The builder's entry 64 is exactly one unit in the last place above the constant's, which shows
  // as a bit pattern larger by one. Once that entry is patched, the two tables must match byte for
  // byte.
  EXPECT_EQ(bits(built[64]) - 1, bits(kFftSineTable10[64])) << build.name;
  built[64] = kFftSineTable10[64];
  EXPECT_EQ(std::memcmp(built, kFftSineTable10, sizeof kFftSineTable10), 0) << build.name;
}

TEST_P(FftTables, SineTableOfOrder11)
{
  Arena arena(520 * 8);
  double* t = arena.at<double>();
  double* end = build.sineTable(11, t);
  // 513 doubles take 4104 bytes, and the returned end is rounded up to the next multiple of 64,
  // which is 4160. Only the 513 doubles may be written; the padding must keep the marker.
  EXPECT_EQ(byteOffset(t, end), 4160u) << build.name; // 513 doubles, rounded up to 64
  EXPECT_TRUE(arena.untouchedFrom(513 * 8)) << build.name;
  const double w = 6.283185307179586 / 2048;
  EXPECT_EQ(bits(t[0]), 0u);
  EXPECT_EQ(t[256], std::sin(256 * w));
  // With w = 2*pi/2048, 512w is pi/2, so sin(257w) equals cos(255w). Exact equality means the
  // second half of the table must be computed as cosines of the mirrored index.
  EXPECT_EQ(t[257], std::cos(255 * w));
  EXPECT_EQ(t[512], 1.0);
}

TEST_P(FftTables, BitReverseTable)
{
  // For order 6 there are 2^(6-2) = 16 words, each twice the 4-bit reversal of its index, followed
  // by one zero word. For example, index 1 reverses to 8 and is stored as 16.
  const uint32_t order6[17] = {0, 16, 8, 24, 4, 20, 12, 28, 2, 18, 10, 26, 6, 22, 14, 30, 0};
  Arena arena(256);
  uint32_t* t = arena.at<uint32_t>();
  // 17 words make 68 bytes, which the returned end rounds up to 128.
  EXPECT_EQ(byteOffset(t, build.bitRevTable(6, t)), 128u);
  EXPECT_EQ(std::memcmp(t, order6, sizeof order6), 0) << build.name;
  EXPECT_TRUE(arena.untouchedFrom(sizeof order6));

  Arena empty(64);
  // Order 1 writes nothing, and the returned end equals the start.
  EXPECT_EQ(build.bitRevTable(1, empty.at<uint32_t>()), empty.at<uint32_t>());
  EXPECT_TRUE(empty.untouchedFrom(0));

  // Larger orders: every word is twice the reversal of its index.
  Arena big((size_t(1) << 15) * 4 + 64);
  uint32_t* words = big.at<uint32_t>();
  build.bitRevTable(17, words);
  for (uint32_t k = 0; k < (1u << 15); ++k) {
    uint32_t rev = 0;
    for (int b = 0; b < 15; ++b)
      rev |= ((k >> b) & 1) << (14 - b);
    ASSERT_EQ(words[k], 2 * rev) << k;
  }
  EXPECT_EQ(words[1u << 15], 0u);
}

TEST_P(FftTables, PairList)
{
  // Five words are 20 bytes, so the returned end is padded to 64.
  const uint32_t order4[5] = {4, 8, 0, 12, 0};
  const uint32_t order6[17] = {4, 32, 8, 16, 12, 48, 20, 40, 28, 56, 44, 52, 0, 60, 36, 24, 0};
  Arena arena(256);
  uint32_t* t = arena.at<uint32_t>();
  EXPECT_EQ(byteOffset(t, build.bitRevPairs(4, t)), 64u);
  EXPECT_EQ(std::memcmp(t, order4, sizeof order4), 0) << build.name;
  EXPECT_TRUE(arena.untouchedFrom(sizeof order4));
  // The order-6 list is written over the order-4 one in the same arena. Its 17 words (68 bytes)
  // fit within 256.
  build.bitRevPairs(6, t);
  EXPECT_EQ(std::memcmp(t, order6, sizeof order6), 0) << build.name;

  Arena empty(64);
  // Order 0 writes nothing and returns the start.
  EXPECT_EQ(build.bitRevPairs(0, empty.at<uint32_t>()), empty.at<uint32_t>());
  EXPECT_TRUE(empty.untouchedFrom(0));
}

TEST_P(FftTables, StagePlansOfEachBuild)
{
  // Rows: complex order, then the first block and radices per build.
  struct Row
  {
    int32_t m;
    const char* sse3;
    const char* ssse3;
    const char* avx;
  };
  // Each string is 2^first, a bar, then the radices in order. The log2 values always add up to m:
  // for m=7, "8|4 4" is 3+2+2.
  const Row rows[] = {
    {6, "4|4 4", "8|8", "8|8"},
    {7, "8|4 4", "4|4 8", "8|4 4"},
    {8, "8|8 4", "4|8 8", "8|8 4"},
    {9, "8|8 8", "8|8 8", "8|8 8"},
    {10, "8|8 4 4", "4|8 4 8", "8|8 4 4"},
    {11, "8|8 8 4", "8|8 4 8", "4|8 4 4 4"},
    {12, "8|8 8 8", "8|8 8 8", "4|4 4 4 4 4"},
    {13, "8|8 8 4 4", "8|8 4 4 8", "4|8 8 8 4"},
    {14, "8|8 8 8 4", "8|8 8 4 8", "4|4 4 4 4 4 4"},
    {15, "8|8 8 8 8", "8|8 8 8 8", "4|8 8 4 8 4"},
    {16, "8|8 8 8 4 4", "8|8 8 4 4 8", "4|4 4 4 4 4 4 4"},
    {17, "8|8 8 8 8 4", "8|8 8 8 4 8", "4|8 8 4 8 4 4"},
  };
  auto plan = [](const FftBuildFns& build, int32_t m) {
    int32_t first = 0, radices[16];
    int32_t count = build.stagePlan(m, &first, radices);
    // The first block is shown as 1 << first, so first=3 renders as "8".
    std::string text = std::to_string(1 << first) + "|";
    for (int32_t i = 0; i < count; ++i)
      text += (i ? " " : "") + std::to_string(radices[i]);
    return text;
  };
  // Sse41 plans as Ssse3 does.
  for (const Row& row : rows) {
    // The array is indexed by build.index - 1, so indices 1 to 4 select Sse3, Ssse3, Ssse3 again
    // for Sse41, and Avx.
    const char* const wanted[4] = {row.sse3, row.ssse3, row.ssse3, row.avx};
    EXPECT_EQ(plan(build, row.m), wanted[build.index - 1]) << row.m;
  }
}

// Every stage twiddle is W_K^(k*j) taken from the sine table by negation only,
// in blocks of B indices (re parts, then im parts, per multiplier).
TEST_P(FftTables, StageTwiddlesFollowThePlanAndLayout)
{
  const long double pi = 3.141592653589793238462643383279502884L;
  // Avx stores twiddles in blocks of four indices; the 128-bit builds use blocks of two.
  const int32_t block = build.index == 4 ? 4 : 2;
  for (int32_t m = 4; m <= 17; ++m) {
    const int32_t sineOrder = m + 1 > 10 ? m + 1 : 10;
    std::vector<double> sine = sineTable(build, sineOrder);
    std::set<uint64_t> magnitudes;
    for (double s : sine)
      magnitudes.insert(bits(s));

    // 16 << m bytes is room for 2^m complex doubles, the space reserved for all stages.
    const size_t reserved = size_t(16) << m;
    Arena arena(reserved + 256);
    double* t = arena.at<double>();
    ASSERT_EQ(byteOffset(t, build.cplxTwiddles(m, sine.data(), sineOrder, t)), reserved) << build.name << m;
    ASSERT_TRUE(arena.untouchedFrom(reserved)) << build.name << m;

    int32_t done = 0, radices[16];
    int32_t stages = build.stagePlan(m, &done, radices);
    const double* p = t;
    for (int32_t st = 0; st < stages; ++st) {
      int32_t q = radices[st];
      // done is the log2 of the length reached after this stage: radix 4 adds 2 and radix 8 adds
      // 3. For m=7 with "8|4 4", done goes 3, 5, 7, so the stage sizes are 32 and 128.
      done += q == 4 ? 2 : 3;
      const int64_t size = int64_t(1) << done;
      // Each block of B consecutive j takes 2*B doubles for every multiplier k from 1 to q-1: B
      // real parts, then B imaginary parts.
      for (int64_t j0 = 0; j0 < size / q; j0 += block)
        for (int32_t k = 1; k < q; ++k, p += 2 * block)
          for (int32_t b = 0; b < block; ++b) {
            int64_t x = k * (j0 + b);
            double re = p[b], im = p[block + b];
            // When x is 0 the twiddle must be exactly 1 with an imaginary part of -0.0, the sign a
            // negated zero sine gives.
            if (x == 0) {
              ASSERT_EQ(bits(re), bits(1.0));
              ASSERT_EQ(bits(im), bits(-0.0)) << build.name << " m=" << m;
            }
            ASSERT_NEAR(re, double(std::cos(2 * pi * x / size)), 3e-16) << build.name << " m=" << m << " x=" << x;
            ASSERT_NEAR(im, double(-std::sin(2 * pi * x / size)), 3e-16) << build.name << " m=" << m << " x=" << x;
            // Both magnitudes must appear bit for bit in the sine table, so each twiddle is a
            // table lookup with at most a sign change.
            ASSERT_TRUE(magnitudes.count(bits(std::fabs(re))) && magnitudes.count(bits(std::fabs(im))));
          }
    }
    EXPECT_LE(byteOffset(t, p), reserved);
    // Whatever part of the reserved space the stages left unused must still hold the marker.
    EXPECT_TRUE(arena.untouchedFrom(byteOffset(t, p))) << build.name << " m=" << m;
  }
}

TEST_P(FftTables, StageTwiddlesOfSmallOrdersAreEmpty)
{
  Arena arena(64);
  // At complex order 3 the builder writes no stage twiddles and returns its start.
  EXPECT_EQ(build.cplxTwiddles(3, kFftSineTable10, 10, arena.at<double>()), arena.at<double>());
  EXPECT_TRUE(arena.untouchedFrom(0));
}

// A case of the Sse41 build alone.
TEST_P(FftSse41Tables, StageTwiddlesAreTheSsse3Ones)
{
  // Row 1 of kFftBuilds is the Ssse3 build. The whole reserved region is compared byte for byte,
  // padding included.
  const FftBuildFns& ssse3 = kFftBuilds[1];
  for (int32_t m = 4; m <= 16; ++m) {
    const int32_t sineOrder = m + 1 > 10 ? m + 1 : 10;
    std::vector<double> sine = sineTable(ssse3, sineOrder);
    Arena a((size_t(16) << m) + 64), b((size_t(16) << m) + 64);
    ssse3.cplxTwiddles(m, sine.data(), sineOrder, a.at<double>());
    build.cplxTwiddles(m, sine.data(), sineOrder, b.at<double>());
    EXPECT_EQ(std::memcmp(a.at<uint8_t>(), b.at<uint8_t>(), size_t(16) << m), 0) << m;
  }
}

TEST_P(FftTables, SingleLevelRecombinationAndPreProcessingOfOrder6)
{
  const double* s = kFftSineTable10;
  // The order-10 table is read at stride 16, so s[16*i] is sin(2*pi*i/64).
  const int d = 16; // 2^(10 - 6)
  Arena post(1024), pre(1024);
  double* r = post.at<double>();
  double* q = pre.at<double>();
  // Order 6 gives 16 complex values, which is 256 bytes for each of the post and pre tables.
  EXPECT_EQ(byteOffset(r, build.postTwiddles(6, s, 10, r)), 256u); // 16 complex values
  EXPECT_EQ(byteOffset(q, build.preTwiddles(6, s, 10, q)), 256u);
  EXPECT_TRUE(post.untouchedFrom(256));
  // The post table goes in blocks of four doubles for indices i and i+1: two halved cosines, then
  // two values of 0.5 minus half the sine.
  const double first[4] = {0.5 * s[15 * d], 0.5 * s[14 * d], 0.5 - 0.5 * s[1 * d], 0.5 - 0.5 * s[2 * d]};
  EXPECT_EQ(std::memcmp(r, first, sizeof first), 0) << build.name;
  EXPECT_EQ(r[0], 0.5 * std::cos(2 * M_PI / 64));
  // In the last block, i is 15, so the third double is 0.5 - 0.5*s[256], which is exactly 0.
  EXPECT_EQ(r[31], 0.0); // 0.5 - 0.5 * sin(pi/2)
  EXPECT_EQ(r[29], 0.0); // 0.5 * cos(pi/2)
  for (int i = 1, at = 0; i < 16; i += 2, at += 4) {
    // The pre table uses the same blocks, but holds plain cosines followed by negated sines.
    const double block[4] = {s[(16 - i) * d], s[(15 - i) * d], -s[i * d], -s[(i + 1) * d]};
    EXPECT_EQ(std::memcmp(q + at, block, sizeof block), 0) << build.name << " i=" << i;
  }
}

TEST_P(FftTables, TwoLevelTablesFromEachBuildsThreshold)
{
  // Order 18: two-level in every build but Sse41.
  std::vector<double> sine = sineTable(build, 18);
  // Build index 3 is Sse41, the only build here that keeps a single-level table at order 18.
  const bool twoLevel = build.index != 3;
  // The two-level layout holds 512 fine and 128 coarse complex values. The single-level layout
  // holds 65536 complex values.
  const size_t bytes = twoLevel ? (512 + 128) * 16 : 65536 * 16;
  Arena post(65536 * 16 + 64), pre(65536 * 16 + 64);
  double* r = post.at<double>();
  double* q = pre.at<double>();
  EXPECT_EQ(byteOffset(r, build.postTwiddles(18, sine.data(), 18, r)), bytes) << build.name;
  EXPECT_EQ(byteOffset(q, build.preTwiddles(18, sine.data(), 18, q)), bytes) << build.name;
  EXPECT_TRUE(post.untouchedFrom(bytes)) << build.name;
  if (!twoLevel) {
    // The single-level table keeps the order-6 layout at stride 1, so its third double is 0.5 -
    // 0.5*sine[1].
    EXPECT_EQ(r[2], 0.5 - 0.5 * sine[1]);
    return;
  }
  EXPECT_EQ(std::memcmp(r, q, bytes), 0) << build.name; // the same table for both uses
  // An order-18 sine table has 65537 entries, and entry 65536 is sin(pi/2).
  const int64_t quarter = 65536;
  for (int i = 1, at = 0; i < 512; i += 2, at += 4) {
    const double block[4] = {sine[quarter - i], sine[quarter - i - 1], -sine[i], -sine[i + 1]};
    ASSERT_EQ(std::memcmp(q + at, block, sizeof block), 0) << build.name << " i=" << i;
  }
  // The coarse part starts after the 512 fine values (1024 doubles). Coarse entry t is the twiddle
  // for index 512*t, so 128 entries span the whole quarter wave.
  const double* coarse = q + 1024;
  EXPECT_EQ(bits(coarse[0]), bits(1.0));
  EXPECT_EQ(bits(coarse[1]), bits(-0.0));
  for (int t = 0; t < 128; ++t) {
    EXPECT_EQ(coarse[2 * t], sine[quarter - 512 * t]) << t;
    EXPECT_EQ(coarse[2 * t + 1], -sine[512 * t]) << t;
  }
}

ZAN_FFT_BUILD_CASES(FftTables, kFftBuilds);
// Only row 2, the Sse41 build, is instantiated for the comparison with Ssse3.
ZAN_FFT_BUILD_CASES(FftSse41Tables, kFftBuilds, 2, 3);
