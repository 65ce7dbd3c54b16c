// Block copies of the 256-bit build: gathers move eight values (128 bytes) a
// step, scatters four; all accesses unaligned, which costs nothing on aligned
// data with these instructions.

#include "fft/FftLarge.h"

#include <immintrin.h>

namespace zan {

// Rows a power of two apart escape the hardware prefetchers: each step asks
// for the row's next rectangle, the next batch of the outer stage.
void ZAN_FFT_FN(fftGatherBlock)(const double* src, double* dst, int64_t rowStride, int64_t rows, int32_t rowLen)
{
  for (int64_t r = 0; r < rows; ++r, src += 2 * rowStride, dst += 2 * rowLen)
    for (int32_t i = 0; i < 2 * rowLen; i += 16) {
      _mm_prefetch(reinterpret_cast<const char*>(src + 2 * rowLen + i), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(src + 2 * rowLen + i + 8), _MM_HINT_T0);
      __m256d v[4];
      for (int k = 0; k < 4; ++k)
        v[k] = _mm256_loadu_pd(src + i + 4 * k);
      for (int k = 0; k < 4; ++k)
        _mm256_storeu_pd(dst + i + 4 * k, v[k]);
    }
}

// mode 1: the split quad re0 re1 re2 re3 im0 im1 im2 im3 becomes four
// interleaved values.
void ZAN_FFT_FN(fftScatterBlock)(double* dst, const double* src, int64_t rowStride, int64_t rows, int32_t rowLen,
                                 int32_t mode)
{
  for (int64_t r = 0; r < rows; ++r, dst += 2 * rowStride, src += 2 * rowLen)
    for (int32_t i = 0; i < 2 * rowLen; i += 8) {
      const __m256d re = _mm256_loadu_pd(src + i), im = _mm256_loadu_pd(src + i + 4);
      if (mode != 1) {
        _mm256_storeu_pd(dst + i, re);
        _mm256_storeu_pd(dst + i + 4, im);
        continue;
      }
      const __m256d lo = _mm256_unpacklo_pd(re, im), hi = _mm256_unpackhi_pd(re, im); // v0|v2, v1|v3
      _mm256_storeu_pd(dst + i, _mm256_permute2f128_pd(lo, hi, 0x20));
      _mm256_storeu_pd(dst + i + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
    }
}

} // namespace zan
