#include "tools/common/QuietTail.h"

#include <algorithm>
#include <cmath>

namespace zan {

CQuietTail::CQuietTail(double rate, int64_t start)
    : mStart(std::max<int64_t>(start, 0)),
      mLatest(mStart + int64_t(std::llround(kMaxTailSeconds * rate))),
      mQuietFrames(std::max<int64_t>(1, int64_t(std::llround(kQuietSeconds * rate))))
{
}

int32_t CQuietTail::keep(const double* const* channels, int32_t count, int32_t n)
{
  static const double kRatio = std::pow(10.0, -kBelowPeakDb / 20.0);
  int32_t i = 0;
  for (; i < n && !mEnded; ++i) {
    double loudest = 0.0;
    for (int32_t c = 0; c < count; ++c)
      loudest = std::max(loudest, std::fabs(double(float(channels[c][i]))));
    mPeak = std::max(mPeak, loudest);
    // At the peak itself a sample is never quiet, unless all is silence.
    mQuietRun = loudest <= mPeak * kRatio ? mQuietRun + 1 : 0;
    ++mFrames;
    mEnded = mFrames >= mLatest || (mFrames >= mStart && mQuietRun >= mQuietFrames);
  }
  return i;
}

} // namespace zan
