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

} // namespace

void fillDenormNoise(CMokHash& state, double* out, int32_t n)
{
  CMokHash s = state; // the words stay in registers
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t a = s.step();
    const uint64_t b = s.step();
    for (int k = 0; k < 4; ++k) {
      out[i + k] = slice(a, k);
      out[i + 4 + k] = slice(b, k);
    }
  }
  if (i < n) {
    uint64_t w = s.step();
    for (int k = 0; i < n; ++i, ++k) {
      if (k == 4) {
        w = s.step();
        k = 0;
      }
      out[i] = slice(w, k);
    }
  }
  state = s;
}

void CMokHash::startFromProcessSeed()
{
  start(takeProcessSeed());
}

} // namespace zan
