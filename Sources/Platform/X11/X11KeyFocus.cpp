#include "Sources/Platform/X11/X11KeyFocus.h"

#include "Sources/Platform/X11/X11Display.h"
#include "Sources/Platform/X11/X11Windows.h"

namespace zan {

void CX11KeyFocus::setHolder(Window window)
{
  mHolder = window;
  mClicked = false;
  mClickTime = CurrentTime;
}

void CX11KeyFocus::pressed(Window window, unsigned button, Time time)
{
  // The wheel scrolls the editor without taking the keys from the host.
  if (mHolder == 0 || window != mHolder || button < Button1 || button > Button3)
    return;
  if (mWindows.surface(window) == nullptr)
    return;
  mClicked = true;
  mClickTime = time;
  take(time);
}

void CX11KeyFocus::focusOut(const XFocusChangeEvent& event)
{
  if (!mClicked || event.window != mHolder)
    return;
  // A grab leaves the focus where it is; the pointer details are PointerRoot's.
  if (event.mode == NotifyGrab || event.mode == NotifyUngrab || event.detail == NotifyPointer ||
      event.detail == NotifyInferior)
    return;
  if (!mWindows.isOpen())
    return;
  Display* display = mWindows.display();
  Window focus = 0;
  int revert = 0;
  {
    CX11Trap trap(display);
    XGetInputFocus(display, &focus, &revert);
    if (trap.failedAfterReply())
      return;
  }
  // A window of ours the click opened keeps it.
  if (focus == mHolder || mWindows.surface(focus) != nullptr)
    return;
  // Once per click: a later FocusOut is the host's own or another
  // application's doing.
  mClicked = false;
  take(mClickTime);
}

void CX11KeyFocus::take(Time time)
{
  if (!mWindows.isOpen())
    return;
  Display* display = mWindows.display();
  CX11Trap trap(display);
  XSetInputFocus(display, mHolder, RevertToParent, time);
}

} // namespace zan
