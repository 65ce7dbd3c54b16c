#pragma once
// "ui:color-fill": fills its visible part with one colour that its owner
// (the colour picker) writes from outside and then asks it to redraw.
// White until a colour is first set. The colour is written on the main
// thread; draw reads it on the tile workers.

#include "Sources/Other/Raster/Color.h"
#include "Sources/UI/Views/View.h"

namespace zan {

class CColorFill : public CView
{
public:
  CColorFill() = default;
  ~CColorFill() override = default;

  // Shade 255 at the view's effective draw opacity, into clip slot 0.
  void draw(CSector* context) override;

  CColor& fillColor() { return mColor; }

  static CObject* createObject();

private:
  CColor mColor;
};

} // namespace zan
