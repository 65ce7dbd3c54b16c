#pragma once
// "ui:window-shared-data": what all windows of one editor share, found by
// every view and renderer at "ui.window-shared-data". Windows and views are
// kept by full name, resolved at each use, so a destroyed one stops
// resolving. Main thread only. The window services (timer groups, window
// list, focus, hover, prepare pass) join this record as they land.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Window/HIDInfo.h"

#include <cstdint>

namespace zan {

class CUpdateTimerGroup;

class CWindowSharedData : public CObject
{
public:
  static constexpr int32_t kNoButton = 63; // '?'

  CWindowSharedData();
  ~CWindowSharedData() override;

  // Starts the shared clock.
  [[nodiscard]] CError* initChilds() override;
  // frameTime := seconds since the module started, from sClock.
  void updateTime();

  static CObject* createObject();

  // The shared clock in seconds; tests replace it.
  using CClock = double (*)();
  static CClock sClock;
  static double moduleClock();

  double paintTime = 0.0;
  CString pressViewPath;
  CString keyFocusViewPath;
  CString keyFocusWindowPath;
  CMap<int32_t, CUpdateTimerGroup*> timerGroups; // children of this object
  CHIDInfo hidInfo;
  CString hintViewPath;
  CString hintWindowPath;
  CStringArray hoverChain; // innermost first
  CString captureViewPath;
  bool isHoverUpdating = false;
  bool isHoverPending = false;
  bool isInEventLoop = false;
  bool isRightClickSimulated = false;
  int32_t pressedButton = kNoButton; // 'L', 'R' or kNoButton
  CString mainWindowPath;
  CString popupOpenerPath;
  CString activePopupPath;
  CString pendingHoverViewPath;
  CString lastPressWindowPath;
  double frameTime = 0.0;
  CStringArray windowList;
};

} // namespace zan
