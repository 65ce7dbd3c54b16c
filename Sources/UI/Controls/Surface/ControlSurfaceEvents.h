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
  // "min-max-update" (parameter "sender"): the layers ranged by that
  // min-max object are read again; an unknown sender is a console line.
  [[nodiscard]] virtual CError* onMinMaxUpdate(CAttrList& parameters);
  // "dynamic-palette-updated": only the exported read-outs follow.
  [[nodiscard]] CError* onDynamicPaletteUpdated() override;
  // "freq-notify-timer": the frequency notification goes away.
  [[nodiscard]] virtual CError* onFreqNotifyTimer();

  // The frequency notification view shown by a right-button copy.
  CObject* freqNotification = nullptr;

  // How many read-out updates ran.
  uint32_t exportedReadoutUpdates() const { return mExportedReadoutUpdates; }

private:
  uint32_t mExportedReadoutUpdates = 0;
};

} // namespace zan
