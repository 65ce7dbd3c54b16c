#pragma once
// The per-build steps behind fftGetSize and fftInitSpec, and the large-size
// pieces they call.

#include "fft/Fft.h"
#include "fft/FftBuild.h"

#include <cstdint>

namespace zan {

ZAN_FFT_DECLARE_BUILDS(FftStatus, fftGetSize,
                       (int32_t order, int32_t flag, int32_t hint, uint32_t* specBytes, uint32_t* initBytes,
                        uint32_t* workBytes))
ZAN_FFT_DECLARE_BUILDS(FftStatus, fftInitSpec,
                       (FftSpec** setup, int32_t order, int32_t flag, int32_t hint, uint8_t* specMemory,
                        uint8_t* initBuffer))

// Space of the large-size method for complex order m: tables behind the record
// (specBytes), init buffer (always 0) and work area (workBytes, without slack).
ZAN_FFT_DECLARE_BUILDS(void, fftGetSizeLarge, (int32_t m, uint64_t* specBytes, uint64_t* initBytes, uint64_t* workBytes))
// One level of it; recurses into the inner order. The level does not change the sizes.
ZAN_FFT_DECLARE_BUILDS(void, fftGetSizeLargeLevel,
                       (int32_t m, int32_t level, uint64_t* specBytes, uint64_t* initBytes, uint64_t* workBytes))

// Lays out the large-size tables of complex order m from tables (right behind
// the record) on, sets the record's complex twiddles, level tables and work
// bytes, and answers where the recombination table goes.
ZAN_FFT_DECLARE_BUILDS(uint8_t*, fftInitLarge,
                       (FftSpec* setup, int32_t m, const double* sine, int32_t sineOrder, uint32_t* tables))

} // namespace zan
