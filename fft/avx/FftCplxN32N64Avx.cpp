// 32- and 64-point complex codelets of the Avx build: a first pass on inputs
// 8 apart (radix 4 for 32 points, the 8-point kernel for 64), twiddles, an
// exchange of 128-bit halves, and 8-point kernels writing natural order.
#include "fft/FftCodelets.h"
#include "fft/simd/AvxComplex.h"
#include "fft/simd/Unroll.h"

namespace zan {
namespace {

// Radix-4 butterfly: y0 = a + a', y2 = a - a', y1 = b + rho(b'), y3 = b - rho(b').
template <bool kInverse>
ZAN_FFT_INLINE void radix4(__m256d g0, __m256d g1, __m256d g2, __m256d g3, __m256d y[4])
{
  __m256d a = _mm256_add_pd(g0, g2), b = _mm256_sub_pd(g0, g2);
  __m256d a2 = _mm256_add_pd(g1, g3), b2 = _mm256_sub_pd(g1, g3);
  y[0] = _mm256_add_pd(a, a2);
  y[2] = _mm256_sub_pd(a, a2);
  y[1] = avxAddRot<kInverse>(b, b2);
  y[3] = avxSubRot<kInverse>(b, b2);
}

// Eight-point kernel Z[0..7] of t[0..7]. B = -(P + Q) is carried as its
// magnitude s: G = -(s + d2), G' = d2 - s, and the signs turned where used.
template <bool kInverse>
ZAN_FFT_INLINE void kernel8(const __m256d t[8], __m256d z[8])
{
  const __m256d h = _mm256_set1_pd(fftc::kSqrtHalf);
  __m256d u0 = _mm256_add_pd(t[0], t[4]), u1 = _mm256_add_pd(t[1], t[5]);
  __m256d u2 = _mm256_add_pd(t[2], t[6]), u3 = _mm256_add_pd(t[3], t[7]);
  __m256d d0 = _mm256_sub_pd(t[0], t[4]), d1 = _mm256_sub_pd(t[1], t[5]);
  __m256d d2 = _mm256_sub_pd(t[2], t[6]), d3 = _mm256_sub_pd(t[3], t[7]);
  __m256d e0 = _mm256_add_pd(u0, u2), e1 = _mm256_sub_pd(u0, u2);
  __m256d e2 = _mm256_add_pd(u1, u3), e3 = _mm256_sub_pd(u1, u3);
  z[0] = _mm256_add_pd(e0, e2);
  z[4] = _mm256_sub_pd(e0, e2);
  z[2] = avxAddRot<kInverse>(e1, e3);
  z[6] = avxSubRot<kInverse>(e1, e3);
  __m256d p = _mm256_mul_pd(h, d1), q = _mm256_mul_pd(h, d3);
  __m256d a = _mm256_sub_pd(p, q), s = _mm256_add_pd(p, q);
  __m256d f = _mm256_add_pd(d0, a), f2 = _mm256_sub_pd(d0, a);
  __m256d g = _mm256_add_pd(s, d2), g2 = _mm256_sub_pd(d2, s);
  z[1] = avxAddRot<kInverse>(f, g); // F - rho(G)
  z[7] = avxSubRot<kInverse>(f, g); // F + rho(G)
  z[3] = avxSubRot<kInverse>(f2, g2);
  z[5] = avxAddRot<kInverse>(f2, g2);
}

// M = 8R points, R = 4 or 8. Angles in 64ths of a turn: step = 64 / M.
template <class Io, bool kInverse, bool kScaled, int kRadix>
ZAN_FFT_INLINE void cplxN(const double* src, double* dst, double factor)
{
  constexpr int kPairs = 4;               // n = 2h, 2h + 1 per vector
  constexpr int kStep = 64 / (8 * kRadix); // angle unit of w
  // Load (z[2h + 8p], z[2h + 1 + 8p]).
  __m256d v[kRadix][kPairs];
  unroll<kRadix>([&](auto p) {
    unroll<kPairs>([&](auto hh) {
      v[p][hh] = Io::load(src + 4 * hh + 16 * p);
      if constexpr (kScaled)
        v[p][hh] = _mm256_mul_pd(v[p][hh], _mm256_set1_pd(factor));
    });
  });

  // First pass: y[q][h] = (y_q[2h], y_q[2h+1]).
  __m256d y[kRadix][kPairs];
  unroll<kPairs>([&](auto hh) {
    __m256d g[kRadix], r[kRadix];
    unroll<kRadix>([&](auto p) { g[p] = v[p][hh]; });
    if constexpr (kRadix == 4)
      radix4<kInverse>(g[0], g[1], g[2], g[3], r);
    else
      kernel8<kInverse>(g, r);
    unroll<kRadix>([&](auto q) { y[q][hh] = r[q]; });
  });

  // Sequence 1 is twiddled in its original arrangement (pairs n, n + 1).
  unroll<kPairs - 1>([&](auto hm1) {
    constexpr int n = 2 * (decltype(hm1)::value + 1);
    y[1][n / 2] = avxTwiddleMul<kInverse>(y[1][n / 2], avxTwiddle(kStep * n, kStep * (n + 1)));
  });

  // Exchange halves: x[r][n] = (y_2r[n], y_2r+1[n]), then twiddle the rest.
  __m256d x[kRadix / 2][8];
  unroll<kRadix / 2>([&](auto r) {
    unroll<kPairs>([&](auto hh) {
      x[r][2 * hh] = avxLowHalves(y[2 * r][hh], y[2 * r + 1][hh]);
      x[r][2 * hh + 1] = avxHighHalves(y[2 * r][hh], y[2 * r + 1][hh]);
    });
  });
  // y_0[1] shares a vector with y_1[1] and takes the angle 0.
  x[0][1] = avxTwiddleMul<kInverse>(x[0][1], avxTwiddle(0, kStep));
  unroll<kRadix / 2 - 1>([&](auto rm1) {
    constexpr int q = 2 * (decltype(rm1)::value + 1);
    unroll<7>([&](auto nm1) {
      constexpr int n = decltype(nm1)::value + 1;
      x[q / 2][n] = avxTwiddleMul<kInverse>(x[q / 2][n], avxTwiddle(kStep * q * n, kStep * (q + 1) * n));
    });
  });

  // Second pass: kernel r gives (X[2r + R m], X[2r + 1 + R m]).
  unroll<kRadix / 2>([&](auto r) {
    __m256d z[8];
    kernel8<kInverse>(x[r], z);
    unroll<8>([&](auto m) { Io::store(dst + 4 * r + 2 * kRadix * m, z[m]); });
  });
  _mm256_zeroupper();
}

template <bool kInverse, bool kScaled, int kRadix>
ZAN_FFT_INLINE void cplxN(const double* src, double* dst, double factor)
{
  if (avxAligned(src, dst))
    cplxN<AvxAlignedIo, kInverse, kScaled, kRadix>(src, dst, factor);
  else
    cplxN<AvxSplitIo, kInverse, kScaled, kRadix>(src, dst, factor);
}

} // namespace

void ZAN_FFT_FN(fftFwdCplxN32)(const double* src, double* dst) { cplxN<false, false, 4>(src, dst, 1.0); }
void ZAN_FFT_FN(fftFwdCplxN32Scaled)(const double* src, double* dst, double factor) { cplxN<false, true, 4>(src, dst, factor); }
void ZAN_FFT_FN(fftInvCplxN32)(const double* src, double* dst) { cplxN<true, false, 4>(src, dst, 1.0); }
void ZAN_FFT_FN(fftInvCplxN32Scaled)(const double* src, double* dst, double factor) { cplxN<true, true, 4>(src, dst, factor); }
void ZAN_FFT_FN(fftFwdCplxN64)(const double* src, double* dst) { cplxN<false, false, 8>(src, dst, 1.0); }
void ZAN_FFT_FN(fftFwdCplxN64Scaled)(const double* src, double* dst, double factor) { cplxN<false, true, 8>(src, dst, factor); }
void ZAN_FFT_FN(fftInvCplxN64)(const double* src, double* dst) { cplxN<true, false, 8>(src, dst, 1.0); }
void ZAN_FFT_FN(fftInvCplxN64Scaled)(const double* src, double* dst, double factor) { cplxN<true, true, 8>(src, dst, factor); }

// Real orders 5, 6, 7: 16, 32 and 64 complex points.
const FftCodelet ZAN_FFT_FN(fftCplxFwdCodelets)[] = {
  ZAN_FFT_FN(fftFwdCplxN16), ZAN_FFT_FN(fftFwdCplxN32), ZAN_FFT_FN(fftFwdCplxN64)};
const FftScaledCodelet ZAN_FFT_FN(fftCplxFwdScaledCodelets)[] = {
  ZAN_FFT_FN(fftFwdCplxN16Scaled), ZAN_FFT_FN(fftFwdCplxN32Scaled), ZAN_FFT_FN(fftFwdCplxN64Scaled)};
const FftCodelet ZAN_FFT_FN(fftCplxInvCodelets)[] = {
  ZAN_FFT_FN(fftInvCplxN16), ZAN_FFT_FN(fftInvCplxN32), ZAN_FFT_FN(fftInvCplxN64)};
const FftScaledCodelet ZAN_FFT_FN(fftCplxInvScaledCodelets)[] = {
  ZAN_FFT_FN(fftInvCplxN16Scaled), ZAN_FFT_FN(fftInvCplxN32Scaled), ZAN_FFT_FN(fftInvCplxN64Scaled)};

} // namespace zan
