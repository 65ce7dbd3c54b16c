#pragma once
#include "fft/simd/Inline.h"
// Two complex doubles per 256-bit vector: (re0, im0, re1, im1). Only the Avx
// build includes this.
#include "fft/FftCodeletConstants.h"

#include <immintrin.h>

#include <cstdint>

namespace zan {
namespace {

struct AvxAlignedIo
{
  static ZAN_FFT_INLINE __m256d load(const double* p) { return _mm256_load_pd(p); }
  static ZAN_FFT_INLINE void store(double* p, __m256d v) { _mm256_store_pd(p, v); }
};

// Two 16-byte halves per vector.
struct AvxSplitIo
{
  static ZAN_FFT_INLINE __m256d load(const double* p)
  {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_loadu_pd(p + 2), 1);
  }
  static ZAN_FFT_INLINE void store(double* p, __m256d v)
  {
    _mm_storeu_pd(p, _mm256_castpd256_pd128(v));
    _mm_storeu_pd(p + 2, _mm256_extractf128_pd(v, 1));
  }
};

ZAN_FFT_INLINE bool avxAligned(const double* a, const double* b)
{
  return ((reinterpret_cast<std::uintptr_t>(a) | reinterpret_cast<std::uintptr_t>(b)) & 31) == 0;
}

ZAN_FFT_INLINE __m256d avxSwapParts(__m256d v) { return _mm256_permute_pd(v, 5); }
// -i v: flip the sign of each real part, then exchange the parts. The inverse
// codelets use the same rotation and exchange the add and subtract around it.
ZAN_FFT_INLINE __m256d avxMulNegI(__m256d v)
{
  return avxSwapParts(_mm256_xor_pd(v, _mm256_set_pd(0.0, -0.0, 0.0, -0.0)));
}

// v + rho(w) and v - rho(w), rho being -i forward and +i inverse.
template <bool kInverse>
ZAN_FFT_INLINE __m256d avxAddRot(__m256d v, __m256d w)
{
  return kInverse ? _mm256_sub_pd(v, avxMulNegI(w)) : _mm256_add_pd(v, avxMulNegI(w));
}
template <bool kInverse>
ZAN_FFT_INLINE __m256d avxSubRot(__m256d v, __m256d w)
{
  return kInverse ? _mm256_add_pd(v, avxMulNegI(w)) : _mm256_sub_pd(v, avxMulNegI(w));
}

// (cos, sin) of 2 pi k / 64 from the codelets' sine table, folded by quadrant
// with negation only; zeros are +0.
struct CosSin
{
  double c;
  double s;
};

constexpr double plusZero(double v) { return v == 0.0 ? 0.0 : v; }

constexpr CosSin angle64(int k)
{
  const int quadrant = (k / 16) & 3, r = k % 16;
  const double* t = fftc::kSine64;
  switch (quadrant) {
  case 0: return {plusZero(t[16 - r]), plusZero(t[r])};
  case 1: return {plusZero(-t[r]), plusZero(t[16 - r])};
  case 2: return {plusZero(-t[16 - r]), plusZero(-t[r])};
  default: return {plusZero(t[r]), plusZero(-t[16 - r])};
  }
}

// A pair of twiddles for the two values of a vector: (c1, c1, c2, c2) and
// (s1, -s1, s2, -s2), angles given in 64ths of a turn.
struct AvxTwiddle
{
  __m256d cc;
  __m256d sn;
};

ZAN_FFT_INLINE AvxTwiddle avxTwiddle(int k1, int k2)
{
  const CosSin a = angle64(k1), b = angle64(k2);
  return {_mm256_set_pd(b.c, b.c, a.c, a.c), _mm256_set_pd(-b.s, b.s, -a.s, a.s)};
}

// Forward v (c - i s), inverse v (c + i s): the exchanged-parts product is
// added forward and subtracted inverse.
template <bool kInverse>
ZAN_FFT_INLINE __m256d avxTwiddleMul(__m256d v, AvxTwiddle w)
{
  __m256d a = _mm256_mul_pd(v, w.cc);
  __m256d b = _mm256_mul_pd(avxSwapParts(v), w.sn);
  return kInverse ? _mm256_sub_pd(a, b) : _mm256_add_pd(a, b);
}

// (a.lo, b.lo) and (a.hi, b.hi)
ZAN_FFT_INLINE __m256d avxLowHalves(__m256d a, __m256d b) { return _mm256_permute2f128_pd(a, b, 0x20); }
ZAN_FFT_INLINE __m256d avxHighHalves(__m256d a, __m256d b) { return _mm256_permute2f128_pd(a, b, 0x31); }

// Four neighbouring bins as separate real and imaginary vectors, front bins
// ascending and back bins descending (see RecombinePass.h). No alignment needed.
struct AvxLanes
{
  using V = __m256d;
  static constexpr int kWidth = 4;
  static ZAN_FFT_INLINE V set1(double x) { return _mm256_set1_pd(x); }
  static ZAN_FFT_INLINE V reverse(V v) { return _mm256_permute_pd(_mm256_permute2f128_pd(v, v, 1), 5); }
  static ZAN_FFT_INLINE void loadFront(const double* p, V& re, V& im)
  {
    const V x0 = _mm256_loadu_pd(p), x1 = _mm256_loadu_pd(p + 4);
    const V even = avxLowHalves(x0, x1), odd = avxHighHalves(x0, x1);
    re = _mm256_unpacklo_pd(even, odd);
    im = _mm256_unpackhi_pd(even, odd);
  }
  static ZAN_FFT_INLINE void loadBack(const double* p, V& re, V& im)
  {
    loadFront(p, re, im);
    re = reverse(re);
    im = reverse(im);
  }
  static ZAN_FFT_INLINE void storeFront(double* p, V re, V im)
  {
    const V even = _mm256_unpacklo_pd(re, im), odd = _mm256_unpackhi_pd(re, im);
    _mm256_storeu_pd(p, avxLowHalves(even, odd));
    _mm256_storeu_pd(p + 4, avxHighHalves(even, odd));
  }
  static ZAN_FFT_INLINE void storeBack(double* p, V re, V im) { storeFront(p, reverse(re), reverse(im)); }
  // Blocks (A_k, A_k+1, B_k, B_k+1) and (A_k+2, A_k+3, B_k+2, B_k+3).
  static ZAN_FFT_INLINE void loadTwiddles(const double* p, V& a, V& b)
  {
    const V t0 = _mm256_loadu_pd(p), t1 = _mm256_loadu_pd(p + 4);
    a = avxLowHalves(t0, t1);
    b = avxHighHalves(t0, t1);
  }
};

} // namespace
} // namespace zan
