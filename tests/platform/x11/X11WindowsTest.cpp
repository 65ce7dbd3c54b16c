// gtest first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "Sources/Platform/HeadlessWindows.h"
#include "Sources/Platform/X11/X11Display.h"
#include "Sources/Platform/X11/X11Pointer.h"
#include "Sources/Platform/X11/X11Presenter.h"
#include "tests/platform/x11/X11TestUtil.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstring>
#include <string>

using zan::CNativeRect;
using zan::CNativeSurface;
using zan::CNativeWindowKind;
using zan::CX11Surface;
using zantest::doubleParam;
using zantest::intParam;
using zantest::RecordingSink;

namespace {

// Reads a 32-bit property of the host's view of a window.
std::vector<long> longProperty(Display* d, Window w, const char* name)
{
  Atom type = None;
  int format = 0;
  unsigned long n = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 64, False, AnyPropertyType, &type, &format, &n, &after,
                         &data) == Success &&
      data != nullptr && format == 32)
    out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
  if (data != nullptr)
    XFree(data);
  return out;
}

Window parentOf(Display* d, Window w)
{
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n))
    return 0;
  if (children != nullptr)
    XFree(children);
  return parent;
}

unsigned childCount(Display* d, Window w)
{
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned n = 0;
  XQueryTree(d, w, &root, &parent, &children, &n);
  if (children != nullptr)
    XFree(children);
  return n;
}

// A frame with a different colour in every pixel.
struct Frame
{
  int32_t width;
  int32_t height;
  std::vector<uint8_t> pixels;
  Frame(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4)
  {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
        p[0] = uint8_t(x * 7 + y);
        p[1] = uint8_t(y * 13 + 3);
        p[2] = uint8_t(x ^ (y * 5));
        p[3] = 0x5A; // ignored
      }
  }
  zan::CPresentedBitmap bitmap() const { return {pixels.data(), width * 4, width, height}; }
};

// Every pixel of the window as 0xRRGGBB, read back with XGetImage.
std::vector<uint32_t> readBack(Display* d, Window w, int32_t width, int32_t height)
{
  std::vector<uint32_t> out;
  XImage* image = XGetImage(d, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (image == nullptr)
    return out;
  auto take = [](unsigned long v, unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++shift;
    }
    return uint32_t((v >> shift) & 0xFF);
  };
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const unsigned long v = XGetPixel(image, x, y);
      out.push_back((take(v, image->red_mask) << 16) | (take(v, image->green_mask) << 8) | take(v, image->blue_mask));
    }
  XDestroyImage(image);
  return out;
}

class X11Windows : public zantest::X11Fixture
{
protected:
  // Whether the last "host-visibility" sink heard says expected, in time.
  bool hostVisibilityBecomes(RecordingSink& sink, int64_t expected)
  {
    return pump([&] {
      const zan::CWindowEvent* e = sink.last("host-visibility");
      return e != nullptr && intParam(*e, "is-visible") == expected;
    });
  }
};

TEST_F(X11Windows, ContentViewIsAMappedChildWithTheEmbedInfoAndDropAwareness)
{
  const Window parent = makeParent();
  RecordingSink sink;
  CNativeSurface* view = windows->createContentView(parent, {10, 20, 200, 100}, &sink);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isEmbedded());
  EXPECT_EQ(view->kind(), CNativeWindowKind::kMain);
  const Window w = Window(view->id());
  EXPECT_EQ(parentOf(host, w), parent);
  XWindowAttributes a = {};
  ASSERT_TRUE(XGetWindowAttributes(host, w, &a));
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(a.y, 20);
  EXPECT_EQ(a.width, 200);
  EXPECT_EQ(a.height, 100);
  EXPECT_EQ(a.map_state, IsViewable);
  XWindowAttributes pa = {};
  XGetWindowAttributes(host, parent, &pa);
  EXPECT_EQ(a.visual->visualid, pa.visual->visualid);
  EXPECT_EQ(longProperty(host, w, "_XEMBED_INFO"), (std::vector<long>{0, 1}));
  EXPECT_EQ(longProperty(host, w, "XdndAware"), (std::vector<long>{5}));

  view->setFrame({0, 0, 300, 150});
  XGetWindowAttributes(host, w, &a);
  EXPECT_EQ(a.width, 300);
  EXPECT_EQ(a.height, 150);

  windows->destroySurface(view);
  XSync(windows->display(), False);
  EXPECT_EQ(childCount(host, parent), 0u);
  EXPECT_TRUE(windows->surfaces().empty());
  EXPECT_TRUE(sink.events.empty()); // ours to end: no "close-window"
}

TEST_F(X11Windows, ContentViewRefusesParentsItCannotDrawIn)
{
  RecordingSink sink;
  // No such window.
  EXPECT_EQ(windows->createContentView(0x3FFFFFF, {0, 0, 10, 10}, &sink), nullptr);
  EXPECT_EQ(windows->createContentView(0, {0, 0, 10, 10}, &sink), nullptr);
  // An input-only window holds no drawable children.
  XSetWindowAttributes none = {};
  const Window inputOnly =
    XCreateWindow(host, DefaultRootWindow(host), 0, 0, 10, 10, 0, 0, InputOnly, CopyFromParent, 0, &none);
  hostWindows.push_back(inputOnly);
  XSync(host, False);
  EXPECT_EQ(windows->createContentView(inputOnly, {0, 0, 10, 10}, &sink), nullptr);
  // A visual other than TrueColor.
  XVisualInfo info = {};
  if (XMatchVisualInfo(host, DefaultScreen(host), 24, DirectColor, &info)) {
    XSetWindowAttributes set = {};
    set.colormap = XCreateColormap(host, DefaultRootWindow(host), info.visual, AllocNone);
    set.border_pixel = 0;
    const Window direct = XCreateWindow(host, DefaultRootWindow(host), 0, 0, 50, 50, 0, info.depth, InputOutput,
                                        info.visual, CWColormap | CWBorderPixel, &set);
    hostWindows.push_back(direct);
    XSync(host, False);
    EXPECT_EQ(windows->createContentView(direct, {0, 0, 10, 10}, &sink), nullptr);
    XFreeColormap(host, set.colormap);
  }
  EXPECT_TRUE(windows->surfaces().empty());
  EXPECT_TRUE(windows->isOpen()); // the errors were trapped
}

