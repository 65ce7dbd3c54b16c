#pragma once
// The window renderer: the object that owns one native window and its root
// view, paints the render tile grid and routes input. For now its record,
// the part the views and the window shared data use (native-window and
// pointer flags, the content origin and rectangle, the native handles, the
// root view) and the neutral answers a renderer without an open native
// window gives. Main thread only.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Layout/LayoutRect.h"

#include <cstdint>

namespace zan {

class CIntervalTimer;
class CSectorMap;
class CUpdateTimer;
class CView;
class CWindowSharedData;

class CWindowRenderer : public CObject
{
public:
  CWindowRenderer();
  ~CWindowRenderer() override;

  // The outermost window renderer, following the views that opened popups;
  // this renderer until popups exist.
  CWindowRenderer* findMainWindow() { return this; }
  // Pointer units per window point: 1.0 on this platform.
  double getPointerScale() const { return 1.0; }
  // Refreshes the content origin from the native view; nothing while the
  // native window is closed.
  [[nodiscard]] CError* updateActualPos(bool force);

  bool isNativeWindowOpen() const { return mNativeWindowOpen; }
  bool isPointerInside() const { return mPointerInside; }
  double contentOriginX() const { return mContentOriginX; }
  double contentOriginY() const { return mContentOriginY; }
  void* const* nativeHandles() const { return mNativeHandles; }
  // The root view: the one set, else the parent object when it is a view.
  CView* rootView() const;
  void setRootView(CView* view) { mRootView = view; }
  // The content origin, refreshed from the native view (a failure is
  // printed), and the root area's size in points.
  CLayoutRect getContentRect();
  // The content origin a window system reports; for now also the tests.
  void setContentOrigin(double x, double y)
  {
    mContentOriginX = x;
    mContentOriginY = y;
  }

  // "popup-changed": "opener" and "popup" (paths, empty for none) become the
  // shared data's active popup; the popup's window is the one its root names.
  void onPopupChanged(CAttrList& params);
  // "popup-close": closes the active popup window, if any.
  [[nodiscard]] CError* onPopupClose();
  // Moves the pointer to the opposite side of its screen when it is within
  // the wrap band of an edge ("move-mouse-cursor" on this renderer).
  [[nodiscard]] CError* onWrapAroundMouseCursor();

  static CObject* createObject();
  // Binds the events views run on their renderer; each succeeds doing
  // nothing until the window system fills it in.
  static void initObjectClass(CObjectClass* record);

  // The record. Times are seconds on the shared clock; screen positions
  // points, origin top left, y down.
  double openerPos[2] = {0.0, 0.0};    // the opener window's last frame origin
  void* hostView = nullptr;            // the host's window the content lives in
  double autoClickDeadline = 0.0;      // below 1.0: not armed
  CUpdateTimer* autoClickTimer = nullptr;
  CObjectEventBridge* windowBridge = nullptr; // the bridge serving this object
  int32_t nativeFrame[4] = {0, 0, 0, 0}; // x, y, width, height
  CUpdateTimer* deactivateTimer = nullptr;
  double openTime = 0.0;
  bool layerSetupPending = true;
  bool frameUpdatePending = false;
  CTarget<CObject*> globalSettings;   // "ui.global-settings"
  double keyFocusGraceEnd = 0.0;
  bool hasPointerMoved = false;
  bool isHelperWindow = false;
  bool isEmbedded = false;            // lives in the host's window
  bool isMainWindow = false;
  bool isPopupWindow = false;
  bool isClosing = false;
  bool isOpened = false;
  bool isPositionStored = false;
  bool isPositionStoredGlobally = false;
  int32_t paintCount = 0;
  CUpdateTimer* renderTimer = nullptr;
  CSectorMap* sectorMap = nullptr;
  CString uniqueName;
  CIntervalTimer* actualPosTimer = nullptr;
  double initialPos[2] = {0.0, 0.0};
  double requestedPos[2] = {0.0, 0.0};
  CTarget<CWindowSharedData*> windowSharedData; // "ui.window-shared-data"

protected:
  CWindowSharedData* sharedDataOfRoot() const;

  bool mNativeWindowOpen = false;
  bool mPointerInside = false; // a pointer move reached this window
  double mContentOriginX = 0.0;
  double mContentOriginY = 0.0;
  void* mNativeHandles[2] = {nullptr, nullptr}; // window, content view
  CView* mRootView = nullptr;
};

} // namespace zan
