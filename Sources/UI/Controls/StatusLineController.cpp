#include "Sources/UI/Controls/StatusLineController.h"

namespace zan {

CObject* CStatusLineController::createObject()
{
  return createZeroedInPool<CStatusLineController>();
}

CError* CStatusLineController::onMouseEnter()
{
  if (CError* e = CFrame::onMouseEnter())
    return ZAN_ERROR_PASS(e, getFullName());
  const char* next = getAttrString("placement") == "bottom" ? "top" : "bottom";
  if (CError* e = setAttribute("placement", next, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
