// Size query and setup initialisation. Sizes grow past 2^31 at the largest
// orders, so they are formed in 64 bits and narrowed only when reported.

#include "fft/FftMemory.h"
#include "fft/FftSetupBuild.h"
#include "fft/FftTables.h"
#include "fft/shared/BuildParams.h"

#include <cmath>

namespace zan {

using namespace fftparams;

namespace {

constexpr uint64_t floor64(uint64_t x)
{
  // Clears the low six bits, rounding down to a multiple of 64; for example, floor64(16 * 2048 +
  // 79) = 32832.
  return x & ~uint64_t(63);
}

constexpr uint64_t ceil64(uint64_t x)
{
  // Rounds up to the next multiple of 64, leaving multiples unchanged; for example, 65 becomes 128
  // and 128 stays 128.
  return (x + 63) & ~uint64_t(63);
}

template <typename T>
T* alignUp64(T* p)
{
  // The first 64-byte boundary at or after p; a caller's block can lose up to 63 bytes to it,
  // which the reported sizes allow for.
  return reinterpret_cast<T*>(ceil64(reinterpret_cast<uintptr_t>(p)));
}

bool validFlag(int32_t flag)
{
  return flag == kFftScaleNone || flag == kFftScaleSqrt || flag == kFftScaleForward || flag == kFftScaleInverse;
}

// Bytes of one recombination (or pre-processing) table of real order n.
uint64_t halfTableBytes(int32_t n)
{
  // A single-level table holds 16 bytes per quarter-length entry; for example, n = 8 gives 64 * 16
  // = 1024 bytes.
  if (n >= kTwoLevelOrder)
    return floor64(16 * (uint64_t(1) << (n - 11)) + 8255);
  return ceil64((uint64_t(1) << n) / 4 * 16);
}

} // namespace

void ZAN_FFT_FN(fftGetSizeLargeLevel)(int32_t m, int32_t level, uint64_t* specBytes, uint64_t* initBytes,
                                      uint64_t* workBytes)
{
  // Splits m into outer and inner orders and recurses on the inner order until it fits the
  // half-length transform; each level adds 16 * 2^(m-1) bytes, and the work size is the larger of
  // the inner work and the gather buffer.
  int32_t inner = m - splitOuter(m);
  uint64_t base, work;
  if (inner <= kHalfLengthMax) {
    base = 16 * (uint64_t(1) << inner) + 64;
    work = 16 * (uint64_t(1) << inner);
  } else {
    uint64_t innerInit;
    ZAN_FFT_FN(fftGetSizeLargeLevel)(inner, level + 1, &base, &innerInit, &work);
  }
  base += 16 * (uint64_t(1) << (m - 1));
  uint64_t gather = 16 * (uint64_t(1) << splitGather(m));
  *specBytes = base;
  *initBytes = 0;
  *workBytes = work > gather ? work : gather;
}

void ZAN_FFT_FN(fftGetSizeLarge)(int32_t m, uint64_t* specBytes, uint64_t* initBytes, uint64_t* workBytes)
{
  uint64_t base, init, work;
  ZAN_FFT_FN(fftGetSizeLargeLevel)(m, 0, &base, &init, &work);
  // Below the tiled order the extra spec space is 2^m bytes plus 64; from that order on the work
  // size is raised to at least kTiledWorkBytes.
  if (m < kTiledBitRevOrder) {
    base += (uint64_t(1) << m) + 64;
  } else {
    base += 4 * (uint64_t(1) << (m - 2 * kTileOrder)) + kPairAreaBytes;
    if (work < kTiledWorkBytes)
      work = kTiledWorkBytes;
  }
  *specBytes = base;
  *initBytes = 0;
  *workBytes = work;
}

FftStatus ZAN_FFT_FN(fftGetSize)(int32_t order, int32_t flag, int32_t hint, uint32_t* specBytes,
                                 uint32_t* initBytes, uint32_t* workBytes)
{
  (void)hint;
  // The hint is ignored. An order above kFftMaxOrder but at most 30 reports a null-pointer or flag
  // error before the order error.
  if (order < 0 || order > 30)
    return kFftErrOrder;
  if (!specBytes || !initBytes || !workBytes)
    return kFftErrNullPtr;
  if (!validFlag(flag))
    return kFftErrScaleFlag;
  if (order > kFftMaxOrder)
    return kFftErrOrder;
  // The real codelets need no tables and no work area, which matches the driver returning before
  // it acquires one.
  if (order <= kRealCodeletMax) {
    *specBytes = 200;
    *initBytes = 0;
    *workBytes = 0;
    return kFftOk;
  }
  // Init bytes are reported only above order 10, where fftInitSpec builds its own sine table in
  // initBuffer; at order 10 and below the static order-10 table is used.
  const int32_t m = order - 1;
  const uint64_t size = uint64_t(1) << order;
  const uint64_t half = uint64_t(1) << m;
  uint64_t base = 0, work = 0;
  // At complex codelet orders base and work stay 0, so the work size is reported as 0 and the spec
  // covers only the record and the two half tables.
  if (order <= kCplxCodeletMax) {
  } else if (m <= kHalfLengthMax) {
    base = floor64(16 * half + 79) + floor64(half + 67);
    work = 16 * half;
  } else {
    uint64_t init;
    ZAN_FFT_FN(fftGetSizeLarge)(m, &base, &init, &work);
  }
  *specBytes = uint32_t(base + 2 * halfTableBytes(order) + 256);
  *initBytes = order <= 10 ? 0 : uint32_t(floor64(size / 4 * 8 + 71) + 64);
  *workBytes = work > 0 ? uint32_t(work + 64) : 0;
  return kFftOk;
}

FftStatus ZAN_FFT_FN(fftInitSpec)(FftSpec** out, int32_t order, int32_t flag, int32_t hint, uint8_t* specMemory,
                                  uint8_t* initBuffer)
{
  if (!out)
    return kFftErrNullPtr;
  if (order < 0 || order > kFftMaxOrder)
    return kFftErrOrder;
  if (!specMemory)
    return kFftErrNullPtr;

  uint8_t* recordArea = alignUp64(specMemory);
  FftSpec* setup = reinterpret_cast<FftSpec*>(recordArea);
  ZAN_FFT_FN(vecZeroBytes)(recordArea, int32_t(kFftRecordBytes));
  setup->hint = uint32_t(hint);
  setup->order = order;

  const double size = double(uint64_t(1) << order);
  switch (flag) {
  // An unknown flag returns before id is written, so the zeroed record fails the id test in
  // checkArgs.
  case kFftScaleNone:
    break;
  case kFftScaleSqrt:
    setup->scaleForward = 1;
    setup->scaleInverse = 1;
    setup->factor = 1.0 / std::sqrt(size);
    break;
  case kFftScaleForward:
    setup->scaleForward = 1;
    setup->factor = 1.0 / size;
    break;
  case kFftScaleInverse:
    setup->scaleInverse = 1;
    setup->factor = 1.0 / size;
    break;
  default:
    return kFftErrScaleFlag;
  }
  setup->id = kFftSpecId;

  if (order <= kRealCodeletMax) {
    *out = setup;
    return kFftOk;
  }

  const double* sine = kFftSineTable10;
  int32_t sineOrder = 10;
  if (order > 10) {
    if (!initBuffer)
      return kFftErrNullPtr;
    double* table = alignUp64(reinterpret_cast<double*>(initBuffer));
    ZAN_FFT_FN(fftInitSineTable)(order, table);
    sine = table;
    sineOrder = order;
  }

  const int32_t m = order - 1;
  // Each table builder returns the 64-byte-aligned end of what it wrote, and the next table starts
  // there, so these calls must keep this order: bit reversal, complex twiddles, post table, pre
  // table.
  uint8_t* behindRecord = recordArea + kFftRecordBytes;
  double* post;
  if (order <= kCplxCodeletMax) {
    post = alignUp64(reinterpret_cast<double*>(behindRecord));
  } else if (m <= kHalfLengthMax) {
    setup->bitRev = reinterpret_cast<uint32_t*>(behindRecord);
    setup->cplxTwiddles = reinterpret_cast<double*>(ZAN_FFT_FN(fftInitBitRevTable)(m, setup->bitRev));
    post = ZAN_FFT_FN(fftInitCplxTwiddles)(m, sine, sineOrder, setup->cplxTwiddles);
    setup->workBytes = uint32_t(16 * (uint64_t(1) << m));
  } else {
    setup->bitRev = reinterpret_cast<uint32_t*>(behindRecord);
    post = reinterpret_cast<double*>(ZAN_FFT_FN(fftInitLarge)(setup, m, sine, sineOrder, setup->bitRev));
  }
  setup->postTwiddles = post;
  // The end of the post table returned here becomes the start of the pre table.
  setup->preTwiddles = ZAN_FFT_FN(fftInitPostTwiddles)(order, sine, sineOrder, post);
  ZAN_FFT_FN(fftInitPreTwiddles)(order, sine, sineOrder, setup->preTwiddles);
  *out = setup;
  return kFftOk;
}

} // namespace zan
