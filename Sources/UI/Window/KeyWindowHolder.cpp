#include "Sources/UI/Window/KeyWindowHolder.h"

#include "Sources/Platform/PointerService.h"
#include "Sources/Platform/RecursiveMutex.h"
#include "Sources/UI/Window/WindowRenderer.h"

namespace zan {

CKeyWindowHolder gKeyWindowHolder;

CKeyWindowHolder::CKeyWindowHolder()
{
  initRecursiveMutex(&mutex, "key window holder mutex");
}

CKeyWindowHolder::~CKeyWindowHolder()
{
  destroyMutex(&mutex);
}

CWindowRenderer* CKeyWindowHolder::get()
{
  CMutexGuard lock(&mutex);
  return window;
}

void setKeyWindow(CKeyWindowHolder& holder, CWindowRenderer* renderer)
{
  CMutexGuard lock(&holder.mutex);
  if (holder.window == renderer)
    return;
  // The old window loses the focus to the new one, not to the host.
  holder.window = renderer;
  if (renderer)
    pointerService().setKeyFocus(renderer->nativeHandles());
}

void clearKeyWindow(CKeyWindowHolder& holder, CWindowRenderer* renderer)
{
  CMutexGuard lock(&holder.mutex);
  if (!renderer || holder.window != renderer)
    return;
  holder.window = nullptr;
  pointerService().setKeyFocus(nullptr);
}

void resetKeyWindow()
{
  CMutexGuard lock(&gKeyWindowHolder.mutex);
  gKeyWindowHolder.window = nullptr;
}

} // namespace zan
