#pragma once
// "ui:window-opener", the window shared data's child ".window-opener":
// creates the root view of a window or popup from a run-time template under
// a parent view, after the object at a wait-for path is gone (or its wait
// timed out), and tells the parent and the parent's window about a popup.
// While requests wait, a child "update-timer" (template "interval-timer-tag",
// "interval" from "update-interval") retries them. Main thread only.

#include "Sources/Core/Objects/Object.h"

namespace zan {

class CWindowOpener : public CObject
{
public:
  CWindowOpener() = default;
  ~CWindowOpener() override;

  // Files the request (replacing one of the same parent path and window tag,
  // whose wait starts again) and runs a pass at once.
  [[nodiscard]] CError* requestOpen(const CString& parentPath, const CString& windowTag, const CString& name,
                                    CAttrList& parameters, const CString& waitForPath, bool showErrors);
  // One pass: opens what no longer waits, drops what waited too long.
  [[nodiscard]] virtual CError* onUpdateTimer();

  int32_t requestCount() const { return mRequests.count(); }
  CObject* updateTimer() const { return mUpdateTimer; }

  static CObject* createObject();
  static void initObjectClass(CObjectClass* record);

private:
  struct CRequest : public CZanMemAllocator
  {
    CString parentPath;
    CString windowTag;
    CString name;
    CAttrList parameters;
    uint8_t showErrors = 0;
    CString waitForPath;
    double requestTime = 0.0; // shared clock seconds
    double waitTimeout = 0.0;
  };

  [[nodiscard]] CError* openWindow(CRequest& request);
  [[nodiscard]] CError* maintainTimer();

  CArray<CRequest*, 8> mRequests; // owned, in order of arrival
  CObject* mUpdateTimer = nullptr;
  bool mInPass = false;
};

} // namespace zan
