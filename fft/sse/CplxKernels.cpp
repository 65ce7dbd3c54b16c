// Complex transform kernels and in-place passes of the 128-bit builds. The
// first pass holds whole complex values and turns them into split pairs as it
// stores them; the twiddled passes (fft/simd/CplxPasses.h) work on split pairs.
// The plan comes from the build's stage plan, the one its twiddle tables follow.

#include "fft/FftCplx.h"
#include "fft/FftTables.h"
#include "fft/shared/StagePlans.h"
#include "fft/simd/CplxPasses.h"
#include "fft/simd/Sse128.h"

namespace zan {

namespace {

using namespace fftsimd;
using S = Sse128;
using P = Packed<S>;

// Two packed outputs into the split pair at p (aligned).
ZAN_FFT_INLINE void storePair(double* p, P a, P b)
{
  _mm_store_pd(p, _mm_unpacklo_pd(a.v, b.v));
  _mm_store_pd(p + 2, _mm_unpackhi_pd(a.v, b.v));
}

// The untwiddled first pass: butterfly k takes its R inputs (transform order)
// from gather and writes positions R k ... R k + R - 1 of buf as split pairs.
template <int R, bool Inv, class Gather>
void firstPass(double* buf, int64_t n, Gather gather)
{
  const S::V rootHalf = S::set1(kRootHalf);
  for (int64_t k = 0; k < n / R; ++k) {
    P z[R], x[R];
    gather(k, z);
    butterfly<Inv, R>(z, x, rootHalf);
    double* out = buf + 2 * R * k;
    unroll<R / 2>([&](auto i) { storePair(out + 4 * i, x[2 * i], x[2 * i + 1]); });
  }
}

// Bit reversal merged in: butterfly k reads src[r + t n / R], r = rev(k) from
// the table (entry k for radix 4, entry 2k for radix 8, in doubles).
template <int R, bool Inv, bool Aligned>
void permutingPass(const double* src, double* buf, int64_t n, const uint32_t* bitRev)
{
  const int64_t stride = 2 * (n / R);
  firstPass<R, Inv>(buf, n, [&](int64_t k, P(&z)[R]) {
    const double* base = src + bitRev[k * (R / 4)];
    unroll<R>([&](auto t) { z[t].v = S::load<Aligned>(base + t * stride); });
  });
}

// Input already permuted: run k holds its butterfly's inputs at positions rev(q).
// The Ssse3 and Sse41 builds fetch the lines 512 bytes (and, for runs of 8,
// 576 bytes) ahead of an aligned run; Sse3 leaves it to the hardware.
template <int R, bool Inv, bool Aligned>
void runsPass(const double* data, double* buf, int64_t n)
{
  firstPass<R, Inv>(buf, n, [&](int64_t k, P(&z)[R]) {
    const double* run = data + 2 * R * k;
#if !ZAN_FFT_BUILD_SSE3
    if (Aligned) {
      _mm_prefetch(reinterpret_cast<const char*>(run) + 512, _MM_HINT_T0);
      if (R == 8)
        _mm_prefetch(reinterpret_cast<const char*>(run) + 576, _MM_HINT_T0);
    }
#endif
    unroll<R>([&](auto q) { z[q].v = S::load<Aligned>(run + 2 * reversed<R>(q)); });
  });
}

template <int R, bool Inv>
void permutingPassAny(const double* src, double* buf, int64_t n, const uint32_t* bitRev)
{
  if (aligned(src, 16))
    permutingPass<R, Inv, true>(src, buf, n, bitRev);
  else
    permutingPass<R, Inv, false>(src, buf, n, bitRev);
}

template <int R, bool Inv>
void runsPassAny(const double* data, double* buf, int64_t n)
{
  if (aligned(data, 16))
    runsPass<R, Inv, true>(data, buf, n);
  else
    runsPass<R, Inv, false>(data, buf, n);
}

template <bool Inv>
void transform(const double* src, double* dst, int64_t n, const double* twiddles, const uint32_t* bitRevTable,
               double* work)
{
  if (n == 8) {
    eightPoint<S, Inv>(src, dst);
    return;
  }
  // The passes run in dst when it can hold them; an in-place call needs the
  // whole input read before the final pass writes.
  double* buf = (dst != src && aligned(dst, 16)) ? dst : work;
  const fftplan::Plan& plan = fftplan::plan(log2Of(n));
  const int32_t first = plan.first, count = plan.count;
  const int32_t* radices = plan.radices;
  if (first == 2)
    permutingPassAny<4, Inv>(src, buf, n, bitRevTable);
  else
    permutingPassAny<8, Inv>(src, buf, n, bitRevTable);
  finishPasses<S, Inv>(buf, dst, n, int64_t(1) << first, twiddles, radices, 0, count,
                       finalStore(true, aligned(dst, 16)));
}

template <bool Inv>
void transformInPlace(double* data, int64_t n, const double* twiddles, double* work, int32_t flag)
{
  if (n < 16)
    return;
  const bool dataAligned = aligned(data, 16);
  double* buf = dataAligned ? data : work;
  const fftplan::Plan& plan = fftplan::plan(log2Of(n));
  const int32_t first = plan.first, count = plan.count;
  const int32_t* radices = plan.radices;
  if (first == 2)
    runsPassAny<4, Inv>(data, buf, n);
  else
    runsPassAny<8, Inv>(data, buf, n);
  finishPasses<S, Inv>(buf, data, n, int64_t(1) << first, twiddles, radices, 0, count,
                       finalStore(flag == 1, dataAligned));
}

} // namespace

ZAN_FFT_DEFINE_CPLX_ENTRIES

} // namespace zan
