#pragma once
// Unaligned scalar pieces for the memory kernels: plain stores and copies of
// 1, 2, 4 and 8 bytes that the compiler turns into single moves.

#include <cstdint>
#include <cstring>

namespace zan::fftmem {

// Internal linkage: every build compiles its own copy with its own
// instruction set, and the linker must not share one between builds.
namespace {

inline uintptr_t addr(const void* p)
{
  return reinterpret_cast<uintptr_t>(p);
}

template <int N>
inline void zeroPiece(uint8_t* p)
{
  uint8_t z[N] = {};
  std::memcpy(p, z, N);
}

template <int N>
inline void copyPiece(const uint8_t* s, uint8_t* d)
{
  uint8_t t[N];
  std::memcpy(t, s, N);
  std::memcpy(d, t, N);
}

// Pieces of Size, Size/2, ... Bottom bytes as the bits of n say, upwards from
// offset o (which advances past them).
template <int Size, int Bottom>
inline void copyPiecesUp(const uint8_t* s, uint8_t* d, int32_t n, int32_t& o)
{
  if (n & Size) {
    copyPiece<Size>(s + o, d + o);
    o += Size;
  }
  if constexpr (Size > Bottom)
    copyPiecesUp<Size / 2, Bottom>(s, d, n, o);
}

template <int Size, int Bottom>
inline void zeroPiecesUp(uint8_t* p, int32_t n, int32_t& o)
{
  if (n & Size) {
    zeroPiece<Size>(p + o);
    o += Size;
  }
  if constexpr (Size > Bottom)
    zeroPiecesUp<Size / 2, Bottom>(p, n, o);
}

// Pieces of Size, 2*Size, ... Top bytes as the bits of n say, each taken off the
// end of what remains; n shrinks past them.
template <int Size, int Top>
inline void copyPiecesDown(const uint8_t* s, uint8_t* d, int32_t& n)
{
  if (n & Size) {
    n -= Size;
    copyPiece<Size>(s + n, d + n);
  }
  if constexpr (Size < Top)
    copyPiecesDown<Size * 2, Top>(s, d, n);
}

// One read per stride bytes over [s, s + n), pulling the source into the cache
// before its non-temporal copy; downward when the caller says so.
inline void touchSource(const uint8_t* s, int64_t n, int64_t stride, bool downward)
{
  if (downward) {
    for (int64_t i = n - 1; i >= 0; i -= stride)
      (void)*reinterpret_cast<const volatile uint8_t*>(s + i);
  } else {
    for (int64_t i = 0; i < n; i += stride)
      (void)*reinterpret_cast<const volatile uint8_t*>(s + i);
  }
}

} // namespace

} // namespace zan::fftmem
