#pragma once
// The monotonic raw clock that load timings and lock time-outs count on, and
// the module start time that timing log lines measure from.

#include <cstdint>

namespace zan {

uint64_t monotonicRawNanoseconds();
// Taken while the module's statics are built.
uint64_t moduleStartNanoseconds();

} // namespace zan