// Popups and helpers: menus outside the window manager's reach. The rest:
// managed, of their type, undecorated but the main window, their content
// where it was asked to go whatever frame is added, taking the focus, named.
TEST_F(X11Windows, OwnWindowsArePopupsOrManagedWindowsOfTheirType)
{
  const Window parent = makeParent();
  RecordingSink sink;
  ASSERT_NE(windows->createContentView(parent, {0, 0, 50, 50}, &sink), nullptr);
  struct Case
  {
    CNativeWindowKind kind;
    bool overrideRedirect;
    const char* type;
    bool transient;
    bool undecorated; // Motif's hints ask for no decoration
  };
  const Case cases[] = {
    {CNativeWindowKind::kPopup, true, "_NET_WM_WINDOW_TYPE_POPUP_MENU", false, false},
    {CNativeWindowKind::kHelper, true, "_NET_WM_WINDOW_TYPE_POPUP_MENU", false, false},
    {CNativeWindowKind::kModal, false, "_NET_WM_WINDOW_TYPE_DIALOG", true, true},
    {CNativeWindowKind::kFloating, false, "_NET_WM_WINDOW_TYPE_UTILITY", true, true},
    {CNativeWindowKind::kMain, false, "_NET_WM_WINDOW_TYPE_NORMAL", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    CNativeSurface* s = windows->createWindow(c.kind, {30, 40, 120, 80}, &sink);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isEmbedded());
    const Window w = Window(s->id());
    XWindowAttributes a = {};
    ASSERT_TRUE(XGetWindowAttributes(host, w, &a));
    EXPECT_EQ(bool(a.override_redirect), c.overrideRedirect);
    EXPECT_EQ(a.map_state, IsUnmapped);
    EXPECT_EQ(parentOf(host, w), DefaultRootWindow(host));
    EXPECT_EQ(longProperty(host, w, "_NET_WM_WINDOW_TYPE"),
              (std::vector<long>{long(XInternAtom(host, c.type, False))}));
    Window transientFor = 0;
    const bool hasTransient = XGetTransientForHint(host, w, &transientFor);
    EXPECT_EQ(hasTransient && transientFor == parent, c.transient);
    const std::vector<long> motif = longProperty(host, w, "_MOTIF_WM_HINTS");
    EXPECT_EQ(motif.size() == 5 && (motif[0] & 2) != 0 && motif[2] == 0, c.undecorated);
    if (!c.overrideRedirect) {
      XSizeHints hints = {};
      long supplied = 0;
      ASSERT_TRUE(XGetWMNormalHints(host, w, &hints, &supplied));
      EXPECT_TRUE((hints.flags & USPosition) && (hints.flags & PWinGravity));
      EXPECT_EQ(hints.win_gravity, StaticGravity);
      XWMHints* wm = XGetWMHints(host, w);
      ASSERT_NE(wm, nullptr);
      EXPECT_TRUE((wm->flags & InputHint) && wm->input);
      XFree(wm);
    }
    s->setTitle("Product - Réglages");
    XTextProperty name = {};
    ASSERT_TRUE(XGetTextProperty(host, w, &name, XInternAtom(host, "_NET_WM_NAME", False)));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name.value), name.nitems), "Product - Réglages");
    XFree(name.value);
    char* plain = nullptr;
    ASSERT_TRUE(XFetchName(host, w, &plain));
    EXPECT_EQ(std::string(plain).substr(0, 10), "Product - ");
    XFree(plain);
    s->setVisible(true);
    XGetWindowAttributes(host, w, &a);
    EXPECT_EQ(a.map_state, IsViewable); // no window manager needed
    EXPECT_EQ(a.x, 30);
    EXPECT_EQ(a.y, 40);
    windows->destroySurface(s);
  }
}

