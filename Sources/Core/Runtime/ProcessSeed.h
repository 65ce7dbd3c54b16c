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

// A second source for generators whose output must repeat from run to run
// (the graph modules' anti-denormal noise, which reaches rendered output): a
// counter that is 0 at load, so draws give 1, 2, 3, ... in the order the
// generators start. Any thread, the audio thread included (no lock).
uint64_t takeCountedSeed();

} // namespace zan
