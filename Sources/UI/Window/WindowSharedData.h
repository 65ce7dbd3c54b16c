#pragma once
// "ui:window-shared-data": what all windows of one editor share, found by
// every view and renderer at "ui.window-shared-data". Windows and views are
// kept by full name, resolved at each use, so a destroyed one stops
// resolving. Main thread only. The window services (timer groups, window
// list, focus, hover, prepare pass) join this record as they land.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/Other/Raster/ImageDrawInfo.h"
#include "Sources/Platform/UnfairLock.h"
#include "Sources/UI/Window/HIDInfo.h"

#include <cstdint>

namespace zan {

class CColor;
class CImageLayer;
class CUpdateTimer;
class CUpdateTimerGroup;
class CView;
class CViewBasePlacement;
class CWindowCloser;
class CWindowOpener;
class CWindowRenderer;

// One image draw record of a paint, recycled through the shared data's free
// and used lists; the prepare pass fills its draw information.
struct CPrepareJob
{
  CImageDrawInfo info;
  CPrepareJob* next;
};

// The requests of one drawing scale. Layers are known by their serial
// number, never by an address a later layer could reuse.
struct CPrepareGroup : public CZanMemAllocator
{
  struct CPending
  {
    CImageLayer* layer = nullptr;
    CArray<CPrepareJob*, 8> jobs;
  };

  double scale = 1.0;
  CMap<uint64_t, CImageLayer*> prepared; // layer serial -> rendition
  CMap<uint64_t, CPending> pending;      // layer serial -> waiting records
  int32_t jobCount = 0;
  int64_t workA = 0; // pixels to produce
  int64_t workB = 0; // bytes to touch
  int32_t lastWorkers = 0; // workers started by the last pass (tests)
};

class CWindowSharedData : public CObject
{
public:
  static constexpr int32_t kNoButton = 63; // '?'

  CWindowSharedData();
  ~CWindowSharedData() override;

  // Binds the closer and the opener and starts the shared clock.
  [[nodiscard]] CError* initChilds() override;
  // frameTime := seconds since the module started, from sClock.
  void updateTime();

  static CObject* createObject();

  // Modal loop: dispatches at most maxEvents events of this thread's main
  // loop (the first one waited for with wait); true while a registered
  // window is not closing. A call from inside a dispatched event returns
  // true at once.
  bool processEvents(bool wait, int32_t maxEvents);

  // Timer groups: one child "group-timer" per period in milliseconds, made
  // from the template "ui:update-timer-group" for its first timer and
  // destroyed with its last.
  [[nodiscard]] CError* registerTimer(CUpdateTimer* timer);
  void unregisterTimer(CUpdateTimer* timer);

  // Windows ----------------------------------------------------------------------

  [[nodiscard]] CError* addWindow(CWindowRenderer* renderer);
  // Leaving the main window of a stand-alone program ends the program.
  [[nodiscard]] CError* removeWindow(CWindowRenderer* renderer);
  // "is-blocked" on every window's root view: all but the latest modal
  // window and the windows inside it while a modal window is registered.
  [[nodiscard]] CError* updateWindowBlocking();
  // Asks the window, and every window inside it (modal ones first), through
  // the window closer before the window closes.
  [[nodiscard]] CError* closeWindow(CWindowRenderer* renderer);
  // "update-window-scale" with mode (1: before the scale changes, 2: after)
  // on every registered window not closing; the first failure stops it.
  [[nodiscard]] CError* updateWindowScale(int32_t mode);
  CWindowRenderer* getMainWindow();
  void setMainWindow(CWindowRenderer* renderer);
  // The host hid (false) or showed (true) the embedded editor. Hidden, a
  // held press ends as a cancel, every window's hover and hint end, the
  // active popup closes (a list is a menu: it does not come back) and every
  // other own window of the editor hides; shown, those come back, as do
  // those that opened meanwhile. X tells our windows nothing of it: they
  // are top-levels of their own, only transient for the host's window.
  [[nodiscard]] CError* setHostShown(bool shown);
  bool isHostHidden() const { return mHostHidden; }
  // An own window asked to show: while the host hides the editor it is
  // kept for the host's showing and true comes back.
  bool holdWhileHostHidden(CWindowRenderer* renderer);
  CWindowRenderer* getActivePopupWindow();
  CView* getActivePopupRootView();
  void setActivePopup(CObject* opener, CWindowRenderer* popup);
  CWindowRenderer* getLastPressWindow();
  void setLastPressWindow(CWindowRenderer* renderer);
  CWindowRenderer* findWindowByUniqueName(const CString& name);
  // Moves the key focus; "blur" to the old view, "focus" to a new one that
  // can take it.
  [[nodiscard]] CError* setKeyFocus(CView* view, bool isTab);
  // The view under the pointer: the active popup's when the pointer is over
  // it, else window's unless it is blocked; null on the inner border.
  CView* hitTestView(CWindowRenderer* window, bool hintMode, bool pressMode);
  // The window opener's request.
  [[nodiscard]] CError* openWindow(const CString& parentPath, const CString& windowTag, const CString& name,
                                   CAttrList& parameters, const CString& waitForPath, bool showErrors);

