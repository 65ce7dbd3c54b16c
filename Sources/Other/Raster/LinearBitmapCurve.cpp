// The aliased curve routines of CLinearBitmap: the one-pixel polyline, the
// one-pixel graph line and the gradient fill under graph curves. They draw
// the curve's colour without its own opacity.

#include "Sources/Other/Raster/LinearBitmap.h"

#include "Sources/Other/Raster/Blend.h"
#include "Sources/Other/Raster/ClipSegment.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/CurveInfo.h"
#include "Sources/Other/Raster/GraphSamples.h"
#include "Sources/Other/Raster/Opacity.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace zan {

namespace {

// Segment ends keep this far inside the clip, so their floors do too.
constexpr double kCurveEdge = 0.00001;
// Largest factor of the fills (the blends take factors below 32768).
constexpr int32_t kFillMax = 32767;

CPixel curveShade(const CCurveInfo& curve)
{
  return curve.color ? curve.color->getShade(curve.shade) : CPixel::white();
}

struct CRows
{
  int64_t from;
  int64_t to; // exclusive
};

// Rows [from, to) cut to the clip's rows.
CRows cutRows(int64_t from, int64_t to, const CIntRect& clip)
{
  return CRows{std::max<int64_t>(from, clip.y), std::min<int64_t>(to, clip.bottom())};
}

} // namespace

void CLinearBitmap::drawNothing(const CCurveInfo&, int32_t, int32_t, const CIntRect&) {}

void CLinearBitmap::drawPolyline(const CCurveInfo& curve, int32_t xOrigin, int32_t yOrigin, const CIntRect& clip)
{
  if (curve.count < 2 || !curve.points || clip.isEmpty())
    return;
  assert(holds(clip));
  const CPixel p = curveShade(curve);
  const int32_t o = opacityUnits(curve.opacity);
  const CClipBounds bounds{clip.x + kCurveEdge, clip.y + kCurveEdge, clip.right() - kCurveEdge, clip.bottom() - kCurveEdge};
  for (int32_t i = 0; i + 1 < curve.count; ++i) {
    double x1 = curve.points[i].x + xOrigin;
    double y1 = curve.points[i].y + yOrigin;
    double x2 = curve.points[i + 1].x + xOrigin;
    double y2 = curve.points[i + 1].y + yOrigin;
    if (clipSegment(bounds, x1, y1, x2, y2))
      continue;
    const int32_t ax = int32_t(std::floor(x1));
    const int32_t ay = int32_t(std::floor(y1));
    const int32_t bx = int32_t(std::floor(x2));
    const int32_t by = int32_t(std::floor(y2));
    if (o >= kOpacityStore)
      drawLine(ax, ay, bx, by, p.r, p.g, p.b);
    else
      drawLineBlend(ax, ay, bx, by, p.r, p.g, p.b, o);
    // The line leaves its end pixel to the next segment; the last has none.
    if (i + 2 == curve.count) {
      CPixel& d = row(by)[bx];
      if (o >= kOpacityStore) {
        d.r = p.r;
        d.g = p.g;
        d.b = p.b;
      } else {
        blendPixelB(d, p, o);
      }
    }
  }
}

void CLinearBitmap::drawGraph(const CCurveInfo& curve, int32_t xOrigin, int32_t yOrigin, const CIntRect& clip)
{
  // One column left of the clip joins the first visible one; one right of
  // it gives the last visible one its next value.
  CGraphSpan span;
  if (clip.isEmpty() || !findGraphSpan(curve, xOrigin, int64_t(clip.x) - 1, clip.right(), span))
    return;
  assert(holds(clip));
  const CPixel p = curveShade(curve);
  const int32_t o = opacityUnits(curve.opacity);
  CGraphRuns runs(curve.points + span.first, span.count, yOrigin);
  for (int32_t i = 0; i < span.count; ++i) {
    int32_t value, top, length;
    runs.column(i, value, top, length);
    const int64_t x = span.column + i;
    if (x < clip.x || x >= clip.right())
      continue;
    const CRows rows = cutRows(top, int64_t(top) + length, clip);
    if (rows.from < rows.to)
      drawVLine(int32_t(x), int32_t(rows.from), int32_t(rows.to - 1), p.r, p.g, p.b, o);
  }
}

