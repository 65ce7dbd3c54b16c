#include "tools/common/RenderedSamples.h"

#include <cmath>

namespace zan {

void CRenderedSamples::take(const double* const* channels, int32_t count, int32_t n)
{
  for (int32_t c = 0; c < count; ++c)
    for (int32_t i = 0; i < n; ++i) {
      const double x = channels[c][i];
      // A double past the float range is stored as an infinity.
      if (std::isfinite(float(x))) {
        mPeak = std::fabs(x) > mPeak ? std::fabs(x) : mPeak;
        continue;
      }
      ++mNonFinite;
      if (mFirstNonFinite < 0 || mFrames + i < mFirstNonFinite)
        mFirstNonFinite = mFrames + i;
    }
  mFrames += n;
}

std::string CRenderedSamples::failure(const std::string& outputPath) const
{
  if (mNonFinite == 0)
    return std::string();
  return "the render in " + outputPath + " is not usable: " + std::to_string(mNonFinite) +
         (mNonFinite == 1 ? " sample is" : " samples are") +
         " not a finite number (NaN or infinite), the first at frame " + std::to_string(mFirstNonFinite);
}

} // namespace zan
