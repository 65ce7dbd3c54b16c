// 32-point complex codelets of the 128-bit builds: a radix-4 pass over inputs
// 8 apart, twiddles, and four 8-point transforms, one complex value per vector.
// The same two-lane operations in all three builds.
#include "fft/FftCodeletConstants.h"
#include "fft/FftCodelets.h"
#include "fft/simd/SseComplex.h"
#include "fft/simd/Unroll.h"

namespace zan {
namespace {

using namespace fftc;

constexpr double kC1 = kCos16, kS1 = kSin16, kC2 = kCos8, kS2 = kSin8, kC3 = kCos3x16, kS3 = kSin3x16,
                 kH = kSqrtHalf;

// w^(q n) = c - i s for q = 1..3, n = 1..7; (q, n) = (2, 4) is the rotation -i.
constexpr double kTwiddleC[3][7] = {
  {kC1, kC2, kC3, kH, kS3, kS2, kS1},
  {kC2, kH, kS2, 0.0, -kS2, -kH, -kC2},
  {kC3, kS2, -kS1, -kH, -kC1, -kC2, -kS3},
};
constexpr double kTwiddleS[3][7] = {
  {kS1, kS2, kS3, kH, kC3, kC2, kC1},
  {kS2, kH, kC2, 1.0, kC2, kH, kS2},
  {kS3, kC2, kC1, kH, kS1, -kS2, -kC3},
};

// v - i w forward, v + i w inverse (and the opposite rotation).
template <bool kInverse>
ZAN_FFT_INLINE __m128d addNegRot(__m128d v, __m128d w)
{
  return _mm_add_pd(v, kInverse ? sseMulPosI(w) : sseMulNegI(w));
}
template <bool kInverse>
ZAN_FFT_INLINE __m128d subNegRot(__m128d v, __m128d w)
{
  return _mm_sub_pd(v, kInverse ? sseMulPosI(w) : sseMulNegI(w));
}

template <class Io, bool kInverse, bool kScaled>
ZAN_FFT_INLINE void cplx32(const double* src, double* dst, double factor)
{
  __m128d z[32];
  unroll<32>([&](auto n) { z[n] = Io::load(src + 2 * n); });

  // Radix-4 pass: y_q[n] from z[n], z[n+8], z[n+16], z[n+24].
  __m128d y[4][8];
  unroll<8>([&](auto n) {
    __m128d a = _mm_add_pd(z[n], z[n + 16]), b = _mm_sub_pd(z[n], z[n + 16]);
    __m128d a2 = _mm_add_pd(z[n + 8], z[n + 24]), b2 = _mm_sub_pd(z[n + 8], z[n + 24]);
    y[0][n] = _mm_add_pd(a, a2);
    y[2][n] = _mm_sub_pd(a, a2);
    y[1][n] = addNegRot<kInverse>(b, b2); // b - i b' forward
    y[3][n] = subNegRot<kInverse>(b, b2); // b + i b' forward
  });

  // Twiddles w^(q n); w^8 is a rotation.
  unroll<3>([&](auto qm1) {
    unroll<7>([&](auto nm1) {
      constexpr int q = decltype(qm1)::value + 1, n = decltype(nm1)::value + 1;
      if constexpr (q == 2 && n == 4) {
        y[q][n] = kInverse ? sseMulPosI(y[q][n]) : sseMulNegI(y[q][n]);
      } else {
        y[q][n] = sseTwiddleMul<kInverse>(y[q][n], sseTwiddle(kTwiddleC[qm1][nm1], kTwiddleS[qm1][nm1]));
      }
    });
  });

  // Four 8-point transforms; sub-transform q gives X[q + 4m].
  __m128d out[32];
  const __m128d h = _mm_set1_pd(kH);
  unroll<4>([&](auto q) {
    const __m128d* t = y[q];
    __m128d u0 = _mm_add_pd(t[0], t[4]), u1 = _mm_add_pd(t[1], t[5]);
    __m128d u2 = _mm_add_pd(t[2], t[6]), u3 = _mm_add_pd(t[3], t[7]);
    __m128d d0 = _mm_sub_pd(t[0], t[4]), d1 = _mm_sub_pd(t[1], t[5]);
    __m128d d2 = _mm_sub_pd(t[2], t[6]), d3 = _mm_sub_pd(t[3], t[7]);
    __m128d e0 = _mm_add_pd(u0, u2), e1 = _mm_sub_pd(u0, u2);
    __m128d e2 = _mm_add_pd(u1, u3), e3 = _mm_sub_pd(u1, u3);
    out[q] = _mm_add_pd(e0, e2);
    out[q + 16] = _mm_sub_pd(e0, e2);
    out[q + 8] = addNegRot<kInverse>(e1, e3);
    out[q + 24] = subNegRot<kInverse>(e1, e3);
    // B = -(P + Q) is carried as its magnitude: G = -(s + d2), G' = d2 - s.
    __m128d p = _mm_mul_pd(h, d1), qq = _mm_mul_pd(h, d3);
    __m128d a = _mm_sub_pd(p, qq), s = _mm_add_pd(p, qq);
    __m128d f = _mm_add_pd(d0, a), f2 = _mm_sub_pd(d0, a);
    __m128d g = _mm_add_pd(s, d2), g2 = _mm_sub_pd(d2, s);
    // X[q+4] = F + i G = F - i (s + d2) forward.
    out[q + 4] = addNegRot<kInverse>(f, g);
    out[q + 28] = subNegRot<kInverse>(f, g);
    out[q + 12] = subNegRot<kInverse>(f2, g2);
    out[q + 20] = addNegRot<kInverse>(f2, g2);
  });

  if constexpr (kScaled) {
    const __m128d k = _mm_loaddup_pd(&factor);
    unroll<32>([&](auto m) { out[m] = _mm_mul_pd(out[m], k); });
  }
  unroll<32>([&](auto m) { Io::store(dst + 2 * m, out[m]); });
}

template <bool kInverse, bool kScaled>
ZAN_FFT_INLINE void cplx32(const double* src, double* dst, double factor)
{
  if (sseAligned(src, dst))
    cplx32<SseAlignedIo, kInverse, kScaled>(src, dst, factor);
  else
    cplx32<SseSplitIo, kInverse, kScaled>(src, dst, factor);
}

} // namespace

void ZAN_FFT_FN(fftFwdCplxN32)(const double* src, double* dst) { cplx32<false, false>(src, dst, 1.0); }
void ZAN_FFT_FN(fftFwdCplxN32Scaled)(const double* src, double* dst, double factor) { cplx32<false, true>(src, dst, factor); }
void ZAN_FFT_FN(fftInvCplxN32)(const double* src, double* dst) { cplx32<true, false>(src, dst, 1.0); }
void ZAN_FFT_FN(fftInvCplxN32Scaled)(const double* src, double* dst, double factor) { cplx32<true, true>(src, dst, factor); }

const FftCodelet ZAN_FFT_FN(fftCplxFwdCodelets)[] = {ZAN_FFT_FN(fftFwdCplxN32)};
const FftScaledCodelet ZAN_FFT_FN(fftCplxFwdScaledCodelets)[] = {ZAN_FFT_FN(fftFwdCplxN32Scaled)};
const FftCodelet ZAN_FFT_FN(fftCplxInvCodelets)[] = {ZAN_FFT_FN(fftInvCplxN32)};
const FftScaledCodelet ZAN_FFT_FN(fftCplxInvScaledCodelets)[] = {ZAN_FFT_FN(fftInvCplxN32Scaled)};

} // namespace zan
