#include "Sources/Other/Raster/ImageResampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace zan {

const CImageResampleParams CImageResampleParams::kDefault{};

namespace {

// Every buffer of a call stays below this; products are formed in 64 bits
// or in double before they are compared.
constexpr double kMaxBufferBytes = 2147483648.0;
// A band's working set stays near this many bytes.
constexpr double kBandBytes = 5500000.0;
// Floats of slack behind each buffer: the vector dot products read a row's
// zero-weight padding past the last tap.
constexpr int64_t kSlackFloats = 16;

// 16-byte aligned pool blocks; the pool block's start sits just before.
float* allocateFloats(int64_t count)
{
  void* raw = CMemPool::allocate(uint64_t(count) * sizeof(float) + 16 + sizeof(void*));
  if (!raw)
    return nullptr;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + 15) & ~uintptr_t(15);
  reinterpret_cast<void**>(start)[-1] = raw;
  float* floats = reinterpret_cast<float*>(start);
  // Zeros, never stale bits: padding is multiplied by zero weights.
  std::memset(floats, 0, size_t(count) * sizeof(float));
  return floats;
}

void freeFloats(float* floats)
{
  if (floats)
    CMemPool::free(reinterpret_cast<void**>(floats)[-1]);
}

inline uint8_t toByte(float value)
{
  // Clamp first; the conversion rounds to nearest, halves to even.
  value = std::min(std::max(value, 0.0f), 255.0f);
  return uint8_t(_mm_cvtss_si32(_mm_set_ss(value)));
}

// One weight row against the samples at d: out gets `channels` sums. The
// row is padded with zero weights to length (a multiple of 4).
template <int C>
inline void dotRow(const float* w, const float* d, int32_t length, int32_t taps, float* out)
{
  if constexpr (C != 3) {
    (void)taps;
    __m128 acc = _mm_setzero_ps();
    for (int32_t i = 0; i < length; i += 4)
      acc = _mm_add_ps(acc, _mm_mul_ps(_mm_load_ps(w + i), _mm_loadu_ps(d + i)));
    if constexpr (C == 4) {
      _mm_storeu_ps(out, acc);
    } else {
      // Lanes 0, 1 + lanes 2, 3: for two channels the pair sums.
      acc = _mm_add_ps(acc, _mm_movehl_ps(acc, acc));
      if constexpr (C == 2) {
        _mm_storel_pi(reinterpret_cast<__m64*>(out), acc);
      } else {
        acc = _mm_add_ss(acc, _mm_shuffle_ps(acc, acc, 1));
        _mm_store_ss(out, acc);
      }
    }
  } else {
    // Three channels do not fill the lanes evenly.
    (void)length;
    out[0] = out[1] = out[2] = 0;
    for (int32_t t = 0; t < taps; ++t)
      for (int32_t ch = 0; ch < 3; ++ch)
        out[ch] += w[t * 3 + ch] * d[t * 3 + ch];
  }
}

struct Pass
{
  const uint8_t* source;
  int64_t sourceStride;
  int32_t sourceWidth;
  int32_t sourceHeight;
  uint8_t* dest;
  int64_t destStride;
  int32_t destWidth;
  const CImageResampler::ContribList* vertical;
  const CImageResampler::ContribList* horizontal;
  const CImageResampler::Kernel* verticalKernel;
  const CImageResampler::Kernel* horizontalKernel;
  float* band;
  float* column;
  int64_t extendedRow;
};

template <int C>
void verticalPass(const CImageResampler& state, const Pass& p, int32_t first, int32_t rows)
{
  constexpr int32_t channels = C;
  const CImageResampler::Contribution* entries = p.vertical->entries + first;
  const int32_t lo = entries[0].tapIndex;
  const int32_t hi = entries[rows - 1].tapIndex + p.verticalKernel->taps();
  const int32_t left = p.vertical->leftExtension;
  float* out = p.band + int64_t(p.horizontal->leftExtension) * channels;
  for (int32_t x = 0; x < p.sourceWidth; ++x) {
    const uint8_t* top = p.source + int64_t(x) * channels;
    for (int32_t e = lo; e < hi; ++e) {
      const int32_t r = std::min(std::max(e - left, 0), p.sourceHeight - 1);
      const uint8_t* s = top + int64_t(r) * p.sourceStride;
      float* c = p.column + int64_t(e) * channels;
      for (int32_t ch = 0; ch < channels; ++ch)
        c[ch] = float(s[ch]);
    }
    state.dotColumns(entries, rows, out + int64_t(x) * channels, p.extendedRow);
  }
}

