#pragma once
// The engine's 64-byte aligned blocks, for work areas a caller does not supply.

#include "fft/FftBuild.h"

#include <cstddef>
#include <cstdint>

namespace zan {

// Null when size < 1 or the system allocation fails.
void* fftMalloc(int32_t size);
// Null is ignored.
void fftFree(void* block);

// The system allocator behind fftMalloc; replaceable so failure can be exercised.
extern void* (*gFftSystemAlloc)(std::size_t);
extern void (*gFftSystemFree)(void*);

// Each build's own way into fftMalloc / fftFree, for its transform driver.
ZAN_FFT_DECLARE_BUILDS(void*, fftAllocWork, (int32_t size))
ZAN_FFT_DECLARE_BUILDS(void, fftFreeWork, (void* block))

} // namespace zan