// Two editors, each in its own host top-level (one under a child of it):
// a managed window given the view that owns it is transient for that
// view's top-level, whichever view came first; a popup stays without one.
// Unmapping one top-level tells only the view under it.
TEST_F(X11Windows, OwnWindowsAreTransientForTheirOwnersHostAlone)
{
  const Window topA = makeParent();
  const Window topB = makeParent();
  const Window childB = XCreateSimpleWindow(host, topB, 0, 0, 200, 100, 0, 0, 0);
  hostWindows.push_back(childB);
  XMapWindow(host, childB);
  XSync(host, False);
  RecordingSink sinkA, sinkB, sink;
  CNativeSurface* viewA = windows->createContentView(topA, {0, 0, 50, 50}, &sinkA);
  CNativeSurface* viewB = windows->createContentView(childB, {0, 0, 50, 50}, &sinkB);
  ASSERT_NE(viewA, nullptr);
  ASSERT_NE(viewB, nullptr);
  struct Case
  {
    CNativeWindowKind kind;
    CNativeSurface* owner;
    Window transientFor; // 0: none
  };
  const Case cases[] = {
    {CNativeWindowKind::kFloating, viewB, topB},
    {CNativeWindowKind::kModal, viewB, topB},
    {CNativeWindowKind::kFloating, viewA, topA},
    {CNativeWindowKind::kPopup, viewB, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    CNativeSurface* s = windows->createWindow(c.kind, {30, 40, 120, 80}, &sink);
    ASSERT_NE(s, nullptr);
    s->setOwner(c.owner);
    Window transientFor = 0;
    const bool hasTransient = XGetTransientForHint(host, Window(s->id()), &transientFor);
    EXPECT_EQ(hasTransient ? transientFor : Window(0), c.transientFor);
    windows->destroySurface(s);
  }

  XUnmapWindow(host, topB);
  XSync(host, False);
  EXPECT_TRUE(pump([&] { return sinkB.last("host-visibility") != nullptr; }));
  XSync(host, False);
  windows->afterRound();
  EXPECT_EQ(sinkA.last("host-visibility"), nullptr);
  windows->destroySurface(viewA);
  windows->destroySurface(viewB);
}

// A shown popup holds the pointer and the keyboard as a menu does: a press
// outside all our windows tells it "deactivate-window" and goes no further,
// a press inside it and one in our other windows arrive as ever; hiding it
// (or ending it) lets go. A helper holds nothing.
TEST_F(X11Windows, AShownPopupGrabsThePointerAndAPressOutsideDeactivatesIt)
{
  const Window parent = makeParent(400, 300);
  RecordingSink mainSink;
  CNativeSurface* view = windows->createContentView(parent, {0, 0, 400, 300}, &mainSink);
  ASSERT_NE(view, nullptr);
  RecordingSink popupSink;
  CNativeSurface* popup = windows->createWindow(CNativeWindowKind::kPopup, {600, 100, 100, 80}, &popupSink);
  ASSERT_NE(popup, nullptr);
  auto othersGrab = [&] {
    const int status = XGrabPointer(host, DefaultRootWindow(host), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                    None, None, CurrentTime);
    if (status == GrabSuccess)
      XUngrabPointer(host, CurrentTime);
    XSync(host, False);
    return status;
  };
  auto clickAt = [&](int x, int y) {
    XTestFakeMotionEvent(host, DefaultScreen(host), x, y, CurrentTime);
    XTestFakeButtonEvent(host, 1, True, CurrentTime);
    XTestFakeButtonEvent(host, 1, False, CurrentTime);
    XSync(host, False);
  };
  EXPECT_EQ(othersGrab(), GrabSuccess);
  popup->setVisible(true);
  EXPECT_EQ(othersGrab(), AlreadyGrabbed);

  clickAt(650, 140); // inside the popup
  ASSERT_TRUE(pump([&] { return popupSink.count("mouse-button") == 2; }));
  EXPECT_EQ(doubleParam(*popupSink.last("mouse-button"), "x"), 650.0);
  clickAt(200, 150); // in the editor: ours, as ever
  ASSERT_TRUE(pump([&] { return mainSink.count("mouse-button") == 2; }));
  EXPECT_EQ(popupSink.count("deactivate-window"), 0);
  clickAt(1000, 600); // the desktop
  ASSERT_TRUE(pump([&] { return popupSink.count("deactivate-window") == 1; }));
  pump([] { return false; }, 100);
  EXPECT_EQ(popupSink.count("mouse-button"), 2);
  EXPECT_EQ(mainSink.count("mouse-button"), 2);

  popup->setVisible(false);
  EXPECT_EQ(othersGrab(), GrabSuccess);
  popup->setVisible(true);
  EXPECT_EQ(othersGrab(), AlreadyGrabbed);
  windows->destroySurface(popup);
  EXPECT_EQ(othersGrab(), GrabSuccess);

  CNativeSurface* helper = windows->createWindow(CNativeWindowKind::kHelper, {600, 100, 100, 80}, &popupSink);
  ASSERT_NE(helper, nullptr);
  helper->setVisible(true);
  EXPECT_EQ(othersGrab(), GrabSuccess);
}

// The pointer leaves a content view however it goes: by a move, by another
// client's grab (marked "is-pointer-taken") and at that grab's end; our own
// popup's grab, under which our windows keep their events, is no leave.
TEST_F(X11Windows, EveryLeaveButOurOwnPopupsGrabIsAnExit)
{
  const Window parent = makeParent(400, 300);
  RecordingSink sink;
  CNativeSurface* view = windows->createContentView(parent, {0, 0, 200, 100}, &sink);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(pump([&] { return sink.count("paint") >= 1; }));
  auto pointerTo = [&](int x, int y) {
    XTestFakeMotionEvent(host, DefaultScreen(host), x, y, CurrentTime);
    XSync(host, False);
    return pump([&] { return false; }, 50);
  };
  auto taken = [](const zan::CWindowEvent* e) { return e && intParam(*e, "is-pointer-taken") == 1; };

  pointerTo(150, 100); // the parent is at (100, 50)
  sink.events.clear();
  ASSERT_EQ(XGrabPointer(host, parent, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
            GrabSuccess);
  XSync(host, False);
  ASSERT_TRUE(pump([&] { return sink.count("mouse-exit") == 1; })) << "another client's grab";
  EXPECT_TRUE(taken(sink.last("mouse-exit")));
  XUngrabPointer(host, CurrentTime);
  XSync(host, False);

  pointerTo(150, 100); // the parent is at (100, 50)
  sink.events.clear();
  pointerTo(400, 300); // into the host's window
  ASSERT_TRUE(pump([&] { return sink.count("mouse-exit") == 1; })) << "a move";
  EXPECT_FALSE(taken(sink.last("mouse-exit")));

  // Our own popup's grab while the pointer is over the view.
  pointerTo(150, 100); // the parent is at (100, 50)
  RecordingSink popupSink;
  CNativeSurface* popup = windows->createWindow(CNativeWindowKind::kPopup, {600, 100, 100, 80}, &popupSink);
  ASSERT_NE(popup, nullptr);
  sink.events.clear();
  popup->setVisible(true);
  pump([&] { return false; }, 200);
  EXPECT_EQ(sink.count("mouse-exit"), 0) << "our own popup's grab";
  windows->destroySurface(popup);
}

// Where an own window is, the server says: a move it reports (its own, or
// a window manager's that put it in a frame) is the window's frame, and a
// pointer event gives the position on the screen of the place in the
// window where it happened.
TEST_F(X11Windows, AnOwnWindowFollowsTheServersMovesAndReadsThePointerThere)
{
  RecordingSink sink;
  CNativeSurface* w = windows->createWindow(CNativeWindowKind::kFloating, {30, 40, 120, 80}, &sink);
  ASSERT_NE(w, nullptr);
  w->setVisible(true);
  const Window id = Window(w->id());
  // Another client moves it (no window manager: it simply moves).
  XMoveWindow(host, id, 300, 200);
  XSync(host, False);
  ASSERT_TRUE(pump([&] { return w->frame().x == 300.0 && w->frame().y == 200.0; }));
  // A frame at (500, 400) with the content 1 right and 20 down in it, as a
  // decorating window manager puts it, and the synthetic notice it sends.
  const Window frame = XCreateSimpleWindow(host, DefaultRootWindow(host), 500, 400, 122, 101, 0, 0, 0);
  hostWindows.push_back(frame);
  XMapWindow(host, frame);
  XReparentWindow(host, id, frame, 1, 20);
  XSync(host, False);
  ASSERT_TRUE(pump([&] { return w->frame().x == 501.0 && w->frame().y == 420.0; }));
  XMoveWindow(host, frame, 600, 450);
  XConfigureEvent notice = {};
  notice.type = ConfigureNotify;
  notice.event = id;
  notice.window = id;
  notice.x = 601;
  notice.y = 470;
  notice.width = 120;
  notice.height = 80;
  XSendEvent(host, id, False, StructureNotifyMask, reinterpret_cast<XEvent*>(&notice));
  XSync(host, False);
  ASSERT_TRUE(pump([&] { return w->frame().x == 601.0 && w->frame().y == 470.0; }));
  EXPECT_EQ(w->frame().width, 120.0);

  XTestFakeMotionEvent(host, DefaultScreen(host), 611, 475, CurrentTime);
  XTestFakeButtonEvent(host, 1, True, CurrentTime);
  XTestFakeButtonEvent(host, 1, False, CurrentTime);
  XSync(host, False);
  ASSERT_TRUE(pump([&] { return sink.count("mouse-button") == 2; }));
  const zan::CWindowEvent& press = *sink.last("mouse-button");
  EXPECT_EQ(doubleParam(press, "x") - w->frame().x, 10.0);
  EXPECT_EQ(doubleParam(press, "y") - w->frame().y, 5.0);
  windows->destroySurface(w);
}

TEST_F(X11Windows, PresentedPixelsEqualTheHeadlessFrameOnBothPaths)
{
  const Window parent = makeParent(300, 200);
  XWindowAttributes pa = {};
  XGetWindowAttributes(windows->display(), parent, &pa);
  const Frame frame(160, 90);
  struct Case
  {
    const char* name;
    bool shm;
    zan::CPresentRect source;
    zan::CPresentRect destination;
  };
  const Case cases[] = {
    {"shared memory, whole frame", true, {0, 0, 160, 90}, {0, 0, 160, 90}},
    {"XPutImage, whole frame", false, {0, 0, 160, 90}, {0, 0, 160, 90}},
    {"shared memory, part moved", true, {20, 10, 60, 40}, {100, 50, 60, 40}},
    {"XPutImage, pixel scale 2", false, {0, 0, 160, 90}, {10, 10, 80, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zan::CHeadlessWindows headless;
    const uint64_t hostId = headless.addParentWindow();
    zan::CNativeSurface* reference = headless.createContentView(hostId, {0, 0, 300, 200}, nullptr);
    ASSERT_NE(reference, nullptr);

    const Window target = XCreateSimpleWindow(host, parent, 0, 0, 300, 200, 0, 0, 0);
    XMapWindow(host, target);
    XSync(host, False);
    hostWindows.push_back(target);
    zan::CX11Presenter presenter(windows->display(), target, pa.visual, pa.depth, c.shm);
    presenter.resize(300, 200);
    // Black first, in both.
    const std::vector<uint8_t> black(300 * 200 * 4, 0);
    const zan::CPresentedBitmap blank = {black.data(), 300 * 4, 300, 200};
    presenter.present(blank, {0, 0, 300, 200}, {0, 0, 300, 200});
    reference->presenter().present(blank, {0, 0, 300, 200}, {0, 0, 300, 200});

    presenter.present(frame.bitmap(), c.source, c.destination);
    reference->presenter().present(frame.bitmap(), c.source, c.destination);
    EXPECT_EQ(presenter.usesSharedMemory(), c.shm);
    EXPECT_EQ(presenter.putCount(), 2); // one put a presentation

    const std::vector<uint32_t> shown = readBack(host, target, 300, 200);
    ASSERT_EQ(shown.size(), 300u * 200u);
    auto* headlessSurface = static_cast<zan::CHeadlessSurface*>(reference);
    int32_t differences = 0;
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 300; ++x)
        differences += shown[size_t(y) * 300 + size_t(x)] != headlessSurface->pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differences, 0);
  }
}

TEST_F(X11Windows, ExposuresMergeIntoOnePaintPerRound)
{
  const Window parent = makeParent();
  RecordingSink sink;
  CNativeSurface* view = windows->createContentView(parent, {0, 0, 200, 100}, &sink);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(pump([&] { return sink.count("paint") == 1; })); // the first exposure
  sink.events.clear();
  view->requestRedraw({10, 10, 5, 5});
  view->requestRedraw({50, 30, 10, 20});
  ASSERT_TRUE(pump([&] { return sink.count("paint") > 0; }));
  ASSERT_EQ(sink.count("paint"), 1);
  const zan::CWindowEvent& paint = *sink.last("paint");
  EXPECT_EQ(doubleParam(paint, "x"), 10.0);
  EXPECT_EQ(doubleParam(paint, "y"), 10.0);
  EXPECT_EQ(doubleParam(paint, "width"), 50.0);
  EXPECT_EQ(doubleParam(paint, "height"), 40.0);
}

TEST_F(X11Windows, TestClicksWheelAndKeysArriveAsWindowEvents)
{
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  ASSERT_TRUE(XTestQueryExtension(host, &event, &error, &major, &minor));
  const Window parent = makeParent();
  RecordingSink sink;
  CNativeSurface* view = windows->createContentView(parent, {10, 20, 200, 100}, &sink);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(pump([&] { return sink.count("paint") == 1; }));
  zan::CX11Pointer pointer(*windows);
  void* handles[2] = {nullptr, view};
  pointer.setKeyFocus(handles);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(host, &focus, &revert);
  EXPECT_EQ(focus, Window(view->id()));

  // The view's origin on the screen is (110, 70).
  XTestFakeMotionEvent(host, DefaultScreen(host), 150, 90, CurrentTime);
  XTestFakeButtonEvent(host, 1, True, CurrentTime);
  XTestFakeButtonEvent(host, 1, False, CurrentTime);
  XTestFakeButtonEvent(host, 4, True, CurrentTime);
  XTestFakeButtonEvent(host, 4, False, CurrentTime);
  XSync(host, False);
  ASSERT_TRUE(pump([&] { return sink.count("mouse-wheel") == 1; }));
  std::vector<const zan::CWindowEvent*> buttons;
  for (const auto& e : sink.events)
    if (e.name == "mouse-button")
      buttons.push_back(&e);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(intParam(*buttons[0], "button"), 'L');
  EXPECT_EQ(intParam(*buttons[0], "is-button-down"), 1);
  EXPECT_EQ(intParam(*buttons[0], "is-button-l"), 1);
  EXPECT_EQ(doubleParam(*buttons[0], "x"), 150.0);
  EXPECT_EQ(doubleParam(*buttons[0], "y"), 90.0);
  EXPECT_EQ(intParam(*buttons[1], "is-button-down"), 0);
  EXPECT_EQ(intParam(*buttons[1], "is-button-l"), 0);
  EXPECT_EQ(intParam(*sink.last("mouse-wheel"), "delta"), 1);
  EXPECT_GE(sink.count("mouse-move"), 1);

  sink.events.clear();
  struct Key
  {
    KeySym keysym;
    bool control;
    int64_t keycode;
  };
  const Key keys[] = {
    {XK_a, false, 'a'},
    {XK_Return, false, 0xE006},
    {XK_a, true, 'a'}, // Control with a letter still names the letter
    {XK_Left, false, 0xE00B},
  };
  const KeyCode control = XKeysymToKeycode(host, XK_Control_L);
  for (const Key& k : keys) {
    const KeyCode code = XKeysymToKeycode(host, k.keysym);
    if (k.control)
      XTestFakeKeyEvent(host, control, True, CurrentTime);
    XTestFakeKeyEvent(host, code, True, CurrentTime);
    XTestFakeKeyEvent(host, code, False, CurrentTime);
    if (k.control)
      XTestFakeKeyEvent(host, control, False, CurrentTime);
  }
  XSync(host, False);
  ASSERT_TRUE(pump([&] { return sink.count("key-press") == 4; }));
  std::vector<const zan::CWindowEvent*> presses;
  for (const auto& e : sink.events)
    if (e.name == "key-press")
      presses.push_back(&e);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(intParam(*presses[i], "keycode"), keys[i].keycode);
    EXPECT_EQ(intParam(*presses[i], "is-ctrl"), keys[i].control ? 1 : 0);
  }

  // A key of another layout: the new mapping reaches our connection and
  // the input method gives its text.
  int minCode = 0;
  int maxCode = 0;
  XDisplayKeycodes(host, &minCode, &maxCode);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(host, KeyCode(minCode), maxCode - minCode + 1, &perCode);
  KeyCode spare = 0;
  for (int c = maxCode; c >= minCode && spare == 0; --c) {
    bool empty = true;
    for (int i = 0; i < perCode; ++i)
      empty = empty && map[(c - minCode) * perCode + i] == NoSymbol;
    if (empty)
      spare = KeyCode(c);
  }
  XFree(map);
  ASSERT_NE(spare, 0);
  KeySym eacute = XK_eacute;
  XChangeKeyboardMapping(host, spare, 1, &eacute, 1);
  XSync(host, False);
  sink.events.clear();
  // The mapping news comes before the key, and the pump reads it first.
  XTestFakeKeyEvent(host, spare, True, CurrentTime);
  XTestFakeKeyEvent(host, spare, False, CurrentTime);
  XSync(host, False);
  ASSERT_TRUE(pump([&] { return sink.count("key-press") == 1; }));
  EXPECT_EQ(intParam(*sink.last("key-press"), "keycode"), 0xE9);
  KeySym nothing = NoSymbol;
  XChangeKeyboardMapping(host, spare, 1, &nothing, 1);

  // Leaving the view.
  sink.events.clear();
  XTestFakeMotionEvent(host, DefaultScreen(host), 1000, 800, CurrentTime);
  XSync(host, False);
  EXPECT_TRUE(pump([&] { return sink.count("mouse-exit") == 1; }));
}

TEST_F(X11Windows, PointerStateWarpHidingAndFocus)
{
  const Window parent = makeParent();
  RecordingSink sink;
  CNativeSurface* view = windows->createContentView(parent, {0, 0, 100, 100}, &sink);
  ASSERT_NE(view, nullptr);
  zan::CX11Pointer pointer(*windows);
  windows->warpPointer(321, 123);
  XTestFakeButtonEvent(host, 3, True, CurrentTime);
  XSync(host, False);
  zan::CPointerState state;
  pointer.readState(state, true);
  EXPECT_EQ(state.x, 321.0);
  EXPECT_EQ(state.y, 123.0);
  EXPECT_TRUE(state.rightButton);
  EXPECT_FALSE(state.leftButton);
  state = zan::CPointerState();
  state.x = 5;
  XTestFakeButtonEvent(host, 3, False, CurrentTime);
  XSync(host, False);
  pointer.readState(state, false);
  EXPECT_EQ(state.x, 5.0); // position untouched without withPosition
  EXPECT_FALSE(state.rightButton);

  pointer.setPointerVisible(false);
  EXPECT_TRUE(windows->isPointerHidden());
  // A surface made while hidden is hidden too; showing puts the pointer back.
  CNativeSurface* popup = windows->createWindow(CNativeWindowKind::kPopup, {0, 0, 10, 10}, &sink);
  ASSERT_NE(popup, nullptr);
  pointer.setPointerVisible(true);
  EXPECT_FALSE(windows->isPointerHidden());
  windows->setCursor(68); // XC_left_ptr
  windows->setCursor(0);

  // Null hands the focus back to the host's window; a stranger's handles do nothing.
  pointer.setKeyFocus(nullptr);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(host, &focus, &revert);
  EXPECT_EQ(focus, parent);
  int unrelated = 0;
  void* stranger[2] = {&unrelated, nullptr};
  pointer.setKeyFocus(stranger);
  XGetInputFocus(host, &focus, &revert);
  EXPECT_EQ(focus, parent);
  EXPECT_TRUE(windows->isOpen());
}

// While a view holds the key focus, a click in its window takes the X focus
// back from the host's focus child; the wheel does not, and nothing does
// once the focus was given back to the host.
TEST_F(X11Windows, AClickTakesTheFocusBackWhileAViewHoldsTheKeyFocus)
{
  const Window parent = makeParent();
  const Window hostFocus = XCreateWindow(host, parent, 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
  XMapWindow(host, hostFocus);
  RecordingSink sink;
  CNativeSurface* view = windows->createContentView(parent, {10, 20, 200, 100}, &sink);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(pump([&] { return sink.count("paint") == 1; }));
  zan::CX11Pointer pointer(*windows);
  void* handles[2] = {nullptr, view};
  XTestFakeMotionEvent(host, DefaultScreen(host), 150, 90, CurrentTime);
  struct Row
  {
    const char* what;
    bool holds;
    unsigned button;
    bool ours;
  };
  const Row rows[] = {
      {"left click", true, 1, true},
      {"right click", true, 3, true},
      {"wheel", true, 4, false},
      {"given back", false, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    pointer.setKeyFocus(row.holds ? handles : nullptr);
    XSetInputFocus(host, hostFocus, RevertToParent, CurrentTime);
    sink.events.clear();
    XTestFakeButtonEvent(host, row.button, True, CurrentTime);
    XTestFakeButtonEvent(host, row.button, False, CurrentTime);
    XSync(host, False);
    ASSERT_TRUE(pump([&] { return sink.count("mouse-button") + sink.count("mouse-wheel") > 0; }));
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(host, &focus, &revert);
    EXPECT_EQ(focus, row.ours ? Window(view->id()) : hostFocus);
  }
}

// A click in the holder takes the X focus, and the FocusOut that the host's
// answer to that click brings (a focus change stamped with the click's
// time) takes it once more; a second change of the host's with the same
// time keeps the focus, until the next click.
TEST_F(X11Windows, AFocusOutRetakesTheFocusOncePerClick)
{
  const Window parent = makeParent();
  const Window hostFocus = XCreateWindow(host, parent, 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
  XMapWindow(host, hostFocus);
  // Tells the server's time by a property change on it.
  const Window clock = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 1, 1, 0, 0, 0);
  hostWindows.push_back(clock);
  XSelectInput(host, clock, PropertyChangeMask);
  const Atom tick = XInternAtom(host, "ZAN_TEST_TICK", False);
  auto serverTime = [&] {
    XChangeProperty(host, clock, tick, XA_INTEGER, 32, PropModeReplace, nullptr, 0);
    XEvent event;
    XWindowEvent(host, clock, PropertyChangeMask, &event);
    return event.xproperty.time;
  };
  auto focused = [&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(host, &focus, &revert);
    return focus;
  };
  RecordingSink sink;
  CNativeSurface* view = windows->createContentView(parent, {10, 20, 200, 100}, &sink);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(pump([&] { return sink.count("paint") == 1; }));
  const Window ours = Window(view->id());
  zan::CX11Pointer pointer(*windows);
  void* handles[2] = {nullptr, view};
  pointer.setKeyFocus(handles);
  XTestFakeMotionEvent(host, DefaultScreen(host), 150, 90, CurrentTime);
  for (const char* click : {"first click", "second click"}) {
    SCOPED_TRACE(click);
    XSetInputFocus(host, hostFocus, RevertToParent, CurrentTime);
    XSync(host, False);
    (void)pump([] { return false; }, 50);
    ASSERT_EQ(focused(), hostFocus);
    const Time before = serverTime();
    sink.events.clear();
    XTestFakeButtonEvent(host, 1, True, CurrentTime);
    XTestFakeButtonEvent(host, 1, False, CurrentTime);
    XSync(host, False);
    ASSERT_TRUE(pump([&] { return sink.count("mouse-button") > 0; }));
    ASSERT_EQ(focused(), ours);
    const Time after = serverTime();
    // The host answers with the click's time: the earliest time from which
    // the server takes a focus change again.
    Time clickTime = 0;
    for (Time t = before; t <= after && clickTime == 0; ++t) {
      XSetInputFocus(host, hostFocus, RevertToParent, t);
      XSync(host, False);
      if (focused() == hostFocus)
        clickTime = t;
    }
    ASSERT_NE(clickTime, Time(0)) << "no time between " << before << " and " << after;
    EXPECT_TRUE(pump([&] { return focused() == ours; }, 2000)) << "the answer to the click did not lose";
    XSetInputFocus(host, hostFocus, RevertToParent, clickTime);
    XSync(host, False);
    ASSERT_EQ(focused(), hostFocus);
    (void)pump([] { return false; }, 300);
    EXPECT_EQ(focused(), hostFocus) << "a second FocusOut after one click took the focus again";
  }
}

// Several editors share the connection: giving the keys back goes to the
// host's window of the view that held them, not to the first view's; with
// no holder known, the first view's host window takes them.
TEST_F(X11Windows, GivingTheKeyFocusBackGoesToTheHoldersHostWindow)
{
  const Window firstParent = makeParent();
  const Window secondParent = makeParent();
  RecordingSink sink;
  CNativeSurface* first = windows->createContentView(firstParent, {0, 0, 100, 50}, &sink);
  CNativeSurface* second = windows->createContentView(secondParent, {0, 0, 100, 50}, &sink);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  zan::CX11Pointer pointer(*windows);
  struct Row
  {
    const char* what;
    CNativeSurface* holder;
    Window back;
  };
  const Row rows[] = {
      {"the later view held the keys", second, secondParent},
      {"the first view held the keys", first, firstParent},
      {"no view held the keys", nullptr, firstParent},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    void* handles[2] = {nullptr, row.holder};
    if (row.holder != nullptr) {
      pointer.setKeyFocus(handles);
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(host, &focus, &revert);
      ASSERT_EQ(focus, Window(row.holder->id()));
    }
    pointer.setKeyFocus(nullptr);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(host, &focus, &revert);
    EXPECT_EQ(focus, row.back);
  }
}

TEST_F(X11Windows, ScreensAreTheMonitorsCutByTheWorkArea)
{
  std::vector<zan::CNativeScreen> screens = windows->screens();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].frame.width, 1440.0);
  EXPECT_EQ(screens[0].frame.height, 900.0);
  EXPECT_EQ(screens[0].visibleFrame.y, 0.0);
  EXPECT_EQ(screens[0].visibleFrame.height, 900.0);
  EXPECT_EQ(screens[0].backingScale, 1.0);

  const Window root = DefaultRootWindow(host);
  const Atom workArea = XInternAtom(host, "_NET_WORKAREA", False);
  const Atom current = XInternAtom(host, "_NET_CURRENT_DESKTOP", False);
  // Desktop 0 has a top panel, desktop 1 a left dock as well.
  const long areas[8] = {0, 24, 1440, 876, 64, 24, 1376, 876};
  XChangeProperty(host, root, workArea, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(areas),
                  8);
  XSync(host, False);
  screens = windows->screens();
  EXPECT_EQ(screens[0].visibleFrame.y, 24.0);
  EXPECT_EQ(screens[0].visibleFrame.height, 876.0);
  EXPECT_EQ(screens[0].frame.height, 900.0);
  const long desktop = 1;
  XChangeProperty(host, root, current, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&desktop),
                  1);
  XSync(host, False);
  screens = windows->screens();
  EXPECT_EQ(screens[0].visibleFrame.x, 64.0);
  EXPECT_EQ(screens[0].visibleFrame.width, 1376.0);
  XDeleteProperty(host, root, workArea);
  XDeleteProperty(host, root, current);
  XSync(host, False);
}

