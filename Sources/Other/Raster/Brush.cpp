#include "Sources/Other/Raster/Brush.h"

#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"
#include "Sources/Other/Raster/Opacity.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace zan {

namespace {

constexpr int32_t kSampleLines = 40;
constexpr double kLineSpacing = 0.025;
// 255 / 40: a pixel whose 40 chords are all whole is 255.
constexpr double kCoverageScale = 6.375;

} // namespace

void CBrush::buildStamp(uint8_t* stamp, uint32_t rowStride, uint32_t size, double cx, double cy, double r)
{
  const double r2 = r * r;
  double half[kSampleLines];
  for (uint32_t y = 0; y < size; ++y) {
    // The chords of one pixel row do not depend on x.
    for (int32_t m = 0; m < kSampleLines; ++m) {
      const double dy = double(y) + 0.0125 + kLineSpacing * m - cy;
      half[m] = dy * dy < r2 ? std::sqrt(r2 - dy * dy) : -1;
    }
    uint8_t* out = stamp + size_t(y) * rowStride;
    for (uint32_t x = 0; x < size; ++x) {
      double sum = 0;
      for (int32_t m = 0; m < kSampleLines; ++m) {
        if (half[m] < 0)
          continue;
        const double from = std::fmax(double(x), cx - half[m]);
        const double to = std::fmin(double(x) + 1, cx + half[m]);
        if (to > from)
          sum += to - from;
      }
      out[x] = uint8_t(roundClamped(sum * kCoverageScale, 0, 255));
    }
  }
}

void CBrush::build(uint32_t subPixelBits, double width)
{
  assert(subPixelBits <= kMaxSubPixelBits);
  clear();
  const double w = width >= 0 ? width : 0;
  const double c = std::ceil(1 + w);
  const uint32_t s = c <= double(kMaxSize) ? uint32_t(c) : kMaxSize;
  const double r = c <= double(kMaxSize) ? w / 2 : 7.5;
  const uint32_t n = uint32_t(1) << subPixelBits;
  const uint32_t rowStride = n * s;
  mStamps.setSize(stampBytes(s, subPixelBits));
  for (uint32_t j = 0; j < n; ++j)
    for (uint32_t i = 0; i < n; ++i)
      buildStamp(mStamps.data() + size_t(j) * s * rowStride + size_t(i) * s, rowStride, s, r + double(i) / n,
                 r + double(j) / n, r);
  mRadius = r - 0.5;
  mWidth = width;
  mSize = s;
  mSubPixelBits = subPixelBits;
}

void CBrush::clear()
{
  mStamps.setSize(0);
  mExternal = nullptr;
  mRadius = 0;
  mWidth = 0;
  mSize = 0;
  mSubPixelBits = 0;
}

const uint8_t* CBrush::getStamps() const
{
  if (mExternal)
    return mExternal;
  return mStamps.size() ? mStamps.data() : nullptr;
}

CError* CBrush::read(CInputStream& stream)
{
  clear();
  double radius = 0;
  double width = 0;
  uint32_t size = 0;
  uint32_t bits = 0;
  if (CError* e = stream.readValue(radius))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readValue(width))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readValue(size))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.readValue(bits))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // A stroke indexes the stamps by these two, so they must describe the
  // block exactly before any stamp is used.
  if (size < 1 || size > kMaxSize)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CBrush_read_Size Pen size %1 is not 1 to 16.",
                         CString::fromInt64(size));
  if (bits > kMaxSubPixelBits)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CBrush_read_Bits Pen sub-pixel bits %1 are not 0 to 8.",
                         CString::fromInt64(bits));
  // Strokes place the stamps by the radius and count them by the width, so
  // both must be what a pen of this size is built from: a disc that fits the
  // stamp, and a width of 0 to s - 1 (any from 15 up for the largest pen,
  // whose disc stops at 15 pixels).
  const bool widthFits = std::isfinite(width) && width >= 0 && (width <= double(size) - 1 || size == kMaxSize);
  const bool radiusFits = std::isfinite(radius) && radius >= -0.5 && radius <= (double(size) - 1) / 2;
  if (!widthFits || !radiusFits)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CBrush_read_Fit Pen radius and width do not fit a pen of size %1.",
                         CString::fromInt64(size));
  const uint32_t expected = stampBytes(size, bits);
  uint32_t count = 0;
  const uint8_t* at = stream.getData();
  if (at) {
    // The skip proves that the counted bytes lie in the stream's memory.
    if (CError* e = stream.skipBuffer())
      return ZAN_ERROR_PASS(e, gEmptyString);
    std::memcpy(&count, at, sizeof(count));
  } else if (CError* e = stream.readValue(count)) {
    return ZAN_ERROR_PASS(e, gEmptyString);
  }
  if (count != expected)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CBrush_read_Count Pen stamps of %1 bytes, not %2.",
                         CString::fromInt64(count), CString::fromInt64(expected));
  if (at) {
    mExternal = at + sizeof(count);
  } else {
    mStamps.setSize(count);
    if (CError* e = stream.read(mStamps.data(), int32_t(count))) {
      mStamps.setSize(0);
      return ZAN_ERROR_PASS(e, gEmptyString);
    }
  }
  mRadius = radius;
  mWidth = width;
  mSize = size;
  mSubPixelBits = bits;
  return nullptr;
}

CError* CBrush::write(COutputStream& stream) const
{
  const uint32_t count = mSize ? getStampBytes() : 0;
  if (CError* e = stream.writeValue(mRadius))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(mWidth))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(mSize))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(mSubPixelBits))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(count))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (count)
    if (CError* e = stream.write(getStamps(), int32_t(count)))
      return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace zan
