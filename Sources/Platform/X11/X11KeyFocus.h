#pragma once
// The X keyboard focus while a view of ours holds the key focus. The toolkit
// gives its key window the X focus once, when the key window changes; a
// host's toolkit takes the X focus back on its own presses, and for a click
// in our window it also answers the window manager's WM_TAKE_FOCUS (with the
// click's time) by focusing a window of its own. So a click in the window
// that holds the key focus takes the X focus again with the click's time,
// and the first FocusOut to a window not ours after it (the host's answer to
// that click) takes it once more, still with the click's time, and no later
// one does until the next click: the server then drops our request if
// anything moved the focus after the click (a later time), and keeps it
// against the host's answer to the same click (an equal time). Main thread
// only.

#include <X11/Xlib.h>

namespace zan {

class CX11Windows;

class CX11KeyFocus
{
public:
  explicit CX11KeyFocus(CX11Windows& windows) : mWindows(windows) {}

  // window: the X window whose view now holds the key focus; 0: none (the
  // host's window has the keys). Forgets the last click.
  void setHolder(Window window);
  Window holder() const { return mHolder; }
  // After the editor has seen a press of button in window at time: a click
  // (buttons 1 to 3, not the wheel) in the holder takes the X focus.
  void pressed(Window window, unsigned button, Time time);
  // A FocusOut of one of our windows.
  void focusOut(const XFocusChangeEvent& event);

private:
  void take(Time time);

  CX11Windows& mWindows;
  Window mHolder = 0;
  bool mClicked = false; // a click in the holder not yet answered by a FocusOut's re-take
  Time mClickTime = CurrentTime;
};

} // namespace zan
