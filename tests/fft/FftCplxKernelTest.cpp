// The complex kernels and in-place passes of every build against a long-double
// reference and, bit for bit, a scalar model of their grouping; and the variants
// (placement, alignment, layout flag, build) that must give the same bits.

#include "fft/FftCplx.h"
#include "fft/FftTables.h"
#include "FftReference.h"
#include "PerBuild.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace zan;

namespace {

using Complexes = std::vector<std::complex<long double>>;
using KernelFn = decltype(&fftCplxFwdSse3);
using InPlaceFn = decltype(&fftCplxFwdInPlaceSse3);

// One build's kernels, table builders and stage planner, together with the size limits and data
// layout that the tests loop over.
struct CplxBuild
{
  const char* name;
  KernelFn fwd, inv;
  InPlaceFn fwdInPlace, invInPlace;
  decltype(&fftInitSineTableSse3) sineTable;
  decltype(&fftInitBitRevTableSse3) bitRevTable;
  decltype(&fftInitCplxTwiddlesSse3) cplxTwiddles;
  decltype(&fftCplxStagePlanSse3) stagePlan;
  int32_t maxOrder;        // out of place, from 3
  int32_t minInPlaceOrder; // in place, up to maxOrder
  size_t vectorBytes;      // alignment that lets the passes run in dst / data
  int splitLanes;          // values per split group and per twiddle group: pairs or quads
};

// Pastes the suffix B onto each function name and turns it into a string for name, so each row of
// kBuilds lists only the suffix and its limits.
#define ZAN_CPLX_BUILD(B, maxOrder, minInPlace, bytes, lanes)                                             \
  CplxBuild                                                                                               \
  {                                                                                                       \
    #B, fftCplxFwd##B, fftCplxInv##B, fftCplxFwdInPlace##B, fftCplxInvInPlace##B, fftInitSineTable##B,   \
      fftInitBitRevTable##B, fftInitCplxTwiddles##B, fftCplxStagePlan##B, maxOrder, minInPlace, bytes, lanes \
  }

// For example, Avx runs out of place up to order 17 (131072 values) and in place from order 11,
// with 32-byte vectors and quads. The SSE builds use 16 bytes and pairs.
const CplxBuild kBuilds[4] = {ZAN_CPLX_BUILD(Sse3, 14, 4, 16, 2), ZAN_CPLX_BUILD(Ssse3, 16, 4, 16, 2),
                              ZAN_CPLX_BUILD(Sse41, 16, 4, 16, 2), ZAN_CPLX_BUILD(Avx, 17, 11, 32, 4)};
// The Ssse3 row is the bit-for-bit partner of the Sse41-only suites.
const CplxBuild& kSsse3 = kBuilds[1];

using FftCplxKernel = test::PerFftBuild<CplxBuild>;
using FftSse41Kernel = test::PerFftBuild<CplxBuild>;
using FftCplxInPlace = test::PerFftBuild<CplxBuild>;
using FftSse41InPlace = test::PerFftBuild<CplxBuild>;

#undef ZAN_CPLX_BUILD

// n complex values in 64-byte aligned memory, optionally shifted by `offset` bytes.
struct Buffer
{
  // Holds 2n doubles plus 16 spare. Rounding up to 64 bytes costs at most 7 doubles, and the
  // offsets used (8 or 16 bytes) cost at most 2 more.
  std::vector<double> raw;
  double* p;
  Buffer(int64_t n, size_t offset = 0)
    : raw(size_t(2 * n + 16))
  {
    // Rounds the address up to a multiple of 64. For example, 0x1008 + 63 = 0x1047, which the mask
    // turns into 0x1040.
    auto a = (reinterpret_cast<uintptr_t>(raw.data()) + 63) & ~uintptr_t(63);
    p = reinterpret_cast<double*>(a + offset);
  }
  // Copies out the n complex values as 2n interleaved doubles.
  std::vector<double> values(int64_t n) const { return std::vector<double>(p, p + 2 * n); }
};

// A build's tables for complex order m, as the setup initialisation builds them.
struct Tables
{
  // Each buffer has room for n complex values, which is 2n doubles.
  Buffer bitRevMem, twiddleMem;
  uint32_t* bitRev;
  double* twiddles;
  Tables(const CplxBuild& build, int32_t m)
    : bitRevMem(int64_t(1) << m)
    , twiddleMem(int64_t(1) << m)
  {
    std::vector<double> ownSine;
    const double* sine = kFftSineTable10;
    int32_t sineOrder = 10;
    // A sine table of order m + 1 is needed. Orders up to 10 use the shared kFftSineTable10.
    // Beyond that a local table is built: for example, m = 12 gives order 13 and 8192/4 + 16 =
    // 2064 doubles. The local table is used only while the twiddles are computed and is freed at
    // the end of the constructor.
    if (m + 1 > 10) {
      sineOrder = m + 1;
      ownSine.resize((size_t(1) << sineOrder) / 4 + 16);
      build.sineTable(sineOrder, ownSine.data());
      sine = ownSine.data();
    }
    // The bit-reversal table is stored in a double buffer; its 2n doubles give room for 4n
    // uint32_t entries.
    bitRev = reinterpret_cast<uint32_t*>(bitRevMem.p);
    twiddles = twiddleMem.p;
    build.bitRevTable(m, bitRev);
    build.cplxTwiddles(m, sine, sineOrder, twiddles);
  }
};

// Builds each (build, order) pair's tables once and keeps them. Entries are never erased, so the
// returned reference stays valid for the rest of the run.
const Tables& tablesOf(const CplxBuild& build, int32_t m)
{
  static std::map<std::pair<const CplxBuild*, int32_t>, std::unique_ptr<Tables>> cache;
  auto& t = cache[{&build, m}];
  if (!t)
    t = std::make_unique<Tables>(build, m);
  return *t;
}

std::vector<double> inputOf(int64_t n)
{
  // The seed depends only on n, so every call for the same size returns the same input. This is
  // what allows referenceOf and transformed to be compared against cached results.
  std::mt19937_64 rng(uint64_t(n) * 7919);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> x(size_t(2 * n));
  for (double& v : x)
    v = dist(rng);
  return x;
}

// The DFT of inputOf(n): directly in long double up to 4096 values, by FFTW's
// long-double transform beyond.
const Complexes& referenceOf(int64_t n, bool inverse)
{
  // Results are cached per (n, inverse). An empty vector means the result has not been computed
  // yet, because a computed result always holds n ≥ 1 values.
  static std::map<std::pair<int64_t, bool>, Complexes> cache;
  Complexes& out = cache[{n, inverse}];
  if (!out.empty())
    return out;
  const std::vector<double> x = inputOf(n);
  out.resize(size_t(n));
  if (n <= 4096) {
    const long double pi = 3.141592653589793238462643383279502884L;
    const long double sign = inverse ? 1 : -1;
    // Precomputes the n roots. The index (t*k) % n reuses them: for n = 8, t = 3, k = 5 gives 15 %
    // 8 = 7. At n = 4096 the double loop takes about 16.7 million products.
    Complexes w(static_cast<size_t>(n));
    for (int64_t j = 0; j < n; ++j)
      w[size_t(j)] = {std::cos(2 * pi * j / n), sign * std::sin(2 * pi * j / n)};
    for (int64_t k = 0; k < n; ++k) {
      std::complex<long double> sum = 0;
      for (int64_t t = 0; t < n; ++t)
        sum += std::complex<long double>(x[size_t(2 * t)], x[size_t(2 * t + 1)]) * w[size_t((t * k) % n)];
      out[size_t(k)] = sum;
    }
    return out;
  }
  // Above 4096 values, FFTW's long-double plan is used. FFTW does not scale either direction, and
  // its backward sign +i matches sign = 1 above. The input is filled after planning.
  auto* in = static_cast<fftwl_complex*>(fftwl_malloc(sizeof(fftwl_complex) * size_t(n)));
  auto* res = static_cast<fftwl_complex*>(fftwl_malloc(sizeof(fftwl_complex) * size_t(n)));
  fftwl_plan plan = fftwl_plan_dft_1d(int(n), in, res, inverse ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
  for (int64_t t = 0; t < n; ++t) {
    in[t][0] = x[size_t(2 * t)];
    in[t][1] = x[size_t(2 * t + 1)];
  }
  fftwl_execute(plan);
  for (int64_t k = 0; k < n; ++k)
    out[size_t(k)] = {res[k][0], res[k][1]};
  fftwl_destroy_plan(plan);
  fftwl_free(in);
  fftwl_free(res);
  return out;
}

// Computes sqrt(Σ|y − ref|² / Σ|ref|²) in long double. y must hold 2·ref.size() interleaved
// doubles.
double relativeRmsError(const double* y, const Complexes& ref)
{
  long double err = 0, norm = 0;
  for (size_t k = 0; k < ref.size(); ++k) {
    err += std::norm(std::complex<long double>(y[2 * k], y[2 * k + 1]) - ref[k]);
    norm += std::norm(ref[k]);
  }
  return double(std::sqrt(err / norm));
}

// The aligned out-of-place result of one build, the value every variant must match.
std::vector<double> transformed(const CplxBuild& build, int32_t m, bool inverse, const std::vector<double>& x)
{
  // Copies the input into aligned src and uses separate aligned dst and work buffers. This aligned
  // out-of-place call is the baseline that every placement, alignment and layout variant is
  // compared with.
  const int64_t n = int64_t(1) << m;
  const Tables& t = tablesOf(build, m);
  Buffer src(n), dst(n), work(n);
  std::copy(x.begin(), x.end(), src.p);
  (inverse ? build.inv : build.fwd)(src.p, dst.p, n, t.twiddles, t.bitRev, work.p);
  return dst.values(n);
}

std::vector<double> transformed(const CplxBuild& build, int32_t m, bool inverse)
{
  return transformed(build, m, inverse, inputOf(int64_t(1) << m));
}

// Mirrors the low `bits` bits and ignores any higher bits. For example, with bits = 3, i = 1 (001)
// gives 4 (100) and i = 6 (110) gives 3 (011).
uint32_t reversedIndex(uint32_t i, int32_t bits)
{
  uint32_t r = 0;
  for (int32_t b = 0; b < bits; ++b)
    r |= ((i >> b) & 1) << (bits - 1 - b);
  return r;
}

// The input in bit-reversed order, as the in-place passes take it.
void putReversed(const std::vector<double>& x, double* data, int32_t m)
{
  // Bit reversal is its own inverse, so writing data[i] = x[rev(i)] is the same permutation as
  // moving x[j] to position rev(j).
  for (uint32_t i = 0; i < (1u << m); ++i) {
    data[2 * i] = x[2 * reversedIndex(i, m)];
    data[2 * i + 1] = x[2 * reversedIndex(i, m) + 1];
  }
}

// Split groups of `lanes` values (lanes re, lanes im) back to interleaved.
std::vector<double> interleaved(const double* split, int64_t n, int lanes)
{
  // Within each group starting at g, the split layout holds lanes reals followed by lanes
  // imaginaries. With lanes = 2, split[0] and split[1] are the reals of values 0 and 1, and
  // split[2] and split[3] are their imaginaries. n must be a multiple of lanes.
  std::vector<double> out(size_t(2 * n));
  for (int64_t g = 0; g < n; g += lanes)
    for (int l = 0; l < lanes; ++l) {
      out[size_t(2 * (g + l))] = split[2 * g + l];
      out[size_t(2 * (g + l) + 1)] = split[2 * g + lanes + l];
    }
  return out;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
  // Compares bytes rather than values, so a -0.0 against 0.0, or NaNs with different payloads,
  // count as a difference.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

using test::Cx;

// A scalar model of the kernels' stated grouping: radix-4 or radix-8 butterflies
// over the bit-reversed input, then twiddled radix-4/8 passes that read the
// build's own twiddle table. Every rounded operation is spelled out as the
// kernels must perform it, so a regrouping shared by all builds still shows.
struct KernelModel
{
  // Selects the sign of every quarter turn in rho and the conjugation of every twiddle.
  bool inverse;

  // sqrt(1/2) one unit below the nearest double.
  static double sqrtHalf()
  {
    const uint64_t bits = 0x3FE6A09E667F3BCCu;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

  // Times -i forward, +i inverse.
  Cx rho(Cx v) const { return inverse ? Cx{-v.im, v.re} : Cx{v.im, -v.re}; }

  void radix4(const Cx* z, Cx* x) const
  {
    // The sums and differences are formed in exactly this order, because the bit-exact comparison
    // against the kernels depends on each rounding step.
    const Cx a = z[0] + z[2], b = z[0] - z[2], c = z[1] + z[3], d = rho(z[1] - z[3]);
    x[0] = a + c;
    x[1] = b + d;
    x[2] = a - c;
    x[3] = b - d;
  }

  // Two radix-4 halves joined by W1 = s (1 -+ i), W2 = -+i, W3 = -s (1 +- i).
  void radix8(const Cx* z, Cx* x) const
  {
    const Cx even[4] = {z[0], z[2], z[4], z[6]}, odd[4] = {z[1], z[3], z[5], z[7]};
    Cx e[4], o[4], w[4];
    radix4(even, e);
    radix4(odd, o);
    const double s = sqrtHalf();
    w[0] = o[0];
    w[2] = rho(o[2]);
    if (!inverse) {
      // s multiplies the already rounded sum, not each term separately: the sum is rounded once
      // and the product once. Forward computes (re + i·im)·s(1 − i); inverse computes (re +
      // i·im)·s(1 + i).
      w[1] = {s * (o[1].re + o[1].im), s * (o[1].im - o[1].re)};
      w[3] = {s * (o[3].im - o[3].re), -(s * (o[3].re + o[3].im))};
    } else {
      w[1] = {s * (o[1].re - o[1].im), s * (o[1].im + o[1].re)};
      w[3] = {s * (-o[3].re - o[3].im), s * (o[3].re - o[3].im)};
    }
    for (int k = 0; k < 4; ++k) {
      x[k] = e[k] + w[k];
      x[k + 4] = e[k] - w[k];
    }
  }

  // Only 4 and 8 are expected; any other radix takes the radix-8 path.
  void butterfly(int radix, const Cx* z, Cx* x) const { radix == 4 ? radix4(z, x) : radix8(z, x); }

  // v times the table's (wr, wi), conjugated for the inverse.
  Cx twiddled(Cx v, double wr, double wi) const
  {
    // Forward computes (re·wr − im·wi, im·wr + re·wi). Inverse multiplies by the conjugate (wr,
    // −wi).
    return inverse ? Cx{v.re * wr + v.im * wi, v.im * wr - v.re * wi} : Cx{v.re * wr - v.im * wi, v.im * wr + v.re * wi};
  }

  std::vector<double> run(const CplxBuild& build, int32_t m, const std::vector<double>& src) const
  {
    const int64_t n = int64_t(1) << m;
    int32_t firstOrder = 0, radices[16];
    // stagePlan returns the number of passes and fills firstOrder and the radix of each pass.
    // first = 1 << firstOrder must be 4 or 8, both to fit z and to choose a butterfly.
    const int32_t passes = build.stagePlan(m, &firstOrder, radices);
    std::vector<Cx> y(static_cast<size_t>(n));
    Cx z[8], x[8];
    const int first = 1 << firstOrder;
    // Each first-stage block k takes `first` inputs spaced n/first apart, starting at r = rev(k)
    // over m − firstOrder bits. For m = 5 and first = 8, block k = 1 has r = 2 and reads inputs 2,
    // 6, …, 30, writing its results to y[8..15].
    for (int64_t k = 0; k < n / first; ++k) {
      const int64_t r = reversedIndex(uint32_t(k), m - firstOrder);
      for (int t = 0; t < first; ++t)
        z[t] = {src[size_t(2 * (r + t * (n / first)))], src[size_t(2 * (r + t * (n / first)) + 1)]};
      butterfly(first, z, &y[size_t(first * k)]);
    }
    // Twiddles per pass: groups of `lanes` columns, each holding radix-1
    // factors as lanes cosines then lanes sines.
    const int lanes = build.splitLanes;
    // For m ≤ 3 no table is fetched, because only the passes read from it.
    const double* table = m > 3 ? tablesOf(build, m).twiddles : nullptr;
    // span is the distance between a butterfly's inputs in the current pass. It starts at the
    // first stage's size and is multiplied by each pass's radix.
    int64_t span = first;
    for (int32_t i = 0; i < passes; ++i) {
      const int radix = radices[i];
      const int bits = radix == 4 ? 2 : 3;
      for (int64_t g = 0; g < n; g += radix * span)
        for (int64_t c = 0; c < span; ++c) {
          for (int p = 0; p < radix; ++p) {
            // Butterfly input p goes to slot rev(p): for radix 8, p = 1 goes to slot 4 and p = 3
            // to slot 6. Slot q ≥ 1 uses factor q − 1, and slot 0 needs no twiddle.
            const int q = int(reversedIndex(uint32_t(p), bits));
            const Cx v = y[size_t(g + p * span + c)];
            if (q == 0) {
              z[0] = v;
              continue;
            }
            // The offset is made of three parts: the column group c/lanes times (radix −
            // 1)·2·lanes, then the factor (q − 1)·2·lanes, then the lane c % lanes. For lanes 2,
            // radix 4, c = 3 and q = 2, this gives 12 + 4 + 1 = 17, and the sine sits at 19.
            const double* w = table + (c / lanes) * (radix - 1) * 2 * lanes + (q - 1) * 2 * lanes + c % lanes;
            z[q] = twiddled(v, w[0], w[lanes]);
          }
          butterfly(radix, z, x);
          for (int k = 0; k < radix; ++k)
            y[size_t(g + k * span + c)] = x[k];
        }
      // Skips past this pass's 2(radix − 1)·span doubles, so each pass's block in the table
      // directly follows the previous one.
      table += 2 * (radix - 1) * span;
      span *= radix;
    }
    std::vector<double> out(size_t(2 * n));
    std::memcpy(out.data(), y.data(), out.size() * sizeof(double));
    return out;
  }
};

} // namespace

TEST_P(FftCplxKernel, EveryOrderMatchesTheLongDoubleReference)
{
  // Checks every order from 3 up to maxOrder in both directions, requiring a relative RMS error
  // below 1e-14.
  for (int32_t m = 3; m <= build.maxOrder; ++m)
    for (bool inverse : {false, true}) {
      const std::vector<double> y = transformed(build, m, inverse);
      EXPECT_LT(relativeRmsError(y.data(), referenceOf(int64_t(1) << m, inverse)), 1e-14)
        << build.name << " m " << m << (inverse ? " inverse" : " forward");
    }
}

// Out of place from 8 points to the top of each build's range, in place from
// its smallest in-place size; random input, and one with exact zeros and
// cancellations so the signs of zero count too.
TEST_P(FftCplxKernel, EveryBuildGivesTheBitsOfTheStatedGrouping)
{
  for (int32_t m = 3; m <= build.maxOrder; ++m)
    for (bool withZeros : {false, true})
      for (bool inverse : {false, true}) {
        SCOPED_TRACE(std::string(build.name) + " m " + std::to_string(m) + (inverse ? " inverse" : " forward") +
                     (withZeros ? ", with zeros" : ""));
        const int64_t n = int64_t(1) << m;
        std::vector<double> x = inputOf(n);
        // Zeroes every third double, which alternates between real and imaginary slots: indices 0,
        // 3 and 6 are the real part of value 0, the imaginary part of value 1 and the real part of
        // value 3.
        if (withZeros)
          for (size_t i = 0; i < x.size(); i += 3)
            x[i] = 0.0;
        // The model result is computed once and compared both out of place and, from
        // minInPlaceOrder up, in place. The in-place call takes bit-reversed input, uses flag 1
        // and gets no work buffer, since Buffer is 64-byte aligned.
        const std::vector<double> expected = KernelModel{inverse}.run(build, m, x);
        test::expectSameBits(transformed(build, m, inverse, x), expected, "out of place");
        if (m >= build.minInPlaceOrder) {
          Buffer data(n);
          putReversed(x, data.p, m);
          (inverse ? build.invInPlace : build.fwdInPlace)(data.p, n, tablesOf(build, m).twiddles, nullptr, 1);
          test::expectSameBits(data.values(n), expected, "in place");
        }
      }
}

TEST_P(FftCplxKernel, ImpulsesGiveOnesAndTheRootsOfUnity)
{
  const long double pi = 3.141592653589793238462643383279502884L;
  for (int32_t m : {3, 4, 5, 6, 10, build.maxOrder})
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(std::string(build.name) + " m " + std::to_string(m) + (inverse ? " inverse" : " forward"));
      const int64_t n = int64_t(1) << m;
      const Tables& t = tablesOf(build, m);
      KernelFn fn = inverse ? build.inv : build.fwd;
      Buffer src(n), dst(n), work(n);
      // An impulse at index 0 must give exactly 1 + 0i at every output.
      src.p[0] = 1;
      fn(src.p, dst.p, n, t.twiddles, t.bitRev, work.p);
      for (int64_t k = 0; k < n; ++k)
        ASSERT_TRUE(dst.p[2 * k] == 1.0 && dst.p[2 * k + 1] == 0.0) << k;
      // Moves the impulse to value 1, whose real part is p[2], so the outputs become the roots of
      // unity.
      src.p[0] = 0;
      src.p[2] = 1;
      fn(src.p, dst.p, n, t.twiddles, t.bitRev, work.p);
      const long double sign = inverse ? 1 : -1;
      double worst = 0;
      for (int64_t k = 0; k < n; ++k) {
        worst = std::max(worst, double(std::fabs(dst.p[2 * k] - std::cos(2 * pi * k / n))));
        worst = std::max(worst, double(std::fabs(dst.p[2 * k + 1] - sign * std::sin(2 * pi * k / n))));
      }
      // The 4e-15 bound is absolute and applies to each component separately.
      EXPECT_LT(worst, 4e-15);
      if (n == 8) { // W8 = s (1 -+ i) with s one unit below the rounded sqrt(1/2)
        uint64_t re, im;
        std::memcpy(&re, &dst.p[2], 8);
        std::memcpy(&im, &dst.p[3], 8);
        EXPECT_EQ(re, 0x3FE6A09E667F3BCCu);
        EXPECT_EQ(im, inverse ? 0x3FE6A09E667F3BCCu : 0xBFE6A09E667F3BCCu);
      }
    }
}

TEST_P(FftCplxKernel, ForwardThenInverseGivesNTimesTheInput)
{
  for (int32_t m : {3, 6, 9, 12, build.maxOrder}) {
    const int64_t n = int64_t(1) << m;
    const Tables& t = tablesOf(build, m);
    const std::vector<double> x = inputOf(n);
    Buffer data(n), work(n);
    std::copy(x.begin(), x.end(), data.p);
    // Forward then inverse in the same aligned buffer. Neither direction scales, so the result
    // should be n·x.
    build.fwd(data.p, data.p, n, t.twiddles, t.bitRev, work.p);
    build.inv(data.p, data.p, n, t.twiddles, t.bitRev, work.p);
    long double err = 0, norm = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      err += std::pow((long double)data.p[i] - (long double)n * x[i], 2);
      norm += std::pow((long double)n * x[i], 2);
    }
    EXPECT_LT(double(std::sqrt(err / norm)), 1e-14) << build.name << " m " << m;
  }
}

// A case of the Sse41 build alone.
TEST_P(FftSse41Kernel, AgreesBitForBitWithSsse3)
{
  for (int32_t m = 3; m <= build.maxOrder; ++m)
    for (bool inverse : {false, true}) {
      // Compares the aligned out-of-place outputs of the Ssse3 build and the build under test.
      EXPECT_TRUE(sameBits(transformed(kSsse3, m, inverse), transformed(build, m, inverse)))
        << "m " << m << (inverse ? " inverse" : " forward");
    }
}

// In place, and source or destination off the vector alignment: the passes then
// run in work, with the same bits as the aligned out-of-place transform.
TEST_P(FftCplxKernel, PlacementAndAlignmentDoNotChangeTheBits)
{
  struct Placement
  {
    const char* name;
    size_t srcOffset, dstOffset;
    bool inPlace;
  };
  // An 8-byte offset breaks alignment for every build. A 16-byte offset breaks it only for Avx's
  // 32-byte vectors.
  const Placement placements[] = {
    {"in place", 0, 0, true},          {"in place, shifted by 8", 8, 8, true},
    {"dst shifted by 8", 0, 8, false}, {"dst shifted by 16", 0, 16, false},
    {"src shifted by 8", 8, 0, false}, {"both shifted by 8", 8, 8, false},
  };
  for (int32_t m : {3, 4, 5, 6, 7, 10, 11, 13, build.maxOrder})
    for (bool inverse : {false, true}) {
      const std::vector<double> expected = transformed(build, m, inverse);
      for (const Placement& pl : placements) {
        SCOPED_TRACE(std::string(build.name) + " m " + std::to_string(m) + (inverse ? " inverse, " : " forward, ") +
                     pl.name);
        const int64_t n = int64_t(1) << m;
        const Tables& t = tablesOf(build, m);
        const std::vector<double> x = inputOf(n);
        Buffer src(n, pl.srcOffset), dst(n, pl.dstOffset), work(n);
        double* out = pl.inPlace ? src.p : dst.p;
        std::copy(x.begin(), x.end(), src.p);
        (inverse ? build.inv : build.fwd)(src.p, out, n, t.twiddles, t.bitRev, work.p);
        EXPECT_TRUE(sameBits(std::vector<double>(out, out + 2 * n), expected));
        // When src and dst are separate buffers, the source must come back unchanged.
        if (!pl.inPlace) {
          EXPECT_TRUE(sameBits(src.values(n), x)) << "source changed";
        }
      }
    }
}

TEST_P(FftCplxKernel, AlignedSeparateDestinationLeavesWorkUntouched)
{
  for (int32_t m : {4, 6, 11, build.maxOrder}) {
    const int64_t n = int64_t(1) << m;
    const Tables& t = tablesOf(build, m);
    Buffer src(n), dst(n), work(n);
    const std::vector<double> x = inputOf(n);
    std::copy(x.begin(), x.end(), src.p);
    // Fills work with -7.0 so that any write by an aligned separate-destination forward call shows
    // up in the byte comparison.
    std::fill(work.p, work.p + 2 * n, -7.0);
    build.fwd(src.p, dst.p, n, t.twiddles, t.bitRev, work.p);
    EXPECT_TRUE(sameBits(work.values(n), std::vector<double>(size_t(2 * n), -7.0))) << build.name << " m " << m;
  }
}

TEST_P(FftCplxKernel, EightPointsNeedNoTablesNorWork)
{
  for (bool inverse : {false, true}) {
    const std::vector<double> x = inputOf(8);
    // An 8-point transform in place at an 8-byte offset, with null tables, bit-reversal and work
    // pointers. The result must still match the reference and the aligned baseline.
    Buffer data(8, 8);
    std::copy(x.begin(), x.end(), data.p);
    (inverse ? build.inv : build.fwd)(data.p, data.p, 8, nullptr, nullptr, nullptr);
    EXPECT_LT(relativeRmsError(data.p, referenceOf(8, inverse)), 1e-15) << build.name;
    EXPECT_TRUE(sameBits(data.values(8), transformed(build, 3, inverse))) << build.name;
  }
}

// Bit-reversed input in, the DFT out: interleaved for flag 1, split for any
// other flag, in data itself when it is vector aligned (work may then be null).
TEST_P(FftCplxInPlace, BitReversedInputGivesTheDftInEitherLayout)
{
  for (int32_t m = build.minInPlaceOrder; m <= build.maxOrder; ++m)
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(std::string(build.name) + " m " + std::to_string(m) + (inverse ? " inverse" : " forward"));
      const int64_t n = int64_t(1) << m;
      const Tables& t = tablesOf(build, m);
      InPlaceFn fn = inverse ? build.invInPlace : build.fwdInPlace;
      const std::vector<double> x = inputOf(n);
      Buffer data(n);
      putReversed(x, data.p, m);
      fn(data.p, n, t.twiddles, nullptr, 1);
      const std::vector<double> result = data.values(n);
      EXPECT_LT(relativeRmsError(result.data(), referenceOf(n, inverse)), 1e-14);

      // Flag 0 is checked at every order. Flags 2 and -1 are checked only at the edge orders:
      // minInPlaceOrder, 6, 11 and maxOrder. Each split result is converted back with interleaved
      // and must match the bits from flag 1.
      const bool edge = m == build.minInPlaceOrder || m == 6 || m == 11 || m == build.maxOrder;
      for (int32_t flag : {0, 2, -1}) {
        if (!edge && flag != 0)
          continue;
        putReversed(x, data.p, m);
        fn(data.p, n, t.twiddles, nullptr, flag);
        EXPECT_TRUE(sameBits(interleaved(data.p, n, build.splitLanes), result)) << "flag " << flag;
      }
    }
}

