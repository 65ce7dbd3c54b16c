/*
 * Tests each build's complex vector kernels (multiply, multiply-accumulate and in-place scaling)
 * and the public vec* entries, which reach the build set by fftForceBuildIndex. Expected results
 * are computed here in scalar code with the rounding order each build keeps, in productOf and
 * accumulated. They are compared bit for bit with expectSameBits over lengths and placements
 * chosen to reach every loop of the kernels. Inputs come from mixedValues and are placed by
 * Placed. Refused calls must return their status and leave every output untouched. Tests that
 * force a build set index 0 again after their calls.
 */
#include "FakeCpu.h"
#include "FftBuilds.h"
#include "FftReference.h"
#include "Placed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace zan;
using namespace zan::test;

using FftVectorKernels = FftBuildCase;

namespace {

bool isAvx(const FftBuildFns& build)
{
  // Index 4 is the Avx build; every lower index is a 128-bit build.
  return build.index == 4;
}

// Values of widely mixed magnitude, so that sums round in many places.
Doubles mixedValues(size_t count, unsigned seed)
{
  Doubles v = randomDoubles(count, seed);
  for (size_t i = 0; i < count; ++i)
    v[i] = std::ldexp(v[i], int(i * 7 % 23) - 11);
  return v;
}

Doubles productOf(const Doubles& a, const Doubles& b)
{
  Doubles r(a.size());
  // Values are interleaved real and imaginary pairs, so the size is even, and each pair gets one
  // complex product.
  for (size_t k = 0; k < a.size(); k += 2) {
    const double ar = a[k], ai = a[k + 1], br = b[k], bi = b[k + 1];
    r[k] = ar * br - ai * bi;
    r[k + 1] = ai * br + ar * bi;
  }
  return r;
}

// The 128-bit builds add the accumulator to the first product; Avx adds the
// whole product to it.
Doubles accumulated(const Doubles& a, const Doubles& b, Doubles d, bool avx)
{
  for (size_t k = 0; k < a.size(); k += 2) {
    const double ar = a[k], ai = a[k + 1], br = b[k], bi = b[k + 1];
    // Avx rounds the whole product before adding it to d. The 128-bit builds add the first term to
    // d, then the second term, rounding after each.
    if (avx) {
      d[k] = d[k] + (ar * br - ai * bi);
      d[k + 1] = d[k + 1] + (ai * br + ar * bi);
    } else {
      d[k] = (d[k] + ar * br) - ai * bi;
      d[k + 1] = (d[k + 1] + ai * br) + ar * bi;
    }
  }
  return d;
}

std::string label(const FftBuildFns& build, int len, size_t offA, size_t offB, size_t offDst)
{
  return std::string(build.name) + " len " + std::to_string(len) + " offsets a/b/dst " + std::to_string(offA) + "/" +
         std::to_string(offB) + "/" + std::to_string(offDst);
}

TEST_P(FftVectorKernels, ChecksPointersBeforeCountsAndWriteNothing)
{
  double a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
  struct Case
  {
    bool nullA, nullB, nullDst;
    int32_t len;
    FftStatus want;
  };
  // A null pointer is reported even with a zero or negative length, so pointers are checked before
  // the length. A length of zero or below is refused as kFftErrLength.
  const Case cases[] = {
    {true, false, false, 0, kFftErrNullPtr},  {false, true, false, 2, kFftErrNullPtr},
    {false, false, true, -1, kFftErrNullPtr}, {false, false, false, 0, kFftErrLength},
    {false, false, false, -5, kFftErrLength},
  };
  for (const Case& c : cases) {
    double dst[4] = {9, 9, 9, 9};
    const double* pa = c.nullA ? nullptr : a;
    const double* pb = c.nullB ? nullptr : b;
    double* pd = c.nullDst ? nullptr : dst;
    EXPECT_EQ(build.cplxMul(pa, pb, pd, c.len), c.want) << build.name;
    EXPECT_EQ(build.cplxMulAdd(pa, pb, pd, c.len), c.want) << build.name;
    for (double d : dst)
      EXPECT_EQ(d, 9.0) << build.name;
  }
  EXPECT_EQ(build.scaleInPlace(nullptr, 0, 2.0), kFftErrNullPtr) << build.name;
  EXPECT_EQ(build.scaleInPlace(a, 0, 2.0), kFftErrLength) << build.name;
  EXPECT_EQ(build.scaleInPlace(a, -1, 0.0), kFftErrLength) << build.name;
  // The refused scale calls must not have touched a.
  EXPECT_EQ(a[0], 1.0);
}

// Every walk (scalar value, heads to a 64-byte boundary, 8- and 4-value
// steps, the prefetching loop from 683 values, tails) and every alignment
// variant gives the bits of the build's rounding order.
TEST_P(FftVectorKernels, ProductsKeepTheirRoundingOrderForAnyLengthAndAlignment)
{
  // Lengths are counted in complex values. They sit around the 4- and 8-value steps and on both
  // sides of 683, where the prefetching loop starts.
  const int lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 33, 682, 683, 701};
  const size_t dstOffsets[] = {0, 1, 2, 5, 6};
  for (int len : lengths) {
    const Doubles a = mixedValues(2 * size_t(len), 1), b = mixedValues(2 * size_t(len), 2);
    const Doubles d = mixedValues(2 * size_t(len), 3);
    const Doubles wantMul = productOf(a, b), wantAdd = accumulated(a, b, d, isAvx(build));
    for (size_t offA : {0, 1})
      for (size_t offB : {0, 1})
        for (size_t offDst : dstOffsets) {
          // mul and add both start from d: the multiply overwrites it, and the accumulate adds to
          // it.
          Placed pa(a, offA), pb(b, offB), mul(d, offDst), add(d, offDst);
          ASSERT_EQ(build.cplxMul(pa.data(), pb.data(), mul.data(), len), kFftOk);
          ASSERT_EQ(build.cplxMulAdd(pa.data(), pb.data(), add.data(), len), kFftOk);
          const std::string what = label(build, len, offA, offB, offDst);
          expectSameBits(mul.values(), wantMul, "multiply, " + what);
          expectSameBits(add.values(), wantAdd, "multiply-accumulate, " + what);
          // The source a must come back unchanged.
          expectSameBits(pa.values(), a, "a, " + what);
        }
  }
}

