#pragma once
// Test signals shared by the audio tests and benchmarks.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace zantest {

// n values uniform in [-1, 1), the same for the same seed.
inline std::vector<double> noise(size_t n, uint32_t seed)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v)
    x = uniform(random);
  return v;
}

inline double peak(const std::vector<double>& v)
{
  double m = 0;
  for (double x : v)
    m = std::max(m, std::fabs(x));
  return m;
}

} // namespace zantest
