#include "Sources/UI/Controls/Surface/ControlSurfaceVisual.h"

namespace zan {

CError* CControlSurfaceVisual::updatePointViews()
{
  isGeometryPending = false;
  return nullptr;
}

} // namespace zan
