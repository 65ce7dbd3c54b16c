// Tables of the large-size transform, behind the setup record: the bit
// reversal (plain table below the tiled orders; tile table and the tile's
// swap-pair list from them on), the inner twiddles of the deepest level, and
// one outer-pass table per level, deepest first. Every outer twiddle is a
// sine-table entry copied with its sign: no trigonometry, no products.

#include "fft/FftLarge.h"
#include "fft/FftSetupBuild.h"
#include "fft/FftTables.h"
#include "fft/shared/BuildParams.h"

namespace zan {

using namespace fftparams;

namespace {

#if ZAN_FFT_BUILD_AVX
constexpr int32_t kRecordColumns = 4;
#else
constexpr int32_t kRecordColumns = 2;
#endif

int32_t outerOrder(int32_t m)
{
  return kSplitOuter[m - kSplitFirstOrder];
}

int32_t gatherOrder(int32_t m)
{
  return kSplitGather[m - kSplitFirstOrder];
}

template <typename T>
T* alignUp64(T* p)
{
  return reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t(63));
}

void raiseWork(FftSpec* setup, uint64_t bytes)
{
  if (setup->workBytes < bytes)
    setup->workBytes = uint32_t(bytes);
}

// cos and -sin of 2 pi u / Q from the quarter-wave table; 0.0 - x keeps the
// zeros positive.
struct Turn
{
  double re, im;
};

Turn turn(const double* sine, uint64_t q, uint64_t u)
{
  const uint64_t quarter = q / 4;
  if (u <= quarter)
    return {sine[quarter - u], 0.0 - sine[u]};
  if (u <= 2 * quarter)
    return {0.0 - sine[u - quarter], 0.0 - sine[2 * quarter - u]};
  if (u <= 3 * quarter)
    return {0.0 - sine[3 * quarter - u], sine[u - 2 * quarter]};
  return {sine[u - 3 * quarter], sine[q - u]};
}

// Outer-pass records of a level of order p with inner order pin, in the order
// the passes read them: batch, pass, group (earlier output index), column
// group, twiddle index.
double* writeOuterRecords(int32_t p, int32_t pin, int32_t columnsOrder, const double* sine, int32_t sineOrder,
                          double* out)
{
  const uint64_t inner = uint64_t(1) << pin, columns = uint64_t(1) << columnsOrder;
  const uint64_t q = uint64_t(1) << sineOrder;
  for (uint64_t c0 = 0; c0 < inner; c0 += columns) {
    uint64_t groups = 1;
    for (int32_t l = pin; l < p;) {
      const int32_t rem = p - l;
      const bool last = rem == 2;
      const int32_t radix = (rem == 2 || rem == 4 || rem == 6) ? 4 : 8;
      l += radix == 4 ? 2 : 3;
      const uint64_t step = q >> l; // u = r (k + c) Q / M, M = 2^l
      const uint64_t groupCount = last ? groups / 2 : groups;
      const int32_t residues = last ? 2 : radix - 1;
      for (uint64_t g = 0; g < groupCount; ++g)
        for (uint64_t j = 0; j < columns; j += kRecordColumns) {
          const uint64_t k = c0 + g * inner + j;
          for (int32_t r = 1; r <= residues; ++r) {
            Turn w[kRecordColumns];
            for (int32_t c = 0; c < kRecordColumns; ++c)
              w[c] = turn(sine, q, r * (k + c) * step);
            for (int32_t c = 0; c < kRecordColumns; ++c)
              *out++ = w[c].re;
            for (int32_t c = 0; c < kRecordColumns; ++c)
              *out++ = w[c].im;
          }
        }
      groups *= radix;
    }
  }
  return out;
}

} // namespace

uint32_t* ZAN_FFT_FN(fftInitLargeBitRev)(int32_t p, int32_t s, uint32_t* table)
{
  const uint32_t count = uint32_t(1) << (p - 2 * s);
  uint32_t reversed = 0;
  table[0] = 0;
  for (uint32_t k = 1; k < count; ++k) {
    // Count up with the carry running from the top bit down.
    uint32_t bit = count / 2;
    while (reversed & bit) {
      reversed ^= bit;
      bit >>= 1;
    }
    reversed |= bit;
    table[k] = reversed << s;
  }
  return ZAN_FFT_FN(fftInitBitRevPairs)(2 * s, table + count);
}

uint8_t* ZAN_FFT_FN(fftInitLargeLevel)(FftSpec* setup, int32_t p, const double* sine, int32_t sineOrder,
                                       int32_t level, uint8_t* mem)
{
  const int32_t outer = outerOrder(p), block = gatherOrder(p), pin = p - outer;
  if (pin <= kHalfLengthMax) {
    setup->cplxTwiddles = reinterpret_cast<double*>(mem);
    mem = reinterpret_cast<uint8_t*>(
      ZAN_FFT_FN(fftInitCplxTwiddles)(pin, sine, sineOrder, setup->cplxTwiddles));
    setup->workBytes = uint32_t(16 * (uint64_t(1) << pin));
  } else {
    mem = ZAN_FFT_FN(fftInitLargeLevel)(setup, pin, sine, sineOrder, level + 1, mem);
  }
  double* table = reinterpret_cast<double*>(mem);
  setup->levelTables[level] = table;
  writeOuterRecords(p, pin, block - outer, sine, sineOrder, table);
  raiseWork(setup, 16 * (uint64_t(1) << block));
  return mem + 8 * (uint64_t(1) << p);
}

uint8_t* ZAN_FFT_FN(fftInitLarge)(FftSpec* setup, int32_t m, const double* sine, int32_t sineOrder,
                                  uint32_t* tables)
{
  const bool tiled = m >= kTiledBitRevOrder;
  uint8_t* mem = reinterpret_cast<uint8_t*>(tiled ? ZAN_FFT_FN(fftInitLargeBitRev)(m, kTileOrder, tables)
                                                  : ZAN_FFT_FN(fftInitBitRevTable)(m, tables));
  mem = ZAN_FFT_FN(fftInitLargeLevel)(setup, m, sine, sineOrder, 0, mem);
  if (tiled)
    raiseWork(setup, kTiledWorkBytes);
  return alignUp64(mem);
}

} // namespace zan
