#pragma once
// Host samples as the graph takes them: widened to 64 bits, a sample that is
// not a number or infinite taken as 0. One such sample would stay in every
// feedback path and fade of the graph for good, silencing the instance until
// it is made again.

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace zan {

// n samples read `stride` apart from `from`, into consecutive doubles.
template <class Sample>
inline void takeFiniteSamples(const Sample* from, size_t stride, double* to, uint32_t n)
{
  for (uint32_t i = 0; i < n; ++i) {
    const double x = double(from[size_t(i) * stride]);
    to[i] = std::isfinite(x) ? x : 0.0;
  }
}

} // namespace zan
