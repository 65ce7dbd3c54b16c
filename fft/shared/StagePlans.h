#pragma once
// The stage plan of each complex order: the first pass's order, then the
// radices of the twiddled passes. Worked out at compile time, so a transform
// looks its plan up instead of deriving it per call; the twiddle tables follow
// the same plans. Included only by sources compiled once per build.

#include <cstdint>

namespace zan::fftplan {
namespace {

constexpr int32_t kMaxPasses = 16;
constexpr int32_t kMaxPlanOrder = 32;

struct Plan
{
  int32_t first = 0; // order of the first (permuting) pass
  int32_t count = 0; // twiddled passes after it
  int32_t radices[kMaxPasses] = {};
};

constexpr int32_t nextRadix(int32_t m, int32_t done)
{
  const int32_t r = m - done;
#if ZAN_FFT_BUILD_SSE3
  return (r == 2 || r == 4) ? 4 : 8;
#elif ZAN_FFT_BUILD_SSSE3 || ZAN_FFT_BUILD_SSE41
  return (r == 2 || r == 4 || r == 5 || r == 7) ? 4 : 8;
#else
  if (r == 2 || r == 4)
    return 4;
  if (m < 11)
    return 8;
  if (m % 2 == 0)
    return 4;
  if (m == 11)
    return done >= 5 ? 4 : 8;
  if (m == 13)
    return 8;
  return done == 8 ? 4 : 8;
#endif
}

constexpr int32_t firstBlockOrder(int32_t m)
{
#if ZAN_FFT_BUILD_SSE3
  return (m == 4 || m == 6) ? 2 : 3;
#elif ZAN_FFT_BUILD_SSSE3 || ZAN_FFT_BUILD_SSE41
  return (m == 4 || m == 5 || m == 7 || m == 8 || m == 10) ? 2 : 3;
#else
  return (m == 4 || m >= 11) ? 2 : 3;
#endif
}

constexpr Plan planOf(int32_t m)
{
  Plan plan;
  int32_t done = firstBlockOrder(m);
  plan.first = done;
  while (done < m && plan.count < kMaxPasses) {
    const int32_t radix = nextRadix(m, done);
    plan.radices[plan.count++] = radix;
    done += radix == 4 ? 2 : 3;
  }
  return plan;
}

struct PlanTable
{
  Plan plans[kMaxPlanOrder + 1];
};

constexpr PlanTable makePlanTable()
{
  PlanTable table;
  for (int32_t m = 0; m <= kMaxPlanOrder; ++m)
    table.plans[m] = planOf(m);
  return table;
}

constexpr PlanTable kPlanTable = makePlanTable();

// The plan of complex order m (0 ... kMaxPlanOrder), as the kernels take it.
inline const Plan& plan(int32_t m)
{
  return kPlanTable.plans[m];
}

} // namespace
} // namespace zan::fftplan
