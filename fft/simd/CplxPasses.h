#pragma once
// The radix-4 and radix-8 butterflies and the twiddled pass of the complex
// kernels, written once against a vector traits type (Sse128, Avx256) and
// compiled into each build. Direction is a template flag: the inverse is the
// forward transform with every imaginary unit reversed and the conjugate
// twiddle product, nothing else. No fused multiply-add: every product is
// rounded before it is added, so the builds agree where their plans agree.

#include "fft/simd/Inline.h"
#include "fft/simd/Unroll.h"

#include <cstdint>

namespace zan::fftsimd {
namespace {

// sqrt(1/2) one unit in the last place below the correctly rounded value; the
// results of every build depend on these exact bits.
constexpr double kRootHalf = 0x1.6a09e667f3bccp-1;

constexpr int kRev4[4] = {0, 2, 1, 3};
constexpr int kRev8[8] = {0, 4, 2, 6, 1, 5, 3, 7};

template <int R>
constexpr int reversed(int p)
{
  return R == 4 ? kRev4[p] : kRev8[p];
}

// Complex values of one vector width in the split form: lanes of real parts,
// lanes of imaginary parts.
template <class S>
struct Split
{
  typename S::V re, im;
};

// Complex values in the packed form: (re, im) side by side in one vector.
template <class S>
struct Packed
{
  typename S::V v;
};

template <class S>
ZAN_FFT_INLINE Split<S> add(Split<S> a, Split<S> b)
{
  return {S::add(a.re, b.re), S::add(a.im, b.im)};
}
template <class S>
ZAN_FFT_INLINE Split<S> sub(Split<S> a, Split<S> b)
{
  return {S::sub(a.re, b.re), S::sub(a.im, b.im)};
}
template <class S>
ZAN_FFT_INLINE Split<S> scale(Split<S> a, typename S::V s)
{
  return {S::mul(a.re, s), S::mul(a.im, s)};
}
// a + J e and a - J e, J = -i forward and +i inverse; the unit folds into the
// additions in the split form.
template <bool Inv, class S>
ZAN_FFT_INLINE Split<S> addJ(Split<S> a, Split<S> e)
{
  if (Inv)
    return {S::sub(a.re, e.im), S::add(a.im, e.re)};
  return {S::add(a.re, e.im), S::sub(a.im, e.re)};
}
template <bool Inv, class S>
ZAN_FFT_INLINE Split<S> subJ(Split<S> a, Split<S> e)
{
  return addJ<!Inv>(a, e);
}

template <class S>
ZAN_FFT_INLINE Packed<S> add(Packed<S> a, Packed<S> b)
{
  return {S::add(a.v, b.v)};
}
template <class S>
ZAN_FFT_INLINE Packed<S> sub(Packed<S> a, Packed<S> b)
{
  return {S::sub(a.v, b.v)};
}
template <class S>
ZAN_FFT_INLINE Packed<S> scale(Packed<S> a, typename S::V s)
{
  return {S::mul(a.v, s)};
}
// -i e = (e.im, -e.re): an exchange and a sign flip, no multiplication.
template <bool Inv, class S>
ZAN_FFT_INLINE Packed<S> addJ(Packed<S> a, Packed<S> e)
{
  typename S::V negI = S::flipIm(S::swapReIm(e.v));
  return {Inv ? S::sub(a.v, negI) : S::add(a.v, negI)};
}
template <bool Inv, class S>
ZAN_FFT_INLINE Packed<S> subJ(Packed<S> a, Packed<S> e)
{
  return addJ<!Inv>(a, e);
}

// Inputs z in transform order (q), outputs x in natural order.
template <bool Inv, class C>
ZAN_FFT_INLINE void butterfly4(const C (&z)[4], C (&x)[4])
{
  C a = add(z[0], z[2]), b = sub(z[0], z[2]), c = add(z[1], z[3]), e = sub(z[1], z[3]);
  x[0] = add(a, c);
  x[1] = addJ<Inv>(b, e);
  x[2] = sub(a, c);
  x[3] = subJ<Inv>(b, e);
}

template <bool Inv, class C, class V>
ZAN_FFT_INLINE void butterfly8(const C (&z)[8], C (&x)[8], V rootHalf)
{
  C even[4] = {z[0], z[2], z[4], z[6]}, odd[4] = {z[1], z[3], z[5], z[7]};
  C e[4], o[4];
  butterfly4<Inv>(even, e);
  butterfly4<Inv>(odd, o);
  // W8 o1 = s (o1 + J o1); W8^3 o3 = J (s (o3 + J o3)); W8^2 o2 = J o2.
  C w1 = scale(addJ<Inv>(o[1], o[1]), rootHalf);
  C w3 = scale(addJ<Inv>(o[3], o[3]), rootHalf);
  x[0] = add(e[0], o[0]);
  x[4] = sub(e[0], o[0]);
  x[1] = add(e[1], w1);
  x[5] = sub(e[1], w1);
  x[2] = addJ<Inv>(e[2], o[2]);
  x[6] = subJ<Inv>(e[2], o[2]);
  x[3] = addJ<Inv>(e[3], w3);
  x[7] = subJ<Inv>(e[3], w3);
}

template <bool Inv, int R, class C, class V>
ZAN_FFT_INLINE void butterfly(const C (&z)[R], C (&x)[R], V rootHalf)
{
  if constexpr (R == 4) {
    (void)rootHalf;
    butterfly4<Inv>(z, x);
  } else {
    butterfly8<Inv>(z, x, rootHalf);
  }
}

// v times the table entry at w (cos lanes, then -sin lanes); the conjugate inverse.
template <bool Inv, class S>
ZAN_FFT_INLINE Split<S> twiddle(Split<S> v, const double* w)
{
  typename S::V c = S::template load<true>(w), s = S::template load<true>(w + S::kLanes);
  if (Inv)
    return {S::add(S::mul(v.re, c), S::mul(v.im, s)), S::sub(S::mul(v.im, c), S::mul(v.re, s))};
  return {S::sub(S::mul(v.re, c), S::mul(v.im, s)), S::add(S::mul(v.im, c), S::mul(v.re, s))};
}

template <class S, bool Aligned = true>
ZAN_FFT_INLINE Split<S> loadSplit(const double* p)
{
  return {S::template load<Aligned>(p), S::template load<Aligned>(p + S::kLanes)};
}

// Where a twiddled pass puts its outputs: back in the split form, or
// interleaved (the final pass).
template <class S, bool Aligned>
struct StoreSplit
{
  static ZAN_FFT_INLINE void put(double* p, Split<S> x)
  {
    S::template store<Aligned>(p, x.re);
    S::template store<Aligned>(p + S::kLanes, x.im);
  }
};

template <class S, bool Aligned>
struct StoreInterleaved
{
  static ZAN_FFT_INLINE void put(double* p, Split<S> x) { S::template storeInterleaved<Aligned>(p, x.re, x.im); }
};

// A radix-R pass over `groups` groups of R sub-transforms of `span` values, in
// the split layout of `in` (vector aligned). Position p holds sub-transform
// rev(p) and is multiplied by entry rev(p) of the column's record; output k goes
// to position k of `out`, which may be `in`: every column's inputs are loaded
// before its outputs are stored. Every group reads the same block of `tw`.
template <class S, int R, bool Inv, class Store>
void twiddledPass(const double* in, double* out, int64_t groups, int64_t span, const double* tw)
{
  constexpr int W = S::kLanes;
  [[maybe_unused]] const typename S::V rootHalf = S::set1(kRootHalf);
  const int64_t stride = 2 * span; // doubles from one position to the next
  for (int64_t g = 0; g < groups; ++g) {
    const double* gin = in + g * R * stride;
    double* gout = out + g * R * stride;
    const double* w = tw;
    for (int64_t c = 0; c < stride; c += 2 * W, w += 2 * W * (R - 1)) {
      // Input q, twiddled unless it is the first.
      auto input = [&](auto q) {
        if constexpr (decltype(q)::value == 0)
          return loadSplit<S>(gin + c);
        else
          return twiddle<Inv>(loadSplit<S>(gin + reversed<R>(q) * stride + c), w + 2 * W * (decltype(q)::value - 1));
      };
      if constexpr (R == 4) {
        Split<S> z[4], x[4];
        unroll<4>([&](auto q) { z[q] = input(q); });
        butterfly4<Inv>(z, x);
        unroll<4>([&](auto k) { Store::put(gout + k * stride + c, x[k]); });
      } else {
        // butterfly8 in the order that keeps the fewest values live: the even
        // inputs' 4-point DFT before the odd inputs are loaded, and every
        // output stored as soon as it is formed.
        Split<S> e[4], o[4];
        {
          const Split<S> z[4] = {input(std::integral_constant<int, 0>{}), input(std::integral_constant<int, 2>{}),
                                 input(std::integral_constant<int, 4>{}), input(std::integral_constant<int, 6>{})};
          butterfly4<Inv>(z, e);
        }
        {
          const Split<S> z[4] = {input(std::integral_constant<int, 1>{}), input(std::integral_constant<int, 3>{}),
                                 input(std::integral_constant<int, 5>{}), input(std::integral_constant<int, 7>{})};
          butterfly4<Inv>(z, o);
        }
        auto put = [&](int k, Split<S> x) { Store::put(gout + k * stride + c, x); };
        put(0, add(e[0], o[0]));
        put(4, sub(e[0], o[0]));
        const Split<S> w1 = scale(addJ<Inv>(o[1], o[1]), rootHalf);
        put(1, add(e[1], w1));
        put(5, sub(e[1], w1));
        put(2, addJ<Inv>(e[2], o[2]));
        put(6, subJ<Inv>(e[2], o[2]));
        const Split<S> w3 = scale(addJ<Inv>(o[3], o[3]), rootHalf);
        put(3, addJ<Inv>(e[3], w3));
        put(7, subJ<Inv>(e[3], w3));
      }
    }
  }
}

// Twiddle doubles of a pass of radix R and span L.
constexpr int64_t twiddleBlockDoubles(int32_t radix, int64_t span)
{
  return 2 * (radix - 1) * span;
}

// A middle pass over the n values of buf, in place in the split layout.
template <class S, bool Inv>
void middlePass(double* buf, int64_t n, int32_t radix, int64_t span, const double* tw)
{
  if (radix == 4)
    twiddledPass<S, 4, Inv, StoreSplit<S, true>>(buf, buf, n / (4 * span), span, tw);
  else
    twiddledPass<S, 8, Inv, StoreSplit<S, true>>(buf, buf, n / (8 * span), span, tw);
}

// How the final pass writes its destination.
enum class FinalStore
{
  InterleavedAligned,
  InterleavedUnaligned,
  SplitAligned,
  SplitUnaligned,
};

inline FinalStore finalStore(bool interleave, bool aligned)
{
  if (interleave)
    return aligned ? FinalStore::InterleavedAligned : FinalStore::InterleavedUnaligned;
  return aligned ? FinalStore::SplitAligned : FinalStore::SplitUnaligned;
}

template <class S, int R, bool Inv>
void finalPass(const double* buf, double* out, int64_t span, const double* tw, FinalStore how)
{
  switch (how) {
  case FinalStore::InterleavedAligned:
    twiddledPass<S, R, Inv, StoreInterleaved<S, true>>(buf, out, 1, span, tw);
    break;
  case FinalStore::InterleavedUnaligned:
    twiddledPass<S, R, Inv, StoreInterleaved<S, false>>(buf, out, 1, span, tw);
    break;
  case FinalStore::SplitAligned:
    twiddledPass<S, R, Inv, StoreSplit<S, true>>(buf, out, 1, span, tw);
    break;
  case FinalStore::SplitUnaligned:
    twiddledPass<S, R, Inv, StoreSplit<S, false>>(buf, out, 1, span, tw);
    break;
  }
}

// Runs the passes radices[from .. count) over the n values of buf, starting at
// `span` with the block at tw; the last one is the final pass into out.
template <class S, bool Inv>
void finishPasses(double* buf, double* out, int64_t n, int64_t span, const double* tw, const int32_t* radices,
                  int32_t from, int32_t count, FinalStore how)
{
  for (int32_t i = from; i < count; ++i) {
    const int32_t radix = radices[i];
    if (i + 1 < count)
      middlePass<S, Inv>(buf, n, radix, span, tw);
    else if (radix == 4)
      finalPass<S, 4, Inv>(buf, out, span, tw, how);
    else
      finalPass<S, 8, Inv>(buf, out, span, tw, how);
    tw += twiddleBlockDoubles(radix, span);
    span *= radix;
  }
}

// The whole 8-point transform straight from src to dst (S packs one complex
// value per vector). All inputs are loaded before the first store, so src may
// be dst; no table, no work.
template <class S, bool Inv>
void eightPoint(const double* src, double* dst)
{
  Packed<S> z[8], x[8];
  unroll<8>([&](auto t) { z[t].v = S::template load<false>(src + 2 * t); });
  butterfly8<Inv>(z, x, S::set1(kRootHalf));
  unroll<8>([&](auto k) { S::template store<false>(dst + 2 * k, x[k].v); });
}

inline bool aligned(const void* p, uintptr_t bytes)
{
  return (reinterpret_cast<uintptr_t>(p) & (bytes - 1)) == 0;
}

inline int32_t log2Of(int64_t n)
{
  return __builtin_ctzll(uint64_t(n));
}

} // namespace
} // namespace zan::fftsimd

