#pragma once
// A layout rectangle in window pixels: x to the right, y downward.

namespace zan {

struct CLayoutRect
{
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;

  // Sizes below 1e-5 pixels count as no size at all.
  bool isEmpty() const { return width < 1e-5 || height < 1e-5; }
};

static_assert(sizeof(CLayoutRect) == 32, "four doubles, no base");

} // namespace zan
