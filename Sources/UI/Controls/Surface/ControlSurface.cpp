#include "Sources/UI/Controls/Surface/ControlSurface.h"

namespace zan {

CObject* CControlSurface::createObject()
{
  return createInPool<CControlSurface>();
}

void CControlSurface::initObjectClass(CObjectClass* record)
{
  CControlSurfaceEditing::initObjectClass(record);
}

} // namespace zan
