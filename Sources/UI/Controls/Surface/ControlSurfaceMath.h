#pragma once
// Small helpers the surface's sources share.

namespace zan::surface {

// To the unit range; NaN gives 0.
inline double clamp01(double v)
{
  return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
}

} // namespace zan::surface
