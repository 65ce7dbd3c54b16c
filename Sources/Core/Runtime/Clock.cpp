#include "Sources/Core/Runtime/Clock.h"

#include <ctime>

namespace zan {

namespace {

uint64_t gModuleStart = 0;

} // namespace

uint64_t monotonicRawNanoseconds()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_RAW, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

void recordModuleStartTime()
{
  gModuleStart = monotonicRawNanoseconds();
}

uint64_t moduleStartNanoseconds()
{
  return gModuleStart;
}

} // namespace zan
