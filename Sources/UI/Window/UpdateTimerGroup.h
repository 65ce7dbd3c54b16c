#pragma once
// "ui:update-timer-group": the update timers of one period. Its child
// "system-timer" (made from the template named by "timer-tag", "interval"
// in seconds) ticks on the main loop; every tick fires the members in
// ascending "order-asc", equal orders in registration order. The window
// shared data adds and removes members and destroys the group with its last
// one; members are not owned. Main thread only.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/Target.h"

namespace zan {

class CUpdateTimer;

class CUpdateTimerGroup : public CObject
{
public:
  CUpdateTimerGroup() = default;
  ~CUpdateTimerGroup() override = default;

  // Makes the system timer and listens to its "tick".
  [[nodiscard]] CError* init() override;
  // One firing pass; the first failing tick ends it.
  [[nodiscard]] virtual CError* onSystemTimerTick();

  // Before the first member whose order is not above the timer's, so the
  // list stays descending and a pass taking from the end fires ascending.
  void addTimer(CUpdateTimer* timer);
  // Also from the pass running now, so a removed timer does not fire later in it.
  void removeTimer(CUpdateTimer* timer);
  int32_t memberCount() const { return mMembers.count(); }
  // A pass is running: the group must outlive it.
  bool isFiring() const { return mRunning != nullptr; }
  CUpdateTimer* member(int32_t i) const { return mMembers[i]; }

  static CObject* createObject();
  static void initObjectClass(CObjectClass* record);

  CTarget<CObject*> systemTimer; // ".system-timer"

private:
  CArray<CUpdateTimer*, 8> mMembers; // descending order
  CArray<CUpdateTimer*, 8>* mRunning = nullptr; // the pass's copy while one runs
};

} // namespace zan
