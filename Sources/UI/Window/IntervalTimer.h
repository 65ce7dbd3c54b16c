#pragma once
// "ui:interval-timer": raises "tick" at most once per frame of its window
// and no more often than every "interval" seconds. It has no timer of its
// own: it follows the "render" of the window renderer of the nearest view
// above it. The clock is the window shared data's (sClock), started at
// construction, so the first tick comes with the first frame one interval
// on. Main thread only.

#include "Sources/Core/Objects/Object.h"

namespace zan {

class CIntervalTimer : public CObject
{
public:
  CIntervalTimer();
  ~CIntervalTimer() override = default;

  // Subscribes to the window's "render"; a view above without a renderer
  // writes one console line, no view above nothing.
  [[nodiscard]] CError* initChilds() override;
  // Seconds; 0 when no number.
  [[nodiscard]] virtual CError* attrInterval(CAttrValue& value);
  // One frame: "tick" once the interval has passed since the last one.
  [[nodiscard]] virtual CError* onUpdateTimer();

  double interval() const { return mInterval; }

  static CObject* createObject();
  static void initObjectClass(CObjectClass* record);

private:
  double mInterval = 0.0;
  double mLastTick; // seconds on the shared clock
};

} // namespace zan
