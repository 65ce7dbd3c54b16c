#pragma once
// The four builds side by side, so that a case of one build (PerBuild.h)
// runs its functions directly.

#include "tests/fft/PerBuild.h"

#include "fft/FftAlloc.h"
#include "fft/FftMemory.h"
#include "fft/FftReal.h"
#include "fft/FftRecombine.h"
#include "fft/FftSetupBuild.h"
#include "fft/FftTables.h"
#include "fft/FftVector.h"

namespace zan::test {

struct FftBuildFns
{
  const char* name;
  int32_t index;
  decltype(&fftGetSizeSse3) getSize;
  decltype(&fftInitSpecSse3) initSpec;
  decltype(&vecZeroBytesSse3) zeroBytes;
  decltype(&vecZeroDoublesSse3) zeroDoubles;
  decltype(&vecCopySse3) copy;
  decltype(&fftInitSineTableSse3) sineTable;
  decltype(&fftInitBitRevTableSse3) bitRevTable;
  decltype(&fftInitBitRevPairsSse3) bitRevPairs;
  decltype(&fftInitCplxTwiddlesSse3) cplxTwiddles;
  decltype(&fftInitPostTwiddlesSse3) postTwiddles;
  decltype(&fftInitPreTwiddlesSse3) preTwiddles;
  decltype(&fftCplxStagePlanSse3) stagePlan;
  decltype(&fftFwdRealSse3) fwdReal;
  decltype(&fftInvRealSse3) invReal;
  decltype(&fftRealFwdPostSse3) fwdPost;
  decltype(&fftRealInvPreSse3) invPre;
  decltype(&vecCplxMulSse3) cplxMul;
  decltype(&vecCplxMulAddSse3) cplxMulAdd;
  decltype(&vecScaleInPlaceSse3) scaleInPlace;
  decltype(&fftAllocWorkSse3) allocWork;
  decltype(&fftFreeWorkSse3) freeWork;
};

#define ZAN_FFT_TEST_BUILD(B, i)                                                                              \
  FftBuildFns                                                                                                 \
  {                                                                                                           \
    #B, i, fftGetSize##B, fftInitSpec##B, vecZeroBytes##B, vecZeroDoubles##B, vecCopy##B, fftInitSineTable##B, \
      fftInitBitRevTable##B, fftInitBitRevPairs##B, fftInitCplxTwiddles##B, fftInitPostTwiddles##B,          \
      fftInitPreTwiddles##B, fftCplxStagePlan##B, fftFwdReal##B, fftInvReal##B, fftRealFwdPost##B,              \
      fftRealInvPre##B, vecCplxMul##B, vecCplxMulAdd##B, vecScaleInPlace##B, fftAllocWork##B, fftFreeWork##B \
  }

inline const FftBuildFns kFftBuilds[4] = {ZAN_FFT_TEST_BUILD(Sse3, 1), ZAN_FFT_TEST_BUILD(Ssse3, 2),
                                          ZAN_FFT_TEST_BUILD(Sse41, 3), ZAN_FFT_TEST_BUILD(Avx, 4)};

#undef ZAN_FFT_TEST_BUILD

// A case of one row of kFftBuilds: `build` is the row.
using FftBuildCase = PerFftBuild<FftBuildFns>;

} // namespace zan::test
