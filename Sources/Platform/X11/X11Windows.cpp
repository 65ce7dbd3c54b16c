/*
 * Runs the X11 window system. It creates top-level windows and content views as CX11Surface
 * objects, each holding a frame presenter and an optional input context, and turns the
 * connection's events into records and window events for each surface's sink. Events are read in
 * onReadable when the connection is readable, and in afterRound, which drains what Xlib already
 * queued once a posted round has flushed pending redraws. Content views inside another client's
 * window watch that window's ancestor chain to report host visibility and to find the host
 * top-level that dialogs stay above. Requests that may fail sit in CX11Trap scopes, and surfaces
 * are looked up again by window after a sink runs, because sinks may create or destroy surfaces.
 */
#include "Sources/Platform/X11/X11Windows.h"

#include "Sources/Platform/MainLoop.h"
#include "Sources/Platform/X11/UriList.h"
#include "Sources/Platform/X11/X11Clipboard.h"
#include "Sources/Platform/X11/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zan {

namespace {

// Systems alive: a round posted to the loop may outlive the one that posted it.
std::vector<CX11Windows*> gLive;

// The XDND protocol version written into each window's XdndAware property. An XdndEnter that
// announces a higher version is not accepted.
constexpr long kXdndVersion = 5;
// Selected on every window this system creates. finishSurface adds the input method's filter
// events on top when an input context asks for more.
constexpr long kContentEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                                KeyReleaseMask | EnterWindowMask | LeaveWindowMask | StructureNotifyMask | FocusChangeMask;

// A window side in pixels: X wants 1 to 32767.
unsigned side(double v)
{
  // Written as a negated comparison so that NaN also lands on 1. For example, 0.4 gives 1, 100.6
  // rounds to 101, and 50000 is capped at 32767.
  if (!(v >= 1.0))
    return 1;
  // The cap comes before the cast, so the unsigned result always fits the X size range.
  return unsigned(std::min(std::lround(v), 32767L));
}

// Turns a position into an X coordinate. NaN or any magnitude of 32767 or more gives 0; otherwise
// the value is rounded half away from zero, so -12.5 gives -13.
int coordinate(double v)
{
  // The negated comparison also sends NaN to 0.
  if (!(std::fabs(v) < 32767.0))
    return 0;
  return int(std::lround(v));
}

// Only TrueColor visuals are used, since the presenter builds pixels from the visual's channel
// masks. Returns false when the server lists no info for the visual.
bool isTrueColor(Display* display, Visual* visual)
{
  // Only visualid is filled in, and VisualIDMask makes XGetVisualInfo match on that field alone.
  XVisualInfo wanted = {};
  wanted.visualid = XVisualIDFromVisual(visual);
  int n = 0;
  // Returns an Xlib-allocated array, freed below whenever it is non-null.
  XVisualInfo* info = XGetVisualInfo(display, VisualIDMask, &wanted, &n);
  // The first match decides, since a visual id names one visual.
  const bool ok = info != nullptr && n > 0 && info[0].c_class == TrueColor;
  if (info != nullptr)
    XFree(info);
  return ok;
}

// Latin-1 text of XLookupString as UTF-8.
std::string utf8OfLatin1(const char* text, int n)
{
  // Collects the UTF-8 bytes as they are produced.
  std::string out;
  for (int i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // ASCII passes through as one byte.
    if (c < 0x80) {
      out.push_back(char(c));
    } else {
      // Bytes 0x80 to 0xFF become two-byte UTF-8 sequences. For example, 0xE9 gives 0xC3 (0xC0 |
      // 3) and then 0xA9 (0x80 | 0x29).
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Builds a format-32 client message from five longs and sends it straight to the target window
// with an empty event mask, as XDND replies require.
void sendClientMessage(Display* display, Window to, Atom type, const long (&data)[5])
{
  XClientMessageEvent message = {};
  message.type = ClientMessage;
  message.display = display;
  message.window = to;
  message.message_type = type;
  message.format = 32;
  for (int i = 0; i < 5; ++i)
    message.data.l[i] = data[i];
  // With propagate False and no mask, the event goes only to the clients that own or select on the
  // window, which for XDND is the drag source.
  XSendEvent(display, to, False, NoEventMask, reinterpret_cast<XEvent*>(&message));
}

} // namespace

// The presenter is built on the surface's own window, visual and depth, so pixels are written in
// that visual's layout.
CX11Surface::CX11Surface(CX11Windows& owner, Window window, Window parent, CNativeWindowKind kind,
                         const CNativeRect& frame, Visual* visual, int depth, CWindowEventSink* sink)
  : mOwner(owner), mWindow(window), mParent(parent), mKind(kind), mFrame(frame), mSink(sink),
    mPresenter(new CX11Presenter(owner.mDisplay, window, visual, depth))
{
  // The same clamping used for the window keeps the frame image exactly the window's pixel size.
  mPresenter->resize(int32_t(side(frame.width)), int32_t(side(frame.height)));
}

// Members release nothing on their own; X resources are freed earlier, in
// CX11Windows::releaseSurface.
CX11Surface::~CX11Surface() = default;

// The requested frame is kept even when the window is gone or the connection is closed, so
// screenFrame still answers with it.
void CX11Surface::setFrame(const CNativeRect& frame)
{
  // Stored before the checks below, so the stored frame always reflects the last request.
  mFrame = frame;
  if (mGone || CX11Display::get() == nullptr)
    return;
  {
    CX11Trap trap(mOwner.mDisplay);
    // Position and size pass through the same clamps as at creation, so a NaN or huge value cannot
    // reach the server.
    XMoveResizeWindow(mOwner.mDisplay, mWindow, coordinate(frame.x), coordinate(frame.y), side(frame.width),
                      side(frame.height));
  }
  // Resized after the window, outside the trap's scope, so the frame image follows the new side
  // lengths.
  mPresenter->resize(int32_t(side(frame.width)), int32_t(side(frame.height)));
}

// Only content views ask the server. A top-level's position is kept current from ConfigureNotify,
// ReparentNotify and pointer events, so mFrame is returned as is.
CNativeRect CX11Surface::screenFrame() const
{
  // Also falls back to mFrame when the connection is gone.
  if (mParent == 0 || mGone || CX11Display::get() == nullptr)
    return mFrame;
  Display* display = mOwner.mDisplay;
  int x = 0;
  int y = 0;
  Window child = 0;
  CX11Trap trap(display);
  const bool translated =
      XTranslateCoordinates(display, mWindow, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
  // Asked twice a second while the editor is open: one round trip, not three.
  if (trap.failedAfterReply() || !translated)
    return mFrame;
  // Only the origin is replaced; the width and height stay as last set.
  CNativeRect frame = mFrame;
  frame.x = x;
  frame.y = y;
  return frame;
}

// Mapping raises the window as well. The popup grab is recomputed afterwards, since it depends on
// which popups are shown.
void CX11Surface::setVisible(bool visible)
{
  if (mGone || CX11Display::get() == nullptr)
    return;
  {
    CX11Trap trap(mOwner.mDisplay);
    if (visible)
      XMapRaised(mOwner.mDisplay, mWindow);
    else
      XUnmapWindow(mOwner.mDisplay, mWindow);
  }
  // Set even if the request failed, because updateGrab reads this flag.
  mShown = visible;
  // Must follow mShown: showing a popup starts the grab, and hiding the last one ends it.
  mOwner.updateGrab();
}

// Sets both the EWMH UTF-8 name and the ICCCM WM_NAME, so window managers reading either see the
// title.
void CX11Surface::setTitle(const std::string& title)
{
  if (mGone || CX11Display::get() == nullptr)
    return;
  Display* display = mOwner.mDisplay;
  CX11Trap trap(display);
  // The UTF-8 bytes are written as an 8-bit UTF8_STRING property without conversion.
  XChangeProperty(display, mWindow, CX11Display::atom("_NET_WM_NAME"), CX11Display::atom("UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
  char* list[1] = {const_cast<char*>(title.c_str())};
  XTextProperty text = {};
  // Xutf8TextListToTextProperty returns a count of unconvertible characters when positive and an
  // error when negative, so any result of Success or more still yields a usable property.
  if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &text) >= Success) {
    XSetWMName(display, mWindow, &text);
    // The converted text is owned by Xlib and freed once WM_NAME holds it.
    XFree(text.value);
  }
}

// Only dialogs and floating windows are made transient, and only for an owner that is a live
// content view of this system with a host top-level.
void CX11Surface::setOwner(const CNativeSurface* owner)
{
  if (mGone || (mKind != CNativeWindowKind::kModal && mKind != CNativeWindowKind::kFloating) || owner == nullptr ||
      CX11Display::get() == nullptr)
    return;
  // Looked up by id: only a live view of ours has a host to be above.
  const Window host = mOwner.hostTopLevelOf(mOwner.surface(Window(owner->id())));
  if (host == 0)
    return;
  CX11Trap trap(mOwner.mDisplay);
  // The hint names the host's top-level, not the content view, since window managers stack
  // transients relative to top-level windows.
  XSetTransientForHint(mOwner.mDisplay, mWindow, host);
}

// Refreshes a top-level's root position from the server. It is called after map, reparent and
// configure events, when a window manager frame makes event coordinates relative to that frame.
void CX11Surface::queryOrigin()
{
  if (mParent != 0 || mGone || CX11Display::get() == nullptr)
    return;
  Display* display = mOwner.mDisplay;
  int x = 0;
  int y = 0;
  Window child = 0;
  CX11Trap trap(display);
  // The origin is kept only if the request succeeded and the trap saw no error.
  if (XTranslateCoordinates(display, mWindow, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0 &&
      !trap.failed()) {
    mFrame.x = x;
    mFrame.y = y;
  }
}

void CX11Surface::pointerAt(int x, int y, int rootX, int rootY, CX11Record& record)
{
  // The server's word on where the window is when the event happened: a
  // move of ours it has not made yet, or one of the window manager's it
  // has, cannot put the pointer elsewhere in the window.
  const double originX = rootX - x;
  const double originY = rootY - y;
  // Content views keep their frame relative to the parent, so only top-levels adopt the root
  // origin.
  if (mParent == 0) {
    mFrame.x = originX;
    mFrame.y = originY;
  }
  record.rootX = originX + x;
  record.rootY = originY + y;
}

// Uses the clamped side lengths, so a frame narrower than one pixel still counts x = 0 as inside.
bool CX11Surface::isOutside(int x, int y) const
{
  return x < 0 || y < 0 || x >= int(side(mFrame.width)) || y >= int(side(mFrame.height));
}

// Only top-levels can be iconified, and only while the window and connection are live.
void CX11Surface::minimize()
{
  if (mParent != 0 || mGone || CX11Display::get() == nullptr)
    return;
  // WM_CHANGE_STATE to the root: without a window manager nothing happens.
  CX11Trap trap(mOwner.mDisplay);
  XIconifyWindow(mOwner.mDisplay, mWindow, DefaultScreen(mOwner.mDisplay));
}

// The rectangle joins the pending redraws. A round is scheduled only when add reports true, and
// scheduleRound itself posts at most one round at a time.
void CX11Surface::requestRedraw(const CPresentRect& rect)
{
  if (mRedraws.add(rect))
    mOwner.scheduleRound();
}

// Called from endRound. At most one redraw event goes out per surface per round.
void CX11Surface::flushRedraw()
{
  CWindowEvent event;
  if (mRedraws.take(event))
    send(event);
}

// A surface created with a null sink drops every event.
void CX11Surface::send(const CWindowEvent& event)
{
  if (mSink != nullptr)
    mSink->windowEvent(event);
}

// Records that the translator does not turn into an event are dropped.
void CX11Surface::sendRecord(const CX11Record& record)
{
  CWindowEvent event;
  if (mTranslator.translate(record, event))
    send(event);
}

// Builds a key record with the modifiers, root position and time. The text comes from the input
// context for presses when there is one, and otherwise from XLookupString.
void CX11Surface::keyRecord(XKeyEvent& key, bool press)
{
  CX11Record record;
  record.type = press ? CX11RecordType::kKeyPress : CX11RecordType::kKeyRelease;
  record.state = key.state;
  record.rootX = key.x_root;
  record.rootY = key.y_root;
  record.time = key.time;
  // Looked up without Control, so Control with a letter still names the letter.
  XKeyEvent plain = key;
  plain.state &= ~unsigned(ControlMask);
  KeySym keysym = NoSymbol;
  char buffer[64];
  // Releases never go through the input method, so they always take the XLookupString branch.
  if (press && mInputContext != nullptr) {
    Status status = 0;
    int n = Xutf8LookupString(mInputContext, &plain, buffer, int(sizeof(buffer)), &keysym, &status);
    // On overflow, n holds the byte count needed, so the lookup is repeated into a buffer of
    // exactly that size.
    if (status == XBufferOverflow) {
      std::string big(size_t(n), '\0');
      n = Xutf8LookupString(mInputContext, &plain, &big[0], n, &keysym, &status);
      // A negative count is treated as no text.
      record.text.assign(big.data(), size_t(std::max(n, 0)));
    } else if (status == XLookupChars || status == XLookupBoth) {
      record.text.assign(buffer, size_t(std::max(n, 0)));
    }
    // XLookupChars returns text without a keysym, so the keysym is read from the unshifted column
    // of the key.
    if (status == XLookupChars)
      keysym = XLookupKeysym(&plain, 0);
  } else {
    // Without an input context, text is Latin-1 and is converted below.
    const int n = XLookupString(&plain, buffer, int(sizeof(buffer)), &keysym, nullptr);
    record.text = utf8OfLatin1(buffer, n);
  }
  record.keysym = uint32_t(keysym);
  sendRecord(record);
}

// Registers in gLive before anything else, so a round posted later can find this system. A failed
// connection leaves mDisplay null, and isOpen stays false for the object's whole life.
CX11Windows::CX11Windows()
{
  gLive.push_back(this);
  mDisplay = CX11Display::acquire();
  if (mDisplay != nullptr) {
    // May return null, in which case every surface is made without an input context.
    mInputMethod = XOpenIM(mDisplay, nullptr, nullptr, nullptr);
    // A keyboard-extension client hears of new layouts only when it asks.
    int opcode = 0;
    int error = 0;
    // XkbQueryExtension takes the client's library version in major and minor and writes back the
    // server's.
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    int base = 0;
    CX11Trap trap(mDisplay);
    // Only when both the query and the selection succeed is mXkbEventBase set; dispatch then
    // recognises map-change events by that base.
    if (XkbQueryExtension(mDisplay, &opcode, &base, &error, &major, &minor) &&
        XkbSelectEvents(mDisplay, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask))
      mXkbEventBase = base;
  }
  // Created even without a connection, so dispatch and the destructor can always use mClipboard.
  mClipboard.reset(new CX11Clipboard(mDisplay));
}

// Teardown order: leave gLive first so a posted round is ignored, destroy surfaces while the
// connection may still be live, then free the clipboard and cursors, and finally release the
// shared connection.
CX11Windows::~CX11Windows()
{
  gLive.erase(std::remove(gLive.begin(), gLive.end(), this), gLive.end());
  // Destroyed from the back, so each call finds its surface at the end of the list.
  while (!mSurfaces.empty())
    destroySurface(mSurfaces.back().get());
  mClipboard.reset();
  // Server resources are freed only if a connection is still live.
  Display* live = CX11Display::get();
  if (live != nullptr) {
    CX11Trap trap(live);
    if (mBlankCursor != 0)
      XFreeCursor(live, mBlankCursor);
    if (mShapeCursor != 0)
      XFreeCursor(live, mShapeCursor);
  }
  if (mInputMethod != nullptr && live != nullptr)
    XCloseIM(mInputMethod);
  // Released only if the constructor acquired, keeping acquire and release paired.
  if (mDisplay != nullptr)
    CX11Display::release();
}

// Open only while the shared connection is still the one this system acquired.
bool CX11Windows::isOpen() const
{
  return mDisplay != nullptr && CX11Display::get() == mDisplay;
}

// -1 when not open, so no closed descriptor is watched.
int CX11Windows::fd() const
{
  return isOpen() ? ConnectionNumber(mDisplay) : -1;
}

// QueuedAfterReading flushes and reads what the socket holds before counting. isOpen is checked
// before each event, so draining stops as soon as the connection is no longer ours.
void CX11Windows::onReadable()
{
  if (!isOpen())
    return;
  XEvent event;
  while (isOpen() && XEventsQueued(mDisplay, QueuedAfterReading) > 0) {
    XNextEvent(mDisplay, &event);
    dispatch(event);
  }
}

// QueuedAlready counts only what Xlib has already read, with no socket read. It picks up events
// that requests made during the round pulled in, which would not wake the descriptor again.
void CX11Windows::afterRound()
{
  XEvent event;
  while (isOpen() && XEventsQueued(mDisplay, QueuedAlready) > 0) {
    XNextEvent(mDisplay, &event);
    dispatch(event);
  }
}

// Shared tail of both creation paths. It takes ownership in mSurfaces, marks the window XDND
// aware, makes its input context and applies the current cursor.
CX11Surface* CX11Windows::finishSurface(Window window, Window parent, CNativeWindowKind kind, const CNativeRect& frame,
                                        Visual* visual, int depth, CWindowEventSink* sink)
{
  // mSurfaces owns the surface from here; releaseSurface and destroySurface undo what this
  // function sets up.
  CX11Surface* surface = new CX11Surface(*this, window, parent, kind, frame, visual, depth, sink);
  mSurfaces.emplace_back(surface);
  const Atom aware = CX11Display::atom("XdndAware");
  const long version = kXdndVersion;
  XChangeProperty(mDisplay, window, aware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
  if (mInputMethod != nullptr) {
    // Preedit and status both Nothing: composed text arrives only through Xutf8LookupString, with
    // no on-screen editing area from the input method.
    surface->mInputContext = XCreateIC(mInputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                       XNClientWindow, window, XNFocusWindow, window, nullptr);
    long filter = 0;
    // XGetICValues returns null on success. The window's mask is selected again with the events
    // the input method must see before XFilterEvent can handle them.
    if (surface->mInputContext != nullptr &&
        XGetICValues(surface->mInputContext, XNFilterEvents, &filter, nullptr) == nullptr && filter != 0)
      XSelectInput(mDisplay, window, kContentEvents | filter);
  }
  applyCursor(window);
  return surface;
}

// Creates a child window inside another client's window. The parent id must fit 32 bits, be an
// InputOutput window and use a TrueColor visual; otherwise null is returned.
CNativeSurface* CX11Windows::createContentView(uint64_t parentId, const CNativeRect& frame, CWindowEventSink* sink)
{
  if (!isOpen() || parentId == 0 || parentId > 0xFFFFFFFFu)
    return nullptr;
  const Window parent = Window(parentId);
  CX11Trap trap(mDisplay);
  XWindowAttributes attributes = {};
  // The trap's failure check covers a parent that does not exist or belongs to a closed client.
  if (!XGetWindowAttributes(mDisplay, parent, &attributes) || trap.failed() || attributes.c_class != InputOutput ||
      !isTrueColor(mDisplay, attributes.visual))
    return nullptr;
  XSetWindowAttributes set = {};
  set.background_pixmap = None;
  set.border_pixel = 0;
  // The child takes the parent's visual, depth and colormap, so the server accepts it as a child
  // and the presenter matches its pixel layout.
  set.colormap = attributes.colormap;
  set.event_mask = kContentEvents;
  const Window window =
    XCreateWindow(mDisplay, parent, coordinate(frame.x), coordinate(frame.y), side(frame.width), side(frame.height), 0,
                  attributes.depth, InputOutput, attributes.visual,
                  CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &set);
  // version 0, flags XEMBED_MAPPED
  const long embedInfo[2] = {0, 1};
  const Atom info = CX11Display::atom("_XEMBED_INFO");
  // The XEmbed info property, written before mapping.
  XChangeProperty(mDisplay, window, info, info, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(embedInfo),
                  2);
  // Mapped before the trap check, so one check covers create, property and map.
  XMapWindow(mDisplay, window);
  if (trap.failed()) {
    // On failure, the half-made window is destroyed and no surface exists.
    XDestroyWindow(mDisplay, window);
    return nullptr;
  }
  CX11Surface* surface =
      finishSurface(window, parent, CNativeWindowKind::kMain, frame, attributes.visual, attributes.depth, sink);
  // Records the host's current visibility without sending an event, and starts watching the parent
  // chain.
  watchHost(surface, false);
  return surface;
}

// Creates a top-level on the default screen, falling back to a 24-bit TrueColor visual with its
// own colormap when the default visual is not TrueColor. Popups and helpers are override-redirect;
// the other kinds get window manager hints.
CNativeSurface* CX11Windows::createWindow(CNativeWindowKind kind, const CNativeRect& frame, CWindowEventSink* sink)
{
  if (!isOpen())
    return nullptr;
  CX11Trap trap(mDisplay);
  const int screen = DefaultScreen(mDisplay);
  const Window root = RootWindow(mDisplay, screen);
  Visual* visual = DefaultVisual(mDisplay, screen);
  int depth = DefaultDepth(mDisplay, screen);
  Colormap colormap = 0;
  // A non-TrueColor default visual needs a separate colormap for the matched visual. That colormap
  // is freed on failure or stored in the surface.
  if (!isTrueColor(mDisplay, visual)) {
    XVisualInfo info = {};
    // Without a 24-bit TrueColor visual, no window can be made.
    if (!XMatchVisualInfo(mDisplay, screen, 24, TrueColor, &info))
      return nullptr;
    visual = info.visual;
    depth = info.depth;
    colormap = XCreateColormap(mDisplay, root, visual, AllocNone);
  }
  XSetWindowAttributes set = {};
  set.background_pixmap = None;
  set.border_pixel = 0;
  set.colormap = colormap != 0 ? colormap : DefaultColormap(mDisplay, screen);
  set.event_mask = kContentEvents;
  // Override-redirect windows bypass the window manager, so they get no protocols, size hints or
  // decorations below.
  const bool unmanaged = kind == CNativeWindowKind::kPopup || kind == CNativeWindowKind::kHelper;
  set.override_redirect = unmanaged ? True : False;
  const Window window = XCreateWindow(mDisplay, root, coordinate(frame.x), coordinate(frame.y), side(frame.width),
                                      side(frame.height), 0, depth, InputOutput, visual,
                                      CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask | CWOverrideRedirect, &set);
  // The window type follows the kind: popups and helpers are menus, modals are dialogs, floating
  // windows are utilities, and everything else is normal.
  const char* typeName = unmanaged                              ? "_NET_WM_WINDOW_TYPE_POPUP_MENU"
                         : kind == CNativeWindowKind::kModal    ? "_NET_WM_WINDOW_TYPE_DIALOG"
                         : kind == CNativeWindowKind::kFloating ? "_NET_WM_WINDOW_TYPE_UTILITY"
                                                                : "_NET_WM_WINDOW_TYPE_NORMAL";
  const Atom type = CX11Display::atom(typeName);
  XChangeProperty(mDisplay, window, CX11Display::atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  if (!unmanaged) {
    Atom protocols = CX11Display::atom("WM_DELETE_WINDOW");
    // With WM_DELETE_WINDOW, a close request arrives as a ClientMessage handled in dispatch,
    // instead of the window manager ending the connection.
    XSetWMProtocols(mDisplay, window, &protocols, 1);
    if (kind != CNativeWindowKind::kMain) {
      // The first live content view's host top-level, so secondary windows stay above the host.
      // There is no hint when none exists.
      const Window host = hostTopLevel();
      if (host != 0)
        XSetTransientForHint(mDisplay, window, host);
      // Borderless: the window draws its own title and moves by its own drag.
      // Motif's hints: flags (decorations given), functions, decorations (none).
      const long motif[5] = {2, 0, 0, 0, 0};
      const Atom motifHints = CX11Display::atom("_MOTIF_WM_HINTS");
      XChangeProperty(mDisplay, window, motifHints, motifHints, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(motif), 5);
    }
    // A managed window keeps its content where it was asked to go, whatever
    // frame the window manager adds.
    XSizeHints hints = {};
    // USPosition and PPosition both mark the position as asked for, so window managers keep it
    // instead of placing the window themselves.
    hints.flags = USPosition | PPosition | PSize | PWinGravity;
    hints.x = coordinate(frame.x);
    hints.y = coordinate(frame.y);
    hints.width = int(side(frame.width));
    hints.height = int(side(frame.height));
    // StaticGravity makes the hinted x and y the client window's position, not the frame's.
    hints.win_gravity = StaticGravity;
    XSetWMNormalHints(mDisplay, window, &hints);
    // Text fields want the keys: the window takes the focus when clicked.
    XWMHints wm = {};
    wm.flags = InputHint | StateHint;
    wm.input = True;
    wm.initial_state = NormalState;
    XSetWMHints(mDisplay, window, &wm);
  }
  // One check covers every request since the trap began. On failure, the window and any colormap
  // made here are freed.
  if (trap.failed()) {
    XDestroyWindow(mDisplay, window);
    if (colormap != 0)
      XFreeColormap(mDisplay, colormap);
    return nullptr;
  }
  CX11Surface* surface = finishSurface(window, 0, kind, frame, visual, depth, sink);
  // Stored so releaseSurface frees the colormap together with the window.
  surface->mColormap = colormap;
  return surface;
}

// Frees a surface's server-side state: the presenter image first, then the input context, then the
// window unless it is already gone, then its own colormap.
void CX11Windows::releaseSurface(CX11Surface* surface)
{
  Display* live = CX11Display::get();
  // Released first; the presenter does not touch the window, which may already be destroyed.
  surface->mPresenter->release();
  CX11Trap trap(live);
  // The input context is destroyed and cleared even without a live connection, so it is never
  // reused.
  if (surface->mInputContext != nullptr) {
    XDestroyIC(surface->mInputContext);
    surface->mInputContext = nullptr;
  }
  if (live != nullptr) {
    // A window destroyed from outside (mGone) must not be destroyed again.
    if (!surface->mGone)
      XDestroyWindow(live, surface->mWindow);
    if (surface->mColormap != 0)
      XFreeColormap(live, surface->mColormap);
  }
}

// Ignores surfaces not owned here. Removal from mSurfaces comes before cleanup, so code run during
// cleanup no longer finds the surface.
void CX11Windows::destroySurface(CNativeSurface* surface)
{
  auto it = std::find_if(mSurfaces.begin(), mSurfaces.end(),
                         [&](const std::unique_ptr<CX11Surface>& s) { return s.get() == surface; });
  if (it == mSurfaces.end())
    return;
  // Kept alive locally until the function ends, so releaseSurface and unwatch can still read it.
  std::unique_ptr<CX11Surface> owned = std::move(*it);
  mSurfaces.erase(it);
  releaseSurface(owned.get());
  // After the erase, unwatch keeps selections on windows that another surface's chain still holds.
  unwatch(owned->mAncestors);
  if (owned->mWindow == mGrabWindow) {
    mGrabWindow = 0; // the server ended the grabs with the window
    updateGrab();
  }
}

// The grab goes to the last shown, live popup in creation order; with none, any grab is dropped. A
// request is made only when the wanted window changes.
void CX11Windows::updateGrab()
{
  Window wanted = 0;
  for (const auto& s : mSurfaces)
    if (s->mKind == CNativeWindowKind::kPopup && s->mShown && !s->mGone)
      wanted = s->mWindow;
  // Also returns early when closed, leaving mGrabWindow unchanged.
  if (wanted == mGrabWindow || !isOpen())
    return;
  CX11Trap trap(mDisplay);
  if (wanted == 0) {
    XUngrabPointer(mDisplay, CurrentTime);
    XUngrabKeyboard(mDisplay, CurrentTime);
    mGrabWindow = 0;
    return;
  }
  // Our own windows keep their events (owner events); everything else comes
  // to the popup. Another client's grab (a host's menu) leaves it without.
  const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  // owner_events True: pointer events over our own windows are reported to those windows as usual,
  // and the rest go to the popup.
  const bool grabbed = XGrabPointer(mDisplay, wanted, True, mask, GrabModeAsync, GrabModeAsync, 0, 0,
                                    CurrentTime) == GrabSuccess;
  // The keyboard is grabbed only after the pointer grab succeeds, so a popup never holds the
  // keyboard alone.
  if (grabbed)
    XGrabKeyboard(mDisplay, wanted, True, GrabModeAsync, GrabModeAsync, CurrentTime);
  // A refused grab leaves mGrabWindow at 0; a later updateGrab with the same popup tries again.
  mGrabWindow = grabbed ? wanted : 0;
}

// Handles a window destroyed by the server (windowGone) or closed by the window manager. The sink
// may get close-window, and then the surface is destroyed if it still exists.
void CX11Windows::destroyedFromOutside(CX11Surface* surface, bool windowGone)
{
  // The window id is copied because the sink may free the surface.
  const Window window = surface->mWindow;
  surface->mGone = windowGone;
  if (surface->mNeedDestroy) {
    // Cleared first: the sink may end the surface itself while it runs.
    surface->mNeedDestroy = false;
    CWindowEvent event;
    event.name = "close-window";
    surface->send(event);
  }
  // Looked up again by window: if the sink already destroyed the surface, nothing more happens.
  if (CX11Surface* still = this->surface(window))
    destroySurface(still);
}

// Linear search by window id; returns null for windows this system did not create.
CX11Surface* CX11Windows::surface(Window window) const
{
  for (const auto& s : mSurfaces)
    if (s->mWindow == window)
      return s.get();
  return nullptr;
}

// Fills chain from window upwards, ending with the root's child. Returns false when a query fails
// or the walk passes 64 levels, with chain holding what was gathered.
bool CX11Windows::ancestorsOf(Window window, std::vector<Window>& chain) const
{
  chain.clear();
  CX11Trap trap(mDisplay);
  Window at = window;
  for (int depth = 0; depth < 64; ++depth) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // XQueryTree fails on a vanished window, ending the walk.
    if (!XQueryTree(mDisplay, at, &root, &parent, &children, &count))
      return false;
    if (children != nullptr)
      XFree(children);
    chain.push_back(at);
    // A parent equal to the root means at is a top-level, which is the last link.
    if (parent == root || parent == 0)
      return true;
    at = parent;
  }
  return false;
}

// Uses the first live content view; returns 0 when there is none.
Window CX11Windows::hostTopLevel() const
{
  for (const auto& s : mSurfaces)
    if (s->mParent != 0 && !s->mGone)
      return hostTopLevelOf(s.get());
  return 0;
}

// Returns the first ancestor of the view's parent that carries WM_STATE, the property a window
// manager sets on client top-levels. Without one, it returns the root's child.
Window CX11Windows::hostTopLevelOf(const CX11Surface* view) const
{
  if (!isOpen() || view == nullptr || view->mParent == 0 || view->mGone)
    return 0;
  const Atom wmState = CX11Display::atom("WM_STATE");
  std::vector<Window> chain;
  if (!ancestorsOf(view->mParent, chain))
    return 0;
  CX11Trap trap(mDisplay);
  // Under a window manager the root's child is its frame; the host's own
  // window is the one it marked.
  for (Window at : chain) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // A read of zero length: the returned type is nonzero exactly when the property exists.
    const bool marked =
        XGetWindowProperty(mDisplay, at, wmState, 0, 0, False, AnyPropertyType, &type, &format, &n, &after, &data) ==
            Success &&
        type != 0;
    if (data != nullptr)
      XFree(data);
    if (marked)
      return at;
  }
  // The chain cannot be empty here, because ancestorsOf returns true only after pushing at least
  // one window.
  return chain.back();
}

// Reselects structure events on the view's parent chain, then reads whether the view is viewable.
// A host-visibility event goes out only when that changes and notify is set.
void CX11Windows::watchHost(CX11Surface* s, bool notify)
{
  if (!isOpen() || s->mParent == 0 || s->mGone)
    return;
  // The old chain is kept so that windows which drop out of it can be unwatched after the new
  // chain is stored.
  const std::vector<Window> before = s->mAncestors;
  std::vector<Window> chain;
  // A window reparented between the walk and the selection would go
  // unseen: walk again until the chain holds still.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // The walk starts at mParent, so the surface's own window is never in its ancestors and its
    // events reach dispatch's switch.
    ancestorsOf(s->mParent, chain);
    if (chain == s->mAncestors)
      break;
    {
      CX11Trap trap(mDisplay);
      for (Window w : chain)
        if (std::find(s->mAncestors.begin(), s->mAncestors.end(), w) == s->mAncestors.end())
          XSelectInput(mDisplay, w, StructureNotifyMask);
    }
    s->mAncestors = chain;
  }
  // Runs after mAncestors holds the new chain, so windows still in it keep their selection.
  unwatch(before);
  // Asked after the selection: a change from now on sends its event.
  XWindowAttributes attributes = {};
  bool known = false;
  {
    // The request's own answer: an outer scope's trap may hold an older error.
    CX11Trap trap(mDisplay);
    known = XGetWindowAttributes(mDisplay, s->mWindow, &attributes) != 0;
  }
  if (!known)
    return; // gone: its DestroyNotify closes it
  // IsViewable needs the view and every ancestor to be mapped, so one query answers for the whole
  // chain.
  const bool shown = attributes.map_state == IsViewable;
  if (shown == s->mHostShown)
    return;
  // Updated even when notify is false, so the first call from createContentView sets the starting
  // state silently.
  s->mHostShown = shown;
  if (!notify)
    return;
  CWindowEvent event;
  event.name = "host-visibility";
  event.addInt("is-visible", shown ? 1 : 0);
  s->send(event);
}

// Rewatches every surface whose ancestor chain holds window. Returns true when any surface did, so
// dispatch consumes the event.
bool CX11Windows::hostWindowChanged(Window window)
{
  std::vector<Window> watchers;
  for (const auto& s : mSurfaces)
    if (std::find(s->mAncestors.begin(), s->mAncestors.end(), window) != s->mAncestors.end())
      watchers.push_back(s->mWindow);
  // A sink may close surfaces while it runs: walk by window.
  for (Window w : watchers)
    if (CX11Surface* s = surface(w))
      watchHost(s, true);
  return !watchers.empty();
}

// Clears this client's selection on each window that no remaining surface still has in its
// ancestor chain.
void CX11Windows::unwatch(const std::vector<Window>& windows)
{
  if (windows.empty() || !isOpen())
    return;
  CX11Trap trap(mDisplay);
  for (Window w : windows) {
    bool watched = false;
    for (const auto& s : mSurfaces)
      watched = watched || std::find(s->mAncestors.begin(), s->mAncestors.end(), w) != s->mAncestors.end();
    // The host's windows keep the host's own selections; ours alone goes.
    if (!watched)
      XSelectInput(mDisplay, w, NoEventMask);
  }
}

// Event order: the input method filters first, then the clipboard, then keyboard map changes, then
// host chain changes. Only then is the event routed to the surface owning its window, and windows
// that are not ours are dropped.
void CX11Windows::dispatch(XEvent& event)
{
  // Events the input method consumes (parts of a composition) are never seen by surfaces.
  if (mInputMethod != nullptr && XFilterEvent(&event, None))
    return;
  if (mClipboard->handleEvent(event))
    return;
  // Xlib's keysym tables are per connection: a new layout must reach them.
  if (event.type == MappingNotify) {
    // Core mapping changes refresh Xlib's keysym tables, so lookups use the new layout.
    XRefreshKeyboardMapping(&event.xmapping);
    return;
  }
  // mXkbEventBase is set only when the selection in the constructor succeeded; all other events of
  // that type are also consumed.
  if (mXkbEventBase >= 0 && event.type == mXkbEventBase) {
    if (reinterpret_cast<XkbAnyEvent*>(&event)->xkb_type == XkbMapNotify)
      XkbRefreshKeyboardMapping(reinterpret_cast<XkbMapNotifyEvent*>(&event));
    return;
  }
  // A window above a content view: the host may have hidden or shown it.
  if ((event.type == MapNotify || event.type == UnmapNotify || event.type == ReparentNotify ||
       event.type == DestroyNotify) &&
      hostWindowChanged(event.xany.window))
    return;
  // Any event on a window not in mSurfaces ends here.
  CX11Surface* s = surface(event.xany.window);
  if (s == nullptr)
    return;
  CX11Record record;
  switch (event.type) {
    case Expose:
      // Expose rectangles only queue a redraw; painting happens in the next round.
      s->requestRedraw({event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height});
      return;
    case ButtonPress:
    case ButtonRelease:
      // While this popup holds the grab, presses elsewhere arrive here with coordinates outside
      // the window.
      if (s->mWindow == mGrabWindow) {
        // The grab brings presses outside all our windows: the menu lost.
        const bool outside = s->isOutside(event.xbutton.x, event.xbutton.y);
        if (event.type == ButtonPress && outside) {
          // The release of the press that closed the menu is dropped too, so the surface never
          // sees a lone release.
          s->mSwallowRelease = true;
          CWindowEvent deactivate;
          deactivate.name = "deactivate-window";
          s->send(deactivate);
          return;
        }
        if (event.type == ButtonRelease && s->mSwallowRelease) {
          s->mSwallowRelease = false;
          return;
        }
      }
      // The record is built from the event's own root coordinates, through pointerAt.
      record.type = event.type == ButtonPress ? CX11RecordType::kButtonPress : CX11RecordType::kButtonRelease;
      record.button = event.xbutton.button;
      record.state = event.xbutton.state;
      s->pointerAt(event.xbutton.x, event.xbutton.y, event.xbutton.x_root, event.xbutton.y_root, record);
      record.time = event.xbutton.time;
      {
        // The surface may go with the event: its window is read first.
        const Window window = s->mWindow;
        s->sendRecord(record);
        if (event.type == ButtonPress)
          mKeyFocus.pressed(window, event.xbutton.button, event.xbutton.time);
      }
      return;
    case MotionNotify:
      // Motion is turned into records by the surface itself.
      s->sendMotion(event.xmotion);
      return;
    case ConfigureNotify:
      // Only a top-level's own configure counts. Content views keep their frame relative to the
      // parent, and the event may also come from watched windows.
      if (event.xconfigure.window != s->mWindow || s->mParent != 0)
        return;
      if (event.xconfigure.send_event) {
        // The window manager's word: root coordinates.
        s->mFrame.x = event.xconfigure.x;
        s->mFrame.y = event.xconfigure.y;
      } else if (!s->mReparented) {
        s->mFrame.x = event.xconfigure.x;
        s->mFrame.y = event.xconfigure.y;
      } else {
        // Under a window manager frame, the real event is frame-relative, so the root position is
        // asked for instead.
        s->queryOrigin();
      }
      return;
    case ReparentNotify:
      if (event.xreparent.window != s->mWindow || s->mParent != 0)
        return;
      // Reparenting back to the root clears the flag, so later configure events are read directly
      // again.
      s->mReparented = event.xreparent.parent != DefaultRootWindow(mDisplay);
      s->queryOrigin();
      return;
    case MapNotify:
    case UnmapNotify:
      if (event.xany.window != s->mWindow)
        return;
      // A top-level maps at the window manager's chosen place, which is read from the server.
      if (event.type == MapNotify)
        s->queryOrigin();
      // An embedder that redirects its children's maps (an XEmbed socket)
      // maps the view itself, after every window above it may be mapped.
      if (s->mParent != 0)
        watchHost(s, true);
      return;
    case EnterNotify:
      // The pointer given back by a grab (a window manager's click-to-focus
      // grab, a host's menu) comes with no motion: this is its move.
      if (event.xcrossing.mode == NotifyUngrab)
        s->sendMotion(event.xcrossing);
      return;
    case LeaveNotify:
      // A grab of another client's (a host's menu or drag) takes the pointer
      // as surely as a move does; the one our own popup takes is no leave,
      // our windows keep their events under it.
      if (event.xcrossing.mode == NotifyGrab && mGrabWindow != 0)
        return;
      // A leave during another client's grab marks the pointer as taken, so the translator can
      // tell it from a plain move out.
      record.type = CX11RecordType::kLeave;
      record.pointerTaken = event.xcrossing.mode == NotifyGrab;
      s->sendRecord(record);
      return;
    case KeyPress:
    case KeyRelease:
      // Key events go to the window that has them, with its own input context.
      s->keyRecord(event.xkey, event.type == KeyPress);
      return;
    case FocusIn:
    case FocusOut:
      if (s->mInputContext != nullptr) {
        // The input context follows the window's focus, so composed input goes to the focused
        // window.
        if (event.type == FocusIn)
          XSetICFocus(s->mInputContext);
        else
          XUnsetICFocus(s->mInputContext);
      }
      if (event.type == FocusOut)
        mKeyFocus.focusOut(event.xfocus);
      return;
    case DestroyNotify:
      // Only the destruction of the surface's own window ends it; events on the window's
      // substructure do not.
      if (event.xdestroywindow.window == s->mWindow)
        destroyedFromOutside(s, true);
      return;
    case ClientMessage:
      // A delete request leaves the window in place, so releaseSurface destroys it. Any other
      // client message is treated as XDND.
      if (event.xclient.message_type == CX11Display::atom("WM_PROTOCOLS") &&
          Atom(event.xclient.data.l[0]) == CX11Display::atom("WM_DELETE_WINDOW"))
        destroyedFromOutside(s, false); // the window is still there: ours to destroy
      else
        dropMessage(s, event.xclient);
      return;
    case SelectionNotify:
      // The converted drop data arrives as a SelectionNotify on the surface's window.
      dropData(s, event.xselection);
      return;
    default:
      return;
  }
}

// Handles the drop-target side of XDND. Enter records the source and whether it offers
// text/uri-list, Position answers with a status, Leave forgets the drag, and Drop asks for the
// data or finishes refused.
void CX11Windows::dropMessage(CX11Surface* s, const XClientMessageEvent& message)
{
  const Atom type = message.message_type;
  const Window source = Window(message.data.l[0]);
  const Atom uriList = CX11Display::atom("text/uri-list");
  if (type == CX11Display::atom("XdndEnter")) {
    // The version sits in the top byte of the second long.
    const long version = (message.data.l[1] >> 24) & 0xFF;
    s->mDragSource = source;
    s->mDragAccepted = false;
    // A newer protocol version leaves mDragSource set but never accepted, so later positions are
    // refused and a drop is finished as refused.
    if (version > kXdndVersion)
      return;
    // Bit 0 of the second long is set when the source offers more types than fit in the message.
    if ((message.data.l[1] & 1) != 0) {
      // More than three types: the list is on the source window.
      CX11Trap trap(mDisplay);
      Atom actual = None;
      int format = 0;
      unsigned long n = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      // Reads at most 256 atoms of the source's XdndTypeList property.
      if (XGetWindowProperty(mDisplay, source, CX11Display::atom("XdndTypeList"), 0, 256, False, XA_ATOM, &actual,
                             &format, &n, &after, &data) == Success &&
          data != nullptr && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < n; ++i)
          s->mDragAccepted = s->mDragAccepted || atoms[i] == uriList;
      }
      if (data != nullptr)
        XFree(data);
    } else {
      // Otherwise the three types sit in data.l[2] to data.l[4]; unused slots are None, which
      // never matches.
      for (int i = 2; i < 5; ++i)
        s->mDragAccepted = s->mDragAccepted || Atom(message.data.l[i]) == uriList;
    }
    return;
  }
  // Messages from any window other than the entered source are ignored.
  if (source == 0 || source != s->mDragSource)
    return;
  if (type == CX11Display::atom("XdndPosition")) {
    // The pointer position is packed as x in the high 16 bits and y in the low 16, in root
    // coordinates; it is kept for the drop record.
    s->mDragX = double((message.data.l[2] >> 16) & 0xFFFF);
    s->mDragY = double(message.data.l[2] & 0xFFFF);
    // Bit 0 of the second long accepts; the last long names the copy action, the only one offered.
    const long status[5] = {long(s->mWindow), s->mDragAccepted ? 1 : 0, 0, 0,
                            s->mDragAccepted ? long(CX11Display::atom("XdndActionCopy")) : 0};
    CX11Trap trap(mDisplay);
    sendClientMessage(mDisplay, source, CX11Display::atom("XdndStatus"), status);
  } else if (type == CX11Display::atom("XdndLeave")) {
    s->mDragSource = 0;
    s->mDragAccepted = false;
  } else if (type == CX11Display::atom("XdndDrop")) {
    // A drop of something not accepted is answered straight away as refused.
    if (!s->mDragAccepted) {
      finishDrop(s, false);
      return;
    }
    CX11Trap trap(mDisplay);
    // Asks the selection owner to write the URI list into a property on our window, using the
    // drop's timestamp from data.l[2].
    XConvertSelection(mDisplay, CX11Display::atom("XdndSelection"), uriList, CX11Display::atom("ZAN_DROP"), s->mWindow,
                      Time(message.data.l[2]));
  }
}

// Completes an accepted drop: reads the converted list, parses file URIs, tells the source the
// result, then sends one drop record with the last drag position.
void CX11Windows::dropData(CX11Surface* s, const XSelectionEvent& selection)
{
  // Only XdndSelection conversions during a live drag count; other selections are ignored.
  if (selection.selection != CX11Display::atom("XdndSelection") || s->mDragSource == 0)
    return;
  std::string data;
  Atom type = None;
  // A None property means the owner could not convert; the read is capped at
  // CX11Clipboard::kMaxBytes.
  const bool ok = selection.property != None &&
                  readByteProperty(mDisplay, s->mWindow, selection.property, CX11Clipboard::kMaxBytes, data, type);
  CX11Record record;
  if (ok) {
    record.type = CX11RecordType::kDropFiles;
    record.files = parseUriList(data.data(), data.size());
    record.rootX = s->mDragX;
    record.rootY = s->mDragY;
  }
  // Finished before the record goes out, because finishDrop reads s and the sink may close the
  // surface. A drop with no parsed files counts as refused.
  finishDrop(s, ok && !record.files.empty());
  if (ok && !record.files.empty())
    s->sendRecord(record);
}

// Sends XdndFinished to the source and clears the drag state, whatever the outcome.
void CX11Windows::finishDrop(CX11Surface* s, bool accepted)
{
  const Window source = s->mDragSource;
  s->mDragSource = 0;
  s->mDragAccepted = false;
  // The third long names the action performed only when the drop was accepted.
  const long finished[5] = {long(s->mWindow), accepted ? 1 : 0,
                            accepted ? long(CX11Display::atom("XdndActionCopy")) : 0, 0, 0};
  CX11Trap trap(mDisplay);
  sendClientMessage(mDisplay, source, CX11Display::atom("XdndFinished"), finished);
}

// Lists monitors with the primary first, falling back to the whole default screen. Each visible
// frame is the monitor clipped to the current desktop's work area; the scale is always 1.
std::vector<CNativeScreen> CX11Windows::screens()
{
  std::vector<CNativeScreen> out;
  if (!isOpen())
    return out;
  CX11Trap trap(mDisplay);
  const Window root = DefaultRootWindow(mDisplay);
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  // XRRGetMonitors needs RandR 1.5 or later; older servers get the fallback.
  if (XRRQueryExtension(mDisplay, &eventBase, &errorBase) && XRRQueryVersion(mDisplay, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int n = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(mDisplay, root, True, &n);
    for (int i = 0; monitors != nullptr && i < n; ++i) {
      CNativeScreen screen;
      // Monitor geometry is in root-window pixels.
      screen.frame = {double(monitors[i].x), double(monitors[i].y), double(monitors[i].width),
                      double(monitors[i].height)};
      // The primary monitor is the main screen: first.
      if (monitors[i].primary)
        out.insert(out.begin(), screen);
      else
        out.push_back(screen);
    }
    if (monitors != nullptr)
      XRRFreeMonitors(monitors);
  }
  // Also covers a server that reports no active monitors.
  if (out.empty()) {
    CNativeScreen screen;
    const int number = DefaultScreen(mDisplay);
    screen.frame = {0.0, 0.0, double(DisplayWidth(mDisplay, number)), double(DisplayHeight(mDisplay, number))};
    out.push_back(screen);
  }

  // The work area of the current desktop, when a desktop sets one.
  double area[4] = {0, 0, 0, 0};
  bool hasArea = false;
  {
    Atom type = None;
    int format = 0;
    unsigned long n = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Desktop 0 is used when the current desktop cannot be read.
    long desktop = 0;
    if (XGetWindowProperty(mDisplay, root, CX11Display::atom("_NET_CURRENT_DESKTOP"), 0, 1, False, XA_CARDINAL, &type,
                           &format, &n, &after, &data) == Success &&
        data != nullptr && format == 32 && n == 1)
      desktop = reinterpret_cast<const long*>(data)[0];
    if (data != nullptr)
      XFree(data);
    data = nullptr;
    // _NET_WORKAREA holds four longs per desktop, so desktop N starts at offset N*4. The index is
    // kept below 64.
    if (desktop >= 0 && desktop < 64 &&
        XGetWindowProperty(mDisplay, root, CX11Display::atom("_NET_WORKAREA"), desktop * 4, 4, False, XA_CARDINAL,
                           &type, &format, &n, &after, &data) == Success &&
        data != nullptr && format == 32 && n == 4) {
      const auto* values = reinterpret_cast<const long*>(data);
      for (int i = 0; i < 4; ++i)
        area[i] = double(values[i]);
      // A work area with no width or height is ignored.
      hasArea = area[2] > 0 && area[3] > 0;
    }
    if (data != nullptr)
      XFree(data);
  }
  for (CNativeScreen& screen : out) {
    screen.visibleFrame = screen.frame;
    screen.backingScale = 1.0;
    if (!hasArea)
      continue;
    const CNativeRect& f = screen.frame;
    // For example, a monitor at {1920, 0, 1920, 1080} and a work area of {0, 0, 3840, 1050} give
    // x0 1920, y0 0, x1 3840 and y1 1050, a visible frame of {1920, 0, 1920, 1050}.
    const double x0 = std::max(f.x, area[0]);
    const double y0 = std::max(f.y, area[1]);
    const double x1 = std::min(f.x + f.width, area[0] + area[2]);
    const double y1 = std::min(f.y + f.height, area[1] + area[3]);
    // A monitor that misses the work area keeps its full frame.
    if (x1 > x0 && y1 > y0)
      screen.visibleFrame = {x0, y0, x1 - x0, y1 - y0};
  }
  return out;
}

void CX11Windows::warpPointer(double x, double y)
{
  if (!isOpen())
    return;
  CX11Trap trap(mDisplay);
  // Moves the pointer to an absolute root position; the coordinates pass through the same clamp as
  // window positions.
  XWarpPointer(mDisplay, None, DefaultRootWindow(mDisplay), 0, 0, 0, 0, coordinate(x), coordinate(y));
}

// Replaces the shape cursor and applies it to every live window. A value that is not a valid even
// cursor-font index leaves no shape cursor, so the windows fall back to their parent's cursor.
void CX11Windows::setCursor(int32_t shape)
{
  if (!isOpen())
    return;
  CX11Trap trap(mDisplay);
  if (mShapeCursor != 0) {
    XFreeCursor(mDisplay, mShapeCursor);
    mShapeCursor = 0;
  }
  // Shapes in the standard cursor font sit at even indices; each is followed by its mask glyph.
  if (shape > 0 && shape < XC_num_glyphs && shape % 2 == 0)
    mShapeCursor = XCreateFontCursor(mDisplay, unsigned(shape));
  for (const auto& s : mSurfaces)
    if (!s->mGone)
      applyCursor(s->mWindow);
}

// Hiding wins over any shape. With neither cursor, the window takes its parent's cursor.
void CX11Windows::applyCursor(Window window)
{
  const Cursor cursor = mPointerHidden ? mBlankCursor : mShapeCursor;
  if (cursor != 0)
    XDefineCursor(mDisplay, window, cursor);
  else
    XUndefineCursor(mDisplay, window);
}

void CX11Windows::setPointerHidden(bool hidden)
{
  // The flag is stored even when closed, so windows created later use it through finishSurface.
  mPointerHidden = hidden;
  if (!isOpen())
    return;
  CX11Trap trap(mDisplay);
  // The blank cursor is made once and kept until the destructor frees it.
  if (hidden && mBlankCursor == 0) {
    const Window root = DefaultRootWindow(mDisplay);
    const char bits[1] = {0};
    Pixmap blank = XCreateBitmapFromData(mDisplay, root, bits, 1, 1);
    XColor black = {};
    // A one-pixel bitmap of zero bits serves as both source and mask, so no pixel of the cursor is
    // drawn.
    mBlankCursor = XCreatePixmapCursor(mDisplay, blank, blank, &black, &black, 0, 0);
    XFreePixmap(mDisplay, blank);
  }
  for (const auto& s : mSurfaces)
    if (!s->mGone)
      applyCursor(s->mWindow);
}

// mRoundPosted keeps at most one round in flight. It is set only when the post succeeds, so a
// failed post lets the next request try again.
void CX11Windows::scheduleRound()
{
  if (mRoundPosted)
    return;
  CMainLoop* loop = CMainLoop::current();
  if (loop != nullptr && loop->post(&CX11Windows::runRound, this, 0))
    mRoundPosted = true;
}

// Runs on the main loop with this system as the context. gLive decides whether that pointer still
// names a live system.
void CX11Windows::runRound(void* context, uint64_t)
{
  auto* self = static_cast<CX11Windows*>(context);
  if (std::find(gLive.begin(), gLive.end(), self) == gLive.end())
    return;
  // Redraws are flushed first; then the events queued while painting are dispatched.
  self->endRound();
  self->afterRound();
}

void CX11Windows::endRound()
{
  // Cleared before flushing, so a redraw requested during painting posts a new round.
  mRoundPosted = false;
  // A sink may open or close surfaces while it paints: walk by window.
  std::vector<Window> windows;
  for (const auto& s : mSurfaces)
    windows.push_back(s->mWindow);
  for (Window w : windows)
    if (CX11Surface* s = surface(w))
      s->flushRedraw();
}

} // namespace zan
