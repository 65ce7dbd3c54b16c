#include "Sources/Core/Runtime/MokHash.h"

#include "Sources/Core/Runtime/ProcessSeed.h"

namespace zan {

void CMokHash::start(uint64_t s)
{
  seed = s;
  lcg = 0;
  hash = 0;
  // The first outputs of a small seed are poorly mixed.
  for (int i = 0; i < 5; ++i)
    step();
}

namespace {

constexpr double kSliceScale = 1.0 / 144115188075855872.0; // 2^-57
constexpr double kSliceOffset = 1.0 / 4398046511104.0;      // 2^-42

inline double slice(uint64_t word, int k)
{
  return double((word >> (16 * k)) & 0xFFFF) * kSliceScale - kSliceOffset;
}

// Noise values eight per pass (two steps), the rest one step per four
// values, the unused slices of the last step dropped. put(i, noise) writes
// value i.
template <class Put>
inline void generateNoise(CMokHash& state, int32_t n, Put put)
{
  CMokHash s = state; // the words stay in registers
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t a = s.step();
    const uint64_t b = s.step();
    for (int k = 0; k < 4; ++k) {
      put(i + k, slice(a, k));
      put(i + 4 + k, slice(b, k));
    }
  }
  if (i < n) {
    uint64_t w = s.step();
    for (int k = 0; i < n; ++i, ++k) {
      if (k == 4) {
        w = s.step();
        k = 0;
      }
      put(i, slice(w, k));
    }
  }
  state = s;
}

} // namespace

void fillDenormNoise(CMokHash& state, double* out, int32_t n)
{
  generateNoise(state, n, [out](int32_t i, double noise) { out[i] = noise; });
}

void addDenormNoise64(CMokHash& state, const double* source, double* destination, int32_t n)
{
  generateNoise(state, n, [source, destination](int32_t i, double noise) { destination[i] = source[i] + noise; });
}

void addDenormNoise32(CMokHash& state, const float* source, double* destination, int32_t n)
{
  generateNoise(state, n,
                [source, destination](int32_t i, double noise) { destination[i] = double(source[i]) + noise; });
}

void CMokHash::startFromProcessSeed()
{
  start(takeProcessSeed());
}

void CMokHash::startFromCountedSeed()
{
  start(takeCountedSeed());
}

} // namespace zan
