#include "Sources/UI/Window/IntervalTimer.h"

#include "Sources/UI/Views/View.h"
#include "Sources/UI/Views/ViewConsoleLine.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <cmath>

namespace zan {

namespace {

[[nodiscard]] CError* bindInterval(CObject* object, CAttrValue& value)
{
  if (CError* e = static_cast<CIntervalTimer*>(object)->attrInterval(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

[[nodiscard]] CError* intervalBindUpdateTimer(CObject* object)
{
  if (CError* e = static_cast<CIntervalTimer*>(object)->onUpdateTimer())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

CIntervalTimer::CIntervalTimer() : mLastTick(CWindowSharedData::sClock()) {}

CObject* CIntervalTimer::createObject()
{
  return createInPool<CIntervalTimer>();
}

void CIntervalTimer::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->attrHandlers.bind("interval", &bindInterval);
  record->events.bindPlain("update-timer", &intervalBindUpdateTimer);
}

CError* CIntervalTimer::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  CView* view = nullptr;
  for (CObject* o = parent; o && !view; o = o->parent)
    view = dynamic_cast<CView*>(o);
  if (!view)
    return nullptr;
  if (CWindowRenderer* renderer = view->getWindowRenderer())
    listenObject(renderer->getFullName(), CString("render"), CString("update-timer"));
  else
    writeViewConsoleLine(getFullName(), "No parent CView for the interval timer!");
  return nullptr;
}

CError* CIntervalTimer::attrInterval(CAttrValue& value)
{
  const double seconds = value.getDouble();
  mInterval = std::isnan(seconds) ? 0.0 : seconds;
  return nullptr;
}

CError* CIntervalTimer::onUpdateTimer()
{
  const double now = CWindowSharedData::sClock();
  if (now - mLastTick < mInterval)
    return nullptr;
  mLastTick = now;
  if (CError* e = runEventBridged("tick", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
