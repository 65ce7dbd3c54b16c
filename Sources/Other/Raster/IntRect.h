#pragma once
// Integer rectangle of the raster primitives: left, top, width, height in
// pixels, half-open (the pixels x to x + width - 1). Empty when either size is
// below 1. A plain value, no base class.

#include <algorithm>
#include <cstdint>

namespace zan {

struct CIntRect
{
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;

  bool isEmpty() const { return width < 1 || height < 1; }
  // Edges in 64 bits: x + width may pass the 32-bit range.
  int64_t right() const { return int64_t(x) + width; }
  int64_t bottom() const { return int64_t(y) + height; }

  // The common part; an empty rectangle (sizes 0) when there is none.
  CIntRect intersect(const CIntRect& other) const
  {
    const int64_t left = std::max<int64_t>(x, other.x);
    const int64_t top = std::max<int64_t>(y, other.y);
    const int64_t r = std::min(right(), other.right());
    const int64_t b = std::min(bottom(), other.bottom());
    if (r <= left || b <= top)
      return CIntRect{0, 0, 0, 0};
    return CIntRect{int32_t(left), int32_t(top), int32_t(r - left), int32_t(b - top)};
  }

  friend bool operator==(const CIntRect& p, const CIntRect& q)
  {
    return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
  }
  friend bool operator!=(const CIntRect& p, const CIntRect& q) { return !(p == q); }
};

static_assert(sizeof(CIntRect) == 16, "four 32-bit fields, nothing else");

} // namespace zan
