#pragma once
#include "fft/simd/Inline.h"
// One complex double per 128-bit vector: (re, im). Only the 128-bit builds
// include this; every helper has internal linkage so each build keeps its own.
#include <pmmintrin.h>

#include <cstdint>

namespace zan {
namespace {

// Whole 16-byte accesses when both arrays allow them, else 8-byte halves;
// the arithmetic does not depend on which.
struct SseAlignedIo
{
  static ZAN_FFT_INLINE __m128d load(const double* p) { return _mm_load_pd(p); }
  static ZAN_FFT_INLINE void store(double* p, __m128d v) { _mm_store_pd(p, v); }
};

struct SseSplitIo
{
  static ZAN_FFT_INLINE __m128d load(const double* p) { return _mm_loadh_pd(_mm_load_sd(p), p + 1); }
  static ZAN_FFT_INLINE void store(double* p, __m128d v)
  {
    _mm_storel_pd(p, v);
    _mm_storeh_pd(p + 1, v);
  }
};

ZAN_FFT_INLINE bool sseAligned(const double* a, const double* b)
{
  return ((reinterpret_cast<std::uintptr_t>(a) | reinterpret_cast<std::uintptr_t>(b)) & 15) == 0;
}

ZAN_FFT_INLINE __m128d sseSwapParts(__m128d v) { return _mm_shuffle_pd(v, v, 1); }
// -i v = (v.im, -v.re) and +i v = (-v.im, v.re): exact.
ZAN_FFT_INLINE __m128d sseMulNegI(__m128d v) { return _mm_xor_pd(sseSwapParts(v), _mm_set_pd(-0.0, 0.0)); }
ZAN_FFT_INLINE __m128d sseMulPosI(__m128d v) { return _mm_xor_pd(sseSwapParts(v), _mm_set_pd(0.0, -0.0)); }

// Twiddle c - i s (forward) or c + i s (inverse) held as (c, c) and (s, -s).
struct SseTwiddle
{
  __m128d cc;
  __m128d sn;
};

ZAN_FFT_INLINE SseTwiddle sseTwiddle(double c, double s) { return {_mm_set1_pd(c), _mm_set_pd(-s, s)}; }

// Forward (re c + im s, im c - re s); inverse (re c - im s, im c + re s).
template <bool kInverse>
ZAN_FFT_INLINE __m128d sseTwiddleMul(__m128d v, SseTwiddle w)
{
  __m128d a = _mm_mul_pd(v, w.cc);
  __m128d b = _mm_mul_pd(sseSwapParts(v), w.sn);
  return kInverse ? _mm_sub_pd(a, b) : _mm_add_pd(a, b);
}

// Two neighbouring bins as separate real and imaginary vectors, front bins
// ascending and back bins descending (see RecombinePass.h). Data need only
// double alignment; twiddle blocks start on 16 bytes.
struct SseLanes
{
  using V = __m128d;
  static constexpr int kWidth = 2;
  static ZAN_FFT_INLINE V set1(double x) { return _mm_set1_pd(x); }
  static ZAN_FFT_INLINE void loadFront(const double* p, V& re, V& im)
  {
    const V v0 = _mm_loadu_pd(p), v1 = _mm_loadu_pd(p + 2);
    re = _mm_unpacklo_pd(v0, v1);
    im = _mm_unpackhi_pd(v0, v1);
  }
  static ZAN_FFT_INLINE void loadBack(const double* p, V& re, V& im)
  {
    const V v0 = _mm_loadu_pd(p), v1 = _mm_loadu_pd(p + 2);
    re = _mm_unpacklo_pd(v1, v0);
    im = _mm_unpackhi_pd(v1, v0);
  }
  static ZAN_FFT_INLINE void storeFront(double* p, V re, V im)
  {
    _mm_storeu_pd(p, _mm_unpacklo_pd(re, im));
    _mm_storeu_pd(p + 2, _mm_unpackhi_pd(re, im));
  }
  static ZAN_FFT_INLINE void storeBack(double* p, V re, V im)
  {
    _mm_storeu_pd(p + 2, _mm_unpacklo_pd(re, im));
    _mm_storeu_pd(p, _mm_unpackhi_pd(re, im));
  }
  // Block (A_k, A_k+1, B_k, B_k+1).
  static ZAN_FFT_INLINE void loadTwiddles(const double* p, V& a, V& b)
  {
    a = _mm_load_pd(p);
    b = _mm_load_pd(p + 2);
  }
};

} // namespace
} // namespace zan
