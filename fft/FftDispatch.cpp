// The build index and the entry tables of the public operations. Index 0
// reaches the Sse3 build, as before the dispatch has run; a processor that the
// dispatch found without SSE3 also reads index 0, but its entries jump through
// a slot of their own that refuses with kFftErrNoIsa instead of running SSE3
// code that would fault.

#include "fft/Fft.h"
#include "fft/FftCpu.h"
#include "fft/FftReal.h"
#include "fft/FftSetupBuild.h"
#include "fft/FftVector.h"

#include <atomic>

namespace zan {

namespace {

// The value fftBuildIndex reports: 0 before the dispatch has run and after a refusal, otherwise 1
// to 4. The entry tables never read it; they index by sEntrySlot.
std::atomic<int32_t> sBuildIndex{0};
// The entry tables' row: the build index, or kRefusedSlot.
std::atomic<int32_t> sEntrySlot{0};
// The last column of every entry table, which holds the NoIsa functions.
constexpr int32_t kRefusedSlot = 5;

// The refusing entries ignore every argument, so even null pointers or bad lengths get
// kFftErrNoIsa rather than kFftErrNullPtr or kFftErrLength.
FftStatus getSizeNoIsa(int32_t, int32_t, int32_t, uint32_t*, uint32_t*, uint32_t*)
{
  return kFftErrNoIsa;
}

FftStatus initSpecNoIsa(FftSpec**, int32_t, int32_t, int32_t, uint8_t*, uint8_t*)
{
  return kFftErrNoIsa;
}

FftStatus realNoIsa(const double*, double*, const FftSpec*, uint8_t*)
{
  return kFftErrNoIsa;
}

FftStatus cplxNoIsa(const double*, const double*, double*, int32_t)
{
  return kFftErrNoIsa;
}

using GetSizeFn = decltype(&fftGetSizeSse3);
using InitSpecFn = decltype(&fftInitSpecSse3);
using RealFn = decltype(&fftFwdRealSse3);
using CplxFn = decltype(&vecCplxMulSse3);

// Columns: 0 and 1 both Sse3, so index 0 runs SSE3 code; 2 Ssse3, 3 Sse41, 4 Avx, 5 (kRefusedSlot)
// refuses. Adding a build means widening every table and moving kRefusedSlot.
constexpr GetSizeFn kGetSize[6] = {fftGetSizeSse3, fftGetSizeSse3, fftGetSizeSsse3, fftGetSizeSse41, fftGetSizeAvx,
                                   getSizeNoIsa};
constexpr InitSpecFn kInitSpec[6] = {fftInitSpecSse3,  fftInitSpecSse3, fftInitSpecSsse3,
                                     fftInitSpecSse41, fftInitSpecAvx,  initSpecNoIsa};
constexpr RealFn kFwdReal[6] = {fftFwdRealSse3, fftFwdRealSse3, fftFwdRealSsse3, fftFwdRealSse41, fftFwdRealAvx, realNoIsa};
constexpr RealFn kInvReal[6] = {fftInvRealSse3, fftInvRealSse3, fftInvRealSsse3, fftInvRealSse41, fftInvRealAvx, realNoIsa};
constexpr CplxFn kCplxMul[6] = {vecCplxMulSse3, vecCplxMulSse3, vecCplxMulSsse3, vecCplxMulSse41, vecCplxMulAvx, cplxNoIsa};
constexpr CplxFn kCplxMulAdd[6] = {vecCplxMulAddSse3,  vecCplxMulAddSse3, vecCplxMulAddSsse3,
                                   vecCplxMulAddSse41, vecCplxMulAddAvx,  cplxNoIsa};

inline int32_t slot()
{
  return sEntrySlot.load(std::memory_order_relaxed);
}

// The build index is stored before the slot; the two are separate relaxed stores, not one atomic
// update.
void setBuildIndex(int32_t buildIndex, int32_t slot)
{
  sBuildIndex.store(buildIndex, std::memory_order_relaxed);
  sEntrySlot.store(slot, std::memory_order_relaxed);
}

} // namespace

FftStatus fftGetSize(int32_t order, int32_t flag, int32_t hint, uint32_t* specBytes, uint32_t* initBytes,
                     uint32_t* workBytes)
{
  return kGetSize[slot()](order, flag, hint, specBytes, initBytes, workBytes);
}

FftStatus fftInitSpec(FftSpec** setup, int32_t order, int32_t flag, int32_t hint, uint8_t* specMemory,
                      uint8_t* initBuffer)
{
  return kInitSpec[slot()](setup, order, flag, hint, specMemory, initBuffer);
}

FftStatus fftFwdReal(const double* src, FftPackedSpectrum* dst, const FftSpec* setup, uint8_t* work)
{
  return kFwdReal[slot()](src, dst, setup, work);
}

FftStatus fftInvReal(const FftPackedSpectrum* src, double* dst, const FftSpec* setup, uint8_t* work)
{
  return kInvReal[slot()](src, dst, setup, work);
}

FftStatus vecCplxMul(const double* a, const double* b, double* dst, int32_t len)
{
  return kCplxMul[slot()](a, b, dst, len);
}

FftStatus vecCplxMulAdd(const double* a, const double* b, double* dst, int32_t len)
{
  return kCplxMulAdd[slot()](a, b, dst, len);
}

namespace {

using ManyFn = void (*)(const double*, const double* const*, double* const*, int32_t, int32_t);

// All checks come before any write: the outer pointers, then the counts, then every b[j] and
// dst[j]. A null entry late in the lists therefore fails before any array is written. A len below
// 1 fails even when count is 0.
FftStatus cplxMany(const double* a, const double* const* b, double* const* dst, int32_t count, int32_t len,
                   CplxFn one, ManyFn avx)
{
  if (!a || !b || !dst)
    return kFftErrNullPtr;
  if (count < 0 || len < 1)
    return kFftErrLength;
  for (int32_t j = 0; j < count; ++j)
    if (!b[j] || !dst[j])
      return kFftErrNullPtr;
  if (count == 0)
    return kFftOk;
  // Slot 4 hands the whole batch to the Avx kernel in one call. Every other slot takes the loop
  // below; for the refused slot, one is cplxNoIsa, so the first array already answers
  // kFftErrNoIsa. The loop stops at the first failure, leaving earlier arrays written.
  if (slot() == 4) {
    avx(a, b, dst, count, len);
    return kFftOk;
  }
  // The 128-bit builds, one array at a time.
  for (int32_t j = 0; j < count; ++j)
    if (FftStatus status = one(a, b[j], dst[j], len); status != kFftOk)
      return status;
  return kFftOk;
}

} // namespace

FftStatus vecCplxMulMany(const double* a, const double* const* b, double* const* dst, int32_t count, int32_t len)
{
  return cplxMany(a, b, dst, count, len, kCplxMul[slot()], vecCplxMulManyAvx);
}

FftStatus vecCplxMulAddMany(const double* a, const double* const* b, double* const* dst, int32_t count, int32_t len)
{
  return cplxMany(a, b, dst, count, len, kCplxMulAdd[slot()], vecCplxMulAddManyAvx);
}

FftStatus fftInitDispatch()
{
  uint64_t mask = 0;
  // The mask goes to a local that is never null; whatever status comes back other than 0 refuses
  // the entries and is passed on.
  FftStatus status = fftGetCpuFeatures(&mask);
  if (status != kFftOk) {
    setBuildIndex(0, kRefusedSlot);
    return status;
  }
  int32_t chosen = 0;
  // AVX needs both the processor bit and the saved-state bit. For example, mask 256 | 64 without
  // 512 chooses 3, the Sse41 build.
  if ((mask & (kFftCpuAvx | kFftCpuAvxState)) == (kFftCpuAvx | kFftCpuAvxState))
    chosen = 4;
  else if (mask & kFftCpuSse41)
    chosen = 3;
  else if (mask & kFftCpuSsse3)
    chosen = 2;
  else if (mask & kFftCpuSse3)
    chosen = 1;
  else
    status = kFftErrNoIsa;
  // Only a processor without SSE3 gives chosen 0: the build index reads 0, but the entries take
  // the refused slot.
  setBuildIndex(chosen, chosen == 0 ? kRefusedSlot : chosen);
  // The build is already chosen here. On a non-Intel processor the vendor warning replaces any
  // kFftErrNoIsa status, even though the entries then refuse.
  if (!fftCpuIsGenuineIntel())
    return kFftWarnVendor;
  return status;
}

FftStatus fftInitEntry()
{
  return fftInitDispatch();
}

int32_t fftBuildIndex()
{
  return sBuildIndex.load(std::memory_order_relaxed);
}

void fftForceBuildIndex(int32_t buildIndex)
{
  // Indices outside 0 to 4 are ignored. Forcing sets the slot equal to the index, so it lifts a
  // refusal; forcing 0 maps to column 0, the Sse3 build.
  if (buildIndex >= 0 && buildIndex <= 4)
    setBuildIndex(buildIndex, buildIndex);
}

} // namespace zan
