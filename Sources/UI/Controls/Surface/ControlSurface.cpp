#include "Sources/UI/Controls/Surface/ControlSurface.h"

namespace zan {

CObject* CControlSurface::createObject()
{
  return createInPool<CControlSurface>();
}

void CControlSurface::initObjectClass(CObjectClass* record)
{
  CControlSurfaceEvents::initObjectClass(record);
}

} // namespace zan
