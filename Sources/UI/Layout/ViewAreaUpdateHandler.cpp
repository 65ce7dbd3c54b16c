#include "Sources/UI/Layout/ViewAreaUpdateHandler.h"

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Other/Raster/Opacity.h"
#include "Sources/UI/Layout/ViewAreaSolver.h"

#include <cstdio>

namespace zan {

namespace {

// Hundredths as an integer. Layout values are finite, but the cast of a
// value beyond the integer range would be undefined, so it is bounded.
int64_t hundredths(double v)
{
  const double h = roundHalfAway(v * 100.0);
  if (!(h > -9.0e18))
    return h < 0.0 ? int64_t(-9.0e18) : 0; // NaN counts as 0
  return h < 9.0e18 ? int64_t(h) : int64_t(9.0e18);
}

} // namespace

CString formatDebugRect(const CLayoutRect& rect)
{
  CString text("(");
  text.append(formatFixedPoint(hundredths(rect.x), 2)).append(" ");
  text.append(formatFixedPoint(hundredths(rect.y), 2)).append("; ");
  text.append(formatFixedPoint(hundredths(rect.width), 2)).append(" x ");
  text.append(formatFixedPoint(hundredths(rect.height), 2)).append(")");
  return text;
}

CError* CViewAreaUpdateHandler::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (!mDebug)
    return nullptr;
  const CString name = mTraceName.getNarrow();
  const CString totalText = formatDebugRect(total);
  const CString clipText = !layoutRectDiffers(clip, total) ? CString("no") : formatDebugRect(clip);
  char line[1024];
  std::snprintf(line, sizeof line, "handleViewAreaUpdate \"%s\" Total=%s Clip=%s", name.narrow(), totalText.narrow(),
                clipText.narrow());
  writeConsole(line, true);
  return nullptr;
}

CError* CViewAreaUpdateHandler::updateCompactSize()
{
  return nullptr;
}

} // namespace zan
