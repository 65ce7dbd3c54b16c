// The build index and the entry tables of the public operations. Index 0 is a
// processor without SSE3 (or no dispatch yet): its entries refuse with
// kFftErrNoIsa instead of running SSE3 code that would fault.

#include "fft/Fft.h"
#include "fft/FftCpu.h"
#include "fft/FftReal.h"
#include "fft/FftSetupBuild.h"
#include "fft/FftVector.h"

#include <atomic>

namespace zan {

namespace {

std::atomic<int32_t> sBuildIndex{0};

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

constexpr GetSizeFn kGetSize[5] = {getSizeNoIsa, fftGetSizeSse3, fftGetSizeSsse3, fftGetSizeSse41, fftGetSizeAvx};
constexpr InitSpecFn kInitSpec[5] = {initSpecNoIsa, fftInitSpecSse3, fftInitSpecSsse3, fftInitSpecSse41,
                                     fftInitSpecAvx};
constexpr RealFn kFwdReal[5] = {realNoIsa, fftFwdRealSse3, fftFwdRealSsse3, fftFwdRealSse41, fftFwdRealAvx};
constexpr RealFn kInvReal[5] = {realNoIsa, fftInvRealSse3, fftInvRealSsse3, fftInvRealSse41, fftInvRealAvx};
constexpr CplxFn kCplxMul[5] = {cplxNoIsa, vecCplxMulSse3, vecCplxMulSsse3, vecCplxMulSse41, vecCplxMulAvx};
constexpr CplxFn kCplxMulAdd[5] = {cplxNoIsa, vecCplxMulAddSse3, vecCplxMulAddSsse3, vecCplxMulAddSse41,
                                   vecCplxMulAddAvx};

inline int32_t index()
{
  return sBuildIndex.load(std::memory_order_relaxed);
}

} // namespace

FftStatus fftGetSize(int32_t order, int32_t flag, int32_t hint, uint32_t* specBytes, uint32_t* initBytes,
                     uint32_t* workBytes)
{
  return kGetSize[index()](order, flag, hint, specBytes, initBytes, workBytes);
}

FftStatus fftInitSpec(FftSpec** setup, int32_t order, int32_t flag, int32_t hint, uint8_t* specMemory,
                      uint8_t* initBuffer)
{
  return kInitSpec[index()](setup, order, flag, hint, specMemory, initBuffer);
}

FftStatus fftFwdReal(const double* src, double* dst, const FftSpec* setup, uint8_t* work)
{
  return kFwdReal[index()](src, dst, setup, work);
}

FftStatus fftInvReal(const double* src, double* dst, const FftSpec* setup, uint8_t* work)
{
  return kInvReal[index()](src, dst, setup, work);
}

FftStatus vecCplxMul(const double* a, const double* b, double* dst, int32_t len)
{
  return kCplxMul[index()](a, b, dst, len);
}

FftStatus vecCplxMulAdd(const double* a, const double* b, double* dst, int32_t len)
{
  return kCplxMulAdd[index()](a, b, dst, len);
}

FftStatus fftInitDispatch()
{
  uint64_t mask = 0;
  FftStatus status = fftGetCpuFeatures(&mask);
  if (status != kFftOk) {
    sBuildIndex.store(0, std::memory_order_relaxed);
    return status;
  }
  int32_t chosen = 0;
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
  sBuildIndex.store(chosen, std::memory_order_relaxed);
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
  return index();
}

void fftForceBuildIndex(int32_t buildIndex)
{
  if (buildIndex >= 0 && buildIndex <= 4)
    sBuildIndex.store(buildIndex, std::memory_order_relaxed);
}

} // namespace zan
