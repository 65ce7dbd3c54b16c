#pragma once
// The arithmetic the analysis displays share: level in dB of a linear
// magnitude (silence reads -300 dB) and the change test of double settings.

#include <cmath>

namespace zan {

// 20 log10(|v| + 1e-15).
inline double levelToDecibels(double v)
{
  return 8.685889638065037 * std::log(std::fabs(v) + 1e-15);
}

// A double setting counts as changed only beyond the relative epsilon.
inline bool isDoubleChanged(double a, double b)
{
  return std::fabs(a - b) > (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

} // namespace zan
