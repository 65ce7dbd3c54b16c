// Compiled with -mavx (and no contraction into fused multiply-add); called
// only when the processor has AVX.

#include "Sources/Audio/Graph/FIRHeadAvx.h"

#include <immintrin.h>

namespace zan {

void firHeadFourAvx(const double* coefficients, int32_t taps, const double* window, double* out)
{
  // Lane j is the output whose window starts at window + j. Each tap goes to
  // the accumulator the one-at-a-time path gives it, and the eight are summed
  // in its order, so both paths give the same bits.
  const double* c = coefficients;
  __m256d a0 = _mm256_mul_pd(_mm256_broadcast_sd(c), _mm256_loadu_pd(window));
  __m256d a1 = _mm256_setzero_pd(), a2 = a1, a3 = a1, a4 = a1, a5 = a1, a6 = a1, a7 = a1;
  int32_t k = 1;
  for (; k + 8 <= taps; k += 8) {
    const double* w = window + k;
    a0 = _mm256_add_pd(a0, _mm256_mul_pd(_mm256_broadcast_sd(c + k), _mm256_loadu_pd(w)));
    a1 = _mm256_add_pd(a1, _mm256_mul_pd(_mm256_broadcast_sd(c + k + 1), _mm256_loadu_pd(w + 1)));
    a2 = _mm256_add_pd(a2, _mm256_mul_pd(_mm256_broadcast_sd(c + k + 2), _mm256_loadu_pd(w + 2)));
    a3 = _mm256_add_pd(a3, _mm256_mul_pd(_mm256_broadcast_sd(c + k + 3), _mm256_loadu_pd(w + 3)));
    a4 = _mm256_add_pd(a4, _mm256_mul_pd(_mm256_broadcast_sd(c + k + 4), _mm256_loadu_pd(w + 4)));
    a5 = _mm256_add_pd(a5, _mm256_mul_pd(_mm256_broadcast_sd(c + k + 5), _mm256_loadu_pd(w + 5)));
    a6 = _mm256_add_pd(a6, _mm256_mul_pd(_mm256_broadcast_sd(c + k + 6), _mm256_loadu_pd(w + 6)));
    a7 = _mm256_add_pd(a7, _mm256_mul_pd(_mm256_broadcast_sd(c + k + 7), _mm256_loadu_pd(w + 7)));
  }
  for (; k + 2 <= taps; k += 2) {
    a2 = _mm256_add_pd(a2, _mm256_mul_pd(_mm256_broadcast_sd(c + k), _mm256_loadu_pd(window + k)));
    a3 = _mm256_add_pd(a3, _mm256_mul_pd(_mm256_broadcast_sd(c + k + 1), _mm256_loadu_pd(window + k + 1)));
  }
  if (k < taps)
    a4 = _mm256_add_pd(a4, _mm256_mul_pd(_mm256_broadcast_sd(c + k), _mm256_loadu_pd(window + k)));
  const __m256d even = _mm256_add_pd(_mm256_add_pd(a0, a2), _mm256_add_pd(a4, a6));
  const __m256d odd = _mm256_add_pd(_mm256_add_pd(a1, a3), _mm256_add_pd(a5, a7));
  _mm256_storeu_pd(out, _mm256_add_pd(even, odd));
}

} // namespace zan