template <int C>
void horizontalPass(const Pass& p, int32_t firstRow, int32_t rows)
{
  constexpr int32_t channels = C;
  const CImageResampler::ContribList& list = *p.horizontal;
  const int32_t length = p.horizontalKernel->rowLength();
  const int32_t taps = p.horizontalKernel->taps();
  for (int32_t j = 0; j < rows; ++j) {
    float* row = p.band + int64_t(j) * p.extendedRow;
    float* firstPixel = row + int64_t(list.leftExtension) * channels;
    for (int32_t e = 0; e < list.leftExtension; ++e)
      std::memcpy(row + int64_t(e) * channels, firstPixel, sizeof(float) * channels);
    float* lastPixel = firstPixel + int64_t(p.sourceWidth - 1) * channels;
    for (int32_t e = 1; e <= list.rightExtension; ++e)
      std::memcpy(lastPixel + int64_t(e) * channels, lastPixel, sizeof(float) * channels);
    uint8_t* out = p.dest + int64_t(firstRow + j) * p.destStride;
    for (int32_t k = 0; k < p.destWidth; ++k, out += channels) {
      const CImageResampler::Contribution& entry = list.entries[k];
      if constexpr (C == 4) {
        __m128 acc = _mm_setzero_ps();
        const float* d = row + entry.tapOffset;
        for (int32_t i = 0; i < length; i += 4)
          acc = _mm_add_ps(acc, _mm_mul_ps(_mm_load_ps(entry.weights + i), _mm_loadu_ps(d + i)));
        acc = _mm_min_ps(_mm_max_ps(acc, _mm_setzero_ps()), _mm_set1_ps(255.0f));
        const __m128i words = _mm_cvtps_epi32(acc);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, words), words);
        const int32_t packed = _mm_cvtsi128_si32(bytes);
        std::memcpy(out, &packed, 4);
      } else {
        float values[4];
        dotRow<C>(entry.weights, row + entry.tapOffset, length, taps, values);
        for (int32_t ch = 0; ch < channels; ++ch)
          out[ch] = toByte(values[ch]);
      }
    }
  }
}

template <int C>
void dotEntries(const CImageResampler::Contribution* entries, int32_t count, const float* base, int32_t length,
                int32_t taps, float* out, int64_t outStride)
{
  for (int32_t j = 0; j < count; ++j, out += outStride)
    dotRow<C>(entries[j].weights, base + entries[j].tapOffset, length, taps, out);
}

template <int C>
void runBands(const CImageResampler& state, const Pass& p, int32_t destHeight, int32_t bandRows)
{
  for (int32_t first = 0; first < destHeight; first += bandRows) {
    const int32_t rows = std::min(bandRows, destHeight - first);
    verticalPass<C>(state, p, first, rows);
    horizontalPass<C>(p, first, rows);
  }
}

} // namespace

// ---- Kernel ----

CImageResampler::Kernel::~Kernel()
{
  release();
}

void CImageResampler::Kernel::release()
{
  for (float*& block : mBlocks) {
    freeFloats(block);
    block = nullptr;
  }
  std::fill(std::begin(mCache), std::end(mCache), nullptr);
  mBlock = 0;
  mUsed = 0;
}

uint64_t CImageResampler::Kernel::blockBytes(double radius, double step, int32_t channels)
{
  const double f = step > 1 ? 1 / step : 1;
  const double taps = 2 * std::ceil(radius / f);
  const double length = std::ceil(taps * channels / 4) * 4;
  const double bytes = double(kBlockRows) * length * sizeof(float);
  return bytes < kMaxBufferBytes ? uint64_t(bytes) : uint64_t(kMaxBufferBytes) + 1;
}

