#pragma once
// "ui:gradient-base": a vertical gradient of three stops (top, centre,
// bottom). In RGB mode the rows are opaque colours; in multiplier mode each
// row scales the red, green and blue of what lies beneath by its multiplier,
// weighted by the effective draw opacity (1 + (m - 1) x o), in 16-bit fixed
// point. The seven attributes ("is-rgb-mode", "color-top", "color-center",
// "color-bottom" as 0xRRGGBB, "mult-top", "mult-center", "mult-bottom") are
// read once, in init. draw runs on the tile workers and reads only the view.

#include "Sources/Other/Raster/Pixel.h"
#include "Sources/UI/Views/View.h"

namespace zan {

class CGradientBase : public CView
{
public:
  CGradientBase() = default;
  ~CGradientBase() override = default;

  [[nodiscard]] CError* init() override;
  void draw(CSector* context) override;

  // The multiplier mode's factor of a row at t (0 top, 1 bottom) for the
  // effective draw opacity o, 65536 being 1; beyond i32 it is held there.
  int64_t rowFactor(double t, double o) const;
  // The RGB mode's colour of a row at t.
  CPixel rowColor(double t) const;

  static CObject* createObject();

private:
  CPixel mTop = CPixel::opaque(0, 0, 0);
  CPixel mCenter = CPixel::opaque(0, 0, 0);
  CPixel mBottom = CPixel::opaque(0, 0, 0);
  bool mRgbMode = false;
  double mMultTop = 0.0;
  double mMultCenter = 0.0;
  double mMultBottom = 0.0;
};

} // namespace zan
