#include "fft/FftCodeletConstants.h"
#include "fft/FftCodelets.h"
#include "FftReference.h"
#include "PerBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zan;
using namespace zan::test;

// Same bits, or both zero of either sign.
bool sameApartFromZeroSign(double a, double b)
{
  return bitsOf(a) == bitsOf(b) || (a == 0.0 && b == 0.0);
}

void expectSameApartFromZeroSign(const Doubles& a, const Doubles& b, const std::string& what)
{
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    ASSERT_TRUE(sameApartFromZeroSign(a[i], b[i])) << what << " differs at double " << i << ": " << a[i] << " vs " << b[i];
}

// Runs a codelet from a copy at an offset inside over-aligned storage, so a
// test can choose the alignment of both arrays; the doubles around the array
// hold a marker that no codelet may overwrite.
constexpr double kMarker = 12345.0;

struct Buffer
{
  explicit Buffer(const Doubles& v, size_t offsetDoubles = 0)
    : storage(v.size() + 24, kMarker), offset(offsetDoubles), size(v.size())
  {
    std::memcpy(data(), v.data(), v.size() * sizeof(double));
  }
  ~Buffer()
  {
    const double* begin = data();
    for (const double& d : storage) {
      if (&d < begin || &d >= begin + size) {
        EXPECT_EQ(d, kMarker) << "written outside the array";
      }
    }
  }
  double* data()
  {
    auto base = reinterpret_cast<std::uintptr_t>(storage.data());
    auto aligned = (base + 63) & ~std::uintptr_t(63);
    return reinterpret_cast<double*>(aligned) + offset;
  }
  Doubles values() { return Doubles(data(), data() + size); }

  Doubles storage;
  size_t offset;
  size_t size;
};

Doubles run(FftCodelet f, const Doubles& src, size_t srcOffset = 0, size_t dstOffset = 0)
{
  Buffer in(src, srcOffset), out(Doubles(src.size(), -7.0), dstOffset);
  f(in.data(), out.data());
  EXPECT_EQ(in.values(), src) << "the source is read only";
  return out.values();
}

Doubles run(FftScaledCodelet f, const Doubles& src, double factor)
{
  Buffer in(src), out(Doubles(src.size(), -7.0));
  f(in.data(), out.data(), factor);
  return out.values();
}

Doubles runInPlace(FftCodelet f, const Doubles& src, size_t offset = 0)
{
  Buffer b(src, offset);
  f(b.data(), b.data());
  return b.values();
}

Doubles scaledBy(Doubles v, double factor)
{
  for (double& d : v)
    d *= factor;
  return v;
}

Doubles conjugated(Doubles v)
{
  for (size_t i = 1; i < v.size(); i += 2)
    v[i] = -v[i];
  return v;
}

// ---------------------------------------------------------------- real codelets

struct RealBuild
{
  const char* name;
  const FftCodelet* fwd;
  const FftScaledCodelet* fwdScaled;
  const FftCodelet* inv;
  const FftScaledCodelet* invScaled;
  int lastOrder;
};

