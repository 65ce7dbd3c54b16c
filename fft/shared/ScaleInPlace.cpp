// The in-place scaling entry of every build. The factors 1.0 and 0.0 are
// exact special cases: nothing is written for 1.0 (NaN payloads and -0.0
// survive), and 0.0 stores +0.0 even over infinities and NaNs.

#include "fft/FftMemory.h"
#include "fft/FftVector.h"

namespace zan {

FftStatus ZAN_FFT_FN(vecScaleInPlace)(double* p, int32_t n, double factor)
{
  if (!p)
    return kFftErrNullPtr;
  if (n < 1)
    return kFftErrLength;
  if (factor == 1.0)
    return kFftOk;
  if (factor == 0.0)
    return ZAN_FFT_FN(vecZeroDoubles)(p, n);
#if ZAN_FFT_BUILD_AVX
  vecMulCLoopAvx(p, n, factor);
#else
  ZAN_FFT_FN(vecMulCKernel)(p, n, factor);
#endif
  return kFftOk;
}

} // namespace zan
