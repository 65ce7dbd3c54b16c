// The Avx build's copy: 32-byte accesses in 256-byte steps below 16 KiB,
// backward 64-byte steps up to 32 KiB, string moves from there.

#include "fft/FftMemory.h"
#include "fft/shared/MemSteps.h"

#include <immintrin.h>

namespace zan {

using namespace fftmem;

namespace {

inline void copyu32(const uint8_t* s, uint8_t* d)
{
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
}

// n < 256, by its bits upwards.
inline void copyBits(const uint8_t* s, uint8_t* d, int32_t n)
{
  int32_t o = 0;
  copyPiecesUp<128, 1>(s, d, n, o);
}

// d 16-byte aligned; from the end down in 64-byte steps after the odd tail.
template <bool AlignedSource>
inline void copyBackward(const uint8_t* s, uint8_t* d, int32_t n)
{
  if (n & 63) {
    copyu32(s + n - 64, d + n - 64);
    copyu32(s + n - 32, d + n - 32);
    n &= ~63;
  }
  while (n > 0) {
    n -= 64;
    for (int i = 0; i < 64; i += 16) {
      const __m128i* from = reinterpret_cast<const __m128i*>(s + n + i);
      __m128i v = AlignedSource ? _mm_load_si128(from) : _mm_loadu_si128(from);
      _mm_store_si128(reinterpret_cast<__m128i*>(d + n + i), v);
    }
  }
}

} // namespace

void* vecCopyKernelAvx(const void* src, void* dst, int32_t n)
{
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* d = static_cast<uint8_t*>(dst);
  if (n < 256) {
    copyBits(s, d, n);
    return dst;
  }
  if (addr(d) & 31) {
    copyu32(s, d);
    int32_t k = 32 - int32_t(addr(d) & 31);
    s += k;
    d += k;
    n -= k;
  }
  if (!(addr(s) & 31)) {
    if (n >= 16384) {
      copyBackward<true>(s, d, n);
      return dst;
    }
    while (n >= 256) {
      for (int i = 0; i < 256; i += 32)
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + i),
                           _mm256_load_si256(reinterpret_cast<const __m256i*>(s + i)));
      s += 256;
      d += 256;
      n -= 256;
    }
    copyBits(s, d, n);
    return dst;
  }
  if (n >= 16384) {
    copyBackward<false>(s, d, n);
    return dst;
  }
  if (!(addr(s) & 15)) {
    while (n >= 256) {
      for (int i = 0; i < 256; i += 32)
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + i),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
      s += 256;
      d += 256;
      n -= 256;
    }
  } else {
    while (n >= 64) {
      for (int i = 0; i < 64; i += 16)
        _mm_store_si128(reinterpret_cast<__m128i*>(d + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
      s += 64;
      d += 64;
      n -= 64;
    }
  }
  copyBits(s, d, n);
  return dst;
}

namespace {

// Moves count units of Unit bytes with one string move; direction flag cleared
// for it and the caller's restored. The red zone is stepped over because the
// flags go through the stack.
template <int Unit>
inline void repMovs(const uint8_t*& s, uint8_t*& d, uint64_t count)
{
#define ZAN_REP_MOVS(insn)                                                                    \
  __asm__ volatile("add $-128, %%rsp\n\tpushfq\n\tcld\n\trep " insn "\n\tpopfq\n\tsub $-128, %%rsp" \
                   : "+S"(s), "+D"(d), "+c"(count)                                            \
                   :                                                                          \
                   : "memory", "cc")
  if constexpr (Unit == 8)
    ZAN_REP_MOVS("movsq");
  else if constexpr (Unit == 4)
    ZAN_REP_MOVS("movsl");
  else if constexpr (Unit == 2)
    ZAN_REP_MOVS("movsw");
  else
    ZAN_REP_MOVS("movsb");
#undef ZAN_REP_MOVS
}

template <int Unit>
inline void copyUnits(const uint8_t* s, uint8_t* d, int64_t n)
{
  // Leading pieces, smaller first, bring d to a multiple of the unit.
  if (Unit >= 2 && (addr(d) & 1))
    copyPiece<1>(s, d), s += 1, d += 1, n -= 1;
  if (Unit >= 4 && (addr(d) & 2))
    copyPiece<2>(s, d), s += 2, d += 2, n -= 2;
  if (Unit >= 8 && (addr(d) & 4))
    copyPiece<4>(s, d), s += 4, d += 4, n -= 4;
  repMovs<Unit>(s, d, uint64_t(n) / Unit);
  int64_t rest = n % Unit;
  int32_t o = 0;
  copyPiecesUp<4, 1>(s, d, int32_t(rest), o);
}

} // namespace

void vecCopyRepMovsAvx(const void* src, void* dst, int32_t n)
{
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* d = static_cast<uint8_t*>(dst);
  uintptr_t diff = addr(s) ^ addr(d);
  if (!(diff & 7))
    copyUnits<8>(s, d, n);
  else if (!(diff & 3))
    copyUnits<4>(s, d, n);
  else if (!(diff & 1))
    copyUnits<2>(s, d, n);
  else
    copyUnits<1>(s, d, n);
}

} // namespace zan
