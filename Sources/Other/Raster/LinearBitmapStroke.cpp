// The anti-aliased strokes of CLinearBitmap: stamps of a pen laid along the
// segments into the coverage buffer, then the colour blended through it.

#include "Sources/Other/Raster/LinearBitmap.h"

#include "Sources/Other/Raster/Blend.h"
#include "Sources/Other/Raster/Brush.h"
#include "Sources/Other/Raster/ClipSegment.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/CurveInfo.h"
#include "Sources/Other/Raster/GraphSamples.h"
#include "Sources/Other/Raster/Opacity.h"
#include "Sources/Other/Raster/StrokeCoverage.h"

#include <emmintrin.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace zan {

namespace {

constexpr int32_t kFixedBits = 20;
constexpr double kFixedOne = double(1 << kFixedBits);
// Segments keep this far inside their bounds, so floored corners do too.
constexpr double kStrokeEdge = 0.00001;
// Stamps per pen width along a segment: about every 27% of the width into
// the coverage buffer, every third of it straight into the pixels.
constexpr double kCoverageDensity = 3.7;
constexpr double kDirectDensity = 3.0;
// Straight into the pixels, stamps whose corner lies up to this far outside
// the clip may still reach into it.
constexpr double kDirectReach = 15.99999;

// Stamps along a segment: about every 27% (or third) of the pen width, but
// no closer than one sub-pixel step, where they would land on the same
// stamp: a pen narrower than a quarter pixel would otherwise lay up to
// millions for no visible gain.
int32_t stampCount(double length, double density, double width, uint32_t subPixelBits)
{
  // A pen of no width covers nothing wherever its stamps go.
  if (!(width > 0))
    return 1;
  double n = std::floor(length * density / width);
  const double most = std::ceil(length * double(uint32_t(1) << subPixelBits));
  if (n > most)
    n = most;
  return n >= 1 ? int32_t(n) : 1;
}

// v lies within bounds that keep it far from the 32-bit limits.
int32_t toFixed(double v)
{
  return int32_t(std::floor(v * kFixedOne));
}

// The segments of a polyline as the strokes lay them: each cut to the
// bounds, then n stamps along it from its start, and one more at the end of
// the last segment unless that one was cut away. pointAt(i) gives point i in
// the bounds' coordinates; lay(x, y, stepX, stepY, n) takes fixed point.
template <class PointAt, class Lay>
void walkSegments(int32_t count, PointAt pointAt, const CClipBounds& bounds, double density, const CBrush& pen,
                  Lay lay)
{
  for (int32_t i = 0; i + 1 < count; ++i) {
    CCurvePoint a = pointAt(i);
    CCurvePoint b = pointAt(i + 1);
    const bool last = i + 2 == count;
    if (clipSegment(bounds, a.x, a.y, b.x, b.y)) {
      if (last)
        return;
      continue;
    }
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const int32_t n = stampCount(std::sqrt(dx * dx + dy * dy), density, pen.getWidth(), pen.getSubPixelBits());
    const double step = kFixedOne / n;
    lay(toFixed(a.x), toFixed(a.y), roundClamped(dx * step, -INT32_MAX, INT32_MAX),
        roundClamped(dy * step, -INT32_MAX, INT32_MAX), n);
    if (last)
      lay(toFixed(b.x), toFixed(b.y), 0, 0, 1);
  }
}

// Bytes of d become the larger of d and s, 16 and 8 at a time where they can.
void maxBytes(uint8_t* d, const uint8_t* s, int32_t n)
{
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_max_epu8(a, b));
  }
  if (i + 8 <= n) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + i));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), _mm_max_epu8(a, b));
    i += 8;
  }
  for (; i < n; ++i)
    if (s[i] > d[i])
      d[i] = s[i];
}

// One stamp row laid on a coverage row at column x, keeping the row's
// covered span [start, end) and its bytes consistent: bytes inside the span
// hold the largest value laid there, 0 where none was.
void layStampRow(uint8_t* row, int32_t x, const uint8_t* stamp, int32_t size)
{
  uint8_t* bytes = CStrokeCoverage::bytes(row);
  const int32_t start = CStrokeCoverage::start(row);
  const int32_t end = CStrokeCoverage::end(row);
  const int32_t stop = x + size;
  if (start < 0) {
    std::memcpy(bytes + x, stamp, size_t(size));
    CStrokeCoverage::setSpan(row, x, stop);
  } else if (x >= start && stop <= end) {
    maxBytes(bytes + x, stamp, size);
  } else if (x >= start && x < end) {
    maxBytes(bytes + x, stamp, end - x);
    std::memcpy(bytes + end, stamp + (end - x), size_t(stop - end));
    CStrokeCoverage::setSpan(row, start, stop);
  } else if (x >= end) {
    std::memset(bytes + end, 0, size_t(x - end));
    std::memcpy(bytes + x, stamp, size_t(size));
    CStrokeCoverage::setSpan(row, start, stop);
  } else {
    // Every span is at least one stamp long, so the stamp ends inside it.
    assert(stop <= end);
    std::memset(bytes + x, 0, size_t(start - x));
    maxBytes(bytes + x, stamp, size);
    CStrokeCoverage::setSpan(row, x, end);
  }
}

