#pragma once
// The real transform driver of each build, behind fftFwdReal / fftInvReal:
// N = 2^order real samples to the packed spectrum and back, through a real
// codelet at the smallest orders and otherwise through a half-length complex
// transform and the recombination.

#include "fft/Fft.h"
#include "fft/FftBuild.h"

#include <cstdint>

namespace zan {

ZAN_FFT_DECLARE_BUILDS(FftStatus, fftFwdReal, (const double* src, double* dst, const FftSpec* setup, uint8_t* work))
ZAN_FFT_DECLARE_BUILDS(FftStatus, fftInvReal, (const double* src, double* dst, const FftSpec* setup, uint8_t* work))

} // namespace zan
