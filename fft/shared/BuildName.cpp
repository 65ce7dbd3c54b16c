/*
 * Returns ZAN_FFT_SUFFIX as a string, expanded first through the two-level stringizing macro.
 */
#include "fft/FftBuild.h"
#include "fft/BuildName.h"

#define ZAN_FFT_STR2(x) #x
#define ZAN_FFT_STR(x) ZAN_FFT_STR2(x)

namespace zan {

const char* ZAN_FFT_FN(fftBuildName)()
{
  return ZAN_FFT_STR(ZAN_FFT_SUFFIX);
}

} // namespace zan
