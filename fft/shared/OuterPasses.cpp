// Outer radix passes of the large-size transform, written once over the
// build's vector width: pairs of columns in the 128-bit builds, quads in the
// Avx build. The butterflies are those of the complex kernels; the twiddles
// carry the column factors of the four-step split, so every position has its
// own record. The eighth-root constant here is the correctly rounded sqrt(1/2),
// one unit above the kernels' constant.

#include "fft/FftLarge.h"
#include "fft/simd/CplxPasses.h"

#if ZAN_FFT_BUILD_AVX
#include "fft/simd/Avx256.h"
#else
#include "fft/simd/Sse128.h"
#endif

namespace zan {

namespace {

using namespace fftsimd;
#if ZAN_FFT_BUILD_AVX
using S = Avx256;
#else
using S = Sse128;
#endif
using Z = Split<S>;

constexpr double kRootHalfRounded = 0x1.6a09e667f3bcdp-1;
constexpr int W = S::kLanes;

// The 128-bit builds take the batch and the records 16-byte aligned; the Avx
// build takes them at any address (its unaligned accesses cost nothing on the
// aligned work buffer of the outer stage).
#if ZAN_FFT_BUILD_AVX
constexpr bool kAligned = false;
#else
constexpr bool kAligned = true;
#endif

ZAN_FFT_INLINE Z load(const double* p)
{
  return loadSplit<S, kAligned>(p);
}

ZAN_FFT_INLINE void store(double* p, Z x)
{
  StoreSplit<S, kAligned>::put(p, x);
}

// v times w, or times conj(w) for the inverse.
template <bool Inv>
ZAN_FFT_INLINE Z mulTwiddle(Z v, Z w)
{
  if (Inv)
    return {S::add(S::mul(v.re, w.re), S::mul(v.im, w.im)), S::sub(S::mul(v.im, w.re), S::mul(v.re, w.im))};
  return {S::sub(S::mul(v.re, w.re), S::mul(v.im, w.im)), S::add(S::mul(v.im, w.re), S::mul(v.re, w.im))};
}

// cnt groups of R legs of `span` positions; leg k holds residue rev(k) and gets
// record entry rev(k) of its position. Every group reads the records afresh.
template <int R, bool Inv>
void twiddledPass(double* batch, int64_t span, int64_t cnt, const double* tw)
{
  const S::V rootHalf = S::set1(kRootHalfRounded);
  const int64_t stride = 2 * span;
  for (int64_t g = 0; g < cnt; ++g) {
    double* group = batch + g * R * stride;
    const double* w = tw;
    for (int64_t c = 0; c < stride; c += 2 * W, w += 2 * W * (R - 1)) {
      Z z[R], x[R];
      z[0] = load(group + c);
      unroll<R - 1>([&](auto i) {
        constexpr int t = i + 1;
        z[t] = mulTwiddle<Inv>(load(group + reversed<R>(t) * stride + c), load(w + 2 * W * i));
      });
      butterfly<Inv, R>(z, x, rootHalf);
      unroll<R>([&](auto k) { store(group + k * stride + c, x[k]); });
    }
  }
}

// One position block of the last radix-4 pass with w3 = w1 w2 folded in:
// z1 +- z3 = w1 (a2 +- w2 a3).
template <bool Inv>
ZAN_FFT_INLINE void lastButterfly(double* p, int64_t stride, Z w1, Z w2)
{
  const Z a0 = load(p), a1 = load(p + stride), a2 = load(p + 2 * stride), a3 = load(p + 3 * stride);
  const Z z2 = mulTwiddle<Inv>(a1, w2), y = mulTwiddle<Inv>(a3, w2);
  const Z sum13 = mulTwiddle<Inv>(add(a2, y), w1), diff13 = mulTwiddle<Inv>(sub(a2, y), w1);
  const Z e = add(a0, z2), o = sub(a0, z2);
  const Z x[4] = {add(e, sum13), addJ<Inv>(o, diff13), sub(e, sum13), subJ<Inv>(o, diff13)};
  for (int k = 0; k < 4; ++k)
    store(p + k * stride, x[k]);
}

// The last pass: one group, records for the first half of the positions only.
// Position j + span/2 turns the record of j by e^(-i pi t/4): w1' = w1 W8,
// w2' = -i w2, both formed in the forward sense and conjugated by the inverse.
template <bool Inv>
void lastPass(double* batch, int64_t span, const double* tw)
{
  const S::V s = S::set1(kRootHalfRounded);
  const int64_t stride = 2 * span, half = span; // doubles
  const double* w = tw;
  for (int64_t c = 0; c < half; c += 2 * W, w += 4 * W)
    lastButterfly<Inv>(batch + c, stride, load(w), load(w + 2 * W));
  w = tw;
  for (int64_t c = half; c < stride; c += 2 * W, w += 4 * W) {
    const Z w1 = load(w), w2 = load(w + 2 * W);
    const Z w1t = {S::mul(S::add(w1.re, w1.im), s), S::mul(S::sub(w1.im, w1.re), s)};
    const Z w2t = {w2.im, S::sub(S::set1(0.0), w2.re)};
    lastButterfly<Inv>(batch + c, stride, w1t, w2t);
  }
}

template <bool Inv>
void radix4(double* batch, int32_t span, int32_t cnt, const double* tw)
{
  if (cnt == 1)
    lastPass<Inv>(batch, span, tw);
  else if (cnt > 1)
    twiddledPass<4, Inv>(batch, span, cnt, tw);
}

template <bool Inv>
void radix8(double* batch, int32_t span, int32_t cnt, const double* tw)
{
  if (cnt >= 1)
    twiddledPass<8, Inv>(batch, span, cnt, tw);
}

} // namespace

void ZAN_FFT_FN(fftFwdRadix4Pass)(double* batch, double*, int32_t span, int32_t cnt, const double* twiddles)
{
  radix4<false>(batch, span, cnt, twiddles);
}

void ZAN_FFT_FN(fftInvRadix4Pass)(double* batch, double*, int32_t span, int32_t cnt, const double* twiddles)
{
  radix4<true>(batch, span, cnt, twiddles);
}

void ZAN_FFT_FN(fftFwdRadix8Pass)(double* batch, double*, int32_t span, int32_t cnt, const double* twiddles)
{
  radix8<false>(batch, span, cnt, twiddles);
}

void ZAN_FFT_FN(fftInvRadix8Pass)(double* batch, double*, int32_t span, int32_t cnt, const double* twiddles)
{
  radix8<true>(batch, span, cnt, twiddles);
}

} // namespace zan
