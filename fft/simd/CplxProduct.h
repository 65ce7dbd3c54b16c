#pragma once
#include "fft/simd/Inline.h"
// The complex product of one or two interleaved values per vector, shared by
// the 128- and 256-bit builds: b's parts broadcast, a used as is for the
// products with br and with its parts exchanged for those with bi, so that
// (ar br, ai br) and (ai bi, ar bi) meet in one add-subtract.
#include <immintrin.h>

namespace zan {
namespace {

ZAN_FFT_INLINE __m128d cplxByRe(__m128d a, __m128d b) { return _mm_mul_pd(a, _mm_movedup_pd(b)); }
ZAN_FFT_INLINE __m128d cplxByIm(__m128d a, __m128d b)
{
  return _mm_mul_pd(_mm_shuffle_pd(a, a, 1), _mm_unpackhi_pd(b, b));
}
// (ar br - ai bi, ai br + ar bi)
ZAN_FFT_INLINE __m128d cplxMul(__m128d a, __m128d b) { return _mm_addsub_pd(cplxByRe(a, b), cplxByIm(a, b)); }
// ((dr + ar br) - ai bi, (di + ai br) + ar bi)
ZAN_FFT_INLINE __m128d cplxMulAddFirst(__m128d d, __m128d a, __m128d b)
{
  return _mm_addsub_pd(_mm_add_pd(d, cplxByRe(a, b)), cplxByIm(a, b));
}
// (dr + (ar br - ai bi), di + (ai br + ar bi))
ZAN_FFT_INLINE __m128d cplxMulAddLast(__m128d d, __m128d a, __m128d b) { return _mm_add_pd(d, cplxMul(a, b)); }

#ifdef __AVX__
ZAN_FFT_INLINE __m256d cplxMul(__m256d a, __m256d b)
{
  __m256d re = _mm256_mul_pd(a, _mm256_movedup_pd(b));
  __m256d im = _mm256_mul_pd(_mm256_permute_pd(a, 5), _mm256_permute_pd(b, 15));
  return _mm256_addsub_pd(re, im);
}
ZAN_FFT_INLINE __m256d cplxMulAddLast(__m256d d, __m256d a, __m256d b) { return _mm256_add_pd(d, cplxMul(a, b)); }
#endif

} // namespace
} // namespace zan
