#include "Sources/Audio/Graph/FIRHead.h"

#include "Sources/Core/Runtime/Error.h"

#include <algorithm>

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
  for (int32_t i = 0; i < n; ++i) {
    const double x = in[i];
    history[w] = x;
    history[w + taps] = x;
    const double* window = history + w;
    double y = 0.0;
    for (int32_t k = 0; k < taps; ++k)
      y += coefficients[k] * window[k];
    out[i] = y;
    w = w > 0 ? w - 1 : taps - 1;
  }
  mWrite = w;
}

} // namespace zan
