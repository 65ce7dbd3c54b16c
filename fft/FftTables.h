#pragma once
// Twiddle and index tables of a setup, one builder family per build. Every
// builder writes only its destination and returns the first 64-byte boundary at
// or after what it occupies, where the next table goes.

#include "fft/FftBuild.h"

#include <cstdint>

namespace zan {

// sin(2*pi*k/1024) for k = 0 ... 256: the sine table of every order up to 10.
extern const double kFftSineTable10[257];

// Quarter-wave sine table of order n (2^n/4 + 1 doubles), for n above 10.
ZAN_FFT_DECLARE_BUILDS(double*, fftInitSineTable, (int32_t n, double* dst))
// 2^(m-2) words 2*rev(k) and a closing 0; nothing for m < 2.
ZAN_FFT_DECLARE_BUILDS(uint32_t*, fftInitBitRevTable, (int32_t m, uint32_t* dst))
// Swap pairs, a 0, the self-reversed indices downwards, a closing 0; nothing for k < 2.
ZAN_FFT_DECLARE_BUILDS(uint32_t*, fftInitBitRevPairs, (int32_t k, uint32_t* dst))
// Stage twiddles of the half-length transform of order m, laid out for the
// build's stage plan; reserves 16 * 2^m bytes, nothing for 2^m <= 8.
ZAN_FFT_DECLARE_BUILDS(double*, fftInitCplxTwiddles, (int32_t m, const double* sine, int32_t sineOrder, double* dst))
// Recombination (forward) and pre-processing (inverse) twiddles of real order n.
ZAN_FFT_DECLARE_BUILDS(double*, fftInitPostTwiddles, (int32_t n, const double* sine, int32_t sineOrder, double* dst))
ZAN_FFT_DECLARE_BUILDS(double*, fftInitPreTwiddles, (int32_t n, const double* sine, int32_t sineOrder, double* dst))

// The build's stage plan for complex order m: the first block's order and the
// radices that follow (at most 16). Answers the number of radices.
ZAN_FFT_DECLARE_BUILDS(int32_t, fftCplxStagePlan, (int32_t m, int32_t* firstOrder, int32_t* radices))

} // namespace zan