template <class PointAt>
void stampPolyline(CStrokeCoverage& coverage, int32_t count, PointAt pointAt, const CBrush& pen, double xOrigin,
                   double yOrigin)
{
  coverage.setPen(pen.getStamps(), pen.getSize(), pen.getSubPixelBits());
  coverage.clearRows();
  if (count < 2 || !coverage.stamps)
    return;
  assert(coverage.width < CLinearBitmap::kStrokeLimit && coverage.height < CLinearBitmap::kStrokeLimit);
  // The stamp's corner, so that the disc's centre falls on the point.
  const double offset = CStrokeCoverage::kMargin - pen.getRadius();
  const double xShift = xOrigin + offset;
  const double yShift = yOrigin + offset;
  const double size = coverage.stampSize;
  const CClipBounds bounds{kStrokeEdge, kStrokeEdge, coverage.width + 2 * CStrokeCoverage::kMargin - size - kStrokeEdge,
                           coverage.height + 2 * CStrokeCoverage::kMargin - size - kStrokeEdge};
  walkSegments(
      count,
      [&](int32_t i) {
        const CCurvePoint p = pointAt(i);
        return CCurvePoint{p.x + xShift, p.y + yShift};
      },
      bounds, kCoverageDensity, pen,
      [&](int32_t x, int32_t y, int32_t stepX, int32_t stepY, int32_t n) {
        CLinearBitmap::accumulateStrokeCoverage(coverage, x, y, stepX, stepY, n);
      });
}

CPixel strokeShade(const CColor* color, uint32_t shade)
{
  return color ? color->getShade(shade) : CPixel::white();
}

} // namespace

CStrokeCoverage* CLinearBitmap::strokeCoverage()
{
  if (mWidth == 0 || mHeight == 0 || mWidth >= kStrokeLimit || mHeight >= kStrokeLimit)
    return nullptr;
  if (!mCoverage)
    mCoverage = new CStrokeCoverage;
  if (mCoverage->width != mWidth || mCoverage->height != mHeight)
    mCoverage->resize(mWidth, mHeight);
  return mCoverage;
}

void CLinearBitmap::strokePolyline(CStrokeCoverage& coverage, const CCurvePoint* points, int32_t count,
                                   const CBrush& pen, double xOrigin, double yOrigin)
{
  stampPolyline(
      coverage, count, [points](int32_t i) { return points[i]; }, pen, xOrigin, yOrigin);
}

void CLinearBitmap::accumulateStrokeCoverage(CStrokeCoverage& coverage, int32_t x, int32_t y, int32_t stepX,
                                             int32_t stepY, int32_t count)
{
  const int32_t size = int32_t(coverage.stampSize);
  // A rounded step drifts by up to half a unit per stamp, so a long segment
  // ending on the bounds could overshoot them: corners stay where the whole
  // stamp fits.
  const int64_t maxX = int64_t(coverage.width) + 2 * CStrokeCoverage::kMargin - size;
  const int64_t maxY = int64_t(coverage.height) + 2 * CStrokeCoverage::kMargin - size;
  for (int32_t t = 0; t < count; ++t) {
    const int64_t fx = x + int64_t(t) * stepX;
    const int64_t fy = y + int64_t(t) * stepY;
    const uint32_t i = uint32_t(fx >> coverage.fractionShift) & coverage.subPixelMask;
    const uint32_t j = uint32_t(fy >> coverage.fractionShift) & coverage.subPixelMask;
    int64_t px = fx >> kFixedBits;
    int64_t py = fy >> kFixedBits;
    px = px < 0 ? 0 : (px > maxX ? maxX : px);
    py = py < 0 ? 0 : (py > maxY ? maxY : py);
    const uint8_t* stamp = coverage.stamps + (size_t(j) * size * coverage.stampRowLength + size_t(i) * size);
    for (int32_t r = 0; r < size; ++r)
      layStampRow(coverage.row(int32_t(py) + r), int32_t(px), stamp + size_t(r) * coverage.stampRowLength, size);
  }
}

