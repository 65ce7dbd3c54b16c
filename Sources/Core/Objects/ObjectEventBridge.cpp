#include "Sources/Core/Objects/ObjectEventBridge.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/MemPool.h"

namespace zan {

void CObjectEventBridge::operator delete(void* block) noexcept
{
  if (block)
    CMemPool::free(block);
}

CError* CObjectEventBridgeHandler::deliverBridgedEvent(CAttrList& parameters)
{
  auto* listenerName = parameters.find("listener");
  CObject* listener = findObject(listenerName ? listenerName->value.getString() : gEmptyString);
  if (!listener)
    return nullptr;
  auto* id = parameters.find("listener-id");
  if ((id ? id->value.getInt() : 0) != int32_t(listener->objectId))
    return nullptr;
  auto* proc = parameters.find("listener-proc");
  if (CError* e = listener->runEvent(proc ? proc->value.getString() : gEmptyString, parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