#define ZAN_REAL_BUILD(build, last)                                                                  \
  RealBuild{#build, fftRealFwdCodelets##build, fftRealFwdScaledCodelets##build, fftRealInvCodelets##build, \
            fftRealInvScaledCodelets##build, last}

const RealBuild kRealBuilds[] = {
  ZAN_REAL_BUILD(Sse3, kFftRealCodeletLastOrderSse),
  ZAN_REAL_BUILD(Ssse3, kFftRealCodeletLastOrderSse),
  ZAN_REAL_BUILD(Sse41, kFftRealCodeletLastOrderSse),
  ZAN_REAL_BUILD(Avx, kFftRealCodeletLastOrderAvx),
};

using FftRealCodelets = PerFftBuild<RealBuild>;
using FftRealCodeletsBeyondSse3 = PerFftBuild<RealBuild>;

std::string label(const RealBuild& b, int order) { return std::string(b.name) + " order " + std::to_string(order); }

TEST_P(FftRealCodelets, ExactSpectraOfImpulseConstantAndAlternatingInputs)
{
  for (int order = 0; order <= build.lastOrder; ++order) {
    const size_t n = size_t(1) << order;
    SCOPED_TRACE(label(build, order));
    Doubles impulse(n, 0.0), constant(n, 0.75), alternating(n);
    impulse[0] = 1.0;
    for (size_t j = 0; j < n; ++j)
      alternating[j] = (j % 2) ? -1.0 : 1.0;

    // Impulse: 1 in doubles 0 and 1, (1, 0) in every bin; its inverse is N at x[0].
    Doubles flat(n, 0.0);
    for (size_t k = 0; k < n; k += 2)
      flat[k] = 1.0;
    if (n >= 2)
      flat[1] = 1.0;
    expectNear(run(build.fwd[order], impulse), flat, 0.0, "impulse");
    Doubles scaledImpulse = impulse;
    scaledImpulse[0] = double(n);
    expectNear(run(build.inv[order], flat), scaledImpulse, 0.0, "inverse of a flat spectrum");

    Doubles dc(n, 0.0);
    dc[0] = 0.75 * n;
    expectNear(run(build.fwd[order], constant), dc, 0.0, "constant");
    if (n >= 2) {
      Doubles nyquist(n, 0.0);
      nyquist[1] = double(n);
      expectNear(run(build.fwd[order], alternating), nyquist, 0.0, "alternating");
    }
  }
}

TEST_P(FftRealCodelets, MatchLongDoubleDftForTonesAndNoise)
{
  for (int order = 0; order <= build.lastOrder; ++order) {
    const size_t n = size_t(1) << order;
    const double tolerance = 2e-15 * n;
    SCOPED_TRACE(label(build, order));
    std::vector<Doubles> inputs = {randomDoubles(n, 11 + order)};
    for (size_t k0 = 1; k0 < n / 2; ++k0) {
      Doubles c(n), s(n);
      for (size_t j = 0; j < n; ++j) {
        c[j] = static_cast<double>(std::cos(kTwoPi * static_cast<long double>(j * k0) / n));
        s[j] = static_cast<double>(std::sin(kTwoPi * static_cast<long double>(j * k0) / n));
      }
      inputs.push_back(c);
      inputs.push_back(s);
    }
    for (const Doubles& x : inputs) {
      Doubles spectrum = run(build.fwd[order], x);
      expectNear(spectrum, referenceRealDft(x), tolerance, "forward");
      // Inverse of the forward result is N x.
      expectNear(run(build.inv[order], spectrum), scaledBy(x, double(n)), tolerance, "round trip");
    }
  }
}

TEST_P(FftRealCodelets, InPlaceAndScalingFollowThePlainCodelet)
{
  for (int order = 0; order <= build.lastOrder; ++order) {
    const size_t n = size_t(1) << order;
    SCOPED_TRACE(label(build, order));
    const Doubles x = randomDoubles(n, 100 + order);
    const Doubles spectrum = run(build.fwd[order], x);
    expectSameBits(runInPlace(build.fwd[order], x), spectrum, "forward in place");
    expectSameBits(runInPlace(build.inv[order], spectrum), run(build.inv[order], spectrum), "inverse in place");
    expectSameBits(run(build.fwdScaled[order], x, 1.0), spectrum, "forward scaled by 1");
    expectSameBits(run(build.invScaled[order], spectrum, 1.0), run(build.inv[order], spectrum), "inverse scaled by 1");
    // Scaled by 1/N on the way back returns x; by 0.5 forward, half the spectrum.
    expectNear(run(build.invScaled[order], spectrum, 1.0 / n), x, 1e-15 * n, "inverse scaled by 1/N");
    expectNear(run(build.fwdScaled[order], x, 0.5), scaledBy(spectrum, 0.5), 1e-15 * n, "forward scaled");
  }
}

// A case of each build above Sse3: the bits of the Sse3 codelets.
TEST_P(FftRealCodeletsBeyondSse3, GiveTheSse3Bits)
{
  const RealBuild& reference = kRealBuilds[0];
  for (int order = 0; order <= build.lastOrder; ++order) {
    SCOPED_TRACE(label(build, order));
    const size_t n = size_t(1) << order;
    const Doubles x = randomDoubles(n, 200 + order);
    const Doubles spectrum = run(reference.fwd[order], x);
    expectSameBits(run(build.fwd[order], x), spectrum, "forward");
    expectSameBits(run(build.inv[order], spectrum), run(reference.inv[order], spectrum), "inverse");
    expectSameBits(run(build.fwdScaled[order], x, 0.125), run(reference.fwdScaled[order], x, 0.125),
                   "forward scaled");
    expectSameBits(run(build.invScaled[order], spectrum, 1.0 / 3), run(reference.invScaled[order], spectrum, 1.0 / 3),
                   "inverse scaled");
  }
}

// The 4-point codelets in full, the scaled ones multiplying the first stage
// (s, d, t, e forward; s, d, 2R, 2I back) rather than the results.
TEST_P(FftRealCodelets, FourPointCodeletsFollowTheirFormulasBitForBit)
{
  const Doubles x = randomDoubles(4, 900);
  const double f = 1.0 / 3;
  const double s = x[0] + x[2], d = x[0] - x[2], t = x[3] + x[1], e = x[3] - x[1];
  const double sf = s * f, df = d * f, tf = t * f, ef = e * f;
  const Doubles forward = {s + t, s - t, d, e}, forwardScaled = {sf + tf, sf - tf, df, ef};
  const double is = x[0] + x[1], id = x[0] - x[1], r2 = x[2] + x[2], i2 = x[3] + x[3];
  const double isf = is * f, idf = id * f, r2f = r2 * f, i2f = i2 * f;
  const Doubles inverse = {is + r2, id - i2, is - r2, id + i2};
  const Doubles inverseScaled = {isf + r2f, idf - i2f, isf - r2f, idf + i2f};
  SCOPED_TRACE(build.name);
  expectSameBits(run(build.fwd[2], x), forward, "forward");
  expectSameBits(run(build.fwdScaled[2], x, f), forwardScaled, "forward scaled");
  expectSameBits(run(build.inv[2], x), inverse, "inverse");
  expectSameBits(run(build.invScaled[2], x, f), inverseScaled, "inverse scaled");
}

TEST_P(FftRealCodelets, OneAndTwoPointCodeletsServeBothDirections)
{
  for (int order = 0; order <= 1; ++order) {
    EXPECT_EQ(build.fwd[order], build.inv[order]) << build.name;
    EXPECT_EQ(build.fwdScaled[order], build.invScaled[order]) << build.name;
  }
  expectSameBits(run(build.fwd[1], {3.0, 5.0}), {8.0, -2.0}, build.name);
  expectSameBits(run(build.fwdScaled[0], {3.0}, 0.5), {1.5}, build.name);
}

// ------------------------------------------------------------- complex codelets

struct CplxCase
{
  std::string name;
  int points;
  bool avx;
  FftCodelet fwd;
  FftScaledCodelet fwdScaled;
  FftCodelet inv;
  FftScaledCodelet invScaled;
};

// One build's complex codelets, by the real order n of their table.
struct CplxCodeletBuild
{
  const char* name;
  bool avx;
  int firstOrder, lastOrder;
  const FftCodelet* fwd;
  const FftScaledCodelet* fwdScaled;
  const FftCodelet* inv;
  const FftScaledCodelet* invScaled;
};

#define ZAN_CPLX_BUILD(build, avx, first, last)                                                          \
  CplxCodeletBuild                                                                                       \
  {                                                                                                      \
    #build, avx, first, last, fftCplxFwdCodelets##build, fftCplxFwdScaledCodelets##build,                \
      fftCplxInvCodelets##build, fftCplxInvScaledCodelets##build                                         \
  }

const CplxCodeletBuild kCplxBuilds[] = {
  ZAN_CPLX_BUILD(Sse3, false, kFftCplxCodeletFirstOrderSse, kFftCplxCodeletLastOrderSse),
  ZAN_CPLX_BUILD(Ssse3, false, kFftCplxCodeletFirstOrderSse, kFftCplxCodeletLastOrderSse),
  ZAN_CPLX_BUILD(Sse41, false, kFftCplxCodeletFirstOrderSse, kFftCplxCodeletLastOrderSse),
  ZAN_CPLX_BUILD(Avx, true, kFftCplxCodeletFirstOrderAvx, kFftCplxCodeletLastOrderAvx),
};

#undef ZAN_CPLX_BUILD

std::vector<CplxCase> complexCases(const CplxCodeletBuild& build)
{
  std::vector<CplxCase> cases;
  for (int order = build.firstOrder; order <= build.lastOrder; ++order) {
    const int i = order - build.firstOrder, points = 1 << (order - 1);
    cases.push_back({std::string(build.name) + " " + std::to_string(points) + " points", points, build.avx,
                     build.fwd[i], build.fwdScaled[i], build.inv[i], build.invScaled[i]});
  }
  return cases;
}

using FftComplexCodelets = PerFftBuild<CplxCodeletBuild>;
using FftComplexCodeletsBeyondSse3 = PerFftBuild<CplxCodeletBuild>;

Doubles complexImpulse(int points, int at)
{
  Doubles z(2 * points, 0.0);
  z[2 * at] = 1.0;
  return z;
}

TEST_P(FftComplexCodelets, ImpulseAndConstantGiveExactResults)
{
  for (const CplxCase& c : complexCases(build)) {
    SCOPED_TRACE(c.name);
    const int m = c.points;
    Doubles flat(2 * m, 0.0), flatScaled(2 * m, 0.0);
    for (int k = 0; k < m; ++k) {
      flat[2 * k] = 1.0;
      flatScaled[2 * k] = 0.375;
    }
    const Doubles impulse = complexImpulse(m, 0);
    expectNear(run(c.fwd, impulse), flat, 0.0, "forward impulse");
    expectNear(run(c.inv, impulse), flat, 0.0, "inverse impulse");
    expectNear(run(c.fwdScaled, impulse, 0.375), flatScaled, 0.0, "forward scaled impulse");
    expectNear(run(c.invScaled, impulse, 0.375), flatScaled, 0.0, "inverse scaled impulse");

    Doubles dc(2 * m, 0.0);
    dc[0] = m;
    expectNear(run(c.fwd, flat), dc, 0.0, "forward constant");
    expectNear(run(c.inv, flat), dc, 0.0, "inverse constant");
  }
}

TEST_P(FftComplexCodelets, ImpulseAtOneGivesTheRootsOfUnity)
{
  for (const CplxCase& c : complexCases(build)) {
    SCOPED_TRACE(c.name);
    const int m = c.points;
    const Doubles fwd = run(c.fwd, complexImpulse(m, 1));
    const Doubles inv = run(c.inv, complexImpulse(m, 1));
    for (int k = 0; k < m; ++k) {
      long double angle = kTwoPi * k / m;
      EXPECT_NEAR(fwd[2 * k], std::cos(angle), 7e-16) << k;
      EXPECT_NEAR(fwd[2 * k + 1], -std::sin(angle), 7e-16) << k;
      EXPECT_NEAR(inv[2 * k], std::cos(angle), 7e-16) << k;
      EXPECT_NEAR(inv[2 * k + 1], std::sin(angle), 7e-16) << k;
    }
    // X[1] carries the stored constants: cos(pi/8), sin(pi/8) at 16 points;
    // cos(pi/16) and the low sin(pi/16) at 32.
    const double c1 = m == 16 ? fftc::kCos8 : m == 32 ? fftc::kCos16 : fftc::kSine64[15];
    const double s1 = m == 16 ? fftc::kSin8 : m == 32 ? fftc::kSin16 : fftc::kSine64[1];
    EXPECT_EQ(bitsOf(fwd[2]), bitsOf(c1));
    EXPECT_EQ(bitsOf(fwd[3]), bitsOf(-s1));
    EXPECT_EQ(bitsOf(inv[2]), bitsOf(c1));
    EXPECT_EQ(bitsOf(inv[3]), bitsOf(s1));
    if (m == 32) {
      EXPECT_EQ(bitsOf(fwd[3]), 0xBFC8F8B83C69A60Au); // -S1
      // X[8] = -i, X[16] = -1, X[24] = i, X[2..4] the stored constants.
      EXPECT_EQ(fwd[16], 0.0);
      EXPECT_EQ(fwd[17], -1.0);
      EXPECT_EQ(fwd[32], -1.0);
      EXPECT_EQ(fwd[33], 0.0);
      EXPECT_EQ(fwd[48], 0.0);
      EXPECT_EQ(fwd[49], 1.0);
      EXPECT_EQ(bitsOf(fwd[4]), bitsOf(fftc::kCos8));
      EXPECT_EQ(bitsOf(fwd[5]), bitsOf(-fftc::kSin8));
      EXPECT_EQ(bitsOf(fwd[6]), bitsOf(fftc::kCos3x16));
      EXPECT_EQ(bitsOf(fwd[7]), bitsOf(-fftc::kSin3x16));
      EXPECT_EQ(bitsOf(fwd[8]), bitsOf(fftc::kSqrtHalf));
      EXPECT_EQ(bitsOf(fwd[9]), bitsOf(-fftc::kSqrtHalf));
    }
  }
}

TEST_P(FftComplexCodelets, MatchLongDoubleDftAndRoundTrip)
{
  for (const CplxCase& c : complexCases(build)) {
    SCOPED_TRACE(c.name);
    const int m = c.points;
    std::vector<Doubles> inputs = {randomDoubles(2 * m, 300 + m)};
    for (int k0 : {1, 3, m / 2 - 1, m - 1}) {
      Doubles tone(2 * m);
      for (int j = 0; j < m; ++j) {
        long double angle = kTwoPi * ((j * k0) % m) / m;
        tone[2 * j] = static_cast<double>(std::cos(angle));
        tone[2 * j + 1] = static_cast<double>(std::sin(angle));
      }
      inputs.push_back(tone);
    }
    for (const Doubles& z : inputs) {
      const Doubles fwd = run(c.fwd, z);
      expectNear(fwd, referenceComplexDft(z, -1), 1e-15 * m, "forward");
      expectNear(run(c.inv, z), referenceComplexDft(z, +1), 1e-15 * m, "inverse");
      expectNear(scaledBy(run(c.inv, fwd), 1.0 / m), z, 1e-15, "forward then inverse over M");
      // The inverse is the conjugate of the forward transform of the conjugate.
      expectSameApartFromZeroSign(run(c.inv, z), conjugated(run(c.fwd, conjugated(z))), "conjugate symmetry");
    }
  }
}

TEST_P(FftComplexCodelets, AlignedSplitAndInPlaceRunsAreBitIdentical)
{
  for (const CplxCase& c : complexCases(build)) {
    SCOPED_TRACE(c.name);
    const Doubles z = randomDoubles(2 * c.points, 400 + c.points);
    // Offsets in doubles from a 64-byte boundary: 0 aligned, 1 (8 bytes),
    // 2 (16 bytes: aligned for SSE, split for AVX).
    for (FftCodelet f : {c.fwd, c.inv}) {
      const Doubles aligned = run(f, z);
      for (size_t srcOffset : {0u, 1u, 2u}) {
        for (size_t dstOffset : {0u, 1u, 2u})
          expectSameBits(run(f, z, srcOffset, dstOffset), aligned,
                         "offsets " + std::to_string(srcOffset) + "/" + std::to_string(dstOffset));
        expectSameBits(runInPlace(f, z, srcOffset), aligned, "in place, offset " + std::to_string(srcOffset));
      }
    }
  }
}

TEST_P(FftComplexCodelets, ScalingMultipliesOutputsInSseAndInputsInAvx)
{
  for (const CplxCase& c : complexCases(build)) {
    SCOPED_TRACE(c.name);
    const Doubles z = randomDoubles(2 * c.points, 500 + c.points);
    const double factor = 1.0 / 3;
    expectSameBits(run(c.fwdScaled, z, 1.0), run(c.fwd, z), "forward scaled by 1");
    expectSameBits(run(c.invScaled, z, 1.0), run(c.inv, z), "inverse scaled by 1");
    if (c.avx) {
      expectSameBits(run(c.fwdScaled, z, factor), run(c.fwd, scaledBy(z, factor)), "forward scaled");
      expectSameBits(run(c.invScaled, z, factor), run(c.inv, scaledBy(z, factor)), "inverse scaled");
    } else {
      expectSameBits(run(c.fwdScaled, z, factor), scaledBy(run(c.fwd, z), factor), "forward scaled");
      expectSameBits(run(c.invScaled, z, factor), scaledBy(run(c.inv, z), factor), "inverse scaled");
    }
    Buffer inPlace(z);
    c.invScaled(inPlace.data(), inPlace.data(), factor);
    expectSameBits(inPlace.values(), run(c.invScaled, z, factor), "scaled in place");
  }
}

// A scalar model of the complex codelets: a first pass of F-point butterflies
// on inputs M/F apart, twiddles w^(qn), then (M/F)-point butterflies writing
// X[q + F m]; F = 4 with a radix-4 second pass for 16 points, F = 4 with the
// eight-point kernel for 32, the kernel in both passes for 64. Every rounded
// operation is written out as the codelets must perform it, and the twiddle
// cosines and sines come from the sine table's bit patterns.
const std::uint64_t kSine64Bits[17] = {
  0x0000000000000000, 0x3FB917A6BC29B42C, 0x3FC8F8B83C69A60A, 0x3FD294062ED59F05, 0x3FD87DE2A6AEA963,
  0x3FDE2B5D3806F63B, 0x3FE1C73B39AE68C8, 0x3FE44CF325091DD6, 0x3FE6A09E667F3BCD, 0x3FE8BC806B151741,
  0x3FEA9B66290EA1A3, 0x3FEC38B2F180BDB1, 0x3FED906BCF328D46, 0x3FEE9F4156C62DDA, 0x3FEF6297CFF75CB0,
  0x3FEFD88DA3D12526, 0x3FF0000000000000,
};

double sine64(int k)
{
  double v;
  std::memcpy(&v, &kSine64Bits[k], sizeof v);
  return v;
}

struct ModelCodelet
{
  bool inverse;

  Cx rho(Cx v) const { return inverse ? Cx{-v.im, v.re} : Cx{v.im, -v.re}; }

  // v (C - i S) forward, v (C + i S) inverse, for the angle 2 pi k / 64.
  Cx twiddle(Cx v, int k) const
  {
    const int r = k % 16;
    double c = 0, s = 0;
    switch ((k / 16) % 4) {
    case 0: c = sine64(16 - r), s = sine64(r); break;
    case 1: c = -sine64(r), s = sine64(16 - r); break;
    case 2: c = -sine64(16 - r), s = -sine64(r); break;
    default: c = sine64(r), s = -sine64(16 - r); break;
    }
    const double rc = v.re * c, is = v.im * s, ic = v.im * c, rs = v.re * s;
    return inverse ? Cx{rc - is, ic + rs} : Cx{rc + is, ic - rs};
  }

  void radix4(const Cx* g, Cx* y) const
  {
    const Cx a = g[0] + g[2], b = g[0] - g[2], a2 = g[1] + g[3], b2 = g[1] - g[3];
    y[0] = a + a2;
    y[2] = a - a2;
    y[1] = b + rho(b2);
    y[3] = b - rho(b2);
  }

  void kernel8(const Cx* t, Cx* z) const
  {
    Cx u[4], d[4];
    for (int j = 0; j < 4; ++j) {
      u[j] = t[j] + t[j + 4];
      d[j] = t[j] - t[j + 4];
    }
    const Cx e0 = u[0] + u[2], e1 = u[0] - u[2], e2 = u[1] + u[3], e3 = u[1] - u[3];
    z[0] = e0 + e2;
    z[4] = e0 - e2;
    z[2] = e1 + rho(e3);
    z[6] = e1 - rho(e3);
    const double h = sine64(8);
    const Cx p = {h * d[1].re, h * d[1].im}, q = {h * d[3].re, h * d[3].im};
    const Cx a = p - q, pq = p + q, b = {-pq.re, -pq.im};
    const Cx f = d[0] + a, f2 = d[0] - a, g = b - d[2], g2 = b + d[2];
    z[1] = f - rho(g);
    z[7] = f + rho(g);
    z[3] = f2 - rho(g2);
    z[5] = f2 + rho(g2);
  }

  void butterfly(int size, const Cx* in, Cx* out) const { size == 4 ? radix4(in, out) : kernel8(in, out); }

  Doubles run(const Doubles& src, int points) const
  {
    const int first = points == 64 ? 8 : 4, second = points / first;
    Cx z[64], y[64], in[8], out[8];
    for (int j = 0; j < points; ++j)
      z[j] = {src[2 * j], src[2 * j + 1]};
    // y[q * second + n] = y_q[n], twiddled.
    for (int n = 0; n < second; ++n) {
      for (int p = 0; p < first; ++p)
        in[p] = z[n + second * p];
      butterfly(first, in, out);
      for (int q = 0; q < first; ++q)
        y[q * second + n] = q && n ? twiddle(out[q], 64 / points * q * n) : out[q];
    }
    Doubles result(2 * size_t(points));
    for (int q = 0; q < first; ++q) {
      butterfly(second, &y[q * second], out);
      for (int m = 0; m < second; ++m) {
        result[2 * (q + first * m)] = out[m].re;
        result[2 * (q + first * m) + 1] = out[m].im;
      }
    }
    return result;
  }
};

TEST_P(FftComplexCodelets, EveryCodeletGivesTheBitsOfItsStatedGrouping)
{
  for (const CplxCase& c : complexCases(build)) {
    SCOPED_TRACE(c.name);
    for (unsigned seed : {1u, 2u}) {
      Doubles z = randomDoubles(2 * size_t(c.points), 700 + seed);
      if (seed == 2) // exact zeros and cancellations
        for (size_t i = 0; i < z.size(); i += 3)
          z[i] = 0.0;
      expectSameApartFromZeroSign(run(c.fwd, z), ModelCodelet{false}.run(z, c.points), "forward");
      expectSameApartFromZeroSign(run(c.inv, z), ModelCodelet{true}.run(z, c.points), "inverse");
    }
  }
}

// A case of each build above Sse3: the 32-point codelets give the Sse3 bits,
// Avx apart from the signs of zeros.
TEST_P(FftComplexCodeletsBeyondSse3, ThirtyTwoPointsGiveTheSse3Bits)
{
  auto thirtyTwoPoints = [](const CplxCodeletBuild& of) {
    for (const CplxCase& c : complexCases(of))
      if (c.points == 32)
        return c;
    ADD_FAILURE() << of.name << " has no 32-point codelet";
    return CplxCase{};
  };
  const CplxCase sse3 = thirtyTwoPoints(kCplxBuilds[0]), own = thirtyTwoPoints(build);
  ASSERT_TRUE(own.fwd && sse3.fwd);
  for (unsigned seed : {1u, 2u, 3u}) {
    Doubles z = randomDoubles(64, 600 + seed);
    if (seed == 3) // exact zeros and cancellations
      for (size_t i = 0; i < z.size(); i += 3)
        z[i] = 0.0;
    const Doubles fwd = run(sse3.fwd, z), inv = run(sse3.inv, z);
    if (build.avx) {
      expectSameApartFromZeroSign(run(own.fwd, z), fwd, "forward");
      expectSameApartFromZeroSign(run(own.inv, z), inv, "inverse");
    } else {
      expectSameBits(run(own.fwd, z), fwd, "forward");
      expectSameBits(run(own.inv, z), inv, "inverse");
      expectSameBits(run(own.fwdScaled, z, 0.1), run(sse3.fwdScaled, z, 0.1), "scaled");
    }
  }
}

ZAN_FFT_BUILD_CASES(FftRealCodelets, kRealBuilds);
ZAN_FFT_BUILD_CASES(FftRealCodeletsBeyondSse3, kRealBuilds, 1);
ZAN_FFT_BUILD_CASES(FftComplexCodelets, kCplxBuilds);
ZAN_FFT_BUILD_CASES(FftComplexCodeletsBeyondSse3, kCplxBuilds, 1);

} // namespace
