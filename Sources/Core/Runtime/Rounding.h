#pragma once
// Rounding half away from zero, the rule for counts, sample lengths, indexes
// and the digits of displayed numbers.

#include <cmath>
#include <cstdint>

namespace zan {

// floor(x + 0.5) from 0 up, -floor(0.5 - x) below; NaN and infinities pass.
inline double roundHalfAway(double x)
{
  return x < 0 ? -std::floor(0.5 - x) : std::floor(x + 0.5);
}

// The same as an integer. Saturates beyond 64 bits and gives 0 for NaN,
// where the plain conversion would be undefined.
inline int64_t roundHalfAwayToInt64(double x)
{
  const double r = roundHalfAway(x);
  if (!(r == r))
    return 0;
  if (r >= 9223372036854775807.0)
    return INT64_MAX;
  if (r <= -9223372036854775808.0)
    return INT64_MIN;
  return int64_t(r);
}

// A position to a whole pixel, rounded to 1/128 first: a position a hair off
// a pixel lands on it wherever it was computed (each tile, each scale).
inline int32_t roundToPixel(double v)
{
  return int32_t(roundHalfAwayToInt64(roundHalfAway(v * 128.0) / 128.0));
}

} // namespace zan
