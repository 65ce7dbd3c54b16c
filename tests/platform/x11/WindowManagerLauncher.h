#pragma once
// A display of its own with a window manager on it (Debian's openbox), for
// the tests that must see windows as users do: framed, placed and moved by
// the window manager. Started by those tests alone, as it costs a server
// and a manager; the manager's settings and caches go to a folder of its
// own, removed at the end. use() and restore() switch DISPLAY between this
// display and the one before. Both processes end with the test program
// however it ends (startChild in XvfbLauncher.h).

#include "tests/platform/x11/XvfbLauncher.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zantest {

class CManagedDisplay
{
public:
  CManagedDisplay() = default;
  ~CManagedDisplay() { stop(); }
  CManagedDisplay(const CManagedDisplay&) = delete;
  CManagedDisplay& operator=(const CManagedDisplay&) = delete;

  // True once the server runs and the window manager manages its screen;
  // DISPLAY then names it. Otherwise failure() says what did not come.
  bool start()
  {
    if (mManager > 0)
      return true;
    const char* before = getenv("DISPLAY");
    mPrevious = before != nullptr ? before : "";
    if (!mServer.start())
      return fail("Xvfb did not start within 60 s");
    char folder[] = "/tmp/zan-wm-XXXXXX";
    if (mkdtemp(folder) == nullptr)
      return fail("no folder for openbox's settings");
    mFolder = folder;
    mManager = startChild({"openbox", "--sm-disable"}, -1,
                          {"DISPLAY=" + mServer.display(), "XDG_CONFIG_HOME=" + mFolder, "XDG_CACHE_HOME=" + mFolder,
                           "XDG_DATA_HOME=" + mFolder, "HOME=" + mFolder});
    if (mManager < 0)
      return fail("openbox could not be started");
    if (!waitUntilManaged())
      return fail(mManager < 0 ? "openbox ended before it managed the screen"
                               : "openbox did not manage the screen within " + std::to_string(kManageMs / 1000) + " s");
    return true;
  }

  void stop()
  {
    stopChild(mManager);
    mManager = -1;
    mServer.stop();
    if (!mFolder.empty()) {
      nftw(
          mFolder.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
          FTW_DEPTH | FTW_PHYS);
      mFolder.clear();
    }
    restore();
  }

  const std::string& failure() const { return mFailure; }
  pid_t serverPid() const { return mServer.pid(); }
  pid_t managerPid() const { return mManager; }
  const std::string& folder() const { return mFolder; }

  void use() { setenv("DISPLAY", mServer.display().c_str(), 1); }

  void restore()
  {
    if (mPrevious.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", mPrevious.c_str(), 1);
  }

private:
  // Long enough for a loaded machine; a manager that ends is seen at once.
  static constexpr int kManageMs = 60000;

  bool fail(const std::string& why)
  {
    mFailure = why;
    stop();
    return false;
  }

  // How many items property of window holds (0 when it has none).
  static unsigned long propertyItems(Display* display, Window window, Atom property)
  {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 4, False, AnyPropertyType, &type, &format, &n, &after,
                           &data) != Success)
      n = 0;
    if (data != nullptr)
      XFree(data);
    return n;
  }

  // The manager names its check window on the root early in its start,
  // and a window mapped before it has finished starting is never framed:
  // openbox drops the map request. So it manages the screen once a probe
  // window it was given is framed; a probe it dropped is made again.
  bool waitUntilManaged()
  {
    Display* display = XOpenDisplay(mServer.display().c_str());
    if (display == nullptr)
      return false;
    const Window root = DefaultRootWindow(display);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    constexpr int kProbeMs = 500;
    Window probe = 0;
    int probeWaited = 0;
    bool managed = false;
    for (int waited = 0; waited < kManageMs && !managed; waited += 20) {
      if (probe == 0 && propertyItems(display, root, check) == 1) {
        probe = XCreateSimpleWindow(display, root, 0, 0, 16, 16, 0, 0, 0);
        XMapWindow(display, probe);
        XSync(display, False);
        probeWaited = 0;
      } else if (probe != 0) {
        managed = propertyItems(display, probe, extents) == 4;
        probeWaited += 20;
        if (managed || probeWaited >= kProbeMs) {
          XDestroyWindow(display, probe);
          XSync(display, False);
          probe = 0;
        }
      }
      int status = 0;
      if (!managed && (waitpid(mManager, &status, WNOHANG) == mManager)) {
        mManager = -1; // it ended: no openbox here
        break;
      }
      if (!managed)
        usleep(20000);
    }
    if (probe != 0)
      XDestroyWindow(display, probe);
    XCloseDisplay(display);
    return managed;
  }

  CXvfb mServer;
  pid_t mManager = -1;
  std::string mPrevious;
  std::string mFolder;
  std::string mFailure;
};

} // namespace zantest