TEST_P(FftCplxInPlace, DataOffTheVectorAlignmentRunsInWorkWithTheSameBits)
{
  for (int32_t m : {build.minInPlaceOrder, 12, build.maxOrder})
    for (size_t offset : {size_t(8), size_t(16)})
      for (int32_t flag : {1, 0}) {
        SCOPED_TRACE(std::string(build.name) + " m " + std::to_string(m) + " offset " + std::to_string(offset) +
                     " flag " + std::to_string(flag));
        const int64_t n = int64_t(1) << m;
        const Tables& t = tablesOf(build, m);
        const std::vector<double> x = inputOf(n);
        Buffer aligned(n), shifted(n, offset), work(n);
        putReversed(x, aligned.p, m);
        putReversed(x, shifted.p, m);
        std::fill(work.p, work.p + 2 * n, -7.0);
        build.fwdInPlace(aligned.p, n, t.twiddles, nullptr, flag);
        build.fwdInPlace(shifted.p, n, t.twiddles, work.p, flag);
        EXPECT_TRUE(sameBits(shifted.values(n), aligned.values(n)));
        // For example, an offset of 16 with vectorBytes 16 gives 0, so work must stay at -7.0.
        // With vectorBytes 32 the remainder is 16, so work is expected to have been written.
        const bool usesWork = offset % build.vectorBytes != 0;
        EXPECT_EQ(sameBits(work.values(n), std::vector<double>(size_t(2 * n), -7.0)), !usesWork);
      }
}

