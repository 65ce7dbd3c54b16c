#include "Sources/Core/Objects/Target.h"

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Objects/Object.h"

#include <cstdio>

namespace zan {

namespace {

void writeLine(const char* format, const CString& a, const CString& b = gEmptyString)
{
  char line[1024];
  snprintf(line, sizeof line, format, a.getNarrow().narrow(), b.getNarrow().narrow());
  writeConsole(line, true);
}

} // namespace

CTargetBase::CTargetBase()
    : receiver(nullptr), required(0), cachedTarget(nullptr), viewAreaUpdate(0), owner(nullptr)
{
}

CTargetBase::~CTargetBase()
{
  unlistenAll();
}

CString CTargetBase::getPath()
{
  if (!owner || attrName.isEmpty())
    return defaultPath;
  return owner->getAttrString(attrName);
}

void CTargetBase::init(CObject* newOwner, const CString& newDefaultPath, const CString& newChangeEvent,
                       CObject* newReceiver, const CString& newAttrName)
{
  attrName = newAttrName;
  changeEvent = newChangeEvent;
  receiver = newReceiver ? newReceiver : newOwner;
  required = 0;
  cachedTarget = nullptr;
  defaultPath = newDefaultPath;
  owner = newOwner;
  const CString path = getPath();
  resolvedPath = owner->makeFullName(path);
  for (auto& entry : eventHandlers) {
    if (!subscribedPath.isEmpty())
      owner->unlistenObject(owner->makeFullName(subscribedPath), entry.key);
    if (!path.isEmpty())
      owner->listenObject(resolvedPath, entry.key, entry.value);
  }
  subscribedPath = path;
  notifyChanged();
}

void CTargetBase::listen(const CString& event, const CString& handler)
{
  eventHandlers.findOrAdd(event)->value = handler;
  const CString path = getPath();
  if (!path.isEmpty() && owner) {
    resolvedPath = owner->makeFullName(path);
    owner->listenObject(resolvedPath, event, handler);
  }
  if (event == CString("view-area-update"))
    viewAreaUpdate = 1;
}

void CTargetBase::unlistenAll()
{
  if (!resolvedPath.isEmpty()) {
    if (owner)
      for (auto& entry : eventHandlers)
        owner->unlistenObject(resolvedPath, entry.key);
    resolvedPath = gEmptyString;
  }
  attrName = gEmptyString;
  changeEvent = gEmptyString;
  receiver = nullptr;
  required = 0;
  cachedTarget = nullptr;
  eventHandlers.clear();
  viewAreaUpdate = 0;
  defaultPath = gEmptyString;
  owner = nullptr;
}

void CTargetBase::notifyChanged()
{
  if (!changeEvent.isEmpty() && receiver)
    CError::printAndDestroy(receiver->runEvent(changeEvent));
  if (viewAreaUpdate && cachedTarget)
    CError::printAndDestroy(cachedTarget->runEvent(CString("request-view-area-updates")));
}

CObject* CTargetBase::lookUp()
{
  // getPath without its copy: targets are looked up on every use.
  return owner->findObject(attrName.isEmpty() ? defaultPath : owner->getAttrString(attrName));
}

CObject* CTargetBase::accept(CObject* candidate)
{
  if (candidate != cachedTarget) {
    cachedTarget = candidate;
    notifyChanged();
  }
  return cachedTarget;
}

void CTargetBase::reportMissing()
{
  writeLine("Target object not found: %s (attr: %s)", getPath(), attrName);
  if (owner)
    writeLine("Owner: %s", owner->getFullName());
}

void CTargetBase::reportNullUse()
{
  writeConsole("NULL pointer usage detected!", true);
  if (owner)
    writeLine("Owner: %s", owner->getFullName());
  writeLine("ObjectName: %s", getPath());
}

} // namespace zan
