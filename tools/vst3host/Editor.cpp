#include "tools/vst3host/Editor.h"

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/Arguments.h"
#include "Sources/Core/Runtime/BuildInfo.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Platform/MainLoop.h"
#include "tests/ui/PngImage.h"
#include "tools/common/CommandLine.h"
#include "tools/common/InterruptCleanup.h"
#include "tools/common/UserFiles.h"
#include "tools/common/Utf8Text.h"
#include "tools/vst3host/Commands.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/PlugFrame.h"
#include "vst3/PlugView.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Xlib last: its macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

using namespace Steinberg;

namespace zan {

namespace {

int ignoreXError(Display*, XErrorEvent*)
{
  return 0;
}

// The window's pixels as RGBA rows; none while the server cannot give them
// (a window not yet mapped). A window redirected off the screen (Composite)
// is read from its own pixmap, so a screenshot may be larger than the
// screen; else the window must lie wholly on it.
std::vector<uint8_t> readWindow(Display* display, Window window, int32_t width, int32_t height, bool redirected)
{
  std::vector<uint8_t> rgba;
  XSync(display, False);
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(&ignoreXError);
  const Pixmap pixmap = redirected ? XCompositeNameWindowPixmap(display, window) : 0;
  XSync(display, False);
  XImage* image =
      XGetImage(display, pixmap ? pixmap : window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (pixmap)
    XFreePixmap(display, pixmap);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (image == nullptr)
    return rgba;
  if (pixmap) {
    // A pixmap has no visual: the masks are the window's.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) && attributes.visual) {
      image->red_mask = attributes.visual->red_mask;
      image->green_mask = attributes.visual->green_mask;
      image->blue_mask = attributes.visual->blue_mask;
    }
  }
  auto channel = [](unsigned long v, unsigned long mask) {
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      v >>= 1;
    }
    return uint8_t(v & 0xFF);
  };
  rgba.reserve(size_t(width) * size_t(height) * 4);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const unsigned long v = XGetPixel(image, x, y);
      rgba.push_back(channel(v, image->red_mask));
      rgba.push_back(channel(v, image->green_mask));
      rgba.push_back(channel(v, image->blue_mask));
      rgba.push_back(0xFF);
    }
  XDestroyImage(image);
  return rgba;
}

int64_t nowMs()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// True when the picture holds more than one colour: the editor painted.
bool showsContent(const std::vector<uint8_t>& rgba)
{
  for (size_t i = 4; i + 4 <= rgba.size(); i += 4)
    if (std::memcmp(&rgba[i], rgba.data(), 4) != 0)
      return true;
  return false;
}

constexpr int64_t kFirstFrameBoundMs = 60000;

// Pumps the editor until its first frame is on the screen: the window shows
// more than its background, and its pixels then hold still over several of
// the editor's render ticks (counted in pumps as well as in time, so a
// process the machine starves still gives the editor its ticks). The bound
// only ends a wait that never settles.
bool waitForFirstFrame(CHostPlugFrame& frame, Display* display, Window window, int32_t width, int32_t height,
                       bool redirected, std::vector<uint8_t>& rgba)
{
  constexpr int64_t kStillMs = 300;
  constexpr int kStillPumps = 10;
  const int64_t start = nowMs();
  int64_t stillSince = 0;
  int stillPumps = 0;
  rgba.clear();
  while (nowMs() - start < kFirstFrameBoundMs) {
    frame.pump(20);
    XSync(display, False);
    std::vector<uint8_t> now = readWindow(display, window, width, height, redirected);
    if (!showsContent(now)) {
      rgba.clear();
      continue;
    }
    if (now != rgba) {
      rgba = std::move(now);
      stillSince = nowMs();
      stillPumps = 0;
    } else if (++stillPumps >= kStillPumps && nowMs() - stillSince >= kStillMs) {
      return true;
    }
  }
  rgba.clear();
  return false;
}

// A configuration folder of the command's own, holding only the interface
// size, for the process's lifetime: the module's stores live under
// XDG_CONFIG_HOME, so the user's settings are neither read nor changed.
class CScaledConfiguration
{
public:
  CScaledConfiguration() = default;
  CScaledConfiguration(const CScaledConfiguration&) = delete;
  CScaledConfiguration& operator=(const CScaledConfiguration&) = delete;

