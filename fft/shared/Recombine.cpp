// Recombination and pre-processing of the build, on its own lane layout and
// with its own switch to the two-level twiddle tables.

#include "fft/FftRecombine.h"
#include "fft/shared/BuildParams.h"

#if ZAN_FFT_BUILD_AVX
#include "fft/simd/AvxComplex.h"
#include "fft/simd/RecombinePackedAvx.h"
#else
#include "fft/simd/SseComplex.h"
#endif
#include "fft/simd/RecombinePass.h"

namespace zan {

namespace {

#if ZAN_FFT_BUILD_AVX
using Lanes = AvxLanes;
#else
using Lanes = SseLanes;
#endif

bool twoLevel(int32_t m)
{
  return m >= (int32_t(1) << (fftparams::kTwoLevelOrder - 1));
}

template <bool kInverse>
void recombine(const double* src, double* dst, int32_t m, const double* twiddles)
{
#if ZAN_FFT_BUILD_AVX
  if (!twoLevel(m)) {
    singleLevelPassPacked<kInverse>(src, dst, m, twiddles);
    return;
  }
#endif
  recombinePass<Lanes, kInverse>(src, dst, m, twiddles, twoLevel(m));
}

} // namespace

void ZAN_FFT_FN(fftRealFwdPost)(double* data, int32_t m, const double* twiddles)
{
  recombine<false>(data, data, m, twiddles);
}

void ZAN_FFT_FN(fftRealInvPre)(const double* src, double* dst, int32_t m, const double* twiddles)
{
  recombine<true>(src, dst, m, twiddles);
}

} // namespace zan
