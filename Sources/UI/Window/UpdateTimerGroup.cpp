#include "Sources/UI/Window/UpdateTimerGroup.h"

#include "Sources/UI/Window/UpdateTimer.h"

namespace zan {

namespace {

[[nodiscard]] CError* bindSystemTimerTick(CObject* object)
{
  if (CError* e = static_cast<CUpdateTimerGroup*>(object)->onSystemTimerTick())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

CObject* CUpdateTimerGroup::createObject()
{
  return createInPool<CUpdateTimerGroup>();
}

void CUpdateTimerGroup::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->events.bindPlain("system-timer-tick", &bindSystemTimerTick);
}

CError* CUpdateTimerGroup::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  CAttrList parameters;
  parameters.findOrInsert("interval")->value.setDouble(getAttrInt("interval") * 0.001);
  CObject* timer = nullptr;
  if (CError* e = createChild(timer, getAttrString("timer-tag"), CString("system-timer"), true, nullptr, &parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  systemTimer.init(this, CString(".system-timer"), gEmptyString, nullptr, gEmptyString);
  systemTimer.required = 1;
  systemTimer.listen(CString("tick"), CString("system-timer-tick"));
  return nullptr;
}

void CUpdateTimerGroup::addTimer(CUpdateTimer* timer)
{
  int32_t at = 0;
  while (at < mMembers.count() && mMembers[at]->order() > timer->order())
    ++at;
  mMembers.add(timer);
  for (int32_t i = mMembers.count() - 1; i > at; --i)
    mMembers[i] = mMembers[i - 1];
  mMembers[at] = timer;
}

void CUpdateTimerGroup::removeTimer(CUpdateTimer* timer)
{
  mMembers.removeFirst(timer);
  if (mRunning)
    mRunning->removeFirst(timer);
}

CError* CUpdateTimerGroup::onSystemTimerTick()
{
  if (mMembers.isEmpty())
    return nullptr;
  CArray<CUpdateTimer*, 8> pass(mMembers);
  mRunning = &pass;
  while (!pass.isEmpty()) {
    CUpdateTimer* timer = pass[pass.count() - 1];
    pass.removeAt(pass.count() - 1);
    if (CError* e = timer->fire()) {
      mRunning = nullptr;
      return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  mRunning = nullptr;
  return nullptr;
}

} // namespace zan