// A case of the Sse41 build alone.
TEST_P(FftSse41InPlace, AgreesBitForBitWithSsse3)
{
  // Each build uses its own tables here; the inverse is checked in place from order 4, for flags 0
  // and 1.
  for (int32_t m = 4; m <= build.maxOrder; ++m)
    for (int32_t flag : {0, 1}) {
      const int64_t n = int64_t(1) << m;
      Buffer a(n), b(n);
      putReversed(inputOf(n), a.p, m);
      putReversed(inputOf(n), b.p, m);
      kSsse3.invInPlace(a.p, n, tablesOf(kSsse3, m).twiddles, nullptr, flag);
      build.invInPlace(b.p, n, tablesOf(build, m).twiddles, nullptr, flag);
      EXPECT_TRUE(sameBits(a.values(n), b.values(n))) << "m " << m << " flag " << flag;
    }
}

// The four aliases of PerFftBuild<CplxBuild> give the suites separate names, so each suite is
// instantiated here on its own.
ZAN_FFT_BUILD_CASES(FftCplxKernel, kBuilds);
ZAN_FFT_BUILD_CASES(FftSse41Kernel, kBuilds, 2, 3);
ZAN_FFT_BUILD_CASES(FftCplxInPlace, kBuilds);
ZAN_FFT_BUILD_CASES(FftSse41InPlace, kBuilds, 2, 3);