TEST_F(X11Windows, ParentDestroyedFirstSendsOneCloseAndTheViewIsGone)
{
  for (bool declined : {false, true}) {
    SCOPED_TRACE(declined);
    const Window parent = makeParent();
    RecordingSink sink;
    CNativeSurface* view = windows->createContentView(parent, {0, 0, 120, 60}, &sink);
    ASSERT_NE(view, nullptr);
    if (declined)
      view->setDontNeedDestroyZanWindow();
    // The sink ends the surface itself while it handles the close, as a renderer does.
    sink.onEvent = [&](const zan::CWindowEvent& e) {
      if (e.name == "close-window")
        windows->destroySurface(view);
    };
    XDestroyWindow(host, parent);
    hostWindows.pop_back();
    XSync(host, False);
    // Drawing into the dead window before the news arrives is trapped.
    const Frame frame(120, 60);
    view->presenter().present(frame.bitmap(), {0, 0, 120, 60}, {0, 0, 120, 60});
    view->setFrame({0, 0, 130, 70});
    view->requestRedraw({0, 0, 10, 10});
    ASSERT_TRUE(pump([&] { return windows->surfaces().empty(); }));
    EXPECT_EQ(sink.count("close-window"), declined ? 0 : 1);
    EXPECT_TRUE(windows->isOpen());
  }
}

