#pragma once
// What views outside the frequency-response editor may ask of its control
// surface: whether a point of the layer bound to a UI parameter takes part
// in an edit. The surface itself also carries the attribute "update-fps",
// the write rate of the parameter controllers bound to it. Main thread only.

#include <cstdint>

namespace zan {

class CUIParam;

class CControlSurfaceExtern
{
public:
  virtual ~CControlSurfaceExtern() = default;

  // True when the point is selected, or when nothing is selected.
  virtual bool isPointSelected(CUIParam* param, int32_t point) = 0;
};

} // namespace zan