  // Hover, hint and pointer (WindowSharedDataHover.cpp) ------------------------------

  // Makes view (or none) the hovered one; enter and exit events to the views
  // that change. A call from one of its own handlers is served after it.
  [[nodiscard]] CError* updateHover(CView* view);
  [[nodiscard]] CError* setHintView(CView* view, CWindowRenderer* window);
  // The hint view's (or nearest ancestor's) "hint" into the hint window's
  // status object's "title".
  [[nodiscard]] CError* refreshHint();
  // One hide (false) or show (true) request; the pointer shows again after
  // the last show.
  void setCursorVisible(bool visible);
  void showCursorForced();

  // The view or one of its ancestors is disabled.
  static bool isViewDisabled(CViewBasePlacement* view);

  // Prepare pass ---------------------------------------------------------------

  // A record for this paint, taken from the free list (grown by a block of
  // kPrepareBlock records when empty) and put on the used list. Main thread.
  CPrepareJob* takePrepareJob();
  // Queues a layer for the pass at scale; an encoded layer, or one already
  // prepared at that scale, fills the record at once. Main thread.
  void addPrepareJob(CPrepareJob* job, CImageLayer* layer, const CColor* color, bool opacityIsFinal, double opacity,
                     double scale);
  // Runs every pending job: on this thread and up to limit workers per
  // group, by the work estimate; then the used records go back to the free
  // list. Main thread.
  void runPreparePass(int32_t limit);
  // One pending layer of group: its rendition, then every record waiting
  // for it. True when more were pending. Any thread of the pass.
  bool runPrepareJob(CPrepareGroup* group);
  // The pass's worker limit for a processor count: min(ceil(p x 0.37), 9) - 1.
  static int32_t prepareLimit(uint32_t processors);
  const CArray<CPrepareGroup*, 8>& prepareGroups() const { return mPrepareGroups; }
  int32_t prepareJobCapacity() const { return mPrepareBlocks.count() * kPrepareBlock; }

  static constexpr int32_t kPrepareBlock = 2048;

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
  CTarget<CWindowCloser*> windowCloser; // ".window-closer"
  CTarget<CWindowOpener*> windowOpener; // ".window-opener"
  CStringArray windowList;
  uint32_t popupCounter = 0; // names the views' popups "popup-N"
  CStringArray hostHiddenWindows; // hidden with the host's window, shown with it

private:
  // Every window of windowList resolved, or the checked-find report.
  [[nodiscard]] CError* resolveWindows(CArray<CWindowRenderer*, 8>& windows);
  bool isWindowRegistered(const CString& fullName) const;

  CPrepareGroup* findPrepareGroup(double scale);
  void destroyPrepareData();

  CUnfairLock mPrepareLock{"window prepare spin lock"};
  CArray<CPrepareGroup*, 8> mPrepareGroups;
  CArray<CPrepareJob*, 8> mPrepareBlocks;
  CPrepareJob* mFreeJobs = nullptr;
  CPrepareJob* mUsedJobs = nullptr;
  CPrepareJob* mUsedTail = nullptr;
  bool mHostHidden = false;
};

} // namespace zan
