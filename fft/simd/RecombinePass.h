#pragma once
#include "fft/simd/Inline.h"
// The recombination passes written once over a lane layout L: L::V holds the
// real (or imaginary) parts of L::kWidth neighbouring bins, front bins
// ascending and back bins descending, so lane i of a front and a back vector
// form a pair (k, M-k) and share a twiddle lane. Each step reads all its
// values before it writes, and back bins are stored after front bins, so the
// middle bin keeps its back value and dst may equal src.
#include <cstdint>

namespace zan {
namespace {

template <class L>
struct Quad
{
  typename L::V a, b, c, d; // Re, Im of bins k and Re, Im of bins M-k
};

// Single level: blocks (A_k, A_k+1, B_k, B_k+1), four front and four back
// bins a step. Forward: A = cos/2, B = 1/2 - sin/2; inverse: A = cos, B = -sin.
template <class L, bool kInverse>
void singleLevelPass(const double* src, double* dst, int64_t m, const double* twiddles)
{
  using V = typename L::V;
  constexpr int kGroups = 4 / L::kWidth;
  for (int64_t k = 1; k < m / 2; k += 4, twiddles += 8) {
    Quad<L> in[kGroups];
    V A[kGroups], B[kGroups];
    for (int g = 0; g < kGroups; ++g) {
      const int64_t front = k + g * L::kWidth;
      L::loadFront(src + 2 * front, in[g].a, in[g].b);
      L::loadBack(src + 2 * (m - front - (L::kWidth - 1)), in[g].c, in[g].d);
      L::loadTwiddles(twiddles + g * 2 * L::kWidth, A[g], B[g]);
    }
    Quad<L> out[kGroups];
    for (int g = 0; g < kGroups; ++g) {
      const Quad<L>& q = in[g];
      const V u = q.a - q.c, v = q.b + q.d;
      if (!kInverse) {
        const V gg = A[g] * v + B[g] * u, h = B[g] * v - A[g] * u;
        out[g] = {q.c + gg, h - q.d, q.a - gg, h - q.b};
      } else {
        const V sum = q.a + q.c, diff = q.b - q.d;
        const V re = B[g] * u - A[g] * v, im = A[g] * u + B[g] * v;
        out[g] = {sum + re, im + diff, sum - re, im - diff};
      }
    }
    for (int g = 0; g < kGroups; ++g)
      L::storeFront(dst + 2 * (k + g * L::kWidth), out[g].a, out[g].b);
    for (int g = 0; g < kGroups; ++g)
      L::storeBack(dst + 2 * (m - k - g * L::kWidth - (L::kWidth - 1)), out[g].c, out[g].d);
  }
}

// Two levels: bin k = 512 t + i turns by (C_t + i S_t)(p_i + i q_i), the fine
// blocks (p_i, p_i+1, q_i, q_i+1) first, then the coarse pairs (C_t, S_t).
template <class L, bool kInverse>
void twoLevelPass(const double* src, double* dst, int64_t m, const double* twiddles)
{
  using V = typename L::V;
  constexpr int64_t kFine = 512;
  const double* coarse = twiddles + 2 * kFine;
  const V half = L::set1(0.5);
  for (int64_t t = 0; t < m / (2 * kFine); ++t) {
    const V C = L::set1(coarse[2 * t]), S = L::set1(coarse[2 * t + 1]);
    for (int64_t i = 1; i <= kFine; i += L::kWidth) {
      const int64_t k = kFine * t + i;
      V p, q;
      L::loadTwiddles(twiddles + 2 * (i - 1), p, q);
      const V P = C * p - S * q, Q = C * q + S * p;
      Quad<L> x;
      L::loadFront(src + 2 * k, x.a, x.b);
      L::loadBack(src + 2 * (m - k - (L::kWidth - 1)), x.c, x.d);
      if (!kInverse)
        x = {x.a * half, x.b * half, x.c * half, x.d * half};
      const V u = x.a - x.c, v = x.b + x.d, sum = x.a + x.c, diff = x.b - x.d;
      V re, im;
      if (!kInverse) {
        re = v * P + u * Q;
        im = v * Q - u * P;
      } else {
        re = u * Q - v * P;
        im = u * P + v * Q;
      }
      L::storeFront(dst + 2 * k, sum + re, im + diff);
      L::storeBack(dst + 2 * (m - k - (L::kWidth - 1)), sum - re, im - diff);
    }
  }
}

template <class L, bool kInverse>
void recombinePass(const double* src, double* dst, int64_t m, const double* twiddles, bool twoLevel)
{
  if (twoLevel)
    twoLevelPass<L, kInverse>(src, dst, m, twiddles);
  else
    singleLevelPass<L, kInverse>(src, dst, m, twiddles);
}

} // namespace
} // namespace zan
