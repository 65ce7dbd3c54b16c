// Bit-reversal permutations. The whole-array ones move groups of 16 values:
// the values at q n/4 + 4j + c (q, c = 0 ... 3) land, transposed with both
// indices two-bit reversed, on the group at 4 rev_(m-4)(j), so one table read
// and one 16-value exchange cover 16 (or 32) values and nothing is swapped
// twice. Every value moves as one 16-byte vector; all loads of an exchange
// come before its stores.

#include "fft/FftLarge.h"
#include "fft/simd/CplxPasses.h"
#include "fft/simd/Sse128.h"

namespace zan {

namespace {

using fftsimd::Sse128;
using fftsimd::aligned;

constexpr int kRho[4] = {0, 2, 1, 3};

struct Group
{
  __m128d v[4][4]; // [quarter][column]
};

// The group starting at value `at`; quarters are `quarter` values apart.
template <bool Aligned>
ZAN_FFT_INLINE Group loadGroup(const double* data, uint64_t at, uint64_t quarter)
{
  Group g;
  for (int q = 0; q < 4; ++q)
    for (int c = 0; c < 4; ++c)
      g.v[q][c] = Sse128::load<Aligned>(data + 2 * (q * quarter + at + c));
  return g;
}

// Stores g transposed: old [q][c] goes to [rho(c)][rho(q)].
template <bool Aligned>
ZAN_FFT_INLINE void storeTransposed(double* data, uint64_t at, uint64_t quarter, const Group& g)
{
  for (int q = 0; q < 4; ++q)
    for (int c = 0; c < 4; ++c)
      Sse128::store<Aligned>(data + 2 * (kRho[c] * quarter + at + kRho[q]), g.v[q][c]);
}

template <bool Aligned>
void inPlace(double* data, uint64_t n, const uint32_t* table)
{
  const uint64_t quarter = n / 4;
  for (uint64_t j = n / 16; j-- > 0;) {
    const uint64_t a = 4 * j, b = table[j] / 2;
    if (b < a)
      continue;
    const Group ga = loadGroup<Aligned>(data, a, quarter);
    if (b == a) {
      storeTransposed<Aligned>(data, a, quarter, ga);
      continue;
    }
    const Group gb = loadGroup<Aligned>(data, b, quarter);
    storeTransposed<Aligned>(data, b, quarter, ga);
    storeTransposed<Aligned>(data, a, quarter, gb);
  }
}

// Up to 65536 values the walk follows the source (scattered writes), above it
// the destination (scattered reads).
constexpr uint64_t kSourceWalkMax = 65536;

template <bool Aligned>
void copyPermuted(const double* src, double* dst, uint64_t n, const uint32_t* table)
{
  const uint64_t quarter = n / 4;
  const bool sourceWalk = n <= kSourceWalkMax;
  for (uint64_t j = n / 16; j-- > 0;) {
    const uint64_t a = 4 * j, b = table[j] / 2;
    const uint64_t from = sourceWalk ? a : b, to = sourceWalk ? b : a;
    storeTransposed<Aligned>(dst, to, quarter, loadGroup<Aligned>(src, from, quarter));
  }
}

ZAN_FFT_INLINE void swapValues(double* block, int64_t x, int64_t y)
{
  const __m128d a = _mm_loadu_pd(block + 2 * x), b = _mm_loadu_pd(block + 2 * y);
  _mm_storeu_pd(block + 2 * x, b);
  _mm_storeu_pd(block + 2 * y, a);
}

} // namespace

void ZAN_FFT_FN(fftBitRevInPlace)(double* data, uint64_t n, const uint32_t* table)
{
  if (aligned(data, 16))
    inPlace<true>(data, n, table);
  else
    inPlace<false>(data, n, table);
}

void ZAN_FFT_FN(fftBitRevCopy)(const double* src, double* dst, uint64_t n, const uint32_t* table)
{
  if (aligned(src, 16) && aligned(dst, 16))
    copyPermuted<true>(src, dst, n, table);
  else
    copyPermuted<false>(src, dst, n, table);
}

// With x = h H + 2i + l (H = n/2), rev(x) = l H + 2 rev(i) + h: a pair (i, r)
// of the list stands for four swaps, a self-reversed i (and i = 0, the zero
// that ends the pairs) for one.
void ZAN_FFT_FN(fftBitRevBlock)(double* block, int64_t n, const uint32_t* pairs)
{
  if (n < 4)
    return;
  const int64_t half = n / 2;
  const uint32_t* p = pairs;
  for (; *p != 0; p += 2) {
    const int64_t a = p[0] / 2, b = p[1] / 2;
    swapValues(block, a, b);
    swapValues(block, a + 1, half + b);
    swapValues(block, b + 1, half + a);
    swapValues(block, half + a + 1, half + b + 1);
  }
  swapValues(block, 1, half);
  for (++p; *p != 0; ++p) {
    const int64_t a = *p / 2;
    swapValues(block, a + 1, half + a);
  }
}

} // namespace zan
