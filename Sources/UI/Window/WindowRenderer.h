#pragma once
// The window renderer: the object that owns one native window and its root
// view, paints the render tile grid and routes input. For now its record,
// the part the views and the window shared data use (native-window and
// pointer flags, the content origin and rectangle, the native handles, the
// root view) and the neutral answers a renderer without an open native
// window gives. Main thread only.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/WorkerThreadPool.h"
#include "Sources/Other/Raster/IntRect.h"

#include "Sources/Platform/NativeWindow.h"
#include "Sources/UI/Layout/LayoutRect.h"

#include <cstdint>

namespace zan {

class CIntervalTimer;
class CNativeSurface;
class CSector;
class CSectorMap;
class CUpdateTimer;
class CView;
class CWindowContent;
class CWindowSharedData;

class CWindowRenderer : public CObject
{
public:
  CWindowRenderer();
  ~CWindowRenderer() override;

  // The outermost window renderer, following the views that opened popups.
  CWindowRenderer* findMainWindow();
  // Pointer units per window point: 1.0 on this platform.
  double getPointerScale() const { return 1.0; }
  // Refreshes the content origin from the native view; unless originOnly
  // also copies it into the requested position and writes "actual-x",
  // "actual-y", "x" and "y".
  [[nodiscard]] CError* updateActualPos(bool originOnly);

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
  [[nodiscard]] virtual CError* onPopupClose();
  // Moves the pointer to the opposite side of its screen when it is within
  // the wrap band of an edge ("move-mouse-cursor" on this renderer).
  [[nodiscard]] virtual CError* onWrapAroundMouseCursor();

  static CObject* createObject();
  // "is-retina-mode", "x", "y" and the 33 window events, in handler order.
  static void initObjectClass(CObjectClass* record);

  // Opening, scale, placement and closing ---------------------------------------
  // (WindowRendererOpen.cpp, WindowRendererScale.cpp, WindowRendererPlace.cpp)

  // Links the root view, its tile grid, the shared data and the bridge
  // (which must be this thread's), reads the window's flags and position.
  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* initAttrs() override;
  // Finds the timer children the window's template made.
  [[nodiscard]] CError* initChilds() override;
  // Stores the position, leaves the shared data, closes the native side.
  void detach() override;

  // The root area's scale record from "VisualScale" (else "ui-scale"), the
  // backing scale and the main window's "is-retina-mode". Unless initial, a
  // change restores the position, lays out, places and redraws.
  [[nodiscard]] CError* updatePixelScale(bool initial);
  // The root view's size to the tile grid and the native window.
  [[nodiscard]] CError* updatePlacement();
  // The opening sequence of "content-ready".
  [[nodiscard]] CError* openWindow();
  // Keeps an own window on its screen.
  [[nodiscard]] CError* constrainWindow();
  // The position from "window-alignment" (and the main window's centring).
  [[nodiscard]] CError* createWindow();
  // A popup that would end near the screen's bottom opens above its opener.
  [[nodiscard]] CError* flipPopupAboveOpener();
  // At opening, for windows other than popups: the whole window on the
  // visible frame of the main window's screen; a window below its opener
  // that does not fit there goes right above it when it fits there. A popup
  // is only kept within its opener's screen from left to right.
  [[nodiscard]] CError* fitOnScreenAtOpening();
  // At opening, before its position: a popup wider than its opener's screen
  // gets that width as its "max-width".
  [[nodiscard]] CError* capPopupWidthAtOpening();
  // The visible frame of the screen that shows the popup's opener.
  bool popupOpenerScreen(CNativeRect& visible);
  // The "winpos-" position of the application data, pulled on screen.
  [[nodiscard]] CError* restoreWindowPosition();
  void storeWindowPosition();
  // The root size in points and the requested position, to whole points.
  void getNativeFrame(int32_t frame[4]);
  // Embeds the content under the host's window ("ParentWindow") or opens an
  // own window; popups and helper windows get their opener watch.
  [[nodiscard]] CError* createNativeView();
  void createNativeWindow();
  // Makes the native frame the root size at the requested position.
  void updateWindowSize();
  void closeNativeWindow(bool unlinkTimers);
  // The visible frame of the window's screen and the content's top left;
  // false without a native view.
  bool getWindowScreenRects(CNativeRect& visible, double origin[2]);
  // The window of the view that is the root view's parent object, or null.
  CWindowRenderer* findOpenerWindow();
  // Root size in points.
  void rootSizeInPoints(double& width, double& height);
  // The root view once initChilds ran and its area is at least 1 x 1
  // pixels (its size in width, height), else null.
  CView* laidOutRoot(double& width, double& height);
  // Reports that only the console learns of.
  static void printAndDrop(CError* e);
  CNativeSurface* nativeSurface() const { return nativeView; }

