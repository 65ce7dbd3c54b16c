#pragma once
// The process random source: every random generator takes its seed from
// here, and no two draws in a process are equal.

#include <cstdint>

namespace zan {

// Start-up only: seeds from the time of day and a few addresses.
void initProcessSeed();
// Frees what seeding kept; at unload.
void releaseProcessSeed();
// Any thread.
uint64_t takeProcessSeed();

} // namespace zan
