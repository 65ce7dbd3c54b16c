#pragma once
// The monotonic raw clock that load timings and lock time-outs count on, and
// the module start time that timing log lines measure from.

#include <cstdint>

namespace zan {

uint64_t monotonicRawNanoseconds();
// The first step of start-up; 0 before it (programs without the module's
// start-up then count from the clock's origin).
void recordModuleStartTime();
uint64_t moduleStartNanoseconds();

} // namespace zan
