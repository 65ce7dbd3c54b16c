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
  // Laid out now, not at the next paint: the pointer's next event (a press
  // right after the move, as a real server sends them) must find the views
  // the line leaves uncovered, not the line where it was.
  if (CError* e = updateLayout())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