  ~CScaledConfiguration()
  {
    if (mFolder.empty())
      return;
    if (mHadOld)
      setenv("XDG_CONFIG_HOME", mOld.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
  }

  // Before the module loads: its start-up makes its stores from the folder.
  bool create(double scale)
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "vst3host-editor-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      return false;
    mFolder = pattern;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    mHadOld = old != nullptr;
    mOld = old ? old : "";
    setenv("XDG_CONFIG_HOME", mFolder.c_str(), 1);
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", scale);
    CAppDataLocal store{CString(kMakerName), CString(kGroupName), CString(kProductName)};
    store.setString(CString("ui-scale"), CString(text), nullptr);
    store.flushPendingWrites();
    CString back;
    store.getString(back, CString("ui-scale"), CString());
    return back == CString(text);
  }

private:
  std::string mFolder;
  std::string mOld;
  bool mHadOld = false;
};

} // namespace

int runEditorCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
  CArguments args(kCommandHeader,
                  CString("Loads a VST3 bundle as a host does and shows its first audio effect's editor in a window "
                          "of its own on the current X11 display until the window is closed. With --screenshot the "
                          "first frame goes into a PNG file instead and the command ends; with --scale the editor has "
                          "that interface size. ") +
                      kFileNamesHelp);
  const auto* bundle = args.addPositional("bundle", CArguments::kFolder, "The bundle, a folder <name>.vst3.");
  const auto* screenshot =
      args.addOption("", "screenshot", CArguments::kFileOrEmpty, "A PNG file for the first frame; then it ends.", "");
  const auto* scale = args.addOption("", "scale", CArguments::kDouble,
                                     "The interface size, from 0.5 to 4 (1: 100 %), with a configuration of the "
                                     "command's own: the default colours and settings, and nothing of the user's read "
                                     "or changed. 0: the size and settings the user chose.",
                                     "0");
  args.setWords(argc, argv);
  if (const int answer = checkCommandWords(args, argc, argv, err); answer >= 0)
    return answer;
  const std::string shotPath = utf8Text(screenshot->text());
  // An empty name would open the interactive window, which nobody may close.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--screenshot=") == 0 || (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc &&
                                                       argv[i + 1][0] == 0)) {
      std::fprintf(err, "vst3host: --screenshot needs a file name\n");
      return 2;
    }
  const double uiScale = scale->doubleValue();
  if (uiScale != 0.0 && !(uiScale >= 0.5 && uiScale <= 4.0)) {
    std::fprintf(err, "vst3host: --scale must be 0 or lie from 0.5 to 4\n");
    return 2;
  }
  const std::string bundlePath = utf8Text(args.wordOf(bundle));
  // Before the display opens or anything is loaded, as the renders check
  // theirs: a picture that would replace the module it shows, or that is no
  // file (opening a FIFO would wait for a reader), or cannot be made.
  if (!shotPath.empty()) {
    const std::string clash = refusedOutput(
        shotPath, {{"the bundle's module", CVst3Module::libraryPathOf(bundlePath)}}, EStar::kFileName);
    if (!clash.empty()) {
      std::fprintf(err, "vst3host: cannot write %s: %s\n", shotPath.c_str(), clash.c_str());
      return 2;
    }
    const std::string unwritable = unwritableReason(shotPath, EStar::kFileName);
    if (!unwritable.empty()) {
      std::fprintf(err, "vst3host: cannot write %s: %s\n", shotPath.c_str(), unwritable.c_str());
      return 1;
    }
  }
  CScaledConfiguration configuration;
  if (uiScale != 0.0 && !configuration.create(uiScale)) {
    std::fprintf(err, "vst3host: cannot make a configuration folder for --scale\n");
    return 1;
  }

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(err, "vst3host: no X11 display (is DISPLAY set?)\n");
    return 1;
  }
  // Before the module loads, so a handler of its own stays its own; the
  // picture's unfinished file goes on a signal, as a render's does.
  if (!shotPath.empty())
    takeOverInterrupts();
  IPtr<CHostApplication> host = owned(new CHostApplication);
  CVst3Module module;
  if (CError* e = module.load(bundlePath, host->unknownCast())) {
    XCloseDisplay(display);
    return failCommand(e, err);
  }
  int answer = 0;
  {
    TUID cid{};
    CVst3Instance instance;
    CError* e = findFirstEffectClass(module.factory(), cid);
    if (!e)
      e = instance.create(module.factory(), cid, host->unknownCast());
    IPtr<IPlugView> view;
    if (!e) {
      view = owned(instance.controller()->createView("editor"));
      if (!view)
        e = ZAN_ERROR_NEW(gEmptyString, "@zanstr_CEditorCommand_NoView The effect has no editor.");
    }
    ViewRect rect;
    if (!e && (view->getSize(&rect) != kResultOk || (rect.right - rect.left) <= 0 || (rect.bottom - rect.top) <= 0))
      e = ZAN_ERROR_NEW(gEmptyString, "@zanstr_CEditorCommand_NoSize The editor gives no size.");
    if (e) {
      answer = failCommand(e, err);
    } else {
      const int32_t width = (rect.right - rect.left);
      const int32_t height = (rect.bottom - rect.top);
      const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(width),
                                                unsigned(height), 0, 0, 0);
      XStoreName(display, window, "vst3host editor");
      // A screenshot needs no screen: its window is drawn off it, whatever
      // its size, where the server can (Composite).
      int compositeEvent = 0, compositeError = 0, major = 0, minor = 4;
      const bool redirected = !shotPath.empty() &&
                              XCompositeQueryExtension(display, &compositeEvent, &compositeError) &&
                              XCompositeQueryVersion(display, &major, &minor) && (major > 0 || minor >= 2);
      if (redirected) {
        int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(&ignoreXError);
        XCompositeRedirectWindow(display, window, CompositeRedirectAutomatic);
        XSync(display, False);
        XSetErrorHandler(previous);
      }
      const bool onScreen = width <= DisplayWidth(display, DefaultScreen(display)) &&
                            height <= DisplayHeight(display, DefaultScreen(display));
      Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
      XSetWMProtocols(display, window, &deleteWindow, 1);
      XSelectInput(display, window, StructureNotifyMask);
      XMapWindow(display, window);
      XSync(display, False);

      CMainLoop loop;
      IPtr<CHostPlugFrame> frame = owned(new CHostPlugFrame(loop));
      view->setFrame(frame.get());
      if (view->attached(reinterpret_cast<void*>(uintptr_t(window)), kPlatformTypeX11EmbedWindowID) != kResultOk) {
        std::fprintf(err, "vst3host: the editor refused the window\n");
        answer = 1;
      } else if (!onScreen && !redirected) {
        // The window is shown on the screen, or read from it without
        // Composite: it must fit.
        std::fprintf(err, "vst3host: the editor (%d x %d) is larger than the screen\n", int(width), int(height));
        answer = 1;
        view->removed();
      } else if (!shotPath.empty()) {
        std::vector<uint8_t> rgba;
        if (!waitForFirstFrame(*frame.get(), display, window, width, height, redirected, rgba)) {
          std::fprintf(err, "vst3host: the editor showed no steady frame within %d s\n", int(kFirstFrameBoundMs / 1000));
          answer = 1;
        } else if (const std::string unwritten =
                       replaceWholeFile(shotPath, zantest::encodePng(rgba.data(), width, height, width * 4),
                                        EStar::kFileName);
                   !unwritten.empty()) {
          std::fprintf(err, "vst3host: %s\n", unwritten.c_str());
          answer = 1;
        } else {
          std::fprintf(out, "Wrote the editor's first frame (%d x %d) to %s\n", int(width), int(height),
                       shotPath.c_str());
        }
        view->removed();
      } else {
        bool open = true;
        size_t resizes = 0;
        while (open) {
          frame->pump(20);
          // A new size from the editor's own settings: the window follows.
          if (frame->resizeRequests().size() > resizes) {
            resizes = frame->resizeRequests().size();
            const ViewRect& size = frame->resizeRequests().back();
            if (size.right > size.left && size.bottom > size.top)
              XResizeWindow(display, window, unsigned(size.right - size.left), unsigned(size.bottom - size.top));
          }
          while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if ((event.type == ClientMessage && Atom(event.xclient.data.l[0]) == deleteWindow) ||
                event.type == DestroyNotify)
              open = false;
          }
        }
        view->removed();
      }
      view->setFrame(nullptr);
      view.reset();
      frame.reset();
      XDestroyWindow(display, window);
      XSync(display, False);
    }
    view.reset();
    instance.destroy();
  }
  std::fflush(out);
  module.unload();
  XCloseDisplay(display);
  return answer;
}

} // namespace zan
