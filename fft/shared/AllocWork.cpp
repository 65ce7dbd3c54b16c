/*
 * Work blocks come from fftMalloc and go back through fftFree; a size of zero or below answers
 * null.
 */
#include "fft/FftAlloc.h"

namespace zan {

void* ZAN_FFT_FN(fftAllocWork)(int32_t size)
{
  return size > 0 ? fftMalloc(size) : nullptr;
}

void ZAN_FFT_FN(fftFreeWork)(void* block)
{
  fftFree(block);
}

} // namespace zan
