// Named events of objects: own handlers, subscriptions by sender full name,
// raising toward listeners and posting through event bridges.

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/ObjectEventBridge.h"
#include "Sources/Core/Objects/ObjectTree.h"

#include <cstdio>

namespace zan {

CError* CObject::runEvent(const CString& name, CAttrList& parameters)
{
  const auto* node = classEvents ? classEvents->find(name) : nullptr;
  if (!node)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CObject_runEvent_UnknownEvent Unknown event '%1'.", name);
  const CEventHandler& handler = node->value;
  CError* e = nullptr;
  if (handler.form == 1) {
    if (handler.withParams)
      e = handler.withParams(this, parameters);
  } else if (handler.plain) {
    e = handler.plain(this);
  }
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// The report already carries this object's location line.
CError* CObject::runEvent(const CString& name)
{
  CAttrList parameters;
  return runEvent(name, parameters);
}

void CObject::listenObject(const CString& senderName, const CString& eventName, const CString& handlerName)
{
  const auto* handler = classEvents ? classEvents->find(handlerName) : nullptr;
  if (!handler) {
    char line[1024];
    snprintf(line, sizeof line, "Event handler '%s' not found in listenObject().", handlerName.getNarrow().narrow());
    const CString& fullName = getFullName();
    if (fullName.isEmpty()) {
      writeConsole(line, true);
      return;
    }
    char wrapped[1280];
    snprintf(wrapped, sizeof wrapped, "%s // %s", line, fullName.getNarrow().narrow());
    writeConsole(wrapped, true);
    return;
  }
  CEventMap& events = listenMap.findOrAdd(senderName)->value;
  if (events.find(eventName))
    return;
  events.findOrInsert(eventName)->value = handler->value;
  if (tree)
    tree->addListener(this, handlerName, senderName, eventName, handler->value);
}

void CObject::unlistenObject(const CString& senderName, const CString& eventName)
{
  auto* sender = listenMap.find(senderName);
  auto* event = sender ? sender->value.find(eventName) : nullptr;
  if (!event)
    return;
  sender->value.remove(event);
  if (sender->value.isEmpty())
    listenMap.remove(sender);
  if (tree)
    tree->removeListener(this, senderName, eventName);
}

CError* CObject::runEventBridged(const CString& name, CAttrList& parameters, bool alwaysPost)
{
  if (!tree)
    return nullptr;
  if (CError* e = tree->dispatch(getFullName(), name, parameters, alwaysPost))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CObject::runEventBridged(const CString& name, bool alwaysPost)
{
  if (!tree)
    return nullptr;
  CAttrList parameters;
  if (CError* e = tree->dispatch(getFullName(), name, parameters, alwaysPost, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CObject* CObject::getEventBridge(pthread_t& threadId, CObjectEventBridge*& bridge)
{
  CObject* owner = this;
  while (owner && owner->inheritBridge)
    owner = owner->parent;
  if (!owner)
    return nullptr;
  threadId = owner->bridgeThreadId;
  bridge = owner->eventBridge;
  return owner;
}

void CObject::postEventBridged(const CString& sender, const CString& handlerName, CAttrList& parameters)
{
  pthread_t thread{};
  CObjectEventBridge* bridge = nullptr;
  if (!getEventBridge(thread, bridge) || !bridge)
    return;
  parameters.findOrInsert("sender")->value.setText(sender);
  parameters.findOrInsert("listener")->value.setText(getFullName());
  parameters.findOrInsert("listener-id")->value.setInt(int32_t(objectId));
  parameters.findOrInsert("listener-proc")->value.setText(handlerName);
  if (CError* e = bridge->postEvent(parameters)) {
    CError::print(e);
    CError::destroy(e);
  }
}

void CObject::releaseBridged()
{
  if (!parent)
    return;
  CAttrList parameters;
  parent->postEventBridged(getFullName(), CString("release-child-bridged"), parameters);
}

} // namespace zan
