#pragma once
// "ui:update-timer": a child that fires "tick" at a period set by "fps" or
// "interval". It owns no system timer: it registers with the window shared
// data, whose timer group of its period in whole milliseconds fires every
// member in one pass, by ascending "order-asc". Main thread only.

#include "Sources/Core/Objects/Object.h"

#include <cstdint>

namespace zan {

class CUpdateTimer : public CObject
{
public:
  static constexpr int32_t kUnregistered = -1;
  // The longest period: what the smallest "fps" gives; "interval" is cut to it.
  static constexpr int32_t kMaxIntervalMs = 1000000;

  CUpdateTimer() = default;
  ~CUpdateTimer() override = default;

  // Reads "order-asc" before the attribute handlers first register the timer.
  [[nodiscard]] CError* init() override;
  // Leaves its group before its children and memory go.
  void detachListeners() override;

  // Frames per second, clamped to 0.001 ... 1000 (no number: 0.001).
  [[nodiscard]] virtual CError* attrFps(CAttrValue& value);
  // Seconds; 0 or less gives 1 ms.
  [[nodiscard]] virtual CError* attrInterval(CAttrValue& value);

  // Moves the timer to the group of ms (at least 1). Without window shared
  // data the checked-find report comes back and the timer stays where it was.
  [[nodiscard]] CError* setInterval(int32_t ms);
  // Runs "tick" for every listener, bridged where they live elsewhere.
  [[nodiscard]] CError* fire();

  int32_t interval() const { return mInterval; }
  int32_t order() const { return mOrder; }

  static CObject* createObject();
  static void initObjectClass(CObjectClass* record);

private:
  int32_t mInterval = kUnregistered;
  int32_t mOrder = 0;
};

} // namespace zan
