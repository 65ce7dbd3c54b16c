#pragma once
// 128-bit vectors of two doubles for the kernels of the three SSE builds. A
// split vector holds two real (or two imaginary) parts; a packed one holds one
// complex value (re, im).
// Internal linkage: every build that includes this keeps its own instructions.

#include <emmintrin.h>

namespace zan::fftsimd {
namespace {

struct Sse128
{
  using V = __m128d;
  static constexpr int kLanes = 2;

  static V add(V a, V b) { return _mm_add_pd(a, b); }
  static V sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V set1(double x) { return _mm_set1_pd(x); }

  template <bool Aligned>
  static V load(const double* p)
  {
    return Aligned ? _mm_load_pd(p) : _mm_loadu_pd(p);
  }
  template <bool Aligned>
  static void store(double* p, V a)
  {
    if (Aligned)
      _mm_store_pd(p, a);
    else
      _mm_storeu_pd(p, a);
  }

  // Packed complex values: (re, im) -> (im, re), and the sign bit of the imaginary parts.
  static V swapReIm(V a) { return _mm_shuffle_pd(a, a, 1); }
  static V flipIm(V a) { return _mm_xor_pd(a, _mm_set_pd(-0.0, 0.0)); }

  // Split pair (re0 re1)(im0 im1) to the two packed values at p.
  template <bool Aligned>
  static void storeInterleaved(double* p, V re, V im)
  {
    store<Aligned>(p, _mm_unpacklo_pd(re, im));
    store<Aligned>(p + 2, _mm_unpackhi_pd(re, im));
  }
};

} // namespace
} // namespace zan::fftsimd
