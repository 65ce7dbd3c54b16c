#include "Sources/UI/Controls/Surface/ControlSurfaceEvents.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Controls/HandlerStubs.h"

namespace zan {

void CControlSurfaceEvents::initObjectClass(CObjectClass* record)
{
  CControlSurfaceBase::initObjectClass(record);
  using E = CControlSurfaceEvents;
  record->events.bindPlain("update-exported-readouts", &controlPlainStub<E, &E::onUpdateExportedReadouts>);
  record->events.bindWithParams("min-max-update", &controlParamStub<E, &E::onMinMaxUpdate>);
}

CError* CControlSurfaceEvents::onUpdateExportedReadouts()
{
  mIsExportedReadoutsPosted = false;
  ++mExportedReadoutUpdates;
  return nullptr;
}

CError* CControlSurfaceEvents::onMinMaxUpdate(CAttrList&)
{
  for (int32_t i = 0; i < getLayerCount(); ++i)
    resyncLayer(i);
  isPointsChanged = true;
  return nullptr;
}

} // namespace zan