void CLinearBitmap::fillUnderCurveGradient(const CCurveInfo& curve, int32_t xOrigin, int32_t yOrigin,
                                           const CIntRect& clip)
{
  CGraphSpan span;
  if (clip.isEmpty() || !findGraphSpan(curve, xOrigin, int64_t(clip.x) - 1, clip.right(), span))
    return;
  assert(holds(clip));
  const CPixel p = curveShade(curve);
  const bool colorMode = curve.mode == 0;
  const bool between = curve.betweenCurves && curve.secondPoints;

  // The base line and the factor per row: g1 at the area's top edge, g2 at
  // the base line, g1 again at the bottom edge. Both are taken from the
  // bitmap row, not the clip row, so that tiles of one curve agree.
  const double g1 = curve.g1;
  const double g2 = curve.g2;
  const double g3 = curve.g3;
  const double areaHeight = curve.areaHeight;
  const int64_t baseRow = roundClamped(double(yOrigin) + curve.areaTop + areaHeight * g3, -(1 << 24), 1 << 24);
  const double sa = g3 > 0 ? (g2 - g1) / (areaHeight * g3) : 0;
  const double sb = g3 < 1 ? (g1 - g2) / ((1 - g3) * areaHeight) : 0;
  uint32_t* weights = reserveRowTable(uint32_t(clip.height));
  // Mode 0 keeps a pixel per row in the same table.
  CPixel* shades = reinterpret_cast<CPixel*>(weights);
  for (int32_t r = 0; r < clip.height; ++r) {
    const int64_t fromBase = clip.y + r - baseRow;
    const double f = g2 + double(fromBase) * (fromBase < 0 ? sa : sb);
    if (colorMode)
      shades[r] = CPixel::opaque(uint8_t(roundClamped(f * p.r, 0, 255)), uint8_t(roundClamped(f * p.g, 0, 255)),
                                 uint8_t(roundClamped(f * p.b, 0, 255)));
    else
      weights[r] = uint32_t(roundClamped(f * curve.opacity * kOpacityOne, 0, kFillMax));
  }
  const int32_t fill = roundClamped(curve.opacity * kOpacityOne, 0, kFillMax);
  const int32_t edge = colorMode ? fill : kFillMax;

  // Form A of P at the table's weight scaled by k(i) = (o + i x dO) (15
  // fraction bits), rows [from, to) of column x.
  const auto weightedColumn = [&](int32_t x, const CRows& rows, int32_t o, int32_t dO) {
    for (int64_t y = rows.from; y < rows.to; ++y) {
      const int64_t k = (int64_t(weights[y - clip.y]) * (o + (y - rows.from) * dO)) >> 15;
      CPixel& d = row(int32_t(y))[x];
      d = blendPixelA(d, p, int32_t(k));
    }
  };

  CGraphRuns runs(curve.points + span.first, span.count, yOrigin);
  CGraphRuns secondRuns(between ? curve.secondPoints + span.first : curve.points + span.first, span.count, yOrigin);
  for (int32_t i = 0; i < span.count; ++i) {
    int32_t value, top, length;
    runs.column(i, value, top, length);
    int32_t value2 = 0, top2 = 0, length2 = 0;
    if (between)
      secondRuns.column(i, value2, top2, length2);
    const int64_t x64 = span.column + i;
    if (x64 < clip.x || x64 >= clip.right())
      continue;
    const int32_t x = int32_t(x64);

    if (curve.featheredEdge) {
      // The curve's own run, one pixel longer, fading toward the fill.
      const int64_t featherTop = value < baseRow ? int64_t(top) - 1 : top;
      const int64_t featherLength = int64_t(length) + 1;
      const int32_t step = int32_t(edge / featherLength);
      const bool fadeIn = featherTop < baseRow;
      const CRows rows = cutRows(featherTop, featherTop + featherLength, clip);
      if (rows.from < rows.to) {
        const int32_t dO = fadeIn ? step : -step;
        const int32_t o = int32_t((fadeIn ? 0 : edge) + (rows.from - featherTop) * dO);
        if (colorMode)
          columnPixelRamp(x, int32_t(rows.from), int32_t(rows.to), shades + (rows.from - clip.y), o, dO);
        else
          weightedColumn(x, rows, o, dO);
      }
    }

    if (!between) {
      CRows rows;
      if (colorMode)
        rows = cutRows(int64_t(top) + length, clip.bottom(), clip);
      else if (top < baseRow)
        rows = cutRows(int64_t(top) + length, baseRow + 1, clip);
      else
        rows = cutRows(baseRow, int64_t(top) + 1, clip);
      if (rows.from >= rows.to)
        continue;
      if (colorMode)
        columnPixels(x, int32_t(rows.from), int32_t(rows.to), shades + (rows.from - clip.y), fill);
      else
        weightedColumn(x, rows, kOpacityOne, 0);
      continue;
    }

    // Between the curves: from below the upper run's top to the lower run's
    // end; the first curve is the upper one on a tie.
    const bool firstUpper = top <= top2;
    const int64_t upper = firstUpper ? top : top2;
    const int64_t lowerEnd = firstUpper ? int64_t(top2) + length2 : int64_t(top) + length;
    const CRows rows = cutRows(upper + 1, lowerEnd, clip);
    if (rows.from >= rows.to)
      continue;
    if (colorMode) {
      columnPixels(x, int32_t(rows.from), int32_t(rows.to), shades + (rows.from - clip.y), fill);
      continue;
    }
    // g2 on the first curve's side, g1 on the second's.
    const double from = firstUpper ? g2 : g1;
    const double to = firstUpper ? g1 : g2;
    const double step = (to - from) / double(std::max<int64_t>(lowerEnd - upper - 2, 1));
    const int32_t k0 = roundClamped((from + double(rows.from - upper - 1) * step) * fill, 0, kFillMax);
    const int32_t k1 = roundClamped((from + double(rows.to - upper - 1) * step) * fill, 0, kFillMax);
    columnLinearRamp(x, int32_t(rows.from), int32_t(rows.to), p.r, p.g, p.b, k0, k1);
  }
}

} // namespace zan
