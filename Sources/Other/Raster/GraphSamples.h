#pragma once
// Which samples of a graph curve (CurveInfo.h) a routine draws, and the
// vertical run of each column that the one-pixel graph and the gradient
// fill share. Internal to the raster routines.

#include "Sources/Other/Raster/CurveInfo.h"

#include <cmath>
#include <cstdint>

namespace zan {

// The samples whose columns (bitmap x, origin included) lie from lo to hi.
struct CGraphSpan
{
  int32_t first;
  int32_t count;
  int64_t column; // of sample first
};

// False when fewer than 2 samples are left (or the first x is no number).
inline bool findGraphSpan(const CCurveInfo& curve, int32_t xOrigin, int64_t lo, int64_t hi, CGraphSpan& span)
{
  if (curve.count < 2 || !curve.points || std::isnan(curve.points[0].x))
    return false;
  // Far beyond any bitmap, yet clear of the 64-bit limits.
  const double limit = 1e15;
  const int64_t start = int64_t(std::fmax(-limit, std::fmin(limit, std::floor(curve.points[0].x)))) + xOrigin;
  const int64_t first = lo - start > 0 ? lo - start : 0;
  const int64_t last = hi - start < curve.count - 1 ? hi - start : curve.count - 1;
  if (last - first + 1 < 2)
    return false;
  span.first = int32_t(first);
  span.count = int32_t(last - first + 1);
  span.column = start + first;
  return true;
}

// The column runs of consecutive samples: each column gets one run that
// reaches halfway to its neighbours, so that consecutive columns join.
class CGraphRuns
{
public:
  CGraphRuns(const CCurvePoint* samples, int32_t count, int32_t yOrigin)
      : mSamples(samples), mCount(count), mYOrigin(yOrigin), mNext(row(0)), mBoundary(mNext), mCarried(1)
  {
  }

  // Column i, called for i = 0, 1, ... in order: its sample's row and its
  // run [top, top + length).
  void column(int32_t i, int32_t& value, int32_t& top, int32_t& length)
  {
    value = mNext;
    mNext = i + 1 < mCount ? row(i + 1) : value;
    int32_t c = value;
    int32_t a, carried, boundary;
    if (mNext == c) {
      a = 1;
      carried = 1;
      boundary = c;
    } else if (mNext < c) {
      const int32_t d = c - mNext;
      a = (d + 1) >> 1;
      c = c - a + 1;
      carried = d + 1 - a;
      boundary = c - carried;
    } else {
      const int32_t e = mNext - c;
      a = (e + 1) >> 1;
      carried = e + 1 - a;
      boundary = c + a;
    }
    top = c < mBoundary ? c : mBoundary;
    const int32_t below = c - mBoundary > 0 ? c - mBoundary : 0;
    const int32_t reach = mCarried + mBoundary - top;
    length = reach > below + a ? reach : below + a;
    mBoundary = boundary;
    mCarried = carried;
  }

private:
  // trunc(y + 0.5) + origin. Samples far off the bitmap (a level of minus
  // infinity, say) are held where run lengths cannot overflow; a sample that
  // is no number counts as 0.
  int32_t row(int32_t i) const
  {
    constexpr double kLimit = 1 << 24;
    const double v = std::trunc(mSamples[i].y + 0.5);
    return int32_t(std::isnan(v) ? 0 : std::fmax(-kLimit, std::fmin(kLimit, v))) + mYOrigin;
  }

  const CCurvePoint* mSamples;
  int32_t mCount;
  int32_t mYOrigin;
  int32_t mNext;
  int32_t mBoundary;
  int32_t mCarried;
};

} // namespace zan
