// The vector blocks against their element-by-element definitions, bit for
// bit, over every length from 1 to 67, both 16-byte alignments of each
// array, and destinations that are disjoint from, equal to or overlapping
// their inputs.

#include "Sources/Audio/Filters/KELDAVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using zan::CKELDACall;

// One element of a block's definition: d[i] from what the arrays hold now.
using Element = void (*)(double* d, const double* a1, const double* a2, const double* a3, const double* a4, double c,
                         int32_t i);

// Pairs a block under test with the per-element definition it must reproduce.
struct Block
{
  const char* name;
  void (*fn)(CKELDACall*);
  Element element;
};

// Stringises the block name and builds its one-element definition; the void casts silence unused
// parameters.
#define ROW(block, expression)                                                                                         \
  Block                                                                                                                \
  {                                                                                                                    \
    #block, &zan::block, [](double* d, const double* a1, const double* a2, const double* a3, const double* a4,         \
                            double c, int32_t i) {                                                                     \
      (void)a1, (void)a2, (void)a3, (void)a4, (void)c;                                                                 \
      d[i] = expression;                                                                                               \
    }                                                                                                                  \
  }

// When a comparison is false, as with any NaN or with 0 against -0.0, y is returned, so argument
// order decides which value survives.
double larger(double x, double y)
{
  return x > y ? x : y;
}
double smaller(double x, double y)
{
  return x < y ? x : y;
}

// Sums are written in the exact association the blocks use, since a different grouping of three or
// four terms can change the last bit.
const std::vector<Block> kBlocks = {
    ROW(blockCopy, a1[i]),
    ROW(blockAddScalar, a1[i] + c),
    ROW(blockAddRefInPlace, d[i] + a1[0]),
    ROW(blockAdd2, a2[i] + a1[i]),
    ROW(blockAddInPlace, d[i] + a1[i]),
    ROW(blockAdd3, (a2[i] + a1[i]) + a3[i]),
    ROW(blockAdd4, ((a2[i] + a1[i]) + a3[i]) + a4[i]),
    ROW(blockMulScalarAdd, a1[i] * c + a2[i]),
    ROW(blockMulScalarAccumulate, a1[i] * c + d[i]),
    ROW(blockSub, a1[i] - a2[i]),
    ROW(blockMax2, larger(a1[i], a2[i])),
    ROW(blockMaxInPlace, a1[i] > d[i] ? a1[i] : d[i]),
    ROW(blockMax3, larger(larger(a1[i], a2[i]), a3[i])),
    ROW(blockMax4, larger(larger(larger(a1[i], a2[i]), a3[i]), a4[i])),
    ROW(blockMin2, smaller(a1[i], a2[i])),
    ROW(blockMin3, smaller(smaller(a1[i], a2[i]), a3[i])),
    ROW(blockMin4, smaller(smaller(smaller(a1[i], a2[i]), a3[i]), a4[i])),
    ROW(blockLerpScalar, (a1[i] - a2[i]) * c + a2[i]),
    ROW(blockMixRef, a1[i] * a3[0] + a2[i] * a3[1]),
    ROW(blockLerp, (a1[i] - a2[i]) * a3[i] + a2[i]),
    ROW(blockLerpScaled, ((a1[i] - a2[i]) * a3[i] + a2[i]) * c),
    ROW(blockAdd2Scaled, (a2[i] + a1[i]) * c),
    ROW(blockAdd3Scaled, ((a2[i] + a1[i]) + a3[i]) * c),
    ROW(blockMulScalar, a1[i] * c),
    ROW(blockMulScalarInPlace, d[i] * c),
    ROW(blockMul, a2[i] * a1[i]),
    ROW(blockMulInPlace, d[i] * a1[i]),
    ROW(blockMulAccumulate, d[i] + a2[i] * a1[i]),
    ROW(blockDiv, a1[i] / a2[i]),
    ROW(blockAbs, std::fabs(a1[i])),
    ROW(blockSqrt, std::sqrt(a1[i])),
    ROW(blockZero, 0.0),
    ROW(blockFill, c),
    ROW(blockFillRef, a1[0]),
    ROW(blockClamp, a1[i] > c || std::isnan(a1[i]) ? c : (a1[i] < -c ? -c : a1[i])),
};

#undef ROW

// Where the destination and the four inputs start, in doubles, before the
// alignment shifts; a layout that sets an input to the destination's place
// (or next to it) makes it alias.
struct Layout
{
  const char* what;
  // Start offsets in doubles within the arena for the destination and for a1 to a4.
  int32_t d, a[4];
};

