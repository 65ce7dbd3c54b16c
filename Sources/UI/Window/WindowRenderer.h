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
#include "Sources/UI/Layout/LayoutRect.h"

#include <cstdint>

namespace zan {

class CIntervalTimer;
class CNativeSurface;
class CSector;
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

  // Painting (WindowRendererPaint.cpp) and input routing
  // (WindowRendererInput.cpp) ----------------------------------------------

  // Binds "render-timer", "paint" and the input events below.
  static void bindPaintAndInputEvents(CObjectClass* record);

  // "render-timer": the frame time; after the first paint also "render",
  // the layout, the dirty tiles and a redraw request of their bounds.
  [[nodiscard]] CError* onRenderTimer();
  // "paint" ("x", "y", "width", "height": view points): prepares and draws
  // the dirty tiles, then shows the tiles under the rectangle.
  [[nodiscard]] CError* onPaint(CAttrList& params);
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

  CNativeSurface* nativeView = nullptr; // the content view paints go to; not owned
  int32_t forcedRenderLimit = -1;      // benchmarks: L fixed
  int32_t lastPaintWorkers = 0;        // threads beside the main one in the last paint

  // Window input events; each report carries this renderer's location line.
  [[nodiscard]] CError* onMouseButton(CAttrList& params);
  [[nodiscard]] CError* onMouseMove(CAttrList& params);
  // "mouse-xbutton" takes a button's path, "mouse-wheel" a move's; the
  // list tells them apart.
  [[nodiscard]] CError* onMouseXbutton(CAttrList& params) { return onMouseButton(params); }
  [[nodiscard]] CError* onMouseWheel(CAttrList& params) { return onMouseMove(params); }
  [[nodiscard]] CError* onMouseExit();
  [[nodiscard]] CError* onKeyPress(CAttrList& params);
  [[nodiscard]] CError* onKeyRelease(CAttrList& params);
  // The modifiers, then dispatchKey unless the window is blocked.
  [[nodiscard]] CError* onKey(CAttrList& params, bool isPress);
  [[nodiscard]] CError* onChangeKeyFocus(CAttrList& params);
  [[nodiscard]] CError* onFocusLost();
  [[nodiscard]] CError* onDropFiles(CAttrList& params);
  [[nodiscard]] CError* onAutoClickTimer();
  [[nodiscard]] CError* onResetAutoClick();
  [[nodiscard]] CError* onMoveMouseCursor(CAttrList& params);
  // Command combinations to the edit codes, then "key-press" or
  // "key-release" to the key-focus view.
  [[nodiscard]] CError* dispatchKey(CAttrList& params, bool isPress);
  // The keycode sent for code with those modifiers; 0: nothing is sent.
  static int32_t mapKeyCode(int32_t code, bool ctrl, bool shift);
  // The host's wheel: "mouse-wheel" of -1 or +1 at the last pointer
  // position; a failure is printed. Always true.
  static bool postMouseWheel(CWindowRenderer* window, bool isNegative);

  // Pointer units of a warp that the next motion record at its target must
  // not turn into a move (a warp moves no pointer by itself).
  bool isWarpPending = false;
  double warpX = 0.0;
  double warpY = 0.0;

protected:
  CWindowSharedData* sharedDataOfRoot() const;
  // Opening steps the paint calls at the first paint of an opening.
  [[nodiscard]] CError* updatePixelScale(bool initial);
  void updateWindowSize();

  bool mNativeWindowOpen = false;
  bool mPointerInside = false; // a pointer move reached this window
  double mContentOriginX = 0.0;
  double mContentOriginY = 0.0;
  void* mNativeHandles[2] = {nullptr, nullptr}; // window, content view
  CView* mRootView = nullptr;
};

} // namespace zan
