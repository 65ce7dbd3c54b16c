#include "Sources/Platform/X11/X11Display.h"

#include <cstring>
#include <map>
#include <string>

namespace zan {

namespace {

Display* gDisplay = nullptr;
bool gDead = false;
int32_t gHolders = 0;
std::map<std::string, Atom> gAtoms;

using CErrorHandler = int (*)(Display*, XErrorEvent*);
CErrorHandler gOldHandler = nullptr;
int32_t gTrapDepth = 0;
int gTrapError = 0;

int onError(Display* display, XErrorEvent* error)
{
  if (display == gDisplay) {
    if (gTrapDepth > 0 && gTrapError == 0)
      gTrapError = error->error_code;
    return 0;
  }
  return gOldHandler != nullptr ? gOldHandler(display, error) : 0;
}

// Called once the connection broke, instead of exit().
void onIOExit(Display* display, void*)
{
  if (display == gDisplay)
    gDead = true;
}

// Xlib's default I/O error handler exits before the exit handler is asked:
// ours returns for our connection and passes the others on.
using CIOErrorHandler = int (*)(Display*);
CIOErrorHandler gOldIOHandler = nullptr;

int onIOError(Display* display)
{
  if (display == gDisplay) {
    gDead = true;
    return 0;
  }
  return gOldIOHandler != nullptr ? gOldIOHandler(display) : 0;
}

} // namespace

Display* CX11Display::acquire()
{
  if (gDisplay == nullptr) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
      return nullptr;
    gDisplay = display;
    gDead = false;
    XSetIOErrorExitHandler(display, &onIOExit, nullptr);
    gOldIOHandler = XSetIOErrorHandler(&onIOError);
  }
  ++gHolders;
  return gDead ? nullptr : gDisplay;
}

void CX11Display::release()
{
  if (gHolders == 0 || --gHolders > 0)
    return;
  gAtoms.clear();
  Display* display = gDisplay;
  gDisplay = nullptr;
  // A broken connection only frees its memory here: Xlib sends nothing on it.
  XCloseDisplay(display);
  gDead = false;
  // Put the previous handler back unless someone replaced ours meanwhile.
  CIOErrorHandler current = XSetIOErrorHandler(gOldIOHandler);
  if (current != &onIOError)
    XSetIOErrorHandler(current);
  gOldIOHandler = nullptr;
}

Display* CX11Display::get()
{
  return gDead ? nullptr : gDisplay;
}

bool CX11Display::isDead()
{
  return gDead;
}

int CX11Display::fd()
{
  return get() != nullptr ? ConnectionNumber(gDisplay) : -1;
}

Atom CX11Display::atom(const char* name)
{
  Display* display = get();
  if (display == nullptr)
    return None;
  auto it = gAtoms.find(name);
  if (it != gAtoms.end())
    return it->second;
  const Atom a = XInternAtom(display, name, False);
  gAtoms.emplace(name, a);
  return a;
}

bool CX11Display::isLocal()
{
  if (gDisplay == nullptr)
    return false;
  const char* name = DisplayString(gDisplay);
  return name != nullptr && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

int32_t CX11Display::holders()
{
  return gHolders;
}

CX11Trap::CX11Trap(Display* display) : mDisplay(display)
{
  if (mDisplay == nullptr || gDead) {
    mDisplay = nullptr;
    return;
  }
  if (gTrapDepth++ == 0) {
    gTrapError = 0;
    gOldHandler = XSetErrorHandler(&onError);
  }
}

CX11Trap::~CX11Trap()
{
  if (mDisplay == nullptr)
    return;
  if (--gTrapDepth == 0) {
    if (!gDead && !mReplied)
      XSync(mDisplay, False);
    XSetErrorHandler(gOldHandler);
    gOldHandler = nullptr;
  }
}

bool CX11Trap::failed()
{
  if (mDisplay == nullptr)
    return true;
  if (!gDead)
    XSync(mDisplay, False);
  return gTrapError != 0 || gDead;
}

bool CX11Trap::failedAfterReply()
{
  if (mDisplay == nullptr)
    return true;
  mReplied = true;
  return gTrapError != 0 || gDead;
}

int CX11Trap::errorCode() const
{
  return gTrapError;
}

} // namespace zan

namespace zan {

bool readByteProperty(Display* display, Window window, Atom property, size_t cap, std::string& out, Atom& type)
{
  out.clear();
  type = None;
  if (display == nullptr || property == None)
    return false;
  CX11Trap trap(display);
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // One item more than the cap tells a longer property apart.
  const long longs = long(cap / 4 + 1);
  const int status =
    XGetWindowProperty(display, window, property, 0, longs, True, AnyPropertyType, &type, &format, &items, &after, &data);
  bool ok = status == Success && !trap.failed() && data != nullptr && type != None && format == 8 && after == 0 &&
            items <= cap && type != CX11Display::atom("INCR");
  if (ok)
    out.assign(reinterpret_cast<const char*>(data), items);
  if (data != nullptr)
    XFree(data);
  if (!ok && status == Success && (after != 0 || format != 8))
    XDeleteProperty(display, window, property);
  return ok;
}

} // namespace zan