const Layout kLayouts[] = {
    {"disjoint", 100, {200, 300, 400, 500}},
    {"in place on a1", 100, {100, 300, 400, 500}},
    {"in place on a2", 100, {200, 100, 400, 500}},
    {"in place on a3", 100, {200, 300, 100, 500}},
    {"in place on a4", 100, {200, 300, 400, 100}},
    {"a1 one ahead", 100, {101, 300, 400, 500}},
    {"a1 one behind", 100, {99, 300, 400, 500}},
    {"a2 one ahead", 100, {200, 101, 400, 500}},
    {"a3 one behind", 100, {200, 300, 99, 500}},
    {"a1 and a3 inside the destination", 100, {130, 300, 131, 500}},
};

// The furthest array ends at 500 + 1 + 67 = 568 doubles, inside the arena.
constexpr size_t kArena = 640;

TEST(KELDAVector, EveryBlockIsItsElementwiseDefinitionBitForBit)
{
  std::mt19937 random(7);
  std::uniform_real_distribution<double> dist(-4, 4);
  std::vector<double> initial(kArena);
  for (double& x : initial)
    x = dist(random);
  const double c = 1.75;
  for (const Block& block : kBlocks)
    for (const Layout& layout : kLayouts)
      for (int32_t shiftD = 0; shiftD < 2; ++shiftD)
        for (int32_t shiftA = 0; shiftA < 2; ++shiftA)
          for (int32_t n = 1; n <= 67; ++n) {
            // Both arenas start identical, so elements a block must leave alone are compared too.
            std::vector<double> got = initial, want = initial;
            auto at = [&](std::vector<double>& arena, int32_t place, int32_t shift) {
              return arena.data() + place + shift;
            };
            // Aliases keep their exact relation to the destination.
            auto shiftOf = [&](int32_t k) {
              // An input within 67 doubles of the destination can overlap it, so it shifts with
              // the destination to keep the same offset; 101 against 100 stays one ahead.
              return std::abs(layout.a[k] - layout.d) <= 67 ? shiftD : shiftA;
            };
            // The descriptor field is null, since the block function is called directly.
            CKELDACall call{nullptr, n, c, at(got, layout.d, shiftD), at(got, layout.a[0], shiftOf(0)),
                            at(got, layout.a[1], shiftOf(1)), at(got, layout.a[2], shiftOf(2)),
                            at(got, layout.a[3], shiftOf(3)), nullptr};
            block.fn(&call);
            double* d = at(want, layout.d, shiftD);
            const double* a[4];
            for (int32_t k = 0; k < 4; ++k)
              a[k] = at(want, layout.a[k], shiftOf(k));
            // The definition is applied in element order, so aliased inputs read values already
            // written, as a block working forward would.
            for (int32_t i = 0; i < n; ++i)
              block.element(d, a[0], a[1], a[2], a[3], c, i);
            // Comparing the whole arena also catches writes past element n − 1.
            if (std::memcmp(got.data(), want.data(), kArena * sizeof(double)) != 0) {
              size_t first = 0;
              while (std::memcmp(&got[first], &want[first], sizeof(double)) == 0)
                ++first;
              FAIL() << block.name << ", " << layout.what << ", shifts " << shiftD << "/" << shiftA << ", n " << n
                     << ": element " << first << " is " << got[first] << ", expected " << want[first];
            }
          }
}

TEST(KELDAVector, ACountBelowOneChangesNothing)
{
  std::vector<double> arena(64, 3.0);
  for (const Block& block : kBlocks)
    for (int32_t n : {0, -1, -1000}) {
      // Each array gets its own stretch of the arena, so any write by any block changes the
      // all-3.0 contents.
      CKELDACall call{nullptr, n, 2.0, arena.data(), arena.data() + 8, arena.data() + 16, arena.data() + 24,
                      arena.data() + 32, nullptr};
      block.fn(&call);
      EXPECT_EQ(arena, std::vector<double>(64, 3.0)) << block.name << " " << n;
    }
}

TEST(KELDAVector, ClampTakesNaNToTheLimit)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Long enough for the paired steps and a single last element.
  const double in[] = {nan, 2.5, -7, 0.3, 1, -1, -0.0, nan, 2.5, -7, 0.3};
  // With limit 1, NaN and 2.5 become 1, −7 becomes −1 and −0.0 passes through unchanged.
  const double out[] = {1, 1, -1, 0.3, 1, -1, -0.0, 1, 1, -1, 0.3};
  double d[11];
  CKELDACall call{nullptr, 11, 1.0, d, const_cast<double*>(in), nullptr, nullptr, nullptr, nullptr};
  zan::blockClamp(&call);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(d[i], out[i]) << i;
    // Equal compares 0.0 and −0.0 as the same, so the sign is checked separately.
    EXPECT_EQ(std::signbit(d[i]), std::signbit(out[i])) << i;
  }
}

} // namespace
