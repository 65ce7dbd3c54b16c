#pragma once
// Rounding and the opacity convention every raster primitive follows.
// Opacities are doubles 0 to 1; primitives work in units of 1/32768: below
// kOpacityMin nothing is drawn, from kOpacityStore the source is stored (not
// only at 32768: anything within 128 units of opaque counts as opaque), in
// between it is blended with the units as the factor.

#include "Sources/Core/Runtime/Rounding.h"

#include <cmath>
#include <cstdint>

namespace zan {

constexpr int32_t kOpacityOne = 32768;
constexpr int32_t kOpacityMin = 129;
constexpr int32_t kOpacityStore = 32640;

// R(x) of the rasteriser is roundHalfAway (Rounding.h): halves away from zero.

// R(x) as an integer within [lo, hi]. The clamp comes first, so a NaN (taken
// as 0) or an infinity never reaches the integer conversion, which would be
// undefined for them.
inline int32_t roundClamped(double x, int32_t lo, int32_t hi)
{
  if (std::isnan(x))
    x = 0;
  if (x < double(lo))
    x = double(lo);
  if (x > double(hi))
    x = double(hi);
  return int32_t(roundHalfAway(x));
}

// o = R(opacity x 32768 x colour opacity), within 0 to 32768. Opacities come
// from definition data and cached palette records, so any double must map to
// a unit count: NaN to 0, the rest clamped, infinities included.
inline int32_t opacityUnits(double opacity, double colorOpacity = 1.0)
{
  return roundClamped(opacity * double(kOpacityOne) * colorOpacity, 0, kOpacityOne);
}

} // namespace zan
