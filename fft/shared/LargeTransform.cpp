// The large-size complex transform: N = Q R values as Q blocks of R. The whole
// array is bit-reversed into the destination (by tiles of T x T values above
// the build's limit), every block gets its R-point transform in place (the
// in-place kernels, or one more level of this split), and batches of C columns
// are gathered into the work buffer for the Q-point column transforms (the
// outer radix passes), then scattered back. Between the steps the data stays
// in the build's split layout; only the scatter of level 0 interleaves it.

#include "fft/FftCplx.h"
#include "fft/FftLarge.h"
#include "fft/FftMemory.h"
#include "fft/FftVector.h"
#include "fft/shared/BuildParams.h"

namespace zan {

using namespace fftparams;

namespace {

int32_t outerOrder(int32_t m)
{
  return kSplitOuter[m - kSplitFirstOrder];
}

int32_t gatherOrder(int32_t m)
{
  return kSplitGather[m - kSplitFirstOrder];
}

// In-place tiled bit reversal: tile k and its partner at table[k] are gathered,
// reversed inside and exchanged in one visit; self-partnered tiles go back to
// where they came from.
void tiledInPlace(double* data, int32_t m, const uint32_t* table, double* work)
{
  const int64_t side = int64_t(1) << kTileOrder, tile = side * side;
  const int64_t stride = (int64_t(1) << m) / side, count = stride / side;
  const uint32_t* pairs = table + count;
  double* first = work;
  double* second = work + 2 * tile;
  for (int64_t k = 0; k < count; ++k) {
    const int64_t at = side * k, partner = table[k];
    if (partner < at)
      continue;
    ZAN_FFT_FN(fftGatherBlock)(data + 2 * at, first, stride, side, int32_t(side));
    ZAN_FFT_FN(fftBitRevBlock)(first, tile, pairs);
    if (partner == at) {
      ZAN_FFT_FN(fftScatterBlock)(data + 2 * at, first, stride, side, int32_t(side), 0);
      continue;
    }
    ZAN_FFT_FN(fftGatherBlock)(data + 2 * partner, second, stride, side, int32_t(side));
    ZAN_FFT_FN(fftBitRevBlock)(second, tile, pairs);
    ZAN_FFT_FN(fftScatterBlock)(data + 2 * partner, first, stride, side, int32_t(side), 0);
    ZAN_FFT_FN(fftScatterBlock)(data + 2 * at, second, stride, side, int32_t(side), 0);
  }
}

// Tile k of dst is tile table[k] of src, reversed inside.
void tiledCopy(const double* src, double* dst, int32_t m, const uint32_t* table, double* work)
{
  const int64_t side = int64_t(1) << kTileOrder, tile = side * side;
  const int64_t stride = (int64_t(1) << m) / side, count = stride / side;
  const uint32_t* pairs = table + count;
  for (int64_t k = 0; k < count; ++k) {
    ZAN_FFT_FN(fftGatherBlock)(src + 2 * int64_t(table[k]), work, stride, side, int32_t(side));
    ZAN_FFT_FN(fftBitRevBlock)(work, tile, pairs);
    ZAN_FFT_FN(fftScatterBlock)(dst + 2 * side * k, work, stride, side, int32_t(side), 0);
  }
}

// Copies n values in chunks of at most 2^chunkOrder (vecCopy counts bytes in 32 bits).
void copyChunked(const double* src, double* dst, int64_t n, int32_t chunkOrder)
{
  const int64_t chunk = int64_t(1) << chunkOrder;
  for (int64_t at = 0; at < n; at += chunk) {
    const int64_t len = n - at < chunk ? n - at : chunk;
    ZAN_FFT_FN(vecCopy)(src + 2 * at, dst + 2 * at, int32_t(16 * len));
  }
}

// Afterwards dst[rev_m(i)] = src[i].
void bitReverse(const FftSpec* setup, const double* src, double* dst, int32_t m, double* work)
{
  const uint64_t n = uint64_t(1) << m;
  const uint32_t* table = setup->bitRev;
  const bool inPlace = src == dst;
  if (m < kTiledBitRevOrder) {
    if (inPlace) {
      ZAN_FFT_FN(fftBitRevInPlace)(dst, n, table);
    } else if (m <= kBitRevCopyMax) {
      ZAN_FFT_FN(fftBitRevCopy)(src, dst, n, table);
    } else {
      copyChunked(src, dst, int64_t(n), m);
      ZAN_FFT_FN(fftBitRevInPlace)(dst, n, table);
    }
    return;
  }
  if (!inPlace && m <= kTileCopyMax) {
    tiledCopy(src, dst, m, table, work);
    return;
  }
  if (!inPlace)
    copyChunked(src, dst, int64_t(n), kCopyChunkOrder);
  tiledInPlace(dst, m, table, work);
}

template <bool Inv>
void radix4Pass(double* batch, int32_t span, int32_t cnt, const double* tw)
{
  (Inv ? ZAN_FFT_FN(fftInvRadix4Pass) : ZAN_FFT_FN(fftFwdRadix4Pass))(batch, batch, span, cnt, tw);
}

template <bool Inv>
void radix8Pass(double* batch, int32_t span, int32_t cnt, const double* tw)
{
  (Inv ? ZAN_FFT_FN(fftInvRadix8Pass) : ZAN_FFT_FN(fftFwdRadix8Pass))(batch, batch, span, cnt, tw);
}

// Steps after the bit reversal, on data of order m at the given level: inner
// transforms of the blocks, then the column transforms batch by batch.
template <bool Inv>
void split(const FftSpec* setup, double* data, int32_t m, int32_t level, double* work)
{
  const int32_t outer = outerOrder(m), inner = m - outer;
  const int64_t blocks = int64_t(1) << outer, blockLen = int64_t(1) << inner;
  const int32_t columns = int32_t(1) << (gatherOrder(m) - outer);
  const bool scale = Inv ? setup->scaleInverse : setup->scaleForward;

  for (int64_t b = 0; b < blocks; ++b) {
    double* block = data + 2 * b * blockLen;
    if (inner > kHalfLengthMax) {
      (Inv ? ZAN_FFT_FN(fftInvLargeLevel) : ZAN_FFT_FN(fftFwdLargeLevel))(setup, block, inner, level + 1, work);
      continue;
    }
    (Inv ? ZAN_FFT_FN(fftCplxInvInPlace) : ZAN_FFT_FN(fftCplxFwdInPlace))(block, blockLen, setup->cplxTwiddles,
                                                                          work, 0);
    if (scale)
      ZAN_FFT_FN(vecScaleInPlace)(block, int32_t(2 * blockLen), setup->factor);
  }

  const double* tw = setup->levelTables[level];
  const int32_t mode = level == 0 ? 1 : 0;
  for (int64_t col0 = 0; col0 < blockLen; col0 += columns) {
    ZAN_FFT_FN(fftGatherBlock)(data + 2 * col0, work, blockLen, blocks, columns);
    int32_t cnt = int32_t(blocks), span = columns;
    for (int32_t done = 0; done < outer;) {
      const int32_t rest = outer - done;
      if (rest == 2 || rest == 4 || rest == 6) {
        cnt /= 4;
        radix4Pass<Inv>(work, span, cnt, tw);
        tw += 2 * (cnt == 1 ? 1 : 3) * int64_t(span);
        span *= 4;
        done += 2;
      } else {
        cnt /= 8;
        radix8Pass<Inv>(work, span, cnt, tw);
        tw += 2 * 7 * int64_t(span);
        span *= 8;
        done += 3;
      }
    }
    ZAN_FFT_FN(fftScatterBlock)(data + 2 * col0, work, blockLen, blocks, columns, mode);
  }
}

template <bool Inv>
void large(const FftSpec* setup, const double* src, double* dst, int32_t m, double* work)
{
  bitReverse(setup, src, dst, m, work);
  split<Inv>(setup, dst, m, 0, work);
}

} // namespace

void ZAN_FFT_FN(fftFwdLarge)(const FftSpec* setup, const double* src, double* dst, int32_t m, double* work)
{
  large<false>(setup, src, dst, m, work);
}

void ZAN_FFT_FN(fftInvLarge)(const FftSpec* setup, const double* src, double* dst, int32_t m, double* work)
{
  large<true>(setup, src, dst, m, work);
}

void ZAN_FFT_FN(fftFwdLargeLevel)(const FftSpec* setup, double* data, int32_t m, int32_t level, double* work)
{
  split<false>(setup, data, m, level, work);
}

void ZAN_FFT_FN(fftInvLargeLevel)(const FftSpec* setup, double* data, int32_t m, int32_t level, double* work)
{
  split<true>(setup, data, m, level, work);
}

} // namespace zan
