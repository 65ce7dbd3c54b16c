// 16-point complex codelets of the Avx build: 4 x 4, two complex values per
// vector, everything in registers.
#include "fft/FftCodelets.h"
#include "fft/simd/AvxComplex.h"
#include "fft/simd/Unroll.h"

namespace zan {
namespace {

template <class Io, bool kInverse, bool kScaled>
ZAN_FFT_INLINE void cplx16(const double* src, double* dst, double factor)
{
  __m256d z[8]; // z[k] = (z[2k], z[2k+1])
  unroll<8>([&](auto k) {
    z[k] = Io::load(src + 4 * k);
    if constexpr (kScaled)
      z[k] = _mm256_mul_pd(z[k], _mm256_set1_pd(factor));
  });
  // Columns: pair (0, 1) lives in z[0], z[2], z[4], z[6]; pair (2, 3) in the odd ones.
  __m256d y[2][4];
  unroll<2>([&](auto pair) {
    __m256d a = _mm256_add_pd(z[pair], z[pair + 4]), b = _mm256_sub_pd(z[pair], z[pair + 4]);
    __m256d c = _mm256_add_pd(z[pair + 2], z[pair + 6]), d = _mm256_sub_pd(z[pair + 2], z[pair + 6]);
    y[pair][0] = _mm256_add_pd(a, c);
    y[pair][2] = _mm256_sub_pd(a, c);
    y[pair][1] = avxAddRot<kInverse>(b, d);
    y[pair][3] = avxSubRot<kInverse>(b, d);
  });
  // Angles in 64ths of a turn: w^e = 4e.
  const AvxTwiddle w01 = avxTwiddle(0, 4), w23 = avxTwiddle(8, 12), w46 = avxTwiddle(16, 24),
                   w69 = avxTwiddle(24, 36);
  // Columns 0 and 1 regrouped by k2 before the twiddles; column 1 twiddled.
  __m256d c0lo = avxLowHalves(y[0][0], y[0][1]);
  __m256d c1lo = avxTwiddleMul<kInverse>(avxHighHalves(y[0][0], y[0][1]), w01);
  __m256d c0hi = avxLowHalves(y[0][2], y[0][3]);
  __m256d c1hi = avxTwiddleMul<kInverse>(avxHighHalves(y[0][2], y[0][3]), w23);
  // Columns 2 and 3 twiddled per k2, then regrouped.
  __m256d t1 = avxTwiddleMul<kInverse>(y[1][1], w23);
  __m256d t2 = avxTwiddleMul<kInverse>(y[1][2], w46);
  __m256d t3 = avxTwiddleMul<kInverse>(y[1][3], w69);
  __m256d c2lo = avxLowHalves(y[1][0], t1), c3lo = avxHighHalves(y[1][0], t1);
  __m256d c2hi = avxLowHalves(t2, t3), c3hi = avxHighHalves(t2, t3);

  // Rows on pairs of consecutive k2.
  __m256d out[8]; // out[k/2] = (X[k], X[k+1])
  const __m256d cols[2][4] = {{c0lo, c1lo, c2lo, c3lo}, {c0hi, c1hi, c2hi, c3hi}};
  unroll<2>([&](auto half) {
    const __m256d* t = cols[half];
    __m256d a = _mm256_add_pd(t[0], t[2]), b = _mm256_sub_pd(t[0], t[2]);
    __m256d c = _mm256_add_pd(t[1], t[3]), d = _mm256_sub_pd(t[1], t[3]);
    out[half] = _mm256_add_pd(a, c);
    out[half + 4] = _mm256_sub_pd(a, c);
    out[half + 2] = avxAddRot<kInverse>(b, d);
    out[half + 6] = avxSubRot<kInverse>(b, d);
  });
  unroll<8>([&](auto k) { Io::store(dst + 4 * k, out[k]); });
  _mm256_zeroupper();
}

template <bool kInverse, bool kScaled>
ZAN_FFT_INLINE void cplx16(const double* src, double* dst, double factor)
{
  if (avxAligned(src, dst))
    cplx16<AvxAlignedIo, kInverse, kScaled>(src, dst, factor);
  else
    cplx16<AvxSplitIo, kInverse, kScaled>(src, dst, factor);
}

} // namespace

void ZAN_FFT_FN(fftFwdCplxN16)(const double* src, double* dst) { cplx16<false, false>(src, dst, 1.0); }
void ZAN_FFT_FN(fftFwdCplxN16Scaled)(const double* src, double* dst, double factor) { cplx16<false, true>(src, dst, factor); }
void ZAN_FFT_FN(fftInvCplxN16)(const double* src, double* dst) { cplx16<true, false>(src, dst, 1.0); }
void ZAN_FFT_FN(fftInvCplxN16Scaled)(const double* src, double* dst, double factor) { cplx16<true, true>(src, dst, factor); }

} // namespace zan