// X tells a window nothing when an ancestor is unmapped: the view watches
// its parent and every ancestor up to the root's child and says
// "host-visibility" when the host hides or shows it, follows its parent
// into another top-level, and leaves no selection of ours on the host's
// windows it no longer watches.
TEST_F(X11Windows, AContentViewTellsWhenTheHostHidesOrShowsAWindowAboveIt)
{
  const Window top = makeParent();
  const Window other = makeParent();
  const Window child = XCreateSimpleWindow(host, top, 0, 0, 200, 100, 0, 0, 0);
  hostWindows.push_back(child);
  XMapWindow(host, child);
  XSync(host, False);
  RecordingSink sink;
  CNativeSurface* view = windows->createContentView(child, {0, 0, 120, 60}, &sink);
  ASSERT_NE(view, nullptr);
  // Our selection on w, beside the host's (which selected nothing there).
  auto watched = [&](Window w) {
    XWindowAttributes a = {};
    XGetWindowAttributes(host, w, &a);
    return (a.all_event_masks & StructureNotifyMask) != 0;
  };
  EXPECT_TRUE(watched(top));
  EXPECT_TRUE(watched(child));
  auto visibleNow = [&](int64_t expected) { return hostVisibilityBecomes(sink, expected); };
  struct Step
  {
    const char* what;
    Window window;
  };
  for (const Step& step : {Step{"top-level", top}, Step{"child", child}}) {
    SCOPED_TRACE(step.what);
    XUnmapWindow(host, step.window);
    XSync(host, False);
    EXPECT_TRUE(visibleNow(0));
    XMapWindow(host, step.window);
    XSync(host, False);
    EXPECT_TRUE(visibleNow(1));
  }

  // The parent moves into another top-level: that one is watched now.
  XReparentWindow(host, child, other, 0, 0);
  XSync(host, False);
  ASSERT_TRUE(pump([&] { return watched(other) && !watched(top); }));
  EXPECT_TRUE(visibleNow(1));
  XUnmapWindow(host, other);
  XSync(host, False);
  EXPECT_TRUE(visibleNow(0));
  XMapWindow(host, other);
  XSync(host, False);
  EXPECT_TRUE(visibleNow(1));

  windows->destroySurface(view);
  EXPECT_FALSE(watched(other));
  EXPECT_FALSE(watched(child));
}

