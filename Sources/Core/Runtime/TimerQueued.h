#pragma once
// The object of type "core:timer": raises "tick" on the main loop of the
// thread that sets its rate, every "interval" seconds or "fps" times a
// second. Every listener gets "tick" through its bridge, never from inside
// the loop's timer call. A new timer does nothing until a rate is set.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Platform/MainLoop.h"

namespace zan {

class CTimerQueued : public CObject
{
public:
  // Longest interval: also what a rate below 0.001 (or no number) gives.
  static constexpr double kMaxInterval = 1000.0;
  static constexpr double kMinInterval = 0.001;

  CTimerQueued() = default;
  ~CTimerQueued() override = default;

  // Removes the timer first: the tree calls this before destroying.
  void detachListeners() override;

  [[nodiscard]] virtual CError* attrFps(CAttrValue& value);
  [[nodiscard]] virtual CError* attrInterval(CAttrValue& value);
  // Accepted for the definition data; has no effect.
  [[nodiscard]] virtual CError* attrIsHighPrecision(CAttrValue& value);

  // Removes the installed timer and installs one for the current interval
  // on the calling thread's main loop (none for an interval not above 0).
  [[nodiscard]] CError* initTimer();
  void removeTimer();

  double getInterval() const { return mInterval; }
  bool isInstalled() const { return mInstalled != 0; }

  static CObject* createObject();
  static void initObjectClass(CObjectClass* record);

private:
  // A new interval reinstalls the timer; one equal to the current leaves an
  // installed timer running with its phase.
  [[nodiscard]] CError* changeInterval(double interval);
  static void onTimer(void* context, uint64_t value);

  [[nodiscard]] static CError* bindFps(CObject* object, CAttrValue& value);
  [[nodiscard]] static CError* bindInterval(CObject* object, CAttrValue& value);
  [[nodiscard]] static CError* bindIsHighPrecision(CObject* object, CAttrValue& value);

  double mInterval = 0;
  uint8_t mInstalled = 0;
  CMainLoop* mLoop = nullptr; // the loop holding the timer while installed
  CMainLoop::CTimerId mTimer = 0;
};

} // namespace zan
