#include "Sources/Other/Raster/ClipSegment.h"

#include <cmath>
#include <cstdint>

namespace zan {

namespace {

constexpr uint32_t kLeft = 8;
constexpr uint32_t kRight = 4;
constexpr uint32_t kTop = 2;
constexpr uint32_t kBottom = 1;

uint32_t xCode(const CClipBounds& b, double x)
{
  return x < b.left ? kLeft : (x > b.right ? kRight : 0);
}

uint32_t yCode(const CClipBounds& b, double y)
{
  return y < b.top ? kTop : (y > b.bottom ? kBottom : 0);
}

bool finite(double a, double b, double c, double d)
{
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

} // namespace

bool clipSegment(const CClipBounds& bounds, double& x1, double& y1, double& x2, double& y2)
{
  if (!finite(x1, y1, x2, y2))
    return true;
  double ax = x1, ay = y1, bx = x2, by = y2;
  uint32_t a = xCode(bounds, ax) | yCode(bounds, ay);
  uint32_t b = xCode(bounds, bx) | yCode(bounds, by);
  // Each pass puts one end on an edge; rounding may call for a second look
  // at the same edge, never for many.
  for (int32_t pass = 0; pass < 16; ++pass) {
    if ((a | b) == 0) {
      // Huge finite ends can overflow the slopes.
      if (!finite(ax, ay, bx, by))
        return true;
      x1 = ax, y1 = ay, x2 = bx, y2 = by;
      return false;
    }
    if (a & b)
      return true;
    const bool first = a != 0;
    const uint32_t code = first ? a : b;
    double& px = first ? ax : bx;
    double& py = first ? ay : by;
    const double ox = first ? bx : ax;
    const double oy = first ? by : ay;
    uint32_t& pc = first ? a : b;
    if (code & (kLeft | kRight)) {
      const double edge = (code & kLeft) ? bounds.left : bounds.right;
      py = py + (oy - py) * (edge - px) / (ox - px);
      px = edge;
      pc = yCode(bounds, py);
    } else {
      const double edge = (code & kTop) ? bounds.top : bounds.bottom;
      px = px + (ox - px) * (edge - py) / (oy - py);
      py = edge;
      pc = xCode(bounds, px);
    }
  }
  return true;
}

} // namespace zan
