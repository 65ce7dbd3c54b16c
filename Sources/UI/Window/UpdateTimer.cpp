#include "Sources/UI/Window/UpdateTimer.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <cmath>

namespace zan {

namespace {

// Seconds-based periods to whole milliseconds: halves away from zero, and
// what lies beyond the longest period (an infinite "interval") cut to it
// before any integer conversion.
int32_t toMilliseconds(double ms)
{
  if (std::isnan(ms))
    return 0;
  if (ms >= double(CUpdateTimer::kMaxIntervalMs))
    return CUpdateTimer::kMaxIntervalMs;
  if (ms <= 0.0)
    return 0;
  return int32_t(roundHalfAwayToInt64(ms));
}

double numberOf(CAttrValue& value)
{
  const double d = value.getDouble();
  return std::isnan(d) ? 0.0 : d;
}

[[nodiscard]] CError* bindFps(CObject* object, CAttrValue& value)
{
  if (CError* e = static_cast<CUpdateTimer*>(object)->attrFps(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

[[nodiscard]] CError* bindUpdateInterval(CObject* object, CAttrValue& value)
{
  if (CError* e = static_cast<CUpdateTimer*>(object)->attrInterval(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

CObject* CUpdateTimer::createObject()
{
  return createInPool<CUpdateTimer>();
}

void CUpdateTimer::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->attrHandlers.bind("fps", &bindFps);
  record->attrHandlers.bind("interval", &bindUpdateInterval);
}

CError* CUpdateTimer::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mOrder = getAttrInt("order-asc");
  return nullptr;
}

void CUpdateTimer::detachListeners()
{
  if (mInterval != kUnregistered)
    if (auto* shared = dynamic_cast<CWindowSharedData*>(findObject(CString("ui.window-shared-data"))))
      shared->unregisterTimer(this);
  CObject::detachListeners();
}

CError* CUpdateTimer::attrFps(CAttrValue& value)
{
  const double fps = std::fmin(std::fmax(numberOf(value), 0.001), 1000.0);
  if (CError* e = setInterval(toMilliseconds(1000.0 / fps)))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CUpdateTimer::attrInterval(CAttrValue& value)
{
  if (CError* e = setInterval(toMilliseconds(numberOf(value) * 1000.0)))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CUpdateTimer::setInterval(int32_t ms)
{
  const int32_t period = ms >= 2 ? ms : 1;
  if (period == mInterval)
    return nullptr;
  CWindowSharedData* shared = nullptr;
  if (CError* e = findObjectChecked(shared, CString("ui.window-shared-data")))
    return ZAN_ERROR_PASS(e, getFullName());
  shared->unregisterTimer(this);
  mInterval = period;
  if (CError* e = shared->registerTimer(this))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CUpdateTimer::fire()
{
  static const CString tick("tick");
  if (CError* e = runEventBridged(tick, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
