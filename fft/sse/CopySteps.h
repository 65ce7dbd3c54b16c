#pragma once
// Walks shared by the 128-bit copy kernels: 64-byte steps into an aligned
// destination, and the large-copy path of 256 KiB blocks whose source is read
// into the cache first, then written with non-temporal stores.

#include "fft/shared/MemSteps.h"

#include <emmintrin.h>

namespace zan::fftmem {

// Internal linkage: every build compiles its own copy with its own
// instruction set, and the linker must not share one between builds.
namespace {

// d 16-byte aligned; load reads 16 bytes of the source. Answers what is left (< 64).
template <typename Load>
inline int32_t copy64Steps(const uint8_t*& s, uint8_t*& d, int32_t n, Load load)
{
  while (n >= 64) {
    __m128i a = load(s), b = load(s + 16), c = load(s + 32), e = load(s + 48);
    _mm_store_si128(reinterpret_cast<__m128i*>(d), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + 16), b);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + 32), c);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + 48), e);
    s += 64;
    d += 64;
    n -= 64;
  }
  return n;
}

inline __m128i loadAligned(const uint8_t* s)
{
  return _mm_load_si128(reinterpret_cast<const __m128i*>(s));
}

inline __m128i loadUnaligned(const uint8_t* s)
{
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
}

// The first 16 bytes unaligned, then both pointers advance to d's next 16-byte
// boundary. Answers the bytes left.
inline int32_t alignDestination16(const uint8_t*& s, uint8_t*& d, int32_t n)
{
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), loadUnaligned(s));
  int32_t k = 16 - int32_t(addr(d) & 15);
  s += k;
  d += k;
  return n - k;
}

// The walk both 128-bit copies start with: short copies whole; otherwise d is
// brought to a 16-byte boundary, and a source that lands aligned with it goes
// straight to the aligned path, everything else to the build's own rest.
template <typename ShortCopy, typename AlignedCopy, typename RestCopy>
inline void copyWalk(const uint8_t* s, uint8_t* d, int32_t n, ShortCopy copyShort, AlignedCopy copyAligned,
                     RestCopy copyRest)
{
  if (n < 64) {
    copyShort(s, d, n);
    return;
  }
  if (addr(d) & 15) {
    n = alignDestination16(s, d, n);
    if (n < 64) {
      copyShort(s, d, n);
      return;
    }
    if (!(addr(s) & 15)) {
      copyAligned(s, d, n);
      return;
    }
  }
  copyRest(s, d, n);
}

constexpr int32_t kStreamBlock = 262144;

// d 16-byte aligned. copyShort finishes the last bytes (fewer than 16).
template <typename ShortCopy>
inline void copyStream(const uint8_t* s, uint8_t* d, int32_t n, int64_t touchStride, ShortCopy copyShort)
{
  while (n >= kStreamBlock) {
    touchSource(s, kStreamBlock, touchStride, false);
    for (int32_t i = 0; i < kStreamBlock; i += 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    s += kStreamBlock;
    d += kStreamBlock;
    n -= kStreamBlock;
  }
  if (n == 0) {
    _mm_sfence();
    return;
  }
  touchSource(s, n, touchStride, true);
  while (n >= 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    s += 16;
    d += 16;
    n -= 16;
  }
  _mm_sfence();
  if (n)
    copyShort(s, d, n);
}

} // namespace

} // namespace zan::fftmem
