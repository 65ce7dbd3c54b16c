#include "Sources/UI/Window/WindowRenderer.h"

#include "Sources/Core/Objects/ObjectClass.h"

namespace zan {

CWindowRenderer::CWindowRenderer() = default;
CWindowRenderer::~CWindowRenderer() = default;

CObject* CWindowRenderer::createObject()
{
  return createInPool<CWindowRenderer>();
}

void CWindowRenderer::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  static const char* const kViewEvents[] = {"close-window",         "content-ready",        "focus-lost",
                                            "minimize-window",      "move-mouse-cursor",    "popup-close",
                                            "update-window-bounds", "update-window-origin", "wrap-around-mouse-cursor"};
  for (const char* name : kViewEvents)
    record->events.bindWithParams(name, [](CObject*, CAttrList&) -> CError* { return nullptr; });
}

CError* CWindowRenderer::updateActualPos(bool force)
{
  (void)force;
  return nullptr;
}

} // namespace zan
