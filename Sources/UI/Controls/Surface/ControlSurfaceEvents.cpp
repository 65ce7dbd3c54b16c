/*
 * Binds four surface events and handles them. A request that ran clears its posted flag and is
 * counted. A min-max change re-reads the layers ranged by that object. A palette change asks for
 * new read-outs, and the notification timer releases the frequency notification view.
 */
#include "Sources/UI/Controls/Surface/ControlSurfaceEvents.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Views/ViewConsoleLine.h"

namespace zan {

void CControlSurfaceEvents::initObjectClass(CObjectClass* record)
{
  CControlSurfaceBase::initObjectClass(record);
  using E = CControlSurfaceEvents;
  record->events.bindPlain("update-exported-readouts", &controlPlainStub<E, &E::onUpdateExportedReadouts>);
  record->events.bindPlain("dynamic-palette-updated", &controlPlainStub<E, &E::onDynamicPaletteUpdated>);
  record->events.bindPlain("freq-notify-timer", &controlPlainStub<E, &E::onFreqNotifyTimer>);
  record->events.bindWithParams("min-max-update", &controlParamStub<E, &E::onMinMaxUpdate>);
}

CError* CControlSurfaceEvents::onUpdateExportedReadouts()
{
  // Cleared as the posted request runs; the counter only grows.
  mIsExportedReadoutsPosted = false;
  ++mExportedReadoutUpdates;
  return nullptr;
}

CError* CControlSurfaceEvents::onMinMaxUpdate(CAttrList& parameters)
{
  CString sender;
  if (auto* node = parameters.find("sender"))
    sender = node->value.getString();
  CTarget<CMinMax*> range;
  range.init(this, sender, gEmptyString, nullptr, gEmptyString);
  // An empty sender skips the lookup and ends on the console line.
  CMinMax* changed = sender.isEmpty() ? nullptr : range.find();
  if (!changed) {
    writeViewConsoleLine(getFullName(), "Unable to find min/max object: %s", sender.getNarrow().narrow());
    return nullptr;
  }
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    CLayerData* r = getLayer(i);
    const bool byX = r->rangeX.find() == changed;
    const bool byY = r->rangeY.find() == changed;
    CUIParam* xy = r->param(kParamXY);
    CUIParam* x = r->param(kParamX);
    CUIParam* y = r->param(kParamY);
    // xy follows either range, x only the x range and y only the y range; a missing parameter is
    // skipped, and the first failing sync returns before isPointsChanged is set.
    for (CUIParam* p : {(byX || byY) ? xy : nullptr, byX ? x : nullptr, byY ? y : nullptr})
      if (p)
        if (CError* e = syncFromParam(i, p, 0, 0))
          return ZAN_ERROR_PASS(e, getFullName());
  }
  // Set even when no layer was ranged by that object.
  isPointsChanged = true;
  return nullptr;
}

CError* CControlSurfaceEvents::onDynamicPaletteUpdated()
{
  if (CError* e = requestExportedReadoutsUpdate())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CControlSurfaceEvents::onFreqNotifyTimer()
{
  if (freqNotification) {
    freqNotification->releaseBridged();
    // Nulled so a later timer event has nothing to release.
    freqNotification = nullptr;
  }
  return nullptr;
}

} // namespace zan
