// Compiled with -mavx (and no contraction into fused multiply-add); called
// only when the processor has AVX.

#include "Sources/Audio/Graph/FIRHeadAvx.h"

#include <immintrin.h>

namespace zan {

namespace {

// Lane j is the output whose window starts at window + j. Each tap goes to
// the accumulator the one-at-a-time path gives it, and the eight are summed
// in its order, so both paths give the same bits.
template <int kTaps>
inline __m256d fourOutputs(const double* coefficients, int32_t runtimeTaps, const double* window)
{
  const int32_t taps = kTaps > 0 ? kTaps : runtimeTaps;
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
  return _mm256_add_pd(even, odd);
}

template <int kTaps>
int32_t runFours(const double* coefficients, int32_t runtimeTaps, double* history, int32_t& write, const double* in,
                 double* out, int32_t n)
{
  const int32_t taps = kTaps > 0 ? kTaps : runtimeTaps;
  int32_t w = write;
  int32_t i = 0;
  for (; w >= 3 && n - i >= 4; i += 4) {
    // The four inputs go below w first; the copies above wait, since the
    // oldest of the four windows still reads there.
    const __m256d x = _mm256_loadu_pd(in + i);
    // history[w - 3 … w] = in[i + 3 … i]: the newest first.
    const __m256d reversed = _mm256_permute2f128_pd(_mm256_permute_pd(x, 5), _mm256_permute_pd(x, 5), 1);
    _mm256_storeu_pd(history + w - 3, reversed);
    const __m256d four = fourOutputs<kTaps>(coefficients, taps, history + w - 3);
    _mm256_storeu_pd(history + w - 3 + taps, reversed);
    const __m256d ordered = _mm256_permute2f128_pd(_mm256_permute_pd(four, 5), _mm256_permute_pd(four, 5), 1);
    _mm256_storeu_pd(out + i, ordered);
    w = w > 3 ? w - 4 : taps - 1;
  }
  write = w;
  return i;
}

} // namespace

int32_t firHeadRunAvx(const double* coefficients, int32_t taps, double* history, int32_t& write, const double* in,
                      double* out, int32_t n)
{
  // The heads of long impulses: the loops unrolled for their tap counts.
  switch (taps) {
  case 16:
    return runFours<16>(coefficients, taps, history, write, in, out, n);
  case 32:
    return runFours<32>(coefficients, taps, history, write, in, out, n);
  default:
    return runFours<0>(coefficients, taps, history, write, in, out, n);
  }
}

} // namespace zan
