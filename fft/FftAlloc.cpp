/*
 * Hands out 64-byte aligned blocks from the replaceable system allocator and keeps each system
 * block's address in the 8 bytes just below the aligned pointer, where fftFree finds it.
 */
#include "fft/FftAlloc.h"

#include <cstdlib>

namespace zan {

void* (*gFftSystemAlloc)(std::size_t) = std::malloc;
void (*gFftSystemFree)(void*) = std::free;

void* fftMalloc(int32_t size)
{
  if (size < 1)
    return nullptr;
  // 64 bytes of alignment slack and 8 for the system block's address.
  uint8_t* raw = static_cast<uint8_t*>(gFftSystemAlloc(std::size_t(size) + 72));
  if (!raw)
    return nullptr;
  // Rounds raw + 8 up to a multiple of 64. For example, raw at 0x1008 gives 0x1040, which leaves
  // 56 bytes below the block; the gap is never more than 71, so the block fits in the 72 extra
  // bytes.
  uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + 71) & ~uintptr_t(63);
  reinterpret_cast<void**>(aligned)[-1] = raw;
  return reinterpret_cast<void*>(aligned);
}

void fftFree(void* block)
{
  if (!block)
    return;
  gFftSystemFree(static_cast<void**>(block)[-1]);
}

} // namespace zan
