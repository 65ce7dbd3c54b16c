#pragma once
// The pointer service on an X11 display: the state from XQueryPointer on the
// root window, hiding as the blank cursor over our windows, and the keyboard
// focus by XSetInputFocus. The renderer's native handles are (window,
// content view) as CNativeSurface pointers of the window system; a handle
// that is no live surface of it changes nothing. Main thread only.

#include "Sources/Platform/PointerService.h"

namespace zan {

class CX11Windows;

class CX11Pointer : public CPointerService
{
public:
  explicit CX11Pointer(CX11Windows& windows) : mWindows(windows) {}

  void readState(CPointerState& state, bool withPosition) override;
  void setPointerVisible(bool visible) override;
  // Null gives the focus back to the host's window: the parent of the
  // content view that held the key focus, else of our first content view.
  // The windows' keyFocus() learns the holder, so that a click there takes
  // the X focus back from the host.
  void setKeyFocus(void* const* nativeHandles) override;

private:
  CX11Windows& mWindows;
};

} // namespace zan
