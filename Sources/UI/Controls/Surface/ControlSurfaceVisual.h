#pragma once
// The control surface's painting and display geometry. The display records
// (displayPoints, sliderTracks, plotRect) live in the model; this layer
// builds them from the points.

#include "Sources/UI/Controls/Surface/ControlSurfaceEvents.h"

namespace zan {

class CControlSurfaceVisual : public CControlSurfaceEvents
{
public:
  CControlSurfaceVisual() = default;
  ~CControlSurfaceVisual() override = default;

  [[nodiscard]] CError* updatePointViews() override;
  // The model's pass first (selection set, read-out point, flags).
  bool prepare() override;
};

} // namespace zan
