#pragma once
// Host samples as the graph takes them: widened to 64 bits, a sample whose
// magnitude exceeds the largest float (a NaN, an infinity, or a 64-bit one
// past FLT_MAX) taken as 0. One such sample would stay in every feedback
// path and fade of the graph for good, silencing the instance until it is
// made again: a huge finite one too, once the reverb's sums overflow. Every
// sample a float can hold passes unchanged.

#include <cfloat>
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
    // A NaN fails the comparison as an infinity does.
    to[i] = std::fabs(x) <= double(FLT_MAX) ? x : 0.0;
  }
}

} // namespace zan
