#include "Sources/Platform/X11/X11Pointer.h"

#include "Sources/Platform/X11/X11Display.h"
#include "Sources/Platform/X11/X11Windows.h"

namespace zan {

void CX11Pointer::readState(CPointerState& state, bool withPosition)
{
  Display* display = mWindows.isOpen() ? mWindows.display() : nullptr;
  if (display == nullptr)
    return;
  CX11Trap trap(display);
  Window root = 0;
  Window child = 0;
  int rootX = 0;
  int rootY = 0;
  int x = 0;
  int y = 0;
  unsigned mask = 0;
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask))
    return;
  readX11Mask(mask, state);
  if (withPosition) {
    state.x = rootX;
    state.y = rootY;
  }
}

void CX11Pointer::setPointerVisible(bool visible)
{
  mWindows.setPointerHidden(!visible);
}

void CX11Pointer::setKeyFocus(void* const* nativeHandles)
{
  if (!mWindows.isOpen())
    return;
  Window target = 0;
  if (nativeHandles != nullptr) {
    for (int i = 1; i >= 0 && target == 0; --i)
      for (const auto& s : mWindows.surfaces())
        if (static_cast<void*>(static_cast<CNativeSurface*>(s.get())) == nativeHandles[i])
          target = s->window();
  } else {
    // Back to the host's window of the view that held the keys: with several
    // editors on this connection, the first content view may be another's.
    const CX11Surface* held = mWindows.surface(mWindows.keyFocus().holder());
    if (held != nullptr)
      target = held->parent();
    for (const auto& s : mWindows.surfaces()) {
      if (target != 0)
        break;
      target = s->parent();
    }
  }
  mWindows.keyFocus().setHolder(nativeHandles != nullptr ? target : 0);
  if (target == 0)
    return;
  CX11Trap trap(mWindows.display());
  XSetInputFocus(mWindows.display(), target, RevertToParent, CurrentTime);
}

} // namespace zan