// Beyond 10922 steps the 128-bit multiply streams its stores; the bits stay.
TEST_P(FftVectorKernels, MultiplyAroundTheStreamingThresholdKeepsItsBits)
{
  // The lengths are 2*10922 and 2*10923+1: one at the stated step count, and one just past it with
  // an odd leftover.
  for (int len : {2 * 10922, 2 * 10923 + 1}) {
    const Doubles a = mixedValues(2 * size_t(len), 4), b = mixedValues(2 * size_t(len), 5);
    const Doubles want = productOf(a, b);
    for (size_t offB : {0, 1}) {
      Placed pa(a, 0), pb(b, offB), dst(Doubles(a.size(), 0.0), 0);
      ASSERT_EQ(build.cplxMul(pa.data(), pb.data(), dst.data(), len), kFftOk);
      expectSameBits(dst.values(), want, label(build, len, 0, offB, 0));
    }
  }
}

TEST_P(FftVectorKernels, DestinationMayBeEitherSource)
{
  const int len = 19;
  const Doubles a = mixedValues(2 * len, 6), b = mixedValues(2 * len, 7);
  Doubles onA = a, onB = b;
  // The destination aliases one source. The results must still equal those computed from the
  // original inputs.
  ASSERT_EQ(build.cplxMul(onA.data(), b.data(), onA.data(), len), kFftOk);
  ASSERT_EQ(build.cplxMul(a.data(), onB.data(), onB.data(), len), kFftOk);
  expectSameBits(onA, productOf(a, b), std::string(build.name) + " multiply into a");
  expectSameBits(onB, productOf(a, b), std::string(build.name) + " multiply into b");
  // The comma operator restores both copies before the accumulate runs.
  onA = a, onB = b;
  ASSERT_EQ(build.cplxMulAdd(onA.data(), b.data(), onA.data(), len), kFftOk);
  ASSERT_EQ(build.cplxMulAdd(a.data(), onB.data(), onB.data(), len), kFftOk);
  expectSameBits(onA, accumulated(a, b, a, isAvx(build)), std::string(build.name) + " accumulate into a");
  expectSameBits(onB, accumulated(a, b, b, isAvx(build)), std::string(build.name) + " accumulate into b");
}

