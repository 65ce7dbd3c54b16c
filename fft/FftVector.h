#pragma once
// Complex multiply, complex multiply-accumulate and in-place scaling over
// arrays, one family per build. Entries check (null pointer, then count) and
// route; kernels take valid pointers and a count of at least 1.
//
// Every product is rounded on its own; the builds differ only in where the
// accumulator of the multiply-accumulate enters: the 128-bit builds add it to
// the first product, the Avx build adds the finished product to it.

#include "fft/Fft.h"
#include "fft/FftBuild.h"

#include <cstdint>

namespace zan {

// dst[k] += a[k] * b[k] and dst[k] = a[k] * b[k] over len complex values;
// dst may be a or b itself.
ZAN_FFT_DECLARE_BUILDS(FftStatus, vecCplxMulAdd, (const double* a, const double* b, double* dst, int32_t len))
ZAN_FFT_DECLARE_BUILDS(FftStatus, vecCplxMul, (const double* a, const double* b, double* dst, int32_t len))
// p[i] *= factor over n doubles; 1.0 writes nothing, 0.0 (either sign) stores +0.0.
ZAN_FFT_DECLARE_BUILDS(FftStatus, vecScaleInPlace, (double* p, int32_t n, double factor))

#define ZAN_FFT_DECLARE_SSE_KERNEL(name, params) \
  void name##Sse3 params;                        \
  void name##Ssse3 params;                       \
  void name##Sse41 params;

ZAN_FFT_DECLARE_SSE_KERNEL(vecCplxMulAddKernel, (const double* a, const double* b, double* dst, int32_t len))
ZAN_FFT_DECLARE_SSE_KERNEL(vecCplxMulKernel, (const double* a, const double* b, double* dst, int32_t len))
ZAN_FFT_DECLARE_SSE_KERNEL(vecMulCKernel, (double* p, int32_t n, double factor))
#undef ZAN_FFT_DECLARE_SSE_KERNEL

// The Avx scaling's walk: scalar to a 32-byte boundary, then 16 doubles a step.
void vecMulCLoopAvx(double* p, int32_t n, double factor);

// Chooses the prefetch distances (bytes ahead in a, b and dst) for the kernel.
void vecCplxMulAddPrefetchAvx(const double* a, const double* b, double* dst, int32_t len);
void vecCplxMulAddKernelAvx(const double* a, const double* b, double* dst, int32_t len, int32_t aheadA,
                            int32_t aheadB, int32_t aheadDst);

// The Avx bodies of vecCplxMulMany and vecCplxMulAddMany (valid pointers,
// count and len of at least 1).
void vecCplxMulManyAvx(const double* a, const double* const* b, double* const* dst, int32_t count, int32_t len);
void vecCplxMulAddManyAvx(const double* a, const double* const* b, double* const* dst, int32_t count, int32_t len);

// The checks every complex entry makes before touching anything; internal
// linkage, so no build runs another build's copy.
namespace {
inline FftStatus vecCplxCheck(const double* a, const double* b, const double* dst, int32_t len)
{
  if (!a || !b || !dst)
    return kFftErrNullPtr;
  return len < 1 ? kFftErrLength : kFftOk;
}
} // namespace

} // namespace zan
