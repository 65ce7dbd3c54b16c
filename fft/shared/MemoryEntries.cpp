/*
 * Checked entry points for zeroing and copying memory. Each returns kFftErrNullPtr on a null
 * pointer and kFftErrLength on a count below one, then passes a byte count to a build kernel. The
 * Avx build picks its kernel by size.
 */
#include "fft/FftMemory.h"

namespace zan {

namespace {

void zeroRouted(void* p, int32_t n)
{
#if ZAN_FFT_BUILD_AVX
  // Fills of up to 2097152 bytes use the regular kernel; larger ones use the streaming kernel.
  if (n <= 2097152)
    vecZeroKernelAvx(p, n);
  else
    vecZeroStreamAvx(p, n);
#else
  ZAN_FFT_FN(vecZeroKernel)(p, n);
#endif
}

} // namespace

FftStatus ZAN_FFT_FN(vecZeroBytes)(void* p, int32_t n)
{
  if (!p)
    return kFftErrNullPtr;
  if (n < 1)
    return kFftErrLength;
  zeroRouted(p, n);
  return kFftOk;
}

FftStatus ZAN_FFT_FN(vecZeroDoubles)(double* p, int32_t n)
{
  if (!p)
    return kFftErrNullPtr;
  if (n < 1)
    return kFftErrLength;
  // Counts above 2^28 - 1 doubles do not fit one 32-bit byte count: fill in parts.
  constexpr int32_t kPart = (1 << 28) - 1;
  while (n > kPart) {
    // Each part is kPart * 8 = 2147483640 bytes, just below the int32 limit.
    zeroRouted(p, kPart * 8);
    p += kPart;
    n -= kPart;
  }
  zeroRouted(p, n * 8);
  return kFftOk;
}

FftStatus ZAN_FFT_FN(vecCopy)(const void* src, void* dst, int32_t n)
{
  if (!src || !dst)
    return kFftErrNullPtr;
  if (n < 1)
    return kFftErrLength;
#if ZAN_FFT_BUILD_AVX
  if (n < 32768)
    vecCopyKernelAvx(src, dst, n);
  else
    vecCopyRepMovsAvx(src, dst, n);
#else
  ZAN_FFT_FN(vecCopyKernel)(src, dst, n);
#endif
  return kFftOk;
}

} // namespace zan
