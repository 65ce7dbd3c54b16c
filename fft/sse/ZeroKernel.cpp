// The zero fill of the three 128-bit builds: 16-byte alignment by small stores,
// 64-byte steps, non-temporal stores for fills beyond the largest cache.

#include "fft/FftCpu.h"
#include "fft/FftMemory.h"
#include "fft/shared/MemSteps.h"

#include <emmintrin.h>

namespace zan {

using namespace fftmem;

namespace {

// n < 16; overlapping stores where they save a step.
inline void zeroShort(uint8_t* p, int32_t n)
{
  if (n >= 8) {
    if (n != 8)
      zeroPiece<8>(p);
    zeroPiece<8>(p + n - 8);
  } else if (n >= 4) {
    if (n != 4)
      zeroPiece<4>(p);
    zeroPiece<4>(p + n - 4);
  } else {
    for (int32_t i = 0; i < n; ++i)
      p[i] = 0;
  }
}

// p 16-byte aligned, n < 64.
inline void zeroTail(uint8_t* p, int32_t n)
{
  const __m128i z = _mm_setzero_si128();
  while (n >= 16) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), z);
    p += 16;
    n -= 16;
  }
  if (n)
    zeroShort(p, n);
}

inline void zeroSteps(uint8_t* p, int32_t n)
{
  const __m128i z = _mm_setzero_si128();
  while (n >= 64) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), z);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 16), z);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 32), z);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 48), z);
    p += 64;
    n -= 64;
  }
  zeroTail(p, n);
}

} // namespace

void* ZAN_FFT_FN(vecZeroKernel)(void* dst, int32_t n)
{
  uint8_t* p = static_cast<uint8_t*>(dst);
  if (n < 16) {
    zeroShort(p, n);
    return dst;
  }
  if (addr(p) & 15) {
    int32_t k = 16 - int32_t(addr(p) & 15);
    uint8_t* q = p;
    if (k & 1)
      zeroPiece<1>(q), q += 1;
    if (k & 2)
      zeroPiece<2>(q), q += 2;
    if (k & 4)
      zeroPiece<4>(q), q += 4;
    if (k & 8)
      zeroPiece<8>(q);
    p += k;
    n -= k;
    if (n == 0)
      return dst;
  }
  if (n < 64) {
    zeroTail(p, n);
    return dst;
  }
  if (n > 524288) {
    uint32_t cache = fftSseCacheSize(false);
    if (cache && uint32_t(n) >= cache) {
      const __m128i z = _mm_setzero_si128();
      while (n >= 16) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), z);
        p += 16;
        n -= 16;
      }
      _mm_sfence();
      if (n)
        zeroShort(p, n);
      return dst;
    }
  }
  zeroSteps(p, n);
  return dst;
}

} // namespace zan
