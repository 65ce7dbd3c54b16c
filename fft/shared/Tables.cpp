// Table builders. Every twiddle is a sine-table entry or its negation, so the
// builds agree to the bit wherever their layouts agree.

#include "fft/FftTables.h"
#include "fft/shared/BuildParams.h"
#include "fft/shared/StagePlans.h"

#include <cmath>

namespace zan {

namespace {

template <typename T>
T* alignUp64(T* p)
{
  return reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t(63));
}

// W_K^x = cos(2*pi*x/K) - i*sin(2*pi*x/K), 0 <= x < K, folded into the first
// quadrant of the sine table (stride d = 2^(L - s) for K = 2^s).
struct Twiddle
{
  double re, im;
};

Twiddle twiddle(const double* sine, int64_t quarter, int64_t d, int64_t x)
{
  if (x <= quarter)
    return {sine[(quarter - x) * d], -sine[x * d]};
  if (x <= 2 * quarter)
    return {-sine[(x - quarter) * d], -sine[(2 * quarter - x) * d]};
  if (x <= 3 * quarter)
    return {-sine[(3 * quarter - x) * d], sine[(x - 2 * quarter) * d]};
  return {sine[(x - 3 * quarter) * d], sine[(4 * quarter - x) * d]};
}

// rev steps over b bits: the next reversed index after j.
uint32_t nextReversed(uint32_t j, uint32_t half)
{
  uint32_t h = half;
  while (h && h <= j) {
    j -= h;
    h >>= 1;
  }
  return j + h;
}

#if ZAN_FFT_BUILD_AVX
constexpr int32_t kTwiddleBlock = 4;
#else
constexpr int32_t kTwiddleBlock = 2;
#endif

// Two-level recombination tables from the build's threshold on.
bool twoLevel(int32_t n)
{
  return n >= fftparams::kTwoLevelOrder;
}

// Blocks of the pairs (i, i + 1), i = 1, 3, ... < limit: cos, cos, then the
// sine part as the caller forms it.
template <typename SinePart>
double* emitPairBlocks(const double* sine, int64_t quarter, int64_t d, int64_t limit, double* dst, bool halve,
                       SinePart sinePart)
{
  for (int64_t i = 1; i < limit; i += 2) {
    double c0 = sine[(quarter - i) * d], c1 = sine[(quarter - i - 1) * d];
    *dst++ = halve ? 0.5 * c0 : c0;
    *dst++ = halve ? 0.5 * c1 : c1;
    *dst++ = sinePart(sine[i * d]);
    *dst++ = sinePart(sine[(i + 1) * d]);
  }
  return dst;
}

double* initHalfTwiddles(int32_t n, const double* sine, int32_t sineOrder, double* dst, bool recombination)
{
  int64_t quarter = int64_t(1) << (n - 2);
  int64_t d = int64_t(1) << (sineOrder - n);
  auto negated = [](double s) { return -s; };
  if (!twoLevel(n)) {
    if (recombination)
      return alignUp64(emitPairBlocks(sine, quarter, d, quarter, dst, true, [](double s) { return 0.5 - 0.5 * s; }));
    return alignUp64(emitPairBlocks(sine, quarter, d, quarter, dst, false, negated));
  }
  dst = emitPairBlocks(sine, quarter, d, 512, dst, false, negated);
  for (int64_t t = 0; t < quarter / 512; ++t) {
    *dst++ = sine[(quarter - 512 * t) * d];
    *dst++ = -sine[512 * t * d];
  }
  return alignUp64(dst);
}

} // namespace

int32_t ZAN_FFT_FN(fftCplxStagePlan)(int32_t m, int32_t* firstOrder, int32_t* radices)
{
  const fftplan::Plan plan = fftplan::planOf(m);
  *firstOrder = plan.first;
  for (int32_t i = 0; i < plan.count; ++i)
    radices[i] = plan.radices[i];
  return plan.count;
}

double* ZAN_FFT_FN(fftInitSineTable)(int32_t n, double* dst)
{
  int64_t size = int64_t(1) << n;
  double w = 6.283185307179586 / double(size);
  int64_t eighth = size / 8, quarter = size / 4;
  for (int64_t k = 0; k <= eighth; ++k)
    dst[k] = std::sin(double(k) * w);
  for (int64_t k = eighth + 1; k <= quarter; ++k)
    dst[k] = std::cos(double(quarter - k) * w);
  return alignUp64(dst + quarter + 1);
}

uint32_t* ZAN_FFT_FN(fftInitBitRevTable)(int32_t m, uint32_t* dst)
{
  if (m < 2)
    return dst;
  uint32_t count = uint32_t(1) << (m - 2);
  dst[0] = 0;
  uint32_t j = 0;
  for (uint32_t k = 1; k < count; ++k) {
    j = nextReversed(j, count / 2);
    dst[k] = 2 * j;
  }
  dst[count] = 0;
  return alignUp64(dst + count + 1);
}

uint32_t* ZAN_FFT_FN(fftInitBitRevPairs)(int32_t k, uint32_t* dst)
{
  if (k < 2)
    return dst;
  uint32_t count = uint32_t(1) << (k - 2);
  uint32_t pairs = 0;      // next word of the pair part
  uint32_t self = count;   // the self-reversed part grows down from word count - 1
  uint32_t j = 0;
  for (uint32_t i = 1; i < count; ++i) {
    j = nextReversed(j, count / 2);
    if (i < j) {
      dst[pairs++] = 4 * i;
      dst[pairs++] = 4 * j;
    } else if (i == j) {
      dst[--self] = 4 * i;
    }
  }
  dst[pairs] = 0; // pairs + 1 == self: the parts meet at this word
  dst[count] = 0;
  return alignUp64(dst + count + 1);
}

double* ZAN_FFT_FN(fftInitCplxTwiddles)(int32_t m, const double* sine, int32_t sineOrder, double* dst)
{
  if (m <= 3)
    return dst;
  int32_t done = 0, radices[16];
  int32_t stages = ZAN_FFT_FN(fftCplxStagePlan)(m, &done, radices);
  double* out = dst;
  for (int32_t st = 0; st < stages; ++st) {
    int32_t q = radices[st];
    done += q == 4 ? 2 : 3;
    int64_t size = int64_t(1) << done;
    int64_t quarter = size / 4;
    int64_t d = int64_t(1) << (sineOrder - done);
    int64_t columns = size / q;
    for (int64_t j0 = 0; j0 < columns; j0 += kTwiddleBlock) {
      for (int32_t k = 1; k < q; ++k) {
        Twiddle w[kTwiddleBlock];
        for (int32_t b = 0; b < kTwiddleBlock; ++b)
          w[b] = twiddle(sine, quarter, d, k * (j0 + b));
        for (int32_t b = 0; b < kTwiddleBlock; ++b)
          *out++ = w[b].re;
        for (int32_t b = 0; b < kTwiddleBlock; ++b)
          *out++ = w[b].im;
      }
    }
  }
  return alignUp64(dst + (int64_t(2) << m));
}

double* ZAN_FFT_FN(fftInitPostTwiddles)(int32_t n, const double* sine, int32_t sineOrder, double* dst)
{
  return initHalfTwiddles(n, sine, sineOrder, dst, true);
}

double* ZAN_FFT_FN(fftInitPreTwiddles)(int32_t n, const double* sine, int32_t sineOrder, double* dst)
{
  return initHalfTwiddles(n, sine, sineOrder, dst, false);
}

} // namespace zan
