// Block copies of the 128-bit builds: rectangles of rows between an array and
// a contiguous, aligned buffer, four values (64 bytes) a step.

#include "fft/FftLarge.h"
#include "fft/simd/CplxPasses.h"

#include <emmintrin.h>
#include <xmmintrin.h>

namespace zan {

namespace {

using fftsimd::aligned;

template <bool Aligned>
ZAN_FFT_INLINE __m128d load(const double* p)
{
  return Aligned ? _mm_load_pd(p) : _mm_loadu_pd(p);
}

template <bool Aligned>
ZAN_FFT_INLINE void store(double* p, __m128d v)
{
  if (Aligned) {
    _mm_store_pd(p, v);
  } else {
    _mm_storel_pd(p, v);
    _mm_storeh_pd(p + 1, v);
  }
}

// The rows lie a power of two apart, which the hardware prefetchers do not
// follow: each step asks for the row's next rectangle, the next batch of the
// outer stage.
template <bool Aligned>
void gather(const double* src, double* dst, int64_t rowStride, int64_t rows, int32_t rowLen)
{
  for (int64_t r = 0; r < rows; ++r, src += 2 * rowStride, dst += 2 * rowLen)
    for (int32_t i = 0; i < 2 * rowLen; i += 8) {
      _mm_prefetch(reinterpret_cast<const char*>(src + 2 * rowLen + i), _MM_HINT_T0);
      const __m128d a = load<Aligned>(src + i), b = load<Aligned>(src + i + 2);
      const __m128d c = load<Aligned>(src + i + 4), d = load<Aligned>(src + i + 6);
      _mm_store_pd(dst + i, a);
      _mm_store_pd(dst + i + 2, b);
      _mm_store_pd(dst + i + 4, c);
      _mm_store_pd(dst + i + 6, d);
    }
}

// mode 1: the split pair re0 re1 im0 im1 becomes re0 im0 re1 im1.
template <bool Aligned, bool Interleave>
void scatter(double* dst, const double* src, int64_t rowStride, int64_t rows, int32_t rowLen)
{
  for (int64_t r = 0; r < rows; ++r, dst += 2 * rowStride, src += 2 * rowLen)
    for (int32_t i = 0; i < 2 * rowLen; i += 8) {
      for (int32_t h = 0; h < 8; h += 4) {
        __m128d a = _mm_load_pd(src + i + h), b = _mm_load_pd(src + i + h + 2);
        if (Interleave) {
          const __m128d re = a;
          a = _mm_unpacklo_pd(re, b);
          b = _mm_unpackhi_pd(re, b);
        }
        store<Aligned>(dst + i + h, a);
        store<Aligned>(dst + i + h + 2, b);
      }
    }
}

} // namespace

void ZAN_FFT_FN(fftGatherBlock)(const double* src, double* dst, int64_t rowStride, int64_t rows, int32_t rowLen)
{
  if (aligned(src, 16))
    gather<true>(src, dst, rowStride, rows, rowLen);
  else
    gather<false>(src, dst, rowStride, rows, rowLen);
}

void ZAN_FFT_FN(fftScatterBlock)(double* dst, const double* src, int64_t rowStride, int64_t rows, int32_t rowLen,
                                 int32_t mode)
{
  const bool dstAligned = aligned(dst, 16);
  if (mode == 1) {
    if (dstAligned)
      scatter<true, true>(dst, src, rowStride, rows, rowLen);
    else
      scatter<false, true>(dst, src, rowStride, rows, rowLen);
  } else if (dstAligned) {
    scatter<true, false>(dst, src, rowStride, rows, rowLen);
  } else {
    scatter<false, false>(dst, src, rowStride, rows, rowLen);
  }
}

} // namespace zan
