// Vector kernels of the Avx build: unaligned 16-byte halves throughout, so
// alignment only decides where the multiply-accumulate's head ends.

#include "fft/FftVector.h"
#include "fft/simd/AvxComplex.h"
#include "fft/simd/CplxProduct.h"

#include <immintrin.h>

namespace zan {

namespace {

// Bytes the multiply-accumulate touches beyond which it prefetches ahead.
constexpr int64_t kPrefetchBytes = 32768;
// Prefetch distance in bytes, used for a, b and dst alike once the bytes touched pass
// kPrefetchBytes.
constexpr int32_t kPrefetchAhead = 256;

ZAN_FFT_INLINE void mulAddOne(const double* a, const double* b, double* dst)
{
  _mm_storeu_pd(dst, cplxMulAddLast(_mm_loadu_pd(dst), _mm_loadu_pd(a), _mm_loadu_pd(b)));
}

// Two values per 256-bit vector.
ZAN_FFT_INLINE void mulAddTwo(const double* a, const double* b, double* dst)
{
  AvxSplitIo::store(dst, cplxMulAddLast(AvxSplitIo::load(dst), AvxSplitIo::load(a), AvxSplitIo::load(b)));
}

// Reads all values of a block before writing, so dst may be a or b.
template <int kValues>
ZAN_FFT_INLINE void mulAddBlock(const double* a, const double* b, double* dst)
{
  __m256d r[kValues / 2];
  for (int i = 0; i < kValues / 2; ++i)
    r[i] = cplxMulAddLast(AvxSplitIo::load(dst + 4 * i), AvxSplitIo::load(a + 4 * i), AvxSplitIo::load(b + 4 * i));
  for (int i = 0; i < kValues / 2; ++i)
    AvxSplitIo::store(dst + 4 * i, r[i]);
}

} // namespace

void vecCplxMulAddKernelAvx(const double* a, const double* b, double* dst, int32_t len, int32_t aheadA,
                            int32_t aheadB, int32_t aheadDst)
{
  // Head: up to three values, so that a 16-byte aligned dst continues on a 64-byte boundary.
  const int32_t r = int32_t((reinterpret_cast<uintptr_t>(dst) & 63) / 16);
  if (r != 0) {
    // The head is clamped to len: len 2 with r = 1 takes both values as head and leaves nothing
    // for the loops.
    int32_t head = 4 - r < len ? 4 - r : len;
    len -= head;
    if (head >= 2) {
      mulAddTwo(a, b, dst);
      a += 4, b += 4, dst += 4, head -= 2;
    }
    if (head == 1) {
      mulAddOne(a, b, dst);
      a += 2, b += 2, dst += 2;
    }
  }
  // With no prefetch distance for a and dst, the loop takes eight-value blocks and then at most
  // one four-value block; otherwise it takes four-value blocks, each prefetching all three arrays.
  if (aheadA == 0 && aheadDst == 0) {
    for (; len >= 8; len -= 8, a += 16, b += 16, dst += 16)
      mulAddBlock<8>(a, b, dst);
    if (len >= 4) {
      mulAddBlock<4>(a, b, dst);
      len -= 4, a += 8, b += 8, dst += 8;
    }
  } else {
    for (; len >= 4; len -= 4, a += 8, b += 8, dst += 8) {
      _mm_prefetch(reinterpret_cast<const char*>(a) + aheadA, _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(b) + aheadB, _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(dst) + aheadDst, _MM_HINT_T0);
      mulAddBlock<4>(a, b, dst);
    }
  }
  // At most three values remain here, finished as one pair and one single.
  if (len >= 2) {
    mulAddTwo(a, b, dst);
    len -= 2, a += 4, b += 4, dst += 4;
  }
  if (len == 1)
    mulAddOne(a, b, dst);
}

namespace {

// dst[j] (+)= a * b[j] for every j: each block of a is loaded and its parts
// exchanged once for all the products. The arithmetic per value is the
// single-array kernels', so the bits are theirs.
template <bool kAdd>
ZAN_FFT_INLINE void productsOfMany(const double* a, const double* const* b, double* const* dst, int32_t count,
                                   int32_t len)
{
  int32_t k = 0;
  for (; k + 4 <= len; k += 4) {
    // Each vector holds two complex values. s0 and s1 are a0 and a1 with real and imaginary parts
    // swapped in each 128-bit half, made once per block of four and reused for every j.
    const __m256d a0 = _mm256_loadu_pd(a + 2 * k), a1 = _mm256_loadu_pd(a + 2 * k + 4);
    const __m256d s0 = _mm256_permute_pd(a0, 5), s1 = _mm256_permute_pd(a1, 5);
    for (int32_t j = 0; j < count; ++j) {
      const double* bj = b[j] + 2 * k;
      double* dj = dst[j] + 2 * k;
      const __m256d b0 = _mm256_loadu_pd(bj), b1 = _mm256_loadu_pd(bj + 4);
      // movedup gives (br, br) and permute 15 gives (bi, bi); addsub subtracts in even lanes and
      // adds in odd ones. For a = 1 + 2i and b = 3 + 4i, the products (3, 6) and (8, 4) give (-5,
      // 10), which is a times b.
      __m256d p0 = _mm256_addsub_pd(_mm256_mul_pd(a0, _mm256_movedup_pd(b0)), _mm256_mul_pd(s0, _mm256_permute_pd(b0, 15)));
      __m256d p1 = _mm256_addsub_pd(_mm256_mul_pd(a1, _mm256_movedup_pd(b1)), _mm256_mul_pd(s1, _mm256_permute_pd(b1, 15)));
      if (kAdd) {
        p0 = _mm256_add_pd(_mm256_loadu_pd(dj), p0);
        p1 = _mm256_add_pd(_mm256_loadu_pd(dj + 4), p1);
      }
      _mm256_storeu_pd(dj, p0);
      _mm256_storeu_pd(dj + 4, p1);
    }
  }
  // The len mod 4 leftover values go one at a time, for every destination.
  for (; k < len; ++k)
    for (int32_t j = 0; j < count; ++j) {
      const __m128d p = cplxMul(_mm_loadu_pd(a + 2 * k), _mm_loadu_pd(b[j] + 2 * k));
      double* dj = dst[j] + 2 * k;
      _mm_storeu_pd(dj, kAdd ? _mm_add_pd(_mm_loadu_pd(dj), p) : p);
    }
}

} // namespace

void vecCplxMulManyAvx(const double* a, const double* const* b, double* const* dst, int32_t count, int32_t len)
{
  productsOfMany<false>(a, b, dst, count, len);
}

void vecCplxMulAddManyAvx(const double* a, const double* const* b, double* const* dst, int32_t count, int32_t len)
{
  productsOfMany<true>(a, b, dst, count, len);
}

void vecCplxMulAddPrefetchAvx(const double* a, const double* b, double* dst, int32_t len)
{
  // Each value costs 48 bytes: 16 each of a, b and dst, widened to 64 bits so len * 48 cannot
  // overflow. len 682 gives 32736, so no prefetch; len 683 gives 32784, so the kernel prefetches
  // 256 bytes ahead.
  const int32_t ahead = int64_t(len) * 48 > kPrefetchBytes ? kPrefetchAhead : 0;
  vecCplxMulAddKernelAvx(a, b, dst, len, ahead, ahead, ahead);
}

FftStatus vecCplxMulAddAvx(const double* a, const double* b, double* dst, int32_t len)
{
  // The kernel runs only when the check answers kFftOk; any other status is returned unchanged and
  // nothing is written.
  FftStatus status = vecCplxCheck(a, b, dst, len);
  if (status == kFftOk)
    vecCplxMulAddPrefetchAvx(a, b, dst, len);
  return status;
}

FftStatus vecCplxMulAvx(const double* a, const double* b, double* dst, int32_t len)
{
  FftStatus status = vecCplxCheck(a, b, dst, len);
  if (status != kFftOk)
    return status;
  int32_t k = 0;
  // Each step handles two values; an odd len leaves one for the single store below.
  for (; k + 2 <= len; k += 2) {
    __m128d r0 = cplxMul(_mm_loadu_pd(a + 2 * k), _mm_loadu_pd(b + 2 * k));
    __m128d r1 = cplxMul(_mm_loadu_pd(a + 2 * k + 2), _mm_loadu_pd(b + 2 * k + 2));
    _mm_storeu_pd(dst + 2 * k, r0);
    _mm_storeu_pd(dst + 2 * k + 2, r1);
  }
  if (k < len)
    _mm_storeu_pd(dst + 2 * k, cplxMul(_mm_loadu_pd(a + 2 * k), _mm_loadu_pd(b + 2 * k)));
  return kFftOk;
}

void vecMulCLoopAvx(double* p, int32_t n, double factor)
{
  const uintptr_t address = reinterpret_cast<uintptr_t>(p);
  // This counts the doubles up to the next 32-byte boundary: an address offset of 8 gives (32 - 8)
  // & 31 = 24 bytes, or 3 doubles. An aligned p gives 0.
  const int32_t head = int32_t(((32 - (address & 31)) & 31) / 8);
  int32_t i = 0;
  // The vector loop runs only for an 8-byte aligned p, whose head is then whole doubles, and only
  // when at least one 16-double block follows the head. All other cases, and the remainder, are
  // scaled one double at a time.
  if (n >= 16 && (address & 7) == 0 && n >= head + 16) {
    for (; i < head; ++i)
      p[i] *= factor;
    const __m256d f = _mm256_set1_pd(factor);
    for (; i + 16 <= n; i += 16)
      for (int j = 0; j < 16; j += 4)
        _mm256_storeu_pd(p + i + j, _mm256_mul_pd(_mm256_loadu_pd(p + i + j), f));
  }
  for (; i < n; ++i)
    p[i] *= factor;
}

} // namespace zan
