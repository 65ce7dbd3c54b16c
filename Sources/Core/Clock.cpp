#include "Sources/Core/Clock.h"

#include <ctime>

namespace zan {

namespace {

const uint64_t gModuleStart = monotonicRawNanoseconds();

} // namespace

uint64_t monotonicRawNanoseconds()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_RAW, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

uint64_t moduleStartNanoseconds()
{
  return gModuleStart;
}

} // namespace zan