// dst = 1 + i, a = 2^-53 (1 + i), b = 1 + i: the 128-bit builds round
// 1 + 2^-53 to 1 before the second product enters, Avx adds the exact product.
TEST_P(FftVectorKernels, MultiplyAccumulateDiffersInTheLastBitBetweenSseAndAvx)
{
  // 2^-53 is half the spacing of doubles just above 1. For the real part, the 128-bit builds round
  // 1 + 2^-53 to 1 (a tie to even), then subtract 2^-53 to get belowOne, while Avx adds 2^-53 -
  // 2^-53 = 0 to get 1. For the imaginary part, the 128-bit builds round to 1 twice, while Avx
  // adds 2^-52 to get aboveOne.
  const double tiny = std::ldexp(1.0, -53);
  const double belowOne = std::nextafter(1.0, 0.0), aboveOne = std::nextafter(1.0, 2.0);
  for (int len = 1; len <= 9; ++len) {
    // Moving the special element through every position of lengths 1 to 9 puts it in the head,
    // block and tail paths.
    for (int at = 0; at < len; ++at) {
      Doubles a(2 * size_t(len), 0.5), b(2 * size_t(len), 0.25), d(2 * size_t(len), 1.0);
      a[2 * at] = a[2 * at + 1] = tiny;
      b[2 * at] = b[2 * at + 1] = 1.0;
      fftForceBuildIndex(build.index);
      Doubles dst = d;
      // This goes through the public entry, so the forced build index decides which kernel runs.
      ASSERT_EQ(vecCplxMulAdd(a.data(), b.data(), dst.data(), len), kFftOk);
      const std::string what = std::string(build.name) + " len " + std::to_string(len) + " at " + std::to_string(at);
      EXPECT_EQ(dst[2 * at], isAvx(build) ? 1.0 : belowOne) << what;
      EXPECT_EQ(dst[2 * at + 1], isAvx(build) ? aboveOne : 1.0) << what;
    }
  }
  fftForceBuildIndex(0);
}

TEST_P(FftVectorKernels, PublicEntriesReachTheChosenBuild)
{
  const Doubles a = mixedValues(10, 8), b = mixedValues(10, 9), d = mixedValues(10, 10);
  fftForceBuildIndex(build.index);
  Doubles mul = d, add = d;
  ASSERT_EQ(vecCplxMul(a.data(), b.data(), mul.data(), 5), kFftOk);
  ASSERT_EQ(vecCplxMulAdd(a.data(), b.data(), add.data(), 5), kFftOk);
  fftForceBuildIndex(0);
  expectSameBits(mul, productOf(a, b), build.name);
  expectSameBits(add, accumulated(a, b, d, isAvx(build)), build.name);
}

TEST(FftVectorEntries, RefuseAfterADispatchThatFoundNoSse3)
{
  const Doubles a = mixedValues(10, 8), b = mixedValues(10, 9), d = mixedValues(10, 10);
  // After a dispatch that found no Sse3, both entries refuse with kFftErrNoIsa and write nothing.
  zan::test::dispatchWithoutSse3();
  Doubles dst = d;
  EXPECT_EQ(vecCplxMul(a.data(), b.data(), dst.data(), 5), kFftErrNoIsa);
  EXPECT_EQ(vecCplxMulAdd(a.data(), b.data(), dst.data(), 5), kFftErrNoIsa);
  fftForceBuildIndex(0);
  expectSameBits(dst, d, "no build");
}

double nanWithPayload(uint64_t payload)
{
  // The exponent bits are all ones, so the result is a NaN only when the payload is nonzero.
  const uint64_t bits = 0x7ff0000000000000ull | payload;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

TEST_P(FftVectorKernels, ScalingByOneAndZeroAreExactSpecialCases)
{
  const double inf = std::numeric_limits<double>::infinity();
  const Doubles values = {nanWithPayload(0x8000000012345ull), -0.0, 3.5, -inf, nanWithPayload(0x1234ull) /* signalling */,
                          inf, 1e-310, -2.0, 0.0, 7.0, -0.0, 5.0, 6.0, 8.0, 9.0, 10.0, -11.0, 12.0, 13.0, 14.0};
  for (size_t off : {0, 1, 3}) {
    const std::string what = std::string(build.name) + " offset " + std::to_string(off);
    Placed one(values, off);
    ASSERT_EQ(build.scaleInPlace(one.data(), int32_t(values.size()), 1.0), kFftOk);
    expectSameBits(one.values(), values, "factor 1, " + what);
    for (double zero : {0.0, -0.0}) {
      Placed p(values, off);
      ASSERT_EQ(build.scaleInPlace(p.data(), int32_t(values.size()), zero), kFftOk);
      expectSameBits(p.values(), Doubles(values.size(), 0.0), "factor " + std::to_string(zero) + ", " + what);
    }
    Placed p(values, off);
    ASSERT_EQ(build.scaleInPlace(p.data(), int32_t(values.size()), std::nan("")), kFftOk);
    for (double v : p.values())
      EXPECT_TRUE(std::isnan(v)) << "factor NaN, " << what;
  }
}

// Scalar loops, 4-double blocks after a one-double head, 16-double blocks
// after a head to 32 bytes, and the prefetching walk beyond 131072 doubles:
// one rounding per double everywhere.
TEST_P(FftVectorKernels, ScalingMultipliesEachDoubleOnceOnEveryWalk)
{
  // 131081 passes 131072, so the prefetching walk runs and is followed by a short tail.
  const int counts[] = {1, 4, 5, 6, 15, 16, 17, 18, 19, 20, 35, 131081};
  for (int n : counts) {
    const Doubles values = mixedValues(size_t(n), 11);
    Doubles want = values;
    // Each double gets one plain multiply, which is the single rounding every walk must match.
    for (double& v : want)
      v *= -0.3;
    for (size_t off : {0, 1, 2, 3}) {
      Placed p(values, off);
      ASSERT_EQ(build.scaleInPlace(p.data(), n, -0.3), kFftOk);
      expectSameBits(p.values(), want,
                     std::string(build.name) + " n " + std::to_string(n) + " offset " + std::to_string(off));
    }
  }
}

} // namespace

