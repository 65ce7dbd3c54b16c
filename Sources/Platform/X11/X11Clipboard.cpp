#include "Sources/Platform/X11/X11Clipboard.h"

#include "Sources/Platform/MainLoop.h"
#include "Sources/Platform/X11/X11Display.h"

#include <X11/Xatom.h>
#include <poll.h>

namespace zan {

namespace {

// UTF-8 to Latin-1 for STRING: characters beyond it become '?'.
std::string latin1Of(const std::string& utf8)
{
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // Lead byte: the sequence's length and its payload bits.
    const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    uint32_t code = n == 4 ? (c & 0x07u) : n == 3 ? (c & 0x0Fu) : n == 2 ? (c & 0x1Fu) : c;
    if (n == 1 && c >= 0x80)
      code = '?'; // a stray continuation byte
    if (i + n > utf8.size()) {
      out.push_back('?');
      break;
    }
    for (size_t k = 1; k < n; ++k)
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(code <= 0xFF ? char(code) : '?');
    i += n;
  }
  return out;
}

int64_t nowMs()
{
  CSteadyClock clock;
  return clock.nowNs() / 1000000;
}

} // namespace

CX11Clipboard::CX11Clipboard(Display* display) : mDisplay(display)
{
  if (live() == nullptr)
    return;
  CX11Trap trap(mDisplay);
  XSetWindowAttributes attributes = {};
  attributes.event_mask = PropertyChangeMask;
  mWindow = XCreateWindow(mDisplay, DefaultRootWindow(mDisplay), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                          CWEventMask, &attributes);
  if (trap.failed())
    mWindow = 0;
}

CX11Clipboard::~CX11Clipboard()
{
  if (live() != nullptr && mWindow != 0) {
    CX11Trap trap(mDisplay);
    XDestroyWindow(mDisplay, mWindow);
  }
}

Display* CX11Clipboard::live() const
{
  return mDisplay != nullptr && CX11Display::get() == mDisplay ? mDisplay : nullptr;
}

void CX11Clipboard::setText(const char* utf8, size_t count)
{
  mInProcess.setText(utf8, count);
  if (live() == nullptr || mWindow == 0)
    return;
  mText.assign(utf8, count);
  CX11Trap trap(mDisplay);
  const Atom clipboard = CX11Display::atom("CLIPBOARD");
  XSetSelectionOwner(mDisplay, clipboard, mWindow, CurrentTime);
  mOwner = XGetSelectionOwner(mDisplay, clipboard) == mWindow;
}

bool CX11Clipboard::getText(std::string& bytes, EClipboardEncoding& encoding)
{
  if (live() == nullptr || mWindow == 0)
    return mInProcess.getText(bytes, encoding);
  if (mOwner) {
    bytes = mText;
    encoding = EClipboardEncoding::kUtf8;
    return true;
  }
  Window owner = None;
  {
    CX11Trap trap(mDisplay);
    owner = XGetSelectionOwner(mDisplay, CX11Display::atom("CLIPBOARD"));
  }
  if (owner == None)
    return false;
  if (request(CX11Display::atom("UTF8_STRING"), bytes)) {
    encoding = EClipboardEncoding::kUtf8;
    return true;
  }
  if (request(XA_STRING, bytes)) {
    encoding = EClipboardEncoding::kLatin1;
    return true;
  }
  return false;
}

bool CX11Clipboard::request(Atom target, std::string& bytes)
{
  const Atom clipboard = CX11Display::atom("CLIPBOARD");
  const Atom property = CX11Display::atom("ZAN_CLIPBOARD");
  {
    CX11Trap trap(mDisplay);
    XDeleteProperty(mDisplay, mWindow, property);
    XConvertSelection(mDisplay, clipboard, target, property, mWindow, CurrentTime);
  }
  // Only our answer is taken from the queue; other events wait for the loop.
  const int64_t end = nowMs() + kWaitMs;
  XEvent event;
  for (;;) {
    if (live() == nullptr)
      return false;
    if (XCheckTypedWindowEvent(mDisplay, mWindow, SelectionNotify, &event)) {
      if (event.xselection.selection != clipboard)
        continue;
      if (event.xselection.property == None)
        return false;
      Atom type = None;
      return readByteProperty(mDisplay, mWindow, event.xselection.property, kMaxBytes, bytes, type) &&
             (type == target || (target == XA_STRING && type == XA_STRING));
    }
    const int64_t left = end - nowMs();
    if (left <= 0)
      return false;
    pollfd p = {ConnectionNumber(mDisplay), POLLIN, 0};
    poll(&p, 1, int(left));
  }
}

bool CX11Clipboard::handleEvent(const XEvent& event)
{
  if (mWindow == 0)
    return false;
  if (event.type == SelectionRequest && event.xselectionrequest.owner == mWindow) {
    answer(event.xselectionrequest);
    return true;
  }
  if (event.type == SelectionClear && event.xselectionclear.window == mWindow) {
    if (event.xselectionclear.selection == CX11Display::atom("CLIPBOARD"))
      mOwner = false;
    return true;
  }
  return false;
}

void CX11Clipboard::answer(const XSelectionRequestEvent& request)
{
  if (live() == nullptr)
    return;
  const Atom targets = CX11Display::atom("TARGETS");
  const Atom utf8 = CX11Display::atom("UTF8_STRING");
  // Old clients name no property: the target serves as one.
  const Atom property = request.property != None ? request.property : request.target;
  XSelectionEvent reply = {};
  reply.type = SelectionNotify;
  reply.display = mDisplay;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  CX11Trap trap(mDisplay);
  if (mOwner && request.selection == CX11Display::atom("CLIPBOARD")) {
    if (request.target == targets) {
      const Atom offered[] = {targets, utf8, XA_STRING};
      XChangeProperty(mDisplay, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 3);
      reply.property = property;
    } else if (request.target == utf8 || request.target == XA_STRING) {
      const std::string text = request.target == utf8 ? mText : latin1Of(mText);
      XChangeProperty(mDisplay, request.requestor, property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
      reply.property = property;
    }
  }
  XSendEvent(mDisplay, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
}

} // namespace zan
