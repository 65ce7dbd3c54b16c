#pragma once
// Processor identification for the FFT engine: instruction-set features for the
// dispatch and the largest cache size for the non-temporal paths. Everything
// goes through one replaceable source so tests can play any processor.

#include "fft/Fft.h"

#include <cstdint>

namespace zan {

// Feature mask bits the dispatch tests.
constexpr uint64_t kFftCpuSse3 = 8;
constexpr uint64_t kFftCpuSsse3 = 16;
constexpr uint64_t kFftCpuSse41 = 64;
constexpr uint64_t kFftCpuAvx = 256;
constexpr uint64_t kFftCpuAvxState = 512; // the OS saves the AVX registers

class FftCpuSource
{
public:
  virtual ~FftCpuSource() = default;
  // eax, ebx, ecx, edx of the identification instruction.
  virtual void cpuid(uint32_t out[4], int32_t leaf, int32_t subleaf) = 0;
  // Extended control register 0; only asked when the OS has enabled XSAVE.
  virtual uint64_t xgetbv0() = 0;
};

// Replaces the source (null restores the processor itself) and forgets the kept
// feature mask and cache size, so the next queries ask the new source.
void fftSetCpuSource(FftCpuSource* source);

void fftCpuid(uint32_t out[4], int32_t leaf, int32_t subleaf);
uint32_t fftCpuMaxLeaf();
bool fftCpuIsGenuineIntel();
bool fftCpuHasAvxState();

// Computes the mask on first use and keeps it; always answers 1.
int32_t fftQueryCpuFeatures(uint64_t* mask);
// 0 with the mask, or kFftErrNullPtr.
FftStatus fftGetCpuFeatures(uint64_t* mask);

// Largest data or unified cache in bytes, probed once and kept: 0 with the size,
// kFftErrNoIsa (not Intel, or too few leaves), kFftErrNoCacheSize, or
// kFftErrNullPtr (nothing probed).
FftStatus fftGetCacheSize(uint32_t* size);

// Leaf-2 descriptor byte to cache size; ordered largest first, ends with descriptor 0.
struct FftCacheDescriptor
{
  uint8_t descriptor;
  uint32_t bytes;
};
extern const FftCacheDescriptor kFftCacheDescriptors[56];

// The largest cache of at least minBytes that leaf 2 reports, or 0 (leaf 2 not
// usable, or no listed descriptor). Asks leaf 2 every time.
uint32_t fftCacheSizeFromLeaf2(uint32_t minBytes);

// What the SSE memory kernels use, asked afresh at each call: leaf 2 on an Intel
// processor, caches of 512 KiB and more only; perCore divides by the cores that
// share the cache (leaf 4). 0 when not found.
uint32_t fftSseCacheSize(bool perCore);

} // namespace zan