bool CImageResampler::Kernel::setup(double radius, double step, int32_t channels)
{
  if (radius == mRadius && step == mStep && channels == mChannels)
    return false;
  release();
  const double f = step > 1 ? 1 / step : 1;
  mPiF = M_PI * f;
  mPiFOverR = mPiF / radius;
  mSupport = radius / f;
  mHalfWidth = int32_t(std::ceil(radius / f));
  mTaps = 2 * mHalfWidth;
  mRowLength = (mTaps * channels + 3) & ~3;
  mChannels = channels;
  mRadius = radius;
  mStep = step;
  return true;
}

const float* CImageResampler::Kernel::getWeights(double fraction)
{
  const int32_t i = std::min(std::max(int32_t(fraction * kFractions + 0.5), 0), int32_t(kFractions));
  if (mCache[i])
    return mCache[i];
  if (mUsed == kBlockRows) {
    ++mBlock;
    mUsed = 0;
  }
  // 1001 rows fit the four blocks; the assert guards that arithmetic.
  assert(mBlock < kBlocks);
  if (!mBlocks[mBlock]) {
    mBlocks[mBlock] = allocateFloats(int64_t(kBlockRows) * mRowLength);
    if (!mBlocks[mBlock])
      return nullptr;
  }
  float* row = mBlocks[mBlock] + int64_t(mUsed++) * mRowLength;
  computeWeights(row, 1.0 - double(i) / kFractions);
  if (mChannels > 1) {
    for (int32_t t = mTaps - 1; t >= 0; --t)
      for (int32_t ch = mChannels - 1; ch >= 0; --ch)
        row[t * mChannels + ch] = row[t];
  }
  for (int32_t k = mTaps * mChannels; k < mRowLength; ++k)
    row[k] = 0;
  mCache[i] = row;
  return row;
}

void CImageResampler::Kernel::computeWeights(float* row, double position) const
{
  // Twice over the taps: the sum first, then the normalised weights, all in
  // double until they are stored.
  const double x0 = position - mHalfWidth;
  double sum = 0;
  for (int pass = 0; pass < 2; ++pass) {
    const double scale = pass == 0 ? 0.0 : (sum != 0 ? 1 / sum : 0.0);
    // sin(n a) by the two-term recurrence from the first tap on, for the
    // sinc (a) and its window (b).
    const double twoCosA = 2 * std::cos(mPiF);
    const double twoCosB = 2 * std::cos(mPiFOverR);
    double sinA = std::sin(mPiF * x0);
    double sinAPrev = std::sin(mPiF * (x0 - 1));
    double sinB = std::sin(mPiFOverR * x0);
    double sinBPrev = std::sin(mPiFOverR * (x0 - 1));
    for (int32_t t = 0; t < mTaps; ++t) {
      const double x = x0 + t;
      double w;
      if (std::fabs(x) > mSupport)
        w = 0;
      else if (std::fabs(x) < 2.3e-13)
        w = mPiF * mPiFOverR;
      else
        w = sinA * sinB / (x * x);
      if (pass == 0)
        sum += w;
      else
        row[t] = float(w * scale);
      const double nextA = twoCosA * sinA - sinAPrev;
      sinAPrev = sinA;
      sinA = nextA;
      const double nextB = twoCosB * sinB - sinBPrev;
      sinBPrev = sinB;
      sinB = nextB;
    }
  }
}

// ---- Contributions ----

CImageResampler::ContribList::~ContribList()
{
  if (entries)
    CMemPool::free(entries);
}

void CImageResampler::ContribList::extensions(double sourceSize, double count, double halfWidth, double step,
                                              double origin, double& left, double& right)
{
  const double last = (count - 1) * step + origin;
  left = std::max(0.0, halfWidth - std::floor(origin) - 1);
  right = std::max(0.0, halfWidth - sourceSize + std::floor(last) + 1);
}

