#include "Sources/Other/Raster/CurveInfo.h"

namespace zan {

CCurveRoutine CCurveInfo::chooseRoutine(int32_t count, bool thin, bool graph, bool gradient, const CBrush* pen)
{
  if (count < 2)
    return &CLinearBitmap::drawNothing;
  if (thin) {
    if (!graph)
      return &CLinearBitmap::drawPolyline;
    return gradient ? &CLinearBitmap::fillUnderCurveGradient : &CLinearBitmap::drawGraph;
  }
  if (!pen)
    return &CLinearBitmap::drawNothing;
  return graph ? &CLinearBitmap::strokeGraph : &CLinearBitmap::strokeCurve;
}

} // namespace zan
