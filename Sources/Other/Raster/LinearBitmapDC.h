#pragma once
// A tile's bitmap as the window shows it: the pixels of a plain bitmap (pool
// memory, stride width x 4) plus the pixel scale, the alignment step and the
// placement in the view that its owner (the render tile grid) sets. After the
// render workers finish, the main thread shows the dirty part through the
// platform's presenter.

#include "Sources/Other/Raster/LinearBitmap.h"

namespace zan {

class CBitmapPresenter;

class CLinearBitmapDC : public CLinearBitmap
{
public:
  CLinearBitmapDC() = default;
  ~CLinearBitmapDC() override = default;

  // scale: device pixels per view unit; step: the alignment grid in device
  // pixels (1 and more).
  void setScale(double scale, int32_t step)
  {
    mScale = scale;
    mStep = step;
  }
  double getScale() const { return mScale; }
  int32_t getStep() const { return mStep; }
  // Where the bitmap lies in the view, device pixels, top-down.
  void setPlacement(const CIntRect& placement) { mPlacement = placement; }
  const CIntRect& getPlacement() const { return mPlacement; }

  // Shows the part of the dirty rectangle (device pixels, top-down) that
  // falls on this bitmap, widened to the step grid: destination (L, T, W, H)
  // at scale 1, else (R(L/s), R(T/s), R(W/s), R(H/s)), the presenter scaling.
  // Nothing without pixels or presenter, or when nothing is dirty here.
  void drawToView(CBitmapPresenter* presenter, const CIntRect& dirty) const;

private:
  double mScale = 1.0;
  int32_t mStep = 1;
  CIntRect mPlacement{0, 0, 0, 0};
};

} // namespace zan
