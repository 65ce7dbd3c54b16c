#pragma once
// The copy of the Ssse3 and Sse41 builds, included once by each (same code,
// own flags): direction chosen by the 4 KiB offset of source and destination,
// aligned loads joined by byte shifts for sources 4, 8 or 12 bytes off.

#include "fft/FftBuild.h"
#include "fft/FftCpu.h"
#include "fft/FftMemory.h"
#include "fft/sse/CopySteps.h"

#include <tmmintrin.h>

namespace zan {
namespace ZAN_FFT_CAT(fftcopy, ZAN_FFT_SUFFIX) {

using namespace fftmem;

inline void store(uint8_t* d, __m128i v)
{
  _mm_store_si128(reinterpret_cast<__m128i*>(d), v);
}

// n < 64: 32/16/8/4-byte pieces upwards, then the last 0-3 bytes downwards.
inline void copyShort(const uint8_t* s, uint8_t* d, int32_t n)
{
  int32_t o = 0;
  copyPiecesUp<32, 4>(s, d, n, o);
  for (int32_t i = n - 1; i >= o; --i)
    d[i] = s[i];
}

// Both 16-byte aligned.
inline void copyBothAligned(const uint8_t* s, uint8_t* d, int32_t n)
{
  int32_t dist = int32_t(addr(s) & 4095) - int32_t(addr(d) & 4095);
  if ((dist > 0 && dist <= 160) || dist < -3936) {
    n = copy64Steps(s, d, n, loadAligned);
    int32_t o = 0;
    copyPiecesUp<32, 1>(s, d, n, o);
    return;
  }
  // Backward: the odd pieces off the end first, then whole 64-byte steps.
  copyPiecesDown<1, 32>(s, d, n);
  while (n > 0) {
    n -= 64;
    const uint8_t* from = s + n;
    uint8_t* to = d + n;
    copy64Steps(from, to, 64, loadAligned);
  }
}

inline void copyUnalignedSteps(const uint8_t* s, uint8_t* d, int32_t n)
{
  n = copy64Steps(s, d, n, loadUnaligned);
  if (n)
    copyShort(s, d, n);
}

// Source Shift bytes past a 16-byte boundary, d aligned, n >= 80: five aligned
// loads, neighbours joined, four aligned stores per step; no load leaves
// [s, s + n) because the step stops 16 bytes early.
template <int Shift>
inline void copyShifted(const uint8_t* s, uint8_t* d, int32_t n)
{
  while (n >= 80) {
    const uint8_t* base = s - Shift;
    __m128i x0 = loadAligned(base), x1 = loadAligned(base + 16), x2 = loadAligned(base + 32),
            x3 = loadAligned(base + 48), x4 = loadAligned(base + 64);
    store(d, _mm_alignr_epi8(x1, x0, Shift));
    store(d + 16, _mm_alignr_epi8(x2, x1, Shift));
    store(d + 32, _mm_alignr_epi8(x3, x2, Shift));
    store(d + 48, _mm_alignr_epi8(x4, x3, Shift));
    s += 64;
    d += 64;
    n -= 64;
  }
  copyUnalignedSteps(s, d, n);
}

// d aligned, s not.
inline void copyUnalignedSource(const uint8_t* s, uint8_t* d, int32_t n)
{
  uint32_t shift = uint32_t(addr(s) & 15);
  if (shift & 3) {
    copyUnalignedSteps(s, d, n);
    return;
  }
  // The first 16 bytes go alone so that the aligned loads below start inside.
  store(d, loadUnaligned(s));
  s += 16;
  d += 16;
  n -= 16;
  if (shift == 4)
    copyShifted<4>(s, d, n);
  else if (shift == 8)
    copyShifted<8>(s, d, n);
  else
    copyShifted<12>(s, d, n);
}

inline void copyBySource(const uint8_t* s, uint8_t* d, int32_t n)
{
  if (addr(s) & 15)
    copyUnalignedSource(s, d, n);
  else
    copyBothAligned(s, d, n);
}

// d aligned, n >= 64.
inline void copyLargeOrBySource(const uint8_t* s, uint8_t* d, int32_t n)
{
  if (n >= 1048576) {
    uint32_t cache = fftSseCacheSize(false);
    if (cache && uint32_t(n) >= cache / 2) {
      copyStream(s, d, n, 64, copyShort);
      return;
    }
  }
  copyBySource(s, d, n);
}

} // namespace ZAN_FFT_CAT(fftcopy, ZAN_FFT_SUFFIX)

void* ZAN_FFT_FN(vecCopyKernel)(const void* src, void* dst, int32_t n)
{
  using namespace ZAN_FFT_CAT(fftcopy, ZAN_FFT_SUFFIX);
  copyWalk(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), n, copyShort, copyBothAligned,
           copyLargeOrBySource);
  return dst;
}

} // namespace zan
