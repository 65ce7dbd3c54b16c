#pragma once
// The amplitude a filter section's blocks give a sine, measured by running
// the blocks: what the filter generators' tests and the response display's
// tests compare magnitudes with.

#include "Sources/Audio/Filters/AudioFilterGen.h"
#include "Sources/Audio/Filters/KELDABlocks.h"
#include "Sources/Audio/Graph/AudioBufferPoolSet.h"

#include <cmath>
#include <cstdint>

namespace filtertest {

constexpr double kTwoPi = 2 * 3.14159265358979323846;

// The amplitude of a sine at f through the section run by its block set,
// by a least-squares fit once the section has settled.
inline double measure(zan::CAudioBufferPoolSet& context, const zan::CFilterPoint& point, double f)
{
  zan::CAudioBufferPool* pool = context.getPool(0);
  void* state = pool->alloc(int32_t(point.blockSet->stateSize));
  auto* coefficients = static_cast<double*>(pool->alloc(40));
  point.copyCoefficients(coefficients);
  zan::runKELDABlock(&context, point.blockSet->init, 0, state, coefficients, 48000);
  zan::CAudioBufferPool::release(coefficients);
  constexpr int32_t kSettle = 6000, kFit = 6000, kBlock = 500;
  auto* buffer = static_cast<double*>(pool->alloc(kBlock * 8));
  double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
  for (int32_t at = 0; at < kSettle + kFit; at += kBlock) {
    for (int32_t i = 0; i < kBlock; ++i)
      buffer[i] = std::cos(kTwoPi * f * (at + i));
    zan::runKELDABlock3(&context, point.blockSet->process, kBlock, buffer, state, buffer);
    for (int32_t i = 0; i < kBlock && at >= kSettle; ++i) {
      const double c = std::cos(kTwoPi * f * (at + i)), s = std::sin(kTwoPi * f * (at + i));
      cc += c * c, ss += s * s, cs += c * s, yc += buffer[i] * c, ys += buffer[i] * s;
    }
  }
  zan::CAudioBufferPool::release(buffer);
  zan::CAudioBufferPool::release(state);
  const double det = cc * ss - cs * cs;
  const double a = (yc * ss - ys * cs) / det, b = (ys * cc - yc * cs) / det;
  return std::hypot(a, b);
}

} // namespace filtertest
