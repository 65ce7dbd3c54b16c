#pragma once
// Between the half-length complex transform of z[j] = x[2j] + i x[2j+1] and the
// real spectrum: the forward recombination turns Z[1 .. M-1] in place into the
// bins X[1 .. M-1]; the inverse pre-processing turns the bins of a packed
// spectrum into 2 Z[1 .. M-1]. Value 0 (DC and Nyquist) belongs to the driver
// and is neither read nor written. M >= 16; dst may equal src. Twiddles come
// from fftInitPostTwiddles / fftInitPreTwiddles of the same build and order.

#include "fft/FftBuild.h"

#include <cstdint>

namespace zan {

ZAN_FFT_DECLARE_BUILDS(void, fftRealFwdPost, (double* data, int32_t m, const double* twiddles))
ZAN_FFT_DECLARE_BUILDS(void, fftRealInvPre, (const double* src, double* dst, int32_t m, const double* twiddles))

} // namespace zan
