#include "Sources/Audio/Graph/PartitionSums.h"

#include "fft/Fft.h"

namespace zan {

namespace {

constexpr int32_t kAvxBuild = 4;

// The 128-bit builds' complex product and multiply-add, value by value:
// (ar br - ai bi, ai br + ar bi) and ((dr + ar br) - ai bi, (di + ai br) + ar bi).
void sumProductsScalar(double* dst, const double* start, const double* const* x, const double* const* h,
                       int32_t count, int32_t len)
{
  for (int32_t k = 0; k < 2 * len; k += 2) {
    double re, im;
    int32_t t = 0;
    if (start) {
      re = start[k];
      im = start[k + 1];
    } else {
      const double ar = x[0][k], ai = x[0][k + 1], br = h[0][k], bi = h[0][k + 1];
      re = ar * br - ai * bi;
      im = ai * br + ar * bi;
      t = 1;
    }
    for (; t < count; ++t) {
      const double ar = x[t][k], ai = x[t][k + 1], br = h[t][k], bi = h[t][k + 1];
      re = (re + ar * br) - ai * bi;
      im = (im + ai * br) + ar * bi;
    }
    dst[k] = re;
    dst[k + 1] = im;
  }
}

} // namespace

void sumPartitionProducts(double* dst, const double* start, const double* const* x, const double* const* h,
                         int32_t count, int32_t len)
{
  if (len < 1 || (count < 1 && !start))
    return;
  if (fftBuildIndex() == kAvxBuild)
    sumPartitionProductsAvx(dst, start, x, h, count, len);
  else
    sumProductsScalar(dst, start, x, h, count, len);
}

} // namespace zan