void CLinearBitmap::applyCoverage(const CStrokeCoverage& coverage, const CIntRect& clip, const CColor* color,
                                  uint32_t shade, double opacity)
{
  if (clip.isEmpty())
    return;
  assert(holds(clip));
  assert(coverage.width == mWidth && coverage.height == mHeight);
  const CPixel p = strokeShade(color, shade);
  const int32_t q = roundClamped(opacity * 128 * (color ? color->getOpacity() : 1.0), 0, 128);
  const int32_t margin = CStrokeCoverage::kMargin;
  for (int32_t y = clip.y; y < clip.y + clip.height; ++y) {
    const uint8_t* cover = coverage.row(y + margin);
    const int32_t start = CStrokeCoverage::start(cover);
    if (start < 0)
      continue;
    const int32_t from = std::max(start - margin, clip.x);
    const int32_t to = int32_t(std::min<int64_t>(CStrokeCoverage::end(cover) - margin, clip.right()));
    // c[x] is the coverage of pixel x.
    const uint8_t* c = CStrokeCoverage::bytes(cover) + margin;
    CPixel* d = row(y);
    for (int32_t x = from; x < to; ++x)
      if (c[x] >= 3)
        d[x] = blendPixelA(d[x], p, c[x] * q);
  }
}

void CLinearBitmap::strokeCurve(const CCurveInfo& curve, int32_t xOrigin, int32_t yOrigin, const CIntRect& clip)
{
  CStrokeCoverage* coverage = curve.pen ? strokeCoverage() : nullptr;
  if (!coverage)
    return;
  strokePolyline(*coverage, curve.points, curve.count, *curve.pen, xOrigin, yOrigin);
  applyCoverage(*coverage, clip, curve.color, curve.shade, curve.opacity);
}

void CLinearBitmap::strokeGraph(const CCurveInfo& curve, int32_t xOrigin, int32_t yOrigin, const CIntRect& clip)
{
  if (!curve.pen)
    return;
  // The pen's size as margin on both sides, so that stamps of samples just
  // outside reach in as they would from a neighbouring tile.
  const int64_t size = curve.pen->getSize();
  CGraphSpan span;
  if (!findGraphSpan(curve, xOrigin, clip.x - size, clip.right() + size - 1, span))
    return;
  CStrokeCoverage* coverage = strokeCoverage();
  if (!coverage)
    return;
  const CCurvePoint* samples = curve.points + span.first;
  const double column = double(span.column - xOrigin);
  stampPolyline(
      *coverage, span.count, [&](int32_t i) { return CCurvePoint{column + i, samples[i].y}; }, *curve.pen,
      xOrigin, yOrigin);
  applyCoverage(*coverage, clip, curve.color, curve.shade, curve.opacity);
}

void CLinearBitmap::strokePolylineDirect(const CCurvePoint* points, int32_t count, const CBrush& pen,
                                         double xOrigin, double yOrigin, const CIntRect& clip, const CColor* color,
                                         uint32_t shade, double opacity)
{
  const uint8_t* stamps = pen.getStamps();
  if (count < 2 || !stamps || clip.isEmpty() || mWidth >= kStrokeLimit || mHeight >= kStrokeLimit)
    return;
  assert(holds(clip));
  const CPixel p = strokeShade(color, shade);
  const int32_t o = opacityUnits(opacity, color ? color->getOpacity() : 1.0);
  const int32_t size = int32_t(pen.getSize());
  const uint32_t bits = pen.getSubPixelBits();
  const uint32_t rowLength = (uint32_t(1) << bits) * uint32_t(size);
  const uint32_t mask = (uint32_t(1) << bits) - 1;
  const uint32_t shift = kFixedBits - bits;
  const double xShift = xOrigin - pen.getRadius();
  const double yShift = yOrigin - pen.getRadius();
  const CClipBounds bounds{clip.x - kDirectReach, clip.y - kDirectReach, clip.right() + kDirectReach,
                           clip.bottom() + kDirectReach};
  walkSegments(
      count, [&](int32_t i) { return CCurvePoint{points[i].x + xShift, points[i].y + yShift}; }, bounds,
      kDirectDensity, pen, [&](int32_t x, int32_t y, int32_t stepX, int32_t stepY, int32_t n) {
        for (int32_t t = 0; t < n; ++t) {
          const int64_t fx = x + int64_t(t) * stepX;
          const int64_t fy = y + int64_t(t) * stepY;
          const int64_t px = fx >> kFixedBits;
          const int64_t py = fy >> kFixedBits;
          const uint8_t* stamp = stamps + (size_t((uint32_t(fy >> shift) & mask)) * size * rowLength +
                                           size_t(uint32_t(fx >> shift) & mask) * size);
          for (int32_t r = 0; r < size; ++r) {
            if (py + r < clip.y || py + r >= clip.bottom())
              continue;
            CPixel* d = row(int32_t(py + r));
            const uint8_t* s = stamp + size_t(r) * rowLength;
            for (int32_t c = 0; c < size; ++c) {
              if (px + c < clip.x || px + c >= clip.right() || s[c] == 0)
                continue;
              if (o >= kOpacityStore)
                blendPixelB(d[px + c], p, s[c], 8);
              else
                blendPixelB(d[px + c], p, s[c] * o, 23);
            }
          }
        }
      });
}

} // namespace zan
