// Complex transform kernels of the 256-bit build: quads of four values in the
// split layout between passes (four real parts, then four imaginary parts),
// twiddle records for four columns, and for n above 1024 every pass up to the
// block span run on one 1024-value block before the next (all blocks reading
// the same twiddle sections). Only the first and the last pass move values
// between lanes.

#include "fft/FftCplx.h"
#include "fft/FftTables.h"
#include "fft/shared/StagePlans.h"
#include "fft/simd/Avx256.h"
#include "fft/simd/CplxPasses.h"
#include "fft/simd/Sse128.h"

namespace zan {

namespace {

using namespace fftsimd;
using S = Avx256;
using V = S::V;
using Q = Split<S>;
using P = Packed<S>;

constexpr int64_t kBlock = 1024;

// The largest span the blocked stage builds up to: 0 when n runs unblocked.
int64_t blockSpan(int64_t n)
{
  if (n <= kBlock)
    return 0;
  return n == 2048 ? 512 : n == 8192 ? 256 : kBlock;
}

ZAN_FFT_INLINE void storeQuad(double* p, V re, V im)
{
  S::store<true>(p, re);
  S::store<true>(p + 4, im);
}

// Radix-4 permuting pass: iteration k takes the four adjacent sources p + d,
// p = rev(m, 4k), and the 4-point DFT of src[p + d + t n/4] lands as one split
// quad at position 4k + rev(m, d). The loads leave d = 0, 2, 1, 3 in the lanes,
// which is lane i -> position 4k + i n/4.
template <bool Inv>
void permutingPass4(const double* src, double* buf, int64_t n, const uint32_t* bitRev)
{
  const int64_t quarter = n / 4;
  for (int64_t k = 0; k < n / 16; ++k) {
    const double* base = src + 4 * int64_t(bitRev[4 * k]);
    Q z[4], x[4];
    unroll<4>([&](auto t) {
      V a = S::load<false>(base + 2 * t * quarter), b = S::load<false>(base + 2 * t * quarter + 4);
      z[t] = {_mm256_unpacklo_pd(a, b), _mm256_unpackhi_pd(a, b)};
    });
    butterfly4<Inv>(z, x);
    S::transpose4(x[0].re, x[1].re, x[2].re, x[3].re);
    S::transpose4(x[0].im, x[1].im, x[2].im, x[3].im);
    unroll<4>([&](auto i) { storeQuad(buf + 2 * (4 * k + i * quarter), x[i].re, x[i].im); });
  }
}

// Radix-8 permuting pass (32 <= n <= 1024): two 8-point DFTs side by side, one
// per 128-bit half, from p = rev(m, 8k) and p + 1; their outputs land at
// positions 8k and 8k + n/2.
template <bool Inv>
void permutingPass8(const double* src, double* buf, int64_t n, const uint32_t* bitRev)
{
  const int64_t eighth = n / 8;
  const V rootHalf = S::set1(kRootHalf);
  for (int64_t k = 0; k < n / 16; ++k) {
    const double* base = src + 2 * int64_t(bitRev[4 * k]);
    P z[8], x[8];
    unroll<8>([&](auto t) { z[t].v = S::load<false>(base + 2 * t * eighth); });
    butterfly8<Inv>(z, x, rootHalf);
    unroll<2>([&](auto h) {
      V re01 = _mm256_unpacklo_pd(x[4 * h].v, x[4 * h + 1].v), im01 = _mm256_unpackhi_pd(x[4 * h].v, x[4 * h + 1].v);
      V re23 = _mm256_unpacklo_pd(x[4 * h + 2].v, x[4 * h + 3].v);
      V im23 = _mm256_unpackhi_pd(x[4 * h + 2].v, x[4 * h + 3].v);
      storeQuad(buf + 2 * (8 * k + 4 * h), _mm256_permute2f128_pd(re01, re23, 0x20),
                _mm256_permute2f128_pd(im01, im23, 0x20));
      storeQuad(buf + 2 * (8 * k + 4 * h + n / 2), _mm256_permute2f128_pd(re01, re23, 0x31),
                _mm256_permute2f128_pd(im01, im23, 0x31));
    });
  }
}

// In-place first pass on count values already permuted: quad c0 c1 c2 c3 holds
// the sub-transforms 0, 2, 1, 3 and becomes their 4-point DFT as a split quad.
// Worked in the packed form, one complex value per 128-bit half.
template <bool Inv, bool Aligned>
void quadPass(const double* in, double* out, int64_t count)
{
  // Sign of J e in the upper half of [c | e] after its exchange.
  const V jSign = Inv ? _mm256_set_pd(0.0, -0.0, 0.0, 0.0) : _mm256_set_pd(-0.0, 0.0, 0.0, 0.0);
  for (int64_t q = 0; q < count; q += 4) {
    const double* p = in + 2 * q;
    _mm_prefetch(reinterpret_cast<const char*>(p) + 512, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(p) + 576, _MM_HINT_T0);
    V a = S::load<Aligned>(p), b = S::load<Aligned>(p + 4);
    V c02 = _mm256_permute2f128_pd(a, b, 0x20), c13 = _mm256_permute2f128_pd(a, b, 0x31);
    V sum = S::add(c02, c13), dif = S::sub(c02, c13);           // [a | c], [b | e]
    V ab = _mm256_permute2f128_pd(sum, dif, 0x20);             // [a | b]
    V ce = _mm256_permute2f128_pd(sum, dif, 0x31);             // [c | e]
    V cj = _mm256_xor_pd(_mm256_permute_pd(ce, 0x6), jSign);   // [c | J e]
    V x01 = S::add(ab, cj), x23 = S::sub(ab, cj);              // [X0 | X1], [X2 | X3]
    V x02 = _mm256_permute2f128_pd(x01, x23, 0x20), x13 = _mm256_permute2f128_pd(x01, x23, 0x31);
    storeQuad(out + 2 * q, _mm256_unpacklo_pd(x02, x13), _mm256_unpackhi_pd(x02, x13));
  }
}

// Splits the plan for n: how many passes after the first run blocked.
int32_t blockedPasses(int64_t n, int64_t span, const int32_t* radices, int32_t count)
{
  const int64_t limit = blockSpan(n);
  int32_t i = 0;
  while (i < count && span * radices[i] <= limit)
    span *= radices[i++];
  return i;
}

// The blocked stage: for each block, `prepare` (its first pass, when it has
// one), then passes 0 .. blocked - 1 on it. Answers the twiddles and span after.
template <bool Inv, class Prepare>
const double* blockedStage(double* buf, int64_t n, int64_t& span, const double* tw, const int32_t* radices,
                           int32_t blocked, Prepare prepare)
{
  const int64_t block = n < kBlock ? n : kBlock;
  for (int64_t b = 0; b < n; b += block) {
    prepare(b, block);
    const double* t = tw;
    int64_t s = span;
    for (int32_t i = 0; i < blocked; ++i) {
      middlePass<S, Inv>(buf + 2 * b, block, radices[i], s, t);
      t += twiddleBlockDoubles(radices[i], s);
      s *= radices[i];
    }
  }
  for (int32_t i = 0; i < blocked; ++i) {
    tw += twiddleBlockDoubles(radices[i], span);
    span *= radices[i];
  }
  return tw;
}

template <bool Inv>
void transform(const double* src, double* dst, int64_t n, const double* twiddles, const uint32_t* bitRevTable,
               double* work)
{
  if (n == 8) {
    eightPoint<Sse128, Inv>(src, dst);
    return;
  }
  double* buf = (dst != src && aligned(dst, 32)) ? dst : work;
  const fftplan::Plan& plan = fftplan::plan(log2Of(n));
  const int32_t first = plan.first, count = plan.count;
  const int32_t* radices = plan.radices;
  if (first == 2)
    permutingPass4<Inv>(src, buf, n, bitRevTable);
  else
    permutingPass8<Inv>(src, buf, n, bitRevTable);
  int64_t span = int64_t(1) << first;
  const int32_t blocked = blockedPasses(n, span, radices, count);
  const double* tw = blockedStage<Inv>(buf, n, span, twiddles, radices, blocked, [](int64_t, int64_t) {});
  finishPasses<S, Inv>(buf, dst, n, span, tw, radices, blocked, count,
                       finalStore(true, aligned(dst, 32)));
}

template <bool Inv>
void transformInPlace(double* data, int64_t n, const double* twiddles, double* work, int32_t flag)
{
  if (n < 2048)
    return; // the plans below start with a radix-4 first pass only from here
  const bool dataAligned = aligned(data, 32);
  double* buf = dataAligned ? data : work;
  const fftplan::Plan& plan = fftplan::plan(log2Of(n));
  const int32_t first = plan.first, count = plan.count;
  const int32_t* radices = plan.radices;
  int64_t span = int64_t(1) << first;
  const int32_t blocked = blockedPasses(n, span, radices, count);
  const double* tw = blockedStage<Inv>(buf, n, span, twiddles, radices, blocked, [&](int64_t b, int64_t block) {
    if (dataAligned)
      quadPass<Inv, true>(data + 2 * b, buf + 2 * b, block);
    else
      quadPass<Inv, false>(data + 2 * b, buf + 2 * b, block);
  });
  finishPasses<S, Inv>(buf, data, n, span, tw, radices, blocked, count, finalStore(flag == 1, dataAligned));
}

} // namespace

ZAN_FFT_DEFINE_CPLX_ENTRIES

} // namespace zan
