// Compiled with -mavx (and no contraction into fused multiply-add); called
// only when the FFT engine runs its AVX build.

#include "Sources/Audio/Graph/PartitionSums.h"

#include <immintrin.h>

namespace zan {

namespace {

// The AVX build's complex product: (ar br - ai bi, ai br + ar bi) per lane pair.
inline __m256d spectrumProduct(__m256d a, __m256d b)
{
  const __m256d re = _mm256_mul_pd(a, _mm256_movedup_pd(b));
  const __m256d im = _mm256_mul_pd(_mm256_permute_pd(a, 5), _mm256_permute_pd(b, 15));
  return _mm256_addsub_pd(re, im);
}

inline __m128d spectrumProduct(__m128d a, __m128d b)
{
  const __m128d re = _mm_mul_pd(a, _mm_movedup_pd(b));
  const __m128d im = _mm_mul_pd(_mm_shuffle_pd(a, a, 1), _mm_unpackhi_pd(b, b));
  return _mm_addsub_pd(re, im);
}

// kVectors 256-bit sums (two complex values each) from offset k on.
template <int kVectors>
inline void sumBlock(double* dst, const double* start, const double* const* x, const double* const* h, int32_t count,
                     int32_t k)
{
  __m256d s[kVectors];
  int32_t t = 0;
  if (start) {
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v)
      s[v] = _mm256_loadu_pd(start + k + 4 * v);
  } else {
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v)
      s[v] = spectrumProduct(_mm256_loadu_pd(x[0] + k + 4 * v), _mm256_loadu_pd(h[0] + k + 4 * v));
    t = 1;
  }
  for (; t < count; ++t) {
    const double* xt = x[t] + k;
    const double* ht = h[t] + k;
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v)
      s[v] = _mm256_add_pd(s[v], spectrumProduct(_mm256_loadu_pd(xt + 4 * v), _mm256_loadu_pd(ht + 4 * v)));
  }
#pragma GCC unroll 4
  for (int v = 0; v < kVectors; ++v)
    _mm256_storeu_pd(dst + k + 4 * v, s[v]);
}

} // namespace

void sumPartitionProductsAvx(double* dst, const double* start, const double* const* x, const double* const* h,
                            int32_t count, int32_t len)
{
  const int32_t end = 2 * len;
  int32_t k = 0;
  // Four independent sums hide the additions' latency.
  for (; k + 16 <= end; k += 16)
    sumBlock<4>(dst, start, x, h, count, k);
  for (; k + 4 <= end; k += 4)
    sumBlock<1>(dst, start, x, h, count, k);
  if (k < end) {
    __m128d s;
    int32_t t = 0;
    if (start) {
      s = _mm_loadu_pd(start + k);
    } else {
      s = spectrumProduct(_mm_loadu_pd(x[0] + k), _mm_loadu_pd(h[0] + k));
      t = 1;
    }
    for (; t < count; ++t)
      s = _mm_add_pd(s, spectrumProduct(_mm_loadu_pd(x[t] + k), _mm_loadu_pd(h[t] + k)));
    _mm_storeu_pd(dst + k, s);
  }
}

} // namespace zan
