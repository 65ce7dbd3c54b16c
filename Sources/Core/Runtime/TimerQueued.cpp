#include "Sources/Core/Runtime/TimerQueued.h"

#include <cerrno>
#include <cmath>

namespace zan {

namespace {

// The value's double form; no form, and NaN, count as 0.
double numberOf(CAttrValue& value)
{
  const double d = value.getDouble();
  return std::isnan(d) ? 0.0 : d;
}

bool sameInterval(double a, double b)
{
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

// Seconds to loop nanoseconds; the loop cuts what is beyond its longest delay.
int64_t toNs(double seconds)
{
  const double ns = std::round(seconds * 1e9);
  return ns >= double(CMainLoop::kMaxTimerNs) ? CMainLoop::kMaxTimerNs : int64_t(ns);
}

} // namespace

CObject* CTimerQueued::createObject()
{
  return createInPool<CTimerQueued>();
}

void CTimerQueued::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->attrHandlers.bind("fps", &CTimerQueued::bindFps);
  record->attrHandlers.bind("interval", &CTimerQueued::bindInterval);
  record->attrHandlers.bind("is-high-precision", &CTimerQueued::bindIsHighPrecision);
}

CError* CTimerQueued::bindFps(CObject* object, CAttrValue& value)
{
  if (CError* e = static_cast<CTimerQueued*>(object)->attrFps(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CTimerQueued::bindInterval(CObject* object, CAttrValue& value)
{
  if (CError* e = static_cast<CTimerQueued*>(object)->attrInterval(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CTimerQueued::bindIsHighPrecision(CObject* object, CAttrValue& value)
{
  if (CError* e = static_cast<CTimerQueued*>(object)->attrIsHighPrecision(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CTimerQueued::attrFps(CAttrValue& value)
{
  const double fps = numberOf(value);
  if (CError* e = changeInterval(fps < kMinInterval ? kMaxInterval : 1.0 / std::fmin(fps, 1000.0)))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CTimerQueued::attrInterval(CAttrValue& value)
{
  if (CError* e = changeInterval(std::fmax(numberOf(value), kMinInterval)))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CTimerQueued::attrIsHighPrecision(CAttrValue&)
{
  return nullptr;
}

CError* CTimerQueued::changeInterval(double interval)
{
  // Only a running timer makes an equal interval a no-op: after a failed
  // install the same rate must try again rather than report success.
  if (mInstalled && sameInterval(interval, mInterval))
    return nullptr;
  mInterval = interval;
  return initTimer();
}

CError* CTimerQueued::initTimer()
{
  removeTimer();
  if (!(mInterval > 0))
    return nullptr;
  CMainLoop* loop = CMainLoop::current();
  const int64_t period = toNs(mInterval);
  const int32_t status = loop ? loop->addTimer(mTimer, &CTimerQueued::onTimer, this, 0, period, period) : ENXIO;
  if (status != 0)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CTimerQueued_initTimer_createTimer Timer creation error %1.",
                         CString::fromInt(int16_t(status & 0xFFFF)));
  mLoop = loop;
  mInstalled = 1;
  return nullptr;
}

void CTimerQueued::removeTimer()
{
  if (!mInstalled)
    return;
  mLoop->removeTimer(mTimer);
  mLoop = nullptr;
  mTimer = 0;
  mInstalled = 0;
}

void CTimerQueued::detachListeners()
{
  removeTimer();
  CObject::detachListeners();
}

void CTimerQueued::onTimer(void* context, uint64_t)
{
  static const CString tick("tick");
  CTimerQueued* self = static_cast<CTimerQueued*>(context);
  if (CError* e = self->runEventBridged(tick, true)) {
    CError::print(e);
    CError::destroy(e);
  }
}

} // namespace zan
