#pragma once
// What other views ask of the frequency-response editor's control surface:
// the parameter controllers whether a point takes part in a scale drag, the
// response graph how to colour and mark the bands and that its response
// changed. The surface itself also carries the attribute "update-fps", the
// write rate of the parameter controllers bound to it. Main thread only.

#include "Sources/UI/Views/View.h"

#include <cstdint>

namespace zan {

class CUIParam;

class CControlSurfaceExtern : public CView
{
public:
  ~CControlSurfaceExtern() override = default;

  // True when point n of the layer bound to param (its xy or y parameter)
  // is selected, or when nothing is selected.
  virtual bool isPointSelected(CUIParam* param, int32_t point) = 0;
  // Colour the bands (never in simple-xy mode).
  virtual bool isColorizedBands() = 0;
  // The hue of band n: its x on the plane, 0..1; 0 for no such band.
  virtual double getBandHue(int32_t point) = 0;
  // The bands to draw as active: the selected ones of the current layer
  // that are not switched off, then n (when not negative). When that list
  // differs from list, list moves to previous, the new list to list, and
  // the answer is true.
  virtual bool updateActiveBands(int32_t point, CArray<int32_t>& list, CArray<int32_t>& previous) = 0;
  // The graph's response changed: glued points and the snap follow.
  [[nodiscard]] virtual CError* onGraphChanged() = 0;
};

} // namespace zan