// One pass for many arrays must give each array the bits of its own call, in
// every build, for lengths around the four-value blocks and at odd offsets.
TEST_P(FftVectorKernels, ManyArraysGiveTheBitsOfSingleCalls)
{
  fftForceBuildIndex(build.index);
  for (int32_t count : {1, 2, 5}) {
    for (int32_t len = 1; len <= 11; ++len) {
      // One spare double lets an offset of 1 still hold len complex values.
      const size_t values = 2 * size_t(len) + 1; // room for an odd offset
      const Doubles a = mixedValues(values, 40 + unsigned(len));
      std::vector<Doubles> b, d;
      for (int32_t j = 0; j < count; ++j) {
        b.push_back(mixedValues(values, 60 + unsigned(j)));
        d.push_back(mixedValues(values, 80 + unsigned(j)));
      }
      for (size_t offset : {size_t(0), size_t(1)}) {
        std::vector<Doubles> mul = d, add = d;
        std::vector<const double*> parts;
        std::vector<double*> muls, adds;
        for (int32_t j = 0; j < count; ++j) {
          parts.push_back(b[size_t(j)].data() + offset);
          muls.push_back(mul[size_t(j)].data() + offset);
          adds.push_back(add[size_t(j)].data() + offset);
        }
        // Every array shares the same a. Each array's result must match a single-array call made
        // under the same forced build.
        ASSERT_EQ(vecCplxMulMany(a.data() + offset, parts.data(), muls.data(), count, len), kFftOk);
        ASSERT_EQ(vecCplxMulAddMany(a.data() + offset, parts.data(), adds.data(), count, len), kFftOk);
        for (int32_t j = 0; j < count; ++j) {
          Doubles oneMul = d[size_t(j)], oneAdd = d[size_t(j)];
          ASSERT_EQ(vecCplxMul(a.data() + offset, parts[size_t(j)], oneMul.data() + offset, len), kFftOk);
          ASSERT_EQ(vecCplxMulAdd(a.data() + offset, parts[size_t(j)], oneAdd.data() + offset, len), kFftOk);
          const std::string what = std::string(build.name) + " count " + std::to_string(count) + " len " +
                                   std::to_string(len) + " offset " + std::to_string(offset) + " array " +
                                   std::to_string(j);
          expectSameBits(mul[size_t(j)], oneMul, "multiply, " + what);
          expectSameBits(add[size_t(j)], oneAdd, "accumulate, " + what);
        }
      }
    }
  }
  fftForceBuildIndex(0);
}

TEST(FftVectorEntries, ManyArraysRefuseNullArraysAndBadCountsBeforeWriting)
{
  const Doubles a = mixedValues(8, 1), b = mixedValues(8, 2);
  Doubles d = mixedValues(8, 3);
  const Doubles before = d;
  const double* parts[2] = {b.data(), nullptr};
  double* dsts[2] = {d.data(), d.data()};
  // Because count is 2, the null in parts[1] is reached and refused. In the next call count is 1,
  // so only the zero length is reported.
  EXPECT_EQ(vecCplxMulAddMany(a.data(), parts, dsts, 2, 4), kFftErrNullPtr);
  EXPECT_EQ(vecCplxMulAddMany(a.data(), parts, dsts, 1, 0), kFftErrLength);
  EXPECT_EQ(vecCplxMulMany(a.data(), parts, dsts, -1, 4), kFftErrLength);
  EXPECT_EQ(vecCplxMulMany(nullptr, parts, dsts, 1, 4), kFftErrNullPtr);
  // No refused call may have written to d.
  expectSameBits(d, before, "refused calls");
}

// Every row of kFftBuilds becomes a case named after its build.
ZAN_FFT_BUILD_CASES(FftVectorKernels, kFftBuilds);
