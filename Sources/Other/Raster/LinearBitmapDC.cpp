/*
 * Shows on screen the part of a dirty view rectangle that falls on this tile's bitmap. drawToView
 * intersects the dirty rectangle with the placement, widens it to the step grid, then clamps it
 * back onto the bitmap. It turns the result into a source rectangle in bitmap pixels and a
 * destination, divided by the scale unless that is 1, for the presenter.
 */
#include "Sources/Other/Raster/LinearBitmapDC.h"

#include "Sources/Other/Raster/Opacity.h"
#include "Sources/Platform/BitmapPresenter.h"

#include <algorithm>
#include <cstdint>

namespace zan {

namespace {

// Largest multiple of g not above v. Division truncates toward zero, so negative v needs the
// correction: v = -5, g = 4 gives q = -1, -4 > -5, result -8.
int64_t floorToStep(int64_t v, int64_t g)
{
  const int64_t q = v / g;
  return (q * g > v ? q - 1 : q) * g;
}

// Smallest multiple of g not below v: v = 5, g = 4 gives 8.
int64_t ceilToStep(int64_t v, int64_t g)
{
  return -floorToStep(-v, g);
}

int32_t scaledUnits(double v, double scale)
{
  return roundClamped(v / scale, INT32_MIN, INT32_MAX);
}

} // namespace

void CLinearBitmapDC::drawToView(CBitmapPresenter* presenter, const CIntRect& dirty) const
{
  const CIntRect shown = dirty.intersect(mPlacement);
  if (shown.isEmpty())
    return;
  // A step of 0 or less acts as 1, so the grid divisions never divide by zero.
  const int64_t g = mStep > 1 ? mStep : 1;
  int64_t left = floorToStep(shown.x, g);
  int64_t top = floorToStep(shown.y, g);
  int64_t right = ceilToStep(shown.right(), g);
  int64_t bottom = ceilToStep(shown.bottom(), g);
  if (!getPixels() || !presenter)
    return;
  // The grid stays on the placement when the owner keeps placements on the
  // grid; should it not, the presenter must still read only the bitmap.
  left = std::max<int64_t>(left, mPlacement.x);
  top = std::max<int64_t>(top, mPlacement.y);
  right = std::min(right, int64_t(mPlacement.x) + getWidth());
  bottom = std::min(bottom, int64_t(mPlacement.y) + getHeight());
  if (right <= left || bottom <= top)
    return;
  // Bitmap coordinates: placement x 100, left 104 gives source x 4.
  const int64_t sourceX = left - mPlacement.x;
  const int64_t sourceY = top - mPlacement.y;
  const CIntRect area{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
  const CPresentRect source{int32_t(sourceX), int32_t(sourceY), area.width, area.height};
  CPresentRect destination{area.x, area.y, area.width, area.height};
  if (mScale != 1.0)
    destination = CPresentRect{scaledUnits(area.x, mScale), scaledUnits(area.y, mScale),
                               scaledUnits(area.width, mScale), scaledUnits(area.height, mScale)};
  presenter->present(CPresentedBitmap{getPixels(), getStride(), int32_t(getWidth()), int32_t(getHeight())}, source,
                     destination);
}

} // namespace zan
