// The Sse3 build's copy: 8-byte words from the end for short copies, 64-byte
// steps with cache-line-split loads (lddqu), non-temporal blocks at half the
// per-core cache size.

#include "fft/FftCpu.h"
#include "fft/FftMemory.h"
#include "fft/sse/CopySteps.h"

#include <pmmintrin.h>

namespace zan {

using namespace fftmem;

namespace {

// n < 64. The words between the two ends are 8-byte aligned in dst.
void copyShort(const uint8_t* s, uint8_t* d, int32_t n)
{
  if (n < 8) {
    for (int32_t i = n - 1; i >= 0; --i)
      d[i] = s[i];
    return;
  }
  copyPiece<8>(s + n - 8, d + n - 8);
  int32_t e = int32_t((addr(d) + uint32_t(n)) & 7);
  int32_t last = -1;
  for (int32_t off = n - e - 8; off >= 0; off -= 8) {
    copyPiece<8>(s + off, d + off);
    last = off;
  }
  if (last != 0)
    copyPiece<8>(s, d);
}

// d 16-byte aligned.
void copyAligned(const uint8_t* s, uint8_t* d, int32_t n)
{
  n = copy64Steps(s, d, n, loadAligned);
  while (n >= 16) {
    _mm_store_si128(reinterpret_cast<__m128i*>(d), loadAligned(s));
    s += 16;
    d += 16;
    n -= 16;
  }
  if (n)
    copyShort(s, d, n);
}

// Source loads that may split cache lines.
void copyUnalignedSource(const uint8_t* s, uint8_t* d, int32_t n)
{
  auto lddqu = [](const uint8_t* p) { return _mm_lddqu_si128(reinterpret_cast<const __m128i*>(p)); };
  n = copy64Steps(s, d, n, lddqu);
  if (n)
    copyShort(s, d, n);
}

void copyBySource(const uint8_t* s, uint8_t* d, int32_t n)
{
  if (addr(s) & 15)
    copyUnalignedSource(s, d, n);
  else
    copyAligned(s, d, n);
}

// d aligned, n >= 64.
void copyLargeOrBySource(const uint8_t* s, uint8_t* d, int32_t n)
{
  if (n >= 524288) {
    uint32_t cache = fftSseCacheSize(true);
    if (cache && uint32_t(n) >= cache / 2) {
      copyStream(s, d, n, 128, copyShort);
      return;
    }
  }
  copyBySource(s, d, n);
}

} // namespace

void* vecCopyKernelSse3(const void* src, void* dst, int32_t n)
{
  copyWalk(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), n, copyShort, copyAligned,
           copyLargeOrBySource);
  return dst;
}

} // namespace zan
