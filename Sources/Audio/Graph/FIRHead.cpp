#include "Sources/Audio/Graph/FIRHead.h"

#include "Sources/Audio/Graph/FIRHeadAvx.h"
#include "Sources/Core/Runtime/Error.h"

#include <algorithm>
#include <emmintrin.h>

namespace zan {

namespace {

int32_t capacityOf(const double* buffer)
{
  return CAudioBufferPool::header(const_cast<double*>(buffer))->capacity / int32_t(sizeof(double));
}

} // namespace

CFIRHead::~CFIRHead()
{
  if (mCoefficients)
    CAudioBufferPool::release(mCoefficients);
  if (mHistory)
    CAudioBufferPool::release(mHistory);
}

CError* CFIRHead::setTaps(const double* data, int32_t count, double scale)
{
  double* history = static_cast<double*>(mPool->alloc(2 * count * int32_t(sizeof(double))));
  double* coefficients = mCoefficients;
  if (history && (!coefficients || capacityOf(coefficients) < count))
    coefficients = static_cast<double*>(mPool->alloc(count * int32_t(sizeof(double))));
  if (!history || !coefficients) {
    if (history)
      CAudioBufferPool::release(history);
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFIRHead_setTaps_NoMemory Out of memory for %1 taps.",
                         CString::fromInt(count));
  }
  if (coefficients != mCoefficients && mCoefficients)
    CAudioBufferPool::release(mCoefficients);
  mCoefficients = coefficients;
  for (int32_t k = 0; k < count; ++k)
    coefficients[k] = data[k] * scale;

  // The newest inputs follow the write position in the old history.
  const int32_t kept = std::min(count, mTaps);
  if (kept > 0)
    std::copy(mHistory + mWrite + 1, mHistory + mWrite + 1 + kept, history);
  std::fill(history + kept, history + count, 0.0);
  std::copy(history, history + count, history + count);
  if (mHistory)
    CAudioBufferPool::release(mHistory);
  mHistory = history;
  mTaps = count;
  mWrite = count - 1;
  return nullptr;
}

void CFIRHead::reset()
{
  if (mHistory)
    std::fill(mHistory, mHistory + 2 * mTaps, 0.0);
  mWrite = mTaps > 0 ? mTaps - 1 : 0;
}

namespace {

const bool sHasAvx = __builtin_cpu_supports("avx");

// One output the SSE2 way; x is already stored at history[w] and
// history[w + taps].
double oneOutput(const double* coefficients, int32_t taps, const double* window, double x)
{
  // Four running pairs, so that the additions do not wait on each other.
  // The newest sample is taken from the register, not reloaded together
  // with its neighbour from where it was just stored.
  __m128d s0 = _mm_set_sd(coefficients[0] * x), s1 = _mm_setzero_pd(), s2 = s1, s3 = s1;
  int32_t k = 1;
  for (; k + 8 <= taps; k += 8) {
    s0 = _mm_add_pd(s0, _mm_mul_pd(_mm_loadu_pd(coefficients + k), _mm_loadu_pd(window + k)));
    s1 = _mm_add_pd(s1, _mm_mul_pd(_mm_loadu_pd(coefficients + k + 2), _mm_loadu_pd(window + k + 2)));
    s2 = _mm_add_pd(s2, _mm_mul_pd(_mm_loadu_pd(coefficients + k + 4), _mm_loadu_pd(window + k + 4)));
    s3 = _mm_add_pd(s3, _mm_mul_pd(_mm_loadu_pd(coefficients + k + 6), _mm_loadu_pd(window + k + 6)));
  }
  for (; k + 2 <= taps; k += 2)
    s1 = _mm_add_pd(s1, _mm_mul_pd(_mm_loadu_pd(coefficients + k), _mm_loadu_pd(window + k)));
  if (k < taps)
    s2 = _mm_add_sd(s2, _mm_set_sd(coefficients[k] * window[k]));
  const __m128d sum = _mm_add_pd(_mm_add_pd(s0, s1), _mm_add_pd(s2, s3));
  return _mm_cvtsd_f64(_mm_add_sd(sum, _mm_unpackhi_pd(sum, sum)));
}

} // namespace

void CFIRHead::process(const double* in, double* out, int32_t n)
{
  const int32_t taps = mTaps;
  if (taps == 0) {
    std::fill(out, out + n, 0.0);
    return;
  }
  const double* coefficients = mCoefficients;
  double* history = mHistory;
  int32_t w = mWrite;
  int32_t i = 0;
  while (i < n) {
    if (sHasAvx && w >= 3 && n - i >= 4) {
      i += firHeadRunAvx(coefficients, taps, history, w, in + i, out + i, n - i);
      continue;
    }
    const double x = in[i];
    history[w] = x;
    history[w + taps] = x;
    out[i] = oneOutput(coefficients, taps, history + w, x);
    w = w > 0 ? w - 1 : taps - 1;
    ++i;
  }
  mWrite = w;
}

} // namespace zan