// An XEmbed socket redirects the maps of its children: the view is mapped
// by the host, after the windows above it. That map is the view becoming
// visible, so the host hiding it afterwards is told too.
TEST_F(X11Windows, AViewTheHostMapsLaterTellsItsHostVisibility)
{
  const Window top = makeParent();
  XSelectInput(host, top, SubstructureRedirectMask);
  XSync(host, False);
  RecordingSink sink;
  CNativeSurface* view = windows->createContentView(top, {0, 0, 120, 60}, &sink);
  ASSERT_NE(view, nullptr);
  const Window w = Window(view->id());
  XEvent request = {};
  bool requested = false;
  for (int waited = 0; waited < 2000 && !requested; waited += 10) {
    XSync(host, False);
    requested = XCheckTypedEvent(host, MapRequest, &request);
    if (!requested)
      poll(nullptr, 0, 10);
  }
  ASSERT_TRUE(requested);
  EXPECT_EQ(request.xmaprequest.window, w);
  XSelectInput(host, top, NoEventMask);
  XMapWindow(host, w);
  XSync(host, False);
  auto visibleNow = [&](int64_t expected) { return hostVisibilityBecomes(sink, expected); };
  EXPECT_TRUE(visibleNow(1));
  XUnmapWindow(host, top);
  XSync(host, False);
  EXPECT_TRUE(visibleNow(0));
  XMapWindow(host, top);
  XSync(host, False);
  EXPECT_TRUE(visibleNow(1));
  windows->destroySurface(view);
}