// The four entries of a build, over its transform<Inv> and transformInPlace<Inv>.
#define ZAN_FFT_DEFINE_CPLX_ENTRIES                                                                            \
  void ZAN_FFT_FN(fftCplxFwd)(const double* src, double* dst, int64_t n, const double* twiddles,              \
                              const uint32_t* bitRevTable, double* work)                                      \
  {                                                                                                            \
    transform<false>(src, dst, n, twiddles, bitRevTable, work);                                                \
  }                                                                                                            \
  void ZAN_FFT_FN(fftCplxInv)(const double* src, double* dst, int64_t n, const double* twiddles,              \
                              const uint32_t* bitRevTable, double* work)                                      \
  {                                                                                                            \
    transform<true>(src, dst, n, twiddles, bitRevTable, work);                                                 \
  }                                                                                                            \
  void ZAN_FFT_FN(fftCplxFwdInPlace)(double* data, int64_t n, const double* twiddles, double* work, int32_t flag) \
  {                                                                                                            \
    transformInPlace<false>(data, n, twiddles, work, flag);                                                    \
  }                                                                                                            \
  void ZAN_FFT_FN(fftCplxInvInPlace)(double* data, int64_t n, const double* twiddles, double* work, int32_t flag) \
  {                                                                                                            \
    transformInPlace<true>(data, n, twiddles, work, flag);                                                     \
  }
