#pragma once
// The framework's one pseudo-random generator: three 64-bit words (seed, a
// counter and a hash) stepped by multiplication, rotation and addition, all
// modulo 2^64. Each step gives one 64-bit output. Not for secrets.
//
// Users keep a state each (per channel, per module, per instance) and step
// it on their own thread; nothing here locks except drawing a seed from the
// process.

#include <cstdint>

namespace zan {

struct CMokHash
{
  uint64_t seed;
  uint64_t lcg;
  uint64_t hash;

  // seed = s, lcg = hash = 0, then five steps whose outputs are dropped.
  // A caller holding a signed 32-bit seed widens it with its sign first.
  void start(uint64_t s);
  // start() from the next value of the process-wide seed: two states
  // started this way never share a sequence.
  void startFromProcessSeed();
  // start() from the next count of takeCountedSeed (ProcessSeed.h): the
  // same sequences in every fresh process.
  void startFromCountedSeed();

  uint64_t step()
  {
    seed *= lcg * 2 + 1;
    const uint64_t rotated = seed << 32 | seed >> 32;
    hash += rotated + 0xAAAAAAAAAAAAAAAAull;
    lcg += seed + 0x5555555555555555ull;
    seed ^= hash;
    return lcg ^ rotated;
  }
};

// Kept in arrays and records of other types, and copied as bytes.
static_assert(sizeof(CMokHash) == 24, "three words, nothing else");

// n values of tiny noise from consecutive steps of state: each output's 16-bit
// slices from the lowest up, slice u giving u * 2^-57 - 2^-42 (within
// -2.2737367544323206e-13 .. 2.2736673654932815e-13). The slices of the last
// output that n leaves over are dropped. Written where a signal must be
// silent, so that nothing downstream runs on denormal numbers.
void fillDenormNoise(CMokHash& state, double* out, int32_t n);
// destination[i] = source[i] + the same noise, a float source widened first;
// destination may be source (the 64-bit form).
void addDenormNoise64(CMokHash& state, const double* source, double* destination, int32_t n);
void addDenormNoise32(CMokHash& state, const float* source, double* destination, int32_t n);

} // namespace zan