TEST_F(X11Windows, AWindowManagerCloseEndsAnOwnWindowLikeADestruction)
{
  RecordingSink sink;
  CNativeSurface* modal = windows->createWindow(CNativeWindowKind::kModal, {0, 0, 80, 60}, &sink);
  ASSERT_NE(modal, nullptr);
  const Window w = Window(modal->id());
  XClientMessageEvent m = {};
  m.type = ClientMessage;
  m.window = w;
  m.message_type = XInternAtom(host, "WM_PROTOCOLS", False);
  m.format = 32;
  m.data.l[0] = long(XInternAtom(host, "WM_DELETE_WINDOW", False));
  XSendEvent(host, w, False, NoEventMask, reinterpret_cast<XEvent*>(&m));
  XFlush(host);
  ASSERT_TRUE(pump([&] { return windows->surfaces().empty(); }));
  EXPECT_EQ(sink.count("close-window"), 1);
  // The window itself went with the surface.
  zan::CX11Trap trap(windows->display());
  XWindowAttributes a = {};
  XGetWindowAttributes(windows->display(), w, &a);
  EXPECT_TRUE(trap.failed());
  EXPECT_EQ(trap.errorCode(), BadWindow);
}

// Minimising asks the window manager (WM_CHANGE_STATE to the root, as
// ICCCM has it) to iconify an own window; an embedded view is the host's to
// minimise and asks nothing.
TEST_F(X11Windows, MinimizeAsksTheWindowManagerToIconifyOwnWindowsOnly)
{
  const Window root = DefaultRootWindow(host);
  XSelectInput(host, root, SubstructureNotifyMask);
  XSync(host, False);
  RecordingSink sink;
  CNativeSurface* view = windows->createContentView(makeParent(), {0, 0, 50, 50}, &sink);
  CNativeSurface* own = windows->createWindow(CNativeWindowKind::kMain, {30, 40, 120, 80}, &sink);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(own, nullptr);
  own->setVisible(true);
  view->minimize();
  own->minimize();
  XSync(windows->display(), False);

  const Atom changeState = XInternAtom(host, "WM_CHANGE_STATE", False);
  std::vector<std::pair<Window, long>> requests;
  for (int waited = 0; waited < 2000 && requests.empty(); waited += 10) {
    XSync(host, False);
    XEvent e = {};
    while (XCheckTypedEvent(host, ClientMessage, &e))
      if (e.xclient.message_type == changeState)
        requests.emplace_back(e.xclient.window, e.xclient.data.l[0]);
    if (requests.empty())
      poll(nullptr, 0, 10);
  }
  EXPECT_EQ(requests, (std::vector<std::pair<Window, long>>{{Window(own->id()), long(IconicState)}}));
  XSelectInput(host, root, NoEventMask);
  windows->destroySurface(own);
  windows->destroySurface(view);
}

