// Vector kernels of the three 128-bit builds: two complex values a step in a
// loop variant chosen once by the 16-byte alignment of each array.

#include "fft/FftVector.h"
#include "fft/simd/CplxProduct.h"
#include "fft/simd/SseComplex.h"

#include <emmintrin.h>
#include <xmmintrin.h>

namespace zan {

namespace {

// Steps of two values beyond which the multiply's three arrays exceed 1 MiB.
constexpr int32_t kStreamSteps = 10922;
// Doubles of the scaling's block part beyond which it prefetches ahead.
constexpr int32_t kScalePrefetchDoubles = 131072;

struct SseStreamIo
{
  static ZAN_FFT_INLINE void store(double* p, __m128d v) { _mm_stream_pd(p, v); }
};

bool aligned16(const void* p)
{
  return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

template <class DstIo, class AIo, class BIo>
void mulAddSteps(const double* a, const double* b, double* dst, int32_t steps)
{
  for (int32_t s = 0; s < steps; ++s, a += 4, b += 4, dst += 4) {
    __m128d a0 = AIo::load(a), a1 = AIo::load(a + 2);
    __m128d b0 = BIo::load(b), b1 = BIo::load(b + 2);
    __m128d d0 = DstIo::load(dst), d1 = DstIo::load(dst + 2);
    DstIo::store(dst, cplxMulAddFirst(d0, a0, b0));
    DstIo::store(dst + 2, cplxMulAddFirst(d1, a1, b1));
  }
}

template <class DstIo, class AIo>
void mulAddVariantB(const double* a, const double* b, double* dst, int32_t steps)
{
  if (aligned16(b))
    mulAddSteps<DstIo, AIo, SseAlignedIo>(a, b, dst, steps);
  else
    mulAddSteps<DstIo, AIo, SseSplitIo>(a, b, dst, steps);
}

template <class DstIo>
void mulAddVariantA(const double* a, const double* b, double* dst, int32_t steps)
{
  if (aligned16(a))
    mulAddVariantB<DstIo, SseAlignedIo>(a, b, dst, steps);
  else
    mulAddVariantB<DstIo, SseSplitIo>(a, b, dst, steps);
}

template <class StoreIo, class AIo, class BIo>
void mulSteps(const double* a, const double* b, double* dst, int32_t steps)
{
  for (int32_t s = 0; s < steps; ++s, a += 4, b += 4, dst += 4) {
    __m128d a0 = AIo::load(a), a1 = AIo::load(a + 2);
    __m128d b0 = BIo::load(b), b1 = BIo::load(b + 2);
    StoreIo::store(dst, cplxMul(a0, b0));
    StoreIo::store(dst + 2, cplxMul(a1, b1));
  }
}

template <class StoreIo>
void mulVariants(const double* a, const double* b, double* dst, int32_t steps)
{
  const bool alignedA = aligned16(a), alignedB = aligned16(b);
  if (alignedA && alignedB)
    mulSteps<StoreIo, SseAlignedIo, SseAlignedIo>(a, b, dst, steps);
  else if (alignedA)
    mulSteps<StoreIo, SseAlignedIo, SseSplitIo>(a, b, dst, steps);
  else if (alignedB)
    mulSteps<StoreIo, SseSplitIo, SseAlignedIo>(a, b, dst, steps);
  else
    mulSteps<StoreIo, SseSplitIo, SseSplitIo>(a, b, dst, steps);
}

template <class Io, bool kPrefetch>
void scaleBlocks(double* p, int32_t blocks, double factor)
{
  const __m128d f = _mm_set1_pd(factor);
  for (int32_t i = 0; i < blocks; ++i, p += 4) {
    if (kPrefetch)
      _mm_prefetch(reinterpret_cast<const char*>(p + 4), _MM_HINT_NTA);
    Io::store(p, _mm_mul_pd(Io::load(p), f));
    Io::store(p + 2, _mm_mul_pd(Io::load(p + 2), f));
  }
}

template <class Io>
void scaleBlocksOf(double* p, int32_t count, double factor)
{
  const int32_t blockPart = count & ~3;
  if (blockPart > kScalePrefetchDoubles)
    scaleBlocks<Io, true>(p, blockPart / 4, factor);
  else
    scaleBlocks<Io, false>(p, blockPart / 4, factor);
  for (int32_t i = blockPart; i < count; ++i)
    p[i] *= factor;
}

} // namespace

void ZAN_FFT_FN(vecCplxMulAddKernel)(const double* a, const double* b, double* dst, int32_t len)
{
  const int32_t steps = len / 2;
  if (steps > 0) {
    if (aligned16(dst))
      mulAddVariantA<SseAlignedIo>(a, b, dst, steps);
    else
      mulAddVariantA<SseSplitIo>(a, b, dst, steps);
  }
  if (len & 1) {
    const int32_t k = 2 * (len - 1);
    const double ar = a[k], ai = a[k + 1], br = b[k], bi = b[k + 1];
    dst[k] = (dst[k] + ar * br) - ai * bi;
    dst[k + 1] = (dst[k + 1] + ai * br) + ar * bi;
  }
}

void ZAN_FFT_FN(vecCplxMulKernel)(const double* a, const double* b, double* dst, int32_t len)
{
  const int32_t steps = len / 2;
  if (steps > 0) {
    if (!aligned16(dst))
      mulVariants<SseSplitIo>(a, b, dst, steps);
    else if (steps > kStreamSteps && (aligned16(a) || aligned16(b))) {
      mulVariants<SseStreamIo>(a, b, dst, steps);
      _mm_sfence();
    } else
      mulVariants<SseAlignedIo>(a, b, dst, steps);
  }
  if (len & 1) {
    const int32_t k = 2 * (len - 1);
    SseSplitIo::store(dst + k, cplxMul(SseSplitIo::load(a + k), SseSplitIo::load(b + k)));
  }
}

void ZAN_FFT_FN(vecMulCKernel)(double* p, int32_t n, double factor)
{
  if (n < 5) {
    for (int32_t i = 0; i < n; ++i)
      p[i] *= factor;
    return;
  }
  const uintptr_t address = reinterpret_cast<uintptr_t>(p);
  if (address & 7) {
    scaleBlocksOf<SseSplitIo>(p, n, factor);
    return;
  }
  if (address & 15) {
    *p++ *= factor;
    --n;
  }
  scaleBlocksOf<SseAlignedIo>(p, n, factor);
}

FftStatus ZAN_FFT_FN(vecCplxMulAdd)(const double* a, const double* b, double* dst, int32_t len)
{
  FftStatus status = vecCplxCheck(a, b, dst, len);
  if (status == kFftOk)
    ZAN_FFT_FN(vecCplxMulAddKernel)(a, b, dst, len);
  return status;
}

FftStatus ZAN_FFT_FN(vecCplxMul)(const double* a, const double* b, double* dst, int32_t len)
{
  FftStatus status = vecCplxCheck(a, b, dst, len);
  if (status == kFftOk)
    ZAN_FFT_FN(vecCplxMulKernel)(a, b, dst, len);
  return status;
}

} // namespace zan
