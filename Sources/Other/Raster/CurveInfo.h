#pragma once
// What a view hands over to draw one curve: the points, the colour and
// opacity, the pen or the gradient values, and the routine its curve
// dispatcher chose. The record only points at the view's data; it is drawn
// into a tile with the tile's origin and clip, on that tile's render worker.
//
// A graph curve is a list of samples at consecutive integer x: sample i lies
// at floor(x of sample 0) + i; only the y values are read.

#include "Sources/Other/Raster/IntRect.h"
#include "Sources/Other/Raster/LinearBitmap.h"

#include <cstdint>

namespace zan {

class CBrush;
class CColor;

struct CCurvePoint
{
  double x;
  double y;
};

static_assert(sizeof(CCurvePoint) == 16, "f64 pairs, as the views keep them");

struct CCurveInfo
{
  // Which drawing the flags of the dispatcher ask for; fewer than 2 points,
  // or a thick curve without a pen, draw nothing.
  static CCurveRoutine chooseRoutine(int32_t count, bool thin, bool graph, bool gradient, const CBrush* pen);

  // The points shifted by the origin, within the clip (which lies inside
  // the bitmap).
  void draw(CLinearBitmap& bitmap, int32_t xOrigin, int32_t yOrigin, const CIntRect& clip) const
  {
    (bitmap.*routine)(*this, xOrigin, yOrigin, clip);
  }

  CCurveRoutine routine = &CLinearBitmap::drawNothing;
  const CCurvePoint* points = nullptr;
  // A second curve of the same length, for the fill between curves.
  const CCurvePoint* secondPoints = nullptr;
  int32_t count = 0;
  // Null draws white.
  const CColor* color = nullptr;
  // Already multiplied by the view's drawing opacity.
  double opacity = 1.0;
  // The view's area in the tile's pixels, for the gradient fill.
  double areaHeight = 0;
  double areaTop = 0;
  // Gradient factors at the area's edges and at the base line, and the base
  // line's position as a fraction of the area height.
  double g1 = 1.0;
  double g2 = 1.0;
  double g3 = 1.0;
  // 0: the gradient scales the colour; else it scales the opacity.
  uint8_t mode = 0;
  uint8_t featheredEdge = 0;
  uint8_t betweenCurves = 0;
  const CBrush* pen = nullptr;
  // 256 or more, or a colour without a ramp, means white.
  uint32_t shade = 255;
};

} // namespace zan