  // Handlers, in the order of the class table; painting in
  // WindowRendererPaint.cpp, input and the auto-click in WindowRendererInput.cpp.
  [[nodiscard]] virtual CError* attrIsRetinaMode(CAttrValue& value);
  [[nodiscard]] virtual CError* setWindowPosFromAttrs(CAttrValue& value);
  [[nodiscard]] virtual CError* onActivateWindow();
  [[nodiscard]] virtual CError* onAutoClickTimer();
  [[nodiscard]] virtual CError* onChangeKeyFocus(CAttrList& params);
  [[nodiscard]] virtual CError* onCloseApp();
  [[nodiscard]] virtual CError* onCloseWindow();
  [[nodiscard]] virtual CError* onConstrainWindow();
  [[nodiscard]] virtual CError* onContentReady();
  [[nodiscard]] virtual CError* onDeactivateTimer();
  [[nodiscard]] virtual CError* onDeactivateWindow();
  [[nodiscard]] virtual CError* onDropFiles(CAttrList& params);
  [[nodiscard]] virtual CError* onFocusLost();
  [[nodiscard]] virtual CError* onKeyPress(CAttrList& params);
  [[nodiscard]] virtual CError* onKeyRelease(CAttrList& params);
  [[nodiscard]] virtual CError* onMinimizeWindow();
  [[nodiscard]] virtual CError* onMouseButton(CAttrList& params);
  [[nodiscard]] virtual CError* onMouseExit(CAttrList& params);
  [[nodiscard]] virtual CError* onMouseMove(CAttrList& params);
  // "mouse-wheel" takes a move's path, "mouse-xbutton" a button's; the
  // list tells them apart.
  [[nodiscard]] virtual CError* onMouseWheel(CAttrList& params) { return onMouseMove(params); }
  [[nodiscard]] virtual CError* onMouseXbutton(CAttrList& params) { return onMouseButton(params); }
  [[nodiscard]] virtual CError* onMoveMouseCursor(CAttrList& params);
  [[nodiscard]] virtual CError* onPaint(CAttrList& params);
  [[nodiscard]] virtual CError* onPerformCloseWindow();
  // (onPopupChanged, onPopupClose above)
  [[nodiscard]] virtual CError* onPopupPositionTimer();
  [[nodiscard]] virtual CError* onRenderTimer();
  [[nodiscard]] virtual CError* onResetAutoClick();
  [[nodiscard]] virtual CError* onUpdateActualPosTimer();
  [[nodiscard]] virtual CError* onUpdatePixelSize();
  [[nodiscard]] virtual CError* onUpdateWindowBounds(CAttrList& params);
  [[nodiscard]] virtual CError* onUpdateWindowOrigin();
  [[nodiscard]] virtual CError* onUpdateWindowScale(CAttrList& params);
  // (onWrapAroundMouseCursor above)

  CNativeSurface* nativeWindow = nullptr; // own window; null when embedded or closed
  CNativeSurface* nativeView = nullptr;   // the content (the own window's too)
  CWindowContent* nativeContent = nullptr; // the surface's event sink, owned
  bool isPluginVst = false;               // read and unused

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
  // This renderer's number in gWindowRendererRegistry from init to detach; 0 outside.
  uint32_t registryNumber = 0;
  CIntervalTimer* actualPosTimer = nullptr;
  double initialPos[2] = {0.0, 0.0};
  double requestedPos[2] = {0.0, 0.0};
  CTarget<CWindowSharedData*> windowSharedData; // "ui.window-shared-data"

  // Painting (WindowRendererPaint.cpp) and input routing
  // (WindowRendererInput.cpp) ----------------------------------------------

  // Settles the layout and turns the views' redraw requests into dirty
  // tiles of the grid.
  [[nodiscard]] CError* updateDirtySectors();
  // The grid's dirty rectangle grown outwards to whole points and cut to the
  // grid's area; (left, top, 0, 0) when nothing is left.
  static CIntRect getDirtySectorBounds(const CSectorMap& map);
  // Asks the native view for a paint of rect (window pixels) in points;
  // nothing under one point.
  void requestNativeRedraw(const CIntRect& rect);
  // The tile's clip and draw list for this paint; views are prepared once a
  // paint however many tiles they cross.
  void prepareSector(CSector* tile);
  // Takes one tile of the paint queue and draws it; false when it took the
  // last one or none. Any thread of the paint.
  bool renderNextSector();
  // Draws the tile's draw list: background copy, static list, covers.
  void renderSector(CSector* tile);
  // Appends the parts of a outside b: left, right, top, bottom strips.
  static void subtractRect(const CIntRect& a, const CIntRect& b, CArray<CIntRect, 4>& out);
  // Workers of a paint: drawCount entries over pixelWork clip pixels, at
  // most limit.
  static int32_t paintWorkers(int32_t drawCount, int64_t pixelWork, int32_t limit);
  // The worker limit of paints: forcedRenderLimit when 0 or more, else the
  // processor rule of the prepare pass.
  int32_t renderLimit() const;

  // Online processors, read once at load; tests and benchmarks set it.
  static uint32_t sProcessorCount;

  int32_t forcedRenderLimit = -1;      // benchmarks: L fixed
  int32_t lastPaintWorkers = 0;        // threads beside the main one in the last paint
  // Drawn by a paint but beyond the rectangle it was asked for (window
  // pixels; empty: none): the next tick asks for it with the dirty tiles.
  CIntRect unshownRect = {0, 0, 0, 0};

  // The modifiers, then dispatchKey unless the window is blocked.
  [[nodiscard]] CError* onKey(CAttrList& params, bool isPress);
  // Command combinations to the edit codes, then "key-press" or
  // "key-release" to the key-focus view.
  [[nodiscard]] CError* dispatchKey(CAttrList& params, bool isPress);
  // The keycode sent for code with those modifiers; 0: nothing is sent.
  static int32_t mapKeyCode(int32_t code, bool ctrl, bool shift);
  // The host's wheel: "mouse-wheel" of -1 or +1 at the last pointer
  // position; a failure is printed. Always true.
  static bool postMouseWheel(CWindowRenderer* window, bool isNegative);
  // Ends the held press whose release cannot come as one released
  // elsewhere: the press and capture end and the press view (else the
  // capture view) gets "mouse-cancel" or "mouse-cancel-r", so a drag closes
  // its undo step and gesture. Nothing when no button is held.
  [[nodiscard]] static CError* cancelPress(CWindowSharedData& shared);

  // Pointer units of a warp that the next motion record at its target must
  // not turn into a move (a warp moves no pointer by itself).
  bool isWarpPending = false;
  double warpX = 0.0;
  double warpY = 0.0;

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