TEST_F(X11Windows, DropOfAUriListSendsTheLocalFiles)
{
  const Window parent = makeParent();
  RecordingSink sink;
  CNativeSurface* view = windows->createContentView(parent, {0, 0, 200, 100}, &sink);
  ASSERT_NE(view, nullptr);
  const Window target = Window(view->id());

  // The drag source lives on the host's connection.
  XSetWindowAttributes none = {};
  const Window source =
    XCreateWindow(host, DefaultRootWindow(host), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &none);
  hostWindows.push_back(source);
  const Atom uriList = XInternAtom(host, "text/uri-list", False);
  const Atom selection = XInternAtom(host, "XdndSelection", False);
  XSetSelectionOwner(host, selection, source, CurrentTime);
  auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
    XClientMessageEvent m = {};
    m.type = ClientMessage;
    m.window = target;
    m.message_type = XInternAtom(host, type, False);
    m.format = 32;
    m.data.l[0] = long(source);
    m.data.l[1] = l1;
    m.data.l[2] = l2;
    m.data.l[3] = l3;
    m.data.l[4] = l4;
    XSendEvent(host, target, False, NoEventMask, reinterpret_cast<XEvent*>(&m));
    XFlush(host);
  };
  // Answers our conversion and collects the status and finished messages.
  std::vector<XClientMessageEvent> replies;
  const std::string list = "# comment\r\nfile:///tmp/a%20b.wav\r\nhttp://example.org/x\r\n"
                           "file://localhost/tmp/c.wav\r\nfile://elsewhere/tmp/d.wav\r\n";
  auto serveSource = [&]() {
    while (XPending(host) > 0) {
      XEvent e;
      XNextEvent(host, &e);
      if (e.type == ClientMessage) {
        replies.push_back(e.xclient);
      } else if (e.type == SelectionRequest) {
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XSelectionEvent reply = {};
        reply.type = SelectionNotify;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        reply.property = None;
        if (r.target == uriList) {
          XChangeProperty(host, r.requestor, r.property, uriList, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
          reply.property = r.property;
        }
        XSendEvent(host, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(host);
      }
    }
  };
  auto hasReply = [&](const char* type) {
    const Atom a = XInternAtom(host, type, False);
    for (const auto& r : replies)
      if (r.message_type == a)
        return &r;
    return static_cast<const XClientMessageEvent*>(nullptr);
  };

  send("XdndEnter", 5L << 24, long(XInternAtom(host, "text/plain", False)), long(uriList), 0);
  send("XdndPosition", 0, (150L << 16) | 70L, CurrentTime, long(XInternAtom(host, "XdndActionCopy", False)));
  ASSERT_TRUE(pump([&] {
    serveSource();
    return hasReply("XdndStatus") != nullptr;
  }));
  const XClientMessageEvent* status = hasReply("XdndStatus");
  EXPECT_EQ(Window(status->data.l[0]), target);
  EXPECT_EQ(status->data.l[1] & 1, 1);
  send("XdndDrop", 0, CurrentTime, 0, 0);
  ASSERT_TRUE(pump([&] {
    serveSource();
    return hasReply("XdndFinished") != nullptr;
  }));
  EXPECT_EQ(hasReply("XdndFinished")->data.l[1] & 1, 1);
  ASSERT_EQ(sink.count("drop-files"), 1);
  const zan::CWindowEvent& drop = *sink.last("drop-files");
  EXPECT_EQ(intParam(drop, "count"), 2);
  EXPECT_EQ(drop.find("0")->text, "/tmp/a b.wav");
  EXPECT_EQ(drop.find("1")->text, "/tmp/c.wav");
  EXPECT_EQ(doubleParam(drop, "x"), 150.0);
  EXPECT_EQ(doubleParam(drop, "y"), 70.0);

  // A drag of other types only is refused and drops nothing.
  replies.clear();
  send("XdndEnter", 5L << 24, long(XInternAtom(host, "text/plain", False)), 0, 0);
  send("XdndPosition", 0, (150L << 16) | 70L, CurrentTime, 0);
  send("XdndDrop", 0, CurrentTime, 0, 0);
  ASSERT_TRUE(pump([&] {
    serveSource();
    return hasReply("XdndFinished") != nullptr;
  }));
  EXPECT_EQ(hasReply("XdndStatus")->data.l[1] & 1, 0);
  EXPECT_EQ(hasReply("XdndFinished")->data.l[1] & 1, 0);
  EXPECT_EQ(sink.count("drop-files"), 1);
}

} // namespace
