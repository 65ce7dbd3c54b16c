#pragma once
// "ui:control-surface": the editable plane of the frequency-response
// editor, points of one or more layers ("ui:control-surface-layer"
// children) bound to multi-element UI parameters. In this product it is
// one row of vertical sliders. See ControlSurfaceBase.h for the model.

#include "Sources/UI/Controls/Surface/ControlSurfacePointer.h"

namespace zan {

class CControlSurface : public CControlSurfacePointer
{
public:
  CControlSurface() = default;
  ~CControlSurface() override = default;

  static CObject* createObject();
  static void initObjectClass(CObjectClass* record);
};

} // namespace zan
