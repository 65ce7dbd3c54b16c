/*
 * Creates a UI event bridge in pool memory and records the constructing thread and that bridge in
 * the inherited bridge fields. detachListeners unregisters the bridge before the base detach runs.
 */
#include "Sources/UI/StdEventBridge.h"

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/UI/UIEventBridge.h"

#include <new>

namespace zan {

CStdEventBridge::CStdEventBridge() : mBridge(nullptr)
{
  if (void* block = CMemPool::allocate(sizeof(CUIEventBridge)))
    mBridge = new (block) CUIEventBridge(this);
  bridgeThreadId = pthread_self();
  eventBridge = mBridge;
  inheritBridge = 0;
}

CStdEventBridge::~CStdEventBridge()
{
  delete mBridge;
  mBridge = nullptr;
  eventBridge = nullptr;
}

void CStdEventBridge::detachListeners()
{
  if (mBridge)
    mBridge->unregister();
  CObject::detachListeners();
}

CObject* CStdEventBridge::createObject()
{
  return createInPool<CStdEventBridge>();
}

} // namespace zan