bool CImageResampler::ContribList::build(int32_t sourceSize, int32_t newCount, Kernel& kernel, double origin,
                                         bool force)
{
  if (!force && entries && sourceSize == mSourceSize && newCount == count && origin == mOrigin && &kernel == mKernel)
    return true;
  mSourceSize = -1;
  if (newCount > mCapacity) {
    auto* grown = static_cast<Contribution*>(CMemPool::allocate(uint64_t(newCount) * sizeof(Contribution)));
    if (!grown)
      return false;
    if (entries)
      CMemPool::free(entries);
    entries = grown;
    mCapacity = newCount;
  }
  const double step = kernel.step();
  const int32_t h = kernel.halfWidth();
  double left = 0;
  double right = 0;
  extensions(sourceSize, newCount, h, step, origin, left, right);
  leftExtension = int32_t(left);
  rightExtension = int32_t(right);
  for (int32_t k = 0; k < newCount; ++k) {
    const double q = step * k + origin;
    const double whole = std::floor(q);
    const float* weights = kernel.getWeights(q - whole);
    if (!weights)
      return false;
    entries[k].weights = weights;
    entries[k].tapIndex = int32_t(whole) - (h - 1) + leftExtension;
    entries[k].tapOffset = entries[k].tapIndex * kernel.channels();
  }
  count = newCount;
  mSourceSize = sourceSize;
  mOrigin = origin;
  mKernel = &kernel;
  return true;
}

// ---- Resampler ----

CImageResampler::~CImageResampler()
{
  freeFloats(mBand);
  freeFloats(mColumn);
}

bool CImageResampler::growBuffer(float*& buffer, int64_t& capacity, int64_t floats)
{
  if (floats <= capacity)
    return true;
  float* grown = allocateFloats(floats);
  if (!grown)
    return false;
  freeFloats(buffer);
  buffer = grown;
  capacity = floats;
  return true;
}

void CImageResampler::dotColumns(const Contribution* entries, int32_t count, float* out, int64_t outStride) const
{
  dotColumnsAt(entries, count, 0, out, outStride);
}

void CImageResampler::dotColumnsAt(const Contribution* entries, int32_t count, int64_t byteOffset, float* out,
                                   int64_t outStride) const
{
  const float* base = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(mColumn) + byteOffset);
  const int32_t length = mVerticalKernel->rowLength();
  const int32_t taps = mVerticalKernel->taps();
  switch (mChannels) {
  case 1: dotEntries<1>(entries, count, base, length, taps, out, outStride); break;
  case 2: dotEntries<2>(entries, count, base, length, taps, out, outStride); break;
  case 3: dotEntries<3>(entries, count, base, length, taps, out, outStride); break;
  default: dotEntries<4>(entries, count, base, length, taps, out, outStride); break;
  }
}

