#pragma once
// The control surface's event handlers: the posted read-out update and the
// range changes of its layers. The pointer, command and timer handlers
// join them here.

#include "Sources/UI/Controls/Surface/ControlSurfaceBase.h"

namespace zan {

class CControlSurfaceEvents : public CControlSurfaceBase
{
public:
  CControlSurfaceEvents() = default;
  ~CControlSurfaceEvents() override = default;

  // The base's names, then the events.
  static void initObjectClass(CObjectClass* record);

  // Scrolling follows the plane; nothing to follow yet.
  void updateScrollOffsets() override {}

  // "update-exported-readouts": the posted request ran.
  [[nodiscard]] virtual CError* onUpdateExportedReadouts();
  // "min-max-update": a layer's range changed; every layer is read again.
  [[nodiscard]] virtual CError* onMinMaxUpdate(CAttrList& parameters);

  // How many read-out updates ran.
  uint32_t exportedReadoutUpdates() const { return mExportedReadoutUpdates; }

private:
  uint32_t mExportedReadoutUpdates = 0;
};

} // namespace zan
