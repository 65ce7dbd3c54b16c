#pragma once
// The window renderer: the object that owns one native window and its root
// view, paints the render tile grid and routes input. For now the part the
// views use: the native-window and pointer flags, the content origin and
// the native handles, the root view, and the neutral answers a renderer
// without an open native window gives. Main thread only.

#include "Sources/Core/Objects/Object.h"

namespace zan {

class CView;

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
  CView* rootView() const { return mRootView; }
  void setRootView(CView* view) { mRootView = view; }

  static CObject* createObject();
  // Binds the events views run on their renderer; each succeeds doing
  // nothing until the window system fills it in.
  static void initObjectClass(CObjectClass* record);

protected:
  bool mNativeWindowOpen = false;
  bool mPointerInside = false;
  double mContentOriginX = 0.0;
  double mContentOriginY = 0.0;
  void* mNativeHandles[2] = {nullptr, nullptr}; // window, content view
  CView* mRootView = nullptr;
};

} // namespace zan
