// The Avx build's zero fill: one aligning 32-byte store, 256-byte steps, and
// backward 64-byte steps from 32 KiB; non-temporal beyond the largest cache.

#include "fft/FftCpu.h"
#include "fft/FftMemory.h"
#include "fft/shared/MemSteps.h"

#include <immintrin.h>

namespace zan {

using namespace fftmem;

namespace {

inline void storeu32(uint8_t* p, __m256i z)
{
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), z);
}

// n < 256, by its bits upwards.
inline void zeroBits(uint8_t* p, int32_t n)
{
  int32_t o = 0;
  zeroPiecesUp<128, 1>(p, n, o);
}

} // namespace

void* vecZeroKernelAvx(void* dst, int32_t n)
{
  uint8_t* p = static_cast<uint8_t*>(dst);
  if (n < 256) {
    zeroBits(p, n);
    return dst;
  }
  const __m256i z = _mm256_setzero_si256();
  // One unaligned 32-byte store covers the bytes up to the next 32-byte boundary; an offset of 8
  // gives k = 24. Since n ≥ 256, the store stays inside the buffer.
  if (addr(p) & 31) {
    storeu32(p, z);
    int32_t k = 32 - int32_t(addr(p) & 31);
    p += k;
    n -= k;
  }
  // Below 32 KiB after alignment, the fill takes forward aligned 256-byte steps, then clears the
  // remainder under 256 bytes.
  if (n < 32768) {
    while (n >= 256) {
      for (int i = 0; i < 256; i += 32)
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + i), z);
      p += 256;
      n -= 256;
    }
    zeroBits(p, n);
    return dst;
  }
  // Two unaligned stores cover the last 64 bytes, so n can round down to a multiple of 64 for the
  // aligned backward loop. For n = 32800, the stores land at 32736 and 32768 and n becomes 32768.
  if (n & 63) {
    storeu32(p + n - 64, z);
    storeu32(p + n - 32, z);
    n &= ~63;
  }
  const __m128i z16 = _mm_setzero_si128();
  while (n > 0) {
    n -= 64;
    _mm_store_si128(reinterpret_cast<__m128i*>(p + n), z16);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + n + 16), z16);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + n + 32), z16);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + n + 48), z16);
  }
  return dst;
}

void* vecZeroStreamAvx(void* dst, int32_t n)
{
  uint32_t cache = 0;
  // Streaming is used only when n exceeds 2 MiB and the queried cache size is known, nonzero and
  // smaller than n.
  if (n <= 2097152 || fftGetCacheSize(&cache) != kFftOk || cache == 0 || uint32_t(n) <= cache)
    return vecZeroKernelAvx(dst, n);
  uint8_t* p = static_cast<uint8_t*>(dst);
  const __m256i z = _mm256_setzero_si256();
  // Two unaligned stores cover 64 bytes, so p can advance to a 64-byte boundary before the
  // streaming stores.
  if (addr(p) & 63) {
    storeu32(p, z);
    storeu32(p + 32, z);
    int32_t k = 64 - int32_t(addr(p) & 63);
    p += k;
    n -= k;
  }
  for (int32_t steps = n >> 6; steps > 0; --steps) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(p), z);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(p + 32), z);
    p += 64;
  }
  if (n & 32)
    _mm256_stream_si256(reinterpret_cast<__m256i*>(p), z), p += 32;
  if (n & 16)
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), _mm_setzero_si128()), p += 16;
  int32_t o = 0;
  zeroPiecesUp<8, 1>(p, n, o);
  // The fence orders the non-temporal stores before any later stores.
  _mm_sfence();
  return dst;
}

} // namespace zan
