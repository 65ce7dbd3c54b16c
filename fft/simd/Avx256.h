#pragma once
// 256-bit vectors of four doubles for the kernels of the AVX build (no fused
// multiply-add). A split vector holds four real (or imaginary) parts of a quad;
// a packed one two complex values, one per 128-bit half.
// Internal linkage: the build that includes this keeps its own instructions.

#include <immintrin.h>

namespace zan::fftsimd {
namespace {

struct Avx256
{
  using V = __m256d;
  static constexpr int kLanes = 4;

  static V add(V a, V b) { return _mm256_add_pd(a, b); }
  static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V set1(double x) { return _mm256_set1_pd(x); }

  template <bool Aligned>
  static V load(const double* p)
  {
    return Aligned ? _mm256_load_pd(p) : _mm256_loadu_pd(p);
  }
  template <bool Aligned>
  static void store(double* p, V a)
  {
    if (Aligned)
      _mm256_store_pd(p, a);
    else
      _mm256_storeu_pd(p, a);
  }

  // Packed complex values, two per vector.
  static V swapReIm(V a) { return _mm256_permute_pd(a, 0x5); }
  static V flipIm(V a) { return _mm256_xor_pd(a, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0)); }

  // Split quad (four re)(four im) to the four packed values at p, in two
  // 32-byte stores: two lane crossings cost less than four 16-byte stores,
  // the final passes being bound by their memory operations. Callers vouch for
  // 16-byte alignment only, so the stores take any.
  template <bool Aligned>
  static void storeInterleaved(double* p, V re, V im)
  {
    V lo = _mm256_unpacklo_pd(re, im); // v0 | v2
    V hi = _mm256_unpackhi_pd(re, im); // v1 | v3
    store<false>(p, _mm256_permute2f128_pd(lo, hi, 0x20));
    store<false>(p + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
  }

  // Rows r0..r3 become columns: afterwards ri holds element i of every former row.
  static void transpose4(V& r0, V& r1, V& r2, V& r3)
  {
    V t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
    V t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
    r0 = _mm256_permute2f128_pd(t0, t2, 0x20);
    r1 = _mm256_permute2f128_pd(t1, t3, 0x20);
    r2 = _mm256_permute2f128_pd(t0, t2, 0x31);
    r3 = _mm256_permute2f128_pd(t1, t3, 0x31);
  }
};

} // namespace
} // namespace zan::fftsimd
