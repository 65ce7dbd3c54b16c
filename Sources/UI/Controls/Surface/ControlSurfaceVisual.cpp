#include "Sources/UI/Controls/Surface/ControlSurfaceVisual.h"

namespace zan {

CError* CControlSurfaceVisual::updatePointViews()
{
  isGeometryPending = false;
  return nullptr;
}

bool CControlSurfaceVisual::prepare()
{
  prepareModel();
  return CControlSurfaceEvents::prepare();
}

} // namespace zan
