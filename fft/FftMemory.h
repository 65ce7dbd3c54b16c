#pragma once
// Zero fill and copy of memory, one family per build. The entries check and
// route; the kernels take n >= 1, check nothing and differ in how they walk
// memory (alignment steps, direction, non-temporal stores beyond the cache).

#include "fft/Fft.h"
#include "fft/FftBuild.h"

#include <cstdint>

namespace zan {

// Entries: kFftErrNullPtr, kFftErrLength (n < 1), else 0 with exactly n bytes written.
ZAN_FFT_DECLARE_BUILDS(FftStatus, vecZeroBytes, (void* p, int32_t n))
ZAN_FFT_DECLARE_BUILDS(FftStatus, vecZeroDoubles, (double* p, int32_t n))
ZAN_FFT_DECLARE_BUILDS(FftStatus, vecCopy, (const void* src, void* dst, int32_t n))

// Kernels: return the destination.
ZAN_FFT_DECLARE_BUILDS(void*, vecZeroKernel, (void* p, int32_t n))
ZAN_FFT_DECLARE_BUILDS(void*, vecCopyKernel, (const void* src, void* dst, int32_t n))
void* vecZeroStreamAvx(void* p, int32_t n);
void vecCopyRepMovsAvx(const void* src, void* dst, int32_t n);

} // namespace zan
