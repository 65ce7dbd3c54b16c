#pragma once
// The single-level recombination of the Avx build in the packed layout: a
// vector holds two neighbouring bins as (re, im, re, im), the back bins with
// their 16-byte halves exchanged so that lane i of a front and a back vector
// form a pair (k, M-k). The split layout of RecombinePass.h spends most of its time moving
// values between lanes; here only the halves' placement and one in-lane
// exchange remain. Every lane computes the pair formulas of RecombinePass.h
// with the same operands and the same rounding: a subtraction is the addition
// of the negated operand, so where the two lanes of a pair need an addition and
// a subtraction, one addsub with a sign-flipped operand gives both exactly.
#include "fft/simd/Inline.h"

#include <immintrin.h>

#include <cstdint>

namespace zan {
namespace {

struct PackedRecombineAvx
{
  using V = __m256d;

  // Bins i and i + 1 from p, and the back bins j and j - 1 in the same lanes:
  // one 32-byte access and a swap of its halves, fewer memory operations than
  // two 16-byte ones.
  static ZAN_FFT_INLINE V front(const double* p, int64_t i) { return _mm256_loadu_pd(p + 2 * i); }
  static ZAN_FFT_INLINE V back(const double* p, int64_t j) { return swapHalves(_mm256_loadu_pd(p + 2 * (j - 1))); }
  static ZAN_FFT_INLINE void storeFront(double* p, int64_t i, V v) { _mm256_storeu_pd(p + 2 * i, v); }
  static ZAN_FFT_INLINE void storeBack(double* p, int64_t j, V v) { _mm256_storeu_pd(p + 2 * (j - 1), swapHalves(v)); }
  static ZAN_FFT_INLINE V swapHalves(V v) { return _mm256_permute2f128_pd(v, v, 1); }

  // (x_i, x_i, x_i+1, x_i+1) from the pair (x_i, x_i+1) at p.
  static ZAN_FFT_INLINE V duplicated(const double* p)
  {
    return _mm256_permute_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p)), 0xC);
  }

  static ZAN_FFT_INLINE V signs(bool even, bool odd)
  {
    const double e = even ? -0.0 : 0.0, o = odd ? -0.0 : 0.0;
    return _mm256_set_pd(o, e, o, e);
  }
};

// One front vector f and its back vector b with their twiddles (A, A', B, B'
// duplicated per bin). Forward: A = cos/2, B = 1/2 - sin/2; inverse: A = cos,
// B = -sin.
template <bool kInverse>
ZAN_FFT_INLINE void recombinePair(__m256d f, __m256d b, __m256d ta, __m256d tb, __m256d& front, __m256d& back)
{
  using V = __m256d;
  const V flipAll = PackedRecombineAvx::signs(true, true), flipOdd = PackedRecombineAvx::signs(false, true);
  const V s = _mm256_add_pd(f, b), d = _mm256_sub_pd(f, b);
  const V uv = _mm256_blend_pd(d, s, 0xA); // u = a - c, v = b + d
  const V vu = _mm256_permute_pd(uv, 0x5);
  if (!kInverse) {
    // g = A v + B u, h = B v - A u
    const V negA = _mm256_mul_pd(vu, _mm256_xor_pd(ta, flipAll)); // -A v, -A u
    const V bProducts = _mm256_mul_pd(uv, tb);                   // B u, B v
    const V gh = _mm256_addsub_pd(bProducts, negA);
    front = _mm256_addsub_pd(gh, _mm256_xor_pd(b, flipAll)); // c + g, h - d
    back = _mm256_addsub_pd(_mm256_xor_pd(f, flipOdd), gh);  // a - g, h - b
  } else {
    // re = B u - A v, im = A u + B v
    const V sumDiff = _mm256_blend_pd(s, d, 0xA); // a + c, b - d
    const V aProducts = _mm256_mul_pd(vu, ta);    // A v, A u
    const V bProducts = _mm256_mul_pd(uv, tb);    // B u, B v
    const V reIm = _mm256_addsub_pd(bProducts, aProducts);
    front = _mm256_add_pd(sumDiff, reIm);                            // sum + re, im + diff
    back = _mm256_addsub_pd(_mm256_xor_pd(sumDiff, flipOdd), reIm);  // sum - re, im - diff
  }
}

// Blocks (A_k, A_k+1, B_k, B_k+1); four front and four back bins a step.
template <bool kInverse>
void singleLevelPassPacked(const double* src, double* dst, int64_t m, const double* twiddles)
{
  using R = PackedRecombineAvx;
  for (int64_t k = 1; k < m / 2; k += 4, twiddles += 8) {
    __m256d front0, back0, front1, back1;
    recombinePair<kInverse>(R::front(src, k), R::back(src, m - k), R::duplicated(twiddles),
                            R::duplicated(twiddles + 2), front0, back0);
    recombinePair<kInverse>(R::front(src, k + 2), R::back(src, m - k - 2), R::duplicated(twiddles + 4),
                            R::duplicated(twiddles + 6), front1, back1);
    // Back bins after front bins: the middle bin keeps its back value.
    R::storeFront(dst, k, front0);
    R::storeFront(dst, k + 2, front1);
    R::storeBack(dst, m - k, back0);
    R::storeBack(dst, m - k - 2, back1);
  }
}

} // namespace
} // namespace zan