int32_t CImageResampler::resample(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* dest,
                                  int32_t destWidth, int32_t destHeight, int32_t channels,
                                  const CImageResampleParams* params)
{
  if (!source || !dest || source == dest || sourceWidth < 0 || sourceHeight < 0 || destWidth <= 0 ||
      destHeight <= 0 || channels < 1 || channels > 4)
    return 0;
  const CImageResampleParams& p = params ? *params : CImageResampleParams::kDefault;
  if (!(p.radius >= 2.0) || !std::isfinite(p.radius))
    return 0;

  const int64_t destStride = p.destStride > 0 ? p.destStride : int64_t(channels) * destWidth;
  if (double(destStride) * (destHeight - 1) + double(channels) * destWidth > kMaxBufferBytes)
    return 0;
  if (sourceWidth == 0 || sourceHeight == 0) {
    for (int32_t y = 0; y < destHeight; ++y)
      std::memset(dest + y * destStride, 0, size_t(channels) * size_t(destWidth));
    return destHeight;
  }
  const int64_t sourceStride = p.sourceStride > 0 ? p.sourceStride : int64_t(channels) * sourceWidth;
  if (double(sourceStride) * (sourceHeight - 1) + double(channels) * sourceWidth > kMaxBufferBytes)
    return 0;

  // A step of 0 or more centres destination pixel 0; a negative one is
  // taken as given, origin and all.
  double xStep = p.xStep;
  double yStep = p.yStep;
  double xOrigin = p.xOrigin;
  double yOrigin = p.yOrigin;
  if (xStep == 0)
    xStep = double(sourceWidth) / destWidth;
  if (yStep == 0)
    yStep = double(sourceHeight) / destHeight;
  if (xStep > 0)
    xOrigin += -0.5 + xStep * 0.5;
  else
    xStep = -xStep;
  if (yStep > 0)
    yOrigin += -0.5 + yStep * 0.5;
  else
    yStep = -yStep;
  if (!std::isfinite(xStep) || !std::isfinite(yStep) || !std::isfinite(xOrigin) || !std::isfinite(yOrigin))
    return 0;

  // Every buffer the call would need, in double, before anything changes.
  if (Kernel::blockBytes(p.radius, yStep, channels) > uint64_t(kMaxBufferBytes) ||
      Kernel::blockBytes(p.radius, xStep, channels) > uint64_t(kMaxBufferBytes))
    return 0;
  const double yHalf = std::ceil(p.radius / (yStep > 1 ? 1 / yStep : 1));
  const double xHalf = std::ceil(p.radius / (xStep > 1 ? 1 / xStep : 1));
  double top = 0, bottom = 0, left = 0, right = 0;
  ContribList::extensions(sourceHeight, destHeight, yHalf, yStep, yOrigin, top, bottom);
  ContribList::extensions(sourceWidth, destWidth, xHalf, xStep, xOrigin, left, right);
  const double extendedHeight = top + sourceHeight + bottom;
  const double extendedRow = (left + sourceWidth + right) * channels;
  const double columnFloats = std::max(extendedHeight * channels, double(destWidth) * channels) + kSlackFloats;
  double bandRows = std::floor(double(destHeight) * kBandBytes /
                               (double(sourceStride) * sourceHeight + 1 + 4 * double(destHeight) * extendedRow));
  bandRows = std::min(std::max(bandRows, 8.0), double(destHeight));
  const double bandFloats = bandRows * extendedRow + kSlackFloats;
  if (columnFloats * sizeof(float) > kMaxBufferBytes || bandFloats * sizeof(float) > kMaxBufferBytes ||
      double(destHeight) * sizeof(Contribution) > kMaxBufferBytes ||
      double(destWidth) * sizeof(Contribution) > kMaxBufferBytes)
    return 0;

  const bool verticalRebuilt = mVertical.setup(p.radius, yStep, channels);
  Kernel* horizontalKernel = &mVertical;
  bool horizontalRebuilt = verticalRebuilt;
  if (xStep != yStep) {
    horizontalKernel = &mHorizontal;
    horizontalRebuilt = mHorizontal.setup(p.radius, xStep, channels);
  }
  mVerticalKernel = &mVertical;
  mChannels = channels;
  if (!mVerticalList.build(sourceHeight, destHeight, mVertical, yOrigin, verticalRebuilt) ||
      !mHorizontalList.build(sourceWidth, destWidth, *horizontalKernel, xOrigin, horizontalRebuilt))
    return 0;
  if (!growBuffer(mColumn, mColumnFloats, int64_t(columnFloats)) ||
      !growBuffer(mBand, mBandFloats, int64_t(bandFloats)))
    return 0;

  Pass pass{source, sourceStride, sourceWidth, sourceHeight, dest, destStride, destWidth, &mVerticalList,
            &mHorizontalList, &mVertical, horizontalKernel, mBand, mColumn, int64_t(extendedRow)};
  const int32_t rows = int32_t(bandRows);
  switch (channels) {
  case 1: runBands<1>(*this, pass, destHeight, rows); break;
  case 2: runBands<2>(*this, pass, destHeight, rows); break;
  case 3: runBands<3>(*this, pass, destHeight, rows); break;
  default: runBands<4>(*this, pass, destHeight, rows); break;
  }
  return destHeight;
}

} // namespace zan
