// The product's editor as users see it: in a host window that a window
// manager (Debian's openbox, on a display of its own, started for these
// cases alone) frames and places, driven by XTest. A click on an item of
// each list chooses that item, and a click beside an open list or Escape
// closes it; the settings window and the preset manager are undecorated,
// named, above the host, and their rows and buttons take the clicks meant
// for them before and after the window manager or their own drag moved
// them; every window the editor opens lies wholly on the screen with the
// editor at any edge of it; a text field of such a window takes the keys;
// the editor's windows leave the screen with the host's window and come
// back with it; a knob dragged out of the window shows its hover only
// while the pointer is on it; a knob's drag cut off by the host's window
// leaving the screen ends there.

#include "tests/audio/ProductEditorX11Util.h"

#include "Sources/Core/Runtime/BuildInfo.h"
#include "Sources/UI/Controls/Button.h"
#include "Sources/UI/Controls/ColorPicker.h"
#include "Sources/UI/Logic/ControlArray.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Presets/PresetManager.h"
#include "Sources/UI/Text/ReadOut.h"
#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Text/TextWrapper.h"
#include "tests/platform/x11/WindowManagerLauncher.h"
#include "tools/vst3host/ComponentHandler.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;

class EditorWindowManagerX11 : public editortest::ProductEditorX11
{
protected:
  static void SetUpTestSuite()
  {
    // The shared server first: once started it leaves DISPLAY alone.
    zantest::sharedXvfb();
    sDisplay.reset(new zantest::CManagedDisplay);
    sStarted = sDisplay->start();
    sFailure = sDisplay->failure();
    sDisplay->restore();
  }

  static void TearDownTestSuite() { sDisplay.reset(); }

  void SetUp() override
  {
    ASSERT_TRUE(sStarted) << "Xvfb with openbox did not start: " << sFailure;
    sDisplay->use();
    ProductEditorX11::SetUp();
  }

  void TearDown() override
  {
    ProductEditorX11::TearDown();
    sDisplay->restore();
  }

  // The host's window, managed and framed by the window manager, the width
  // of the editor and height tall (the editor's height: no room of the
  // host's own), its frame's corner at (x, y); beforeMap readies it.
  void openInHostAt(int x, int y, unsigned height = 168, const std::function<void(Window)>& beforeMap = nullptr)
  {
    parent = XCreateSimpleWindow(host, DefaultRootWindow(host), x, y, 858, height, 0, 0, 0x202020);
    parents.push_back(parent);
    XSizeHints hints = {};
    hints.flags = USPosition | PPosition;
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints(host, parent, &hints);
    XStoreName(host, parent, "host");
    if (beforeMap)
      beforeMap(parent);
    XMapWindow(host, parent);
    XSync(host, False);
    ASSERT_NO_FATAL_FAILURE(waitUntilFramed(parent));
    ASSERT_NO_FATAL_FAILURE(open());
  }

  // Until the window manager shows w in a frame; a loaded machine may take
  // seconds.
  void waitUntilFramed(Window w)
  {
    ASSERT_TRUE(pumpUntil([&] { return isShown(w) && frameExtents(w).size() == 4; }, 30000))
        << "the window manager did not frame the host's window within 30 s: shown " << isShown(w)
        << ", frame extents " << frameExtents(w).size();
  }

  // Moves the host's frame so that its corner lies at (x, y).
  void moveHostTo(int x, int y)
  {
    XMoveWindow(host, parent, x, y);
    XSync(host, False);
    const std::vector<long> e = frameExtents(parent);
    ASSERT_EQ(e.size(), 4u);
    int cx = 0, cy = 0;
    ASSERT_TRUE(pumpUntil([&] { return cornerOf(parent, cx, cy) && cx == x + e[0] && cy == y + e[2]; }))
        << cx << "," << cy;
  }

  // left, right, top, bottom of the frame around w; empty when w has none.
  std::vector<long> frameExtents(Window w)
  {
    XSync(host, False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(host, w, XInternAtom(host, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                           &format, &n, &after, &data) == Success &&
        data && format == 32)
      out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
    if (data)
      XFree(data);
    return out;
  }

  std::string utf8Property(Window w, const char* name)
  {
    XTextProperty text = {};
    std::string out;
    if (XGetTextProperty(host, w, &text, XInternAtom(host, name, False)) && text.value) {
      out.assign(reinterpret_cast<char*>(text.value), text.nitems);
      XFree(text.value);
    }
    return out;
  }

  // A left click at (dx, dy) in v's box, once the editor has v under the
  // pointer.
  void clickIn(zan::CView* v, double dx, double dy)
  {
    double x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(screenRectOf(v, x, y, w, h));
    const int cx = int(x + dx), cy = int(y + dy);
    pointerTo(cx, cy);
    // What moves under a still pointer is seen at its next move: a small one.
    bool under = false;
    for (int i = 0; i < 20 && !(under = pumpUntil([&] { return isHovered(v); }, 200)); ++i)
      pointerTo(cx + (i % 2 == 0 ? 1 : 0), cy);
    EXPECT_TRUE(under) << zantest::text(v->getFullName());
    button1(true);
    button1(false);
  }

  // A click in the middle of v, without waiting for its looks.
  void quickClickOn(zan::CView* v)
  {
    ASSERT_NE(v, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickIn(v, v->area()->totalRect().width / 2, v->area()->totalRect().height / 2));
  }

  // Opens the window of opener by a quick click; nullptr when none came.
  zan::CView* quickOpenFrom(zan::CView* opener)
  {
    const int64_t before = newestWindowNumber(view->userInterfaceRoot());
    quickClickOn(opener);
    if (HasFatalFailure())
      return nullptr;
    zan::CView* windowRoot = opener->getWindowRenderer() ? opener->getWindowRenderer()->rootView() : nullptr;
    return waitForNewWindow({opener, windowRoot}, before);
  }

  void clickParagraph(zan::CTextView* list, int32_t p)
  {
    const zan::TextParagraph& line = list->layout()->paragraphAt(p);
    ASSERT_NO_FATAL_FAILURE(clickIn(list, list->area()->totalRect().width / 2, line.StartY + line.Height / 2));
  }

  void key(KeySym keysym)
  {
    const KeyCode code = XKeysymToKeycode(host, keysym);
    XTestFakeKeyEvent(host, code, True, CurrentTime);
    XTestFakeKeyEvent(host, code, False, CurrentTime);
    XSync(host, False);
    frame->pump(20);
  }

  // A drag of the left button from (x, y) by (dx, dy), in steps.
  void drag(int x, int y, int dx, int dy)
  {
    pointerTo(x, y);
    button1(true);
    for (int i = 1; i <= 4; ++i)
      pointerTo(x + dx * i / 4, y + dy * i / 4);
    button1(false);
  }

  // Where the window shows, or waits to: its corner once it stopped moving.
  bool settledCorner(Window w, int& x, int& y)
  {
    int lastX = -99999, lastY = -99999, still = 0;
    return pumpUntil([&] {
      if (!cornerOf(w, x, y))
        return false;
      still = x == lastX && y == lastY ? still + 1 : 0;
      lastX = x;
      lastY = y;
      return still >= 5;
    });
  }

  // The button of a control array's one item, or the view itself.
  zan::CView* selectorButton(const char* path)
  {
    auto* v = inMain<zan::CView>(path);
    if (auto* array = dynamic_cast<zan::CControlArray*>(v))
      return array->objectCount() == 1 ? dynamic_cast<zan::CView*>(array->object(0)->findChild(zan::CString("button")))
                                       : nullptr;
    return v;
  }

  static std::unique_ptr<zantest::CManagedDisplay> sDisplay;
  static bool sStarted;
  static std::string sFailure;
};

std::unique_ptr<zantest::CManagedDisplay> EditorWindowManagerX11::sDisplay;
bool EditorWindowManagerX11::sStarted = false;
std::string EditorWindowManagerX11::sFailure;

// Each list of the editor opens as a popup menu the window manager leaves
// alone; a click on an item chooses that item (the opener shows its title);
// a click on the desktop beside the list and Escape each close it. The
// settings window's colour presets list opens from a managed window, before
// and after that window was moved by the window manager.
TEST_F(EditorWindowManagerX11, ListsChooseTheClickedItemAndCloseAsMenus)
{
  ASSERT_NO_FATAL_FAILURE(openInHostAt(200, 300));
  struct Row
  {
    const char* list;
    const char* opener; // in the main window
    int32_t item;
  };
  const Row rows[] = {
      {"Impression", ".header.impression.param-value-selector", 1},
      {"reverb mode", ".footer.reverb-mode.selector", 1},
      {"spatial mode", ".footer.spatial-mode.selector", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.list);
    zan::CView* opener = selectorButton(row.opener);
    ASSERT_NE(opener, nullptr) << row.opener;
    zan::CView* popup = openFrom(opener);
    ASSERT_NE(popup, nullptr);
    const Window w = windowShowing(popup);
    XWindowAttributes a = {};
    ASSERT_TRUE(XGetWindowAttributes(host, w, &a));
    EXPECT_TRUE(a.override_redirect);
    auto* list = dynamic_cast<zan::CTextView*>(popup->findChild(zan::CString("list")));
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->layout()->paragraphCount(), row.item);
    const std::string chosen = zantest::text(list->layout()->paragraphAt(row.item).Text);
    ASSERT_NO_FATAL_FAILURE(clickParagraph(list, row.item));
    EXPECT_TRUE(pumpUntil([&] { return !isShown(w); }));
    EXPECT_TRUE(pumpUntil([&] { return zantest::text(opener->getAttrString("title")) == chosen; }))
        << zantest::text(opener->getAttrString("title")) << " for " << chosen;
  }

  // Beside the list on the desktop, and Escape: closed, nothing chosen.
  auto* impression = dynamic_cast<zan::CButton*>(selectorButton(".header.impression.param-value-selector"));
  ASSERT_NE(impression, nullptr);
  const std::string before = zantest::text(impression->getAttrString("title"));
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "desktop" : "Escape");
    zan::CView* popup = openFrom(impression);
    ASSERT_NE(popup, nullptr);
    const Window w = windowShowing(popup);
    if (way == 0) {
      pointerTo(1300, 60);
      button1(true);
      button1(false);
    } else {
      key(XK_Escape);
    }
    EXPECT_TRUE(pumpUntil([&] { return !isShown(w) && !impression->isActive(); }));
    EXPECT_EQ(zantest::text(impression->getAttrString("title")), before);
  }

  // A list of the settings window, which the window manager manages.
  zan::CView* settings = openFrom(inMain<zan::CView>(".header.settings"));
  ASSERT_NE(settings, nullptr);
  for (int moved = 0; moved < 2; ++moved) {
    SCOPED_TRACE(moved ? "after a move" : "where it opened");
    if (moved) {
      const Window s = windowShowing(settings);
      int sx = 0, sy = 0;
      ASSERT_TRUE(settledCorner(s, sx, sy));
      XMoveWindow(host, s, sx - 150, sy + 40);
      XSync(host, False);
      int nx = 0, ny = 0;
      ASSERT_TRUE(pumpUntil([&] { return cornerOf(s, nx, ny) && nx == sx - 150 && ny == sy + 40; }));
    }
    auto* presets = dynamic_cast<zan::CView*>(settings->findObject(zan::CString(".rows.color-presets.selector")));
    ASSERT_NE(presets, nullptr);
    zan::CView* popup = openFrom(presets);
    ASSERT_NE(popup, nullptr);
    auto* list = dynamic_cast<zan::CTextView*>(popup->findChild(zan::CString("list")));
    ASSERT_NE(list, nullptr);
    const int32_t item = moved ? 0 : list->layout()->paragraphCount() - 1;
    const std::string chosen = zantest::text(list->layout()->paragraphAt(item).Text);
    ASSERT_NO_FATAL_FAILURE(clickParagraph(list, item));
    EXPECT_TRUE(pumpUntil([&] { return zantest::text(presets->getAttrString("title")) == chosen; }))
        << zantest::text(presets->getAttrString("title")) << " for " << chosen;
  }
}

// The settings window and the preset manager: undecorated (their own
// title and drag), named after the product and their title, kept above the
// host's window, and their rows and buttons take the clicks meant for them
// where they opened, after the window manager moved them and after their
// own drag did.
TEST_F(EditorWindowManagerX11, SettingsAndPresetWindowsTakeTheirClicksBeforeAndAfterAMove)
{
  IPtr<zan::CRecordingComponentHandler> handler = owned(new zan::CRecordingComponentHandler);
  ASSERT_EQ(effect->setComponentHandler(handler.get()), kResultOk);
  ASSERT_NO_FATAL_FAILURE(openInHostAt(200, 300));
  enum Move
  {
    kNone,
    kByTheWindowManager,
    kByItsOwnDrag,
  };
  // Moves window w as the step says; its title bar is the view title.
  auto move = [&](zan::CView* window, Move how) {
    const Window w = windowShowing(window);
    int x = 0, y = 0;
    ASSERT_TRUE(settledCorner(w, x, y));
    if (how == kByTheWindowManager) {
      XMoveWindow(host, w, x + 120, y - 90);
      XSync(host, False);
    } else if (how == kByItsOwnDrag) {
      auto* title = dynamic_cast<zan::CView*>(window->findChild(zan::CString("title")));
      ASSERT_NE(title, nullptr);
      double tx = 0, ty = 0, tw = 0, th = 0;
      ASSERT_TRUE(screenRectOf(title, tx, ty, tw, th));
      drag(int(tx + 5), int(ty + th / 2), -70, 60);
    }
    const int dx = how == kByTheWindowManager ? 120 : how == kByItsOwnDrag ? -70 : 0;
    const int dy = how == kByTheWindowManager ? -90 : how == kByItsOwnDrag ? 60 : 0;
    int nx = 0, ny = 0;
    ASSERT_TRUE(pumpUntil([&] { return cornerOf(w, nx, ny) && nx == x + dx && ny == y + dy; }))
        << nx << "," << ny << " for " << x + dx << "," << y + dy;
  };
  // What a window manager knows of w: no frame, a name, above the host.
  auto checkManaged = [&](zan::CView* window, const char* title) {
    const Window w = windowShowing(window);
    int x = 0, y = 0;
    ASSERT_TRUE(settledCorner(w, x, y));
    EXPECT_EQ(frameExtents(w), (std::vector<long>{0, 0, 0, 0}));
    EXPECT_EQ(utf8Property(w, "_NET_WM_NAME"), std::string(zan::kProductName) + " - " + title);
    Window transientFor = 0;
    EXPECT_TRUE(XGetTransientForHint(host, w, &transientFor) && transientFor == parent);
    // Where the editor put it, so that its pointer lands where it shows.
    zan::CWindowRenderer* r = window->getWindowRenderer();
    EXPECT_EQ(x, r->nativeFrame[0]);
    EXPECT_EQ(y, r->nativeFrame[1]);
  };

  // Settings: a checkbox toggles at each click, then Close.
  zan::CView* settings = openFrom(inMain<zan::CView>(".header.settings"));
  ASSERT_NE(settings, nullptr);
  ASSERT_NO_FATAL_FAILURE(checkManaged(settings, "Settings"));
  auto* checkbox = dynamic_cast<zan::CButton*>(settings->findObject(zan::CString(".rows.radial-knob-mode.button")));
  ASSERT_NE(checkbox, nullptr);
  for (Move how : {kNone, kByTheWindowManager, kByItsOwnDrag}) {
    SCOPED_TRACE(int(how));
    ASSERT_NO_FATAL_FAILURE(move(settings, how));
    const bool was = checkbox->isActive();
    ASSERT_NO_FATAL_FAILURE(clickOn(checkbox));
    EXPECT_TRUE(pumpUntil([&] { return checkbox->isActive() != was; }));
  }
  const Window s = windowShowing(settings);
  ASSERT_NO_FATAL_FAILURE(clickOn(dynamic_cast<zan::CView*>(settings->findObject(zan::CString(".buttons.close")))));
  EXPECT_TRUE(pumpUntil([&] { return !isShown(s); }));

  // The preset manager: a bank, then a preset row at each step, selected;
  // at the end "Activate" brings the preset to the host.
  auto* manager = dynamic_cast<zan::CPresetManager*>(openFrom(inMain<zan::CView>(".header.presets")));
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return manager->factoryNames().count() > 0; }));
  ASSERT_NO_FATAL_FAILURE(checkManaged(manager, "Preset Manager"));
  zan::CTextView* banks = manager->bankList();
  ASSERT_NO_FATAL_FAILURE(clickParagraph(banks, 1)); // "Factory ROM"
  zan::CTextView* presets = manager->presetList();
  ASSERT_TRUE(pumpUntil([&] { return presets->layout()->paragraphCount() > 6; }));
  int32_t row = 2;
  for (Move how : {kNone, kByTheWindowManager, kByItsOwnDrag}) {
    SCOPED_TRACE(int(how));
    ASSERT_NO_FATAL_FAILURE(move(manager, how));
    ASSERT_NO_FATAL_FAILURE(clickParagraph(presets, row));
    EXPECT_TRUE(pumpUntil([&] { return presets->layout()->SelectedParagraph == row; }))
        << presets->layout()->SelectedParagraph << " for " << row;
    row += 2;
  }
  handler->clear();
  zan::CView* activate = manager->button(zan::CPresetManager::kPresetActivate);
  ASSERT_NO_FATAL_FAILURE(clickOn(activate));
  EXPECT_TRUE(pumpUntil([&] {
    for (const auto& c : handler->calls())
      if (c.kind == zan::CRecordingComponentHandler::CCall::kPerformEdit ||
          c.kind == zan::CRecordingComponentHandler::CCall::kRestartComponent)
        return true;
    return false;
  }));
}

// With the editor in the screen's top left corner, then in its bottom
// right one, every window the editor opens from its controls lies wholly on
// the screen (those of the settings window with the editor in the bottom
// right, where the settings window is pushed into the corner); one that
// opens below its control goes above it when there is no room below. Each
// closes by Escape (lists), its own button or a second click on its opener.
TEST_F(EditorWindowManagerX11, EveryWindowOpensWhollyOnTheScreenWithTheEditorAtAnyEdge)
{
  struct Row
  {
    const char* window;
    const char* opener; // in the main window; in the settings window when inSettings
    bool inSettings;
    const char* close;  // its closing button; "" for a second click on the opener, "Escape" for a list
  };
  const Row rows[] = {
      {"settings", ".header.settings", false, ".buttons.close"},
      {"preset manager", ".header.presets", false, ""},
      {"reverb mode presets", ".footer.reverb-mode.presets", false, ""},
      {"spatial mode presets", ".footer.spatial-mode.presets", false, ""},
      {"Impression list", ".header.impression.param-value-selector", false, "Escape"},
      {"reverb mode list", ".footer.reverb-mode.selector", false, "Escape"},
      {"version history", ".buttons.history", true, ".buttons.ok"},
      {"colour editor", ".buttons.colors", true, ".buttons.close"},
      {"general settings", ".buttons.global", true, ".buttons.close"},
      {"colour presets", ".rows.color-presets.presets", true, ""},
  };
  const int screenWidth = 1440, screenHeight = 900;
  ASSERT_NO_FATAL_FAILURE(openInHostAt(0, 0));
  const std::vector<long> e = frameExtents(parent);
  ASSERT_EQ(e.size(), 4u);
  for (int corner = 0; corner < 2; ++corner) {
    SCOPED_TRACE(corner == 0 ? "top left" : "bottom right");
    if (corner == 1) {
      ASSERT_NO_FATAL_FAILURE(moveHostTo(screenWidth - 858 - int(e[0] + e[1]), screenHeight - 168 - int(e[2] + e[3])));
    }
    for (const Row& row : rows) {
      SCOPED_TRACE(row.window);
      // The settings window's own windows: where it is pressed into a corner.
      if (row.inSettings && corner == 0)
        continue;
      zan::CView* settings = nullptr;
      zan::CView* opener = nullptr;
      if (row.inSettings) {
        settings = quickOpenFrom(inMain<zan::CView>(".header.settings"));
        ASSERT_NE(settings, nullptr);
        opener = dynamic_cast<zan::CView*>(settings->findObject(zan::CString(row.opener)));
      } else {
        opener = selectorButton(row.opener);
      }
      ASSERT_NE(opener, nullptr) << row.opener;
      zan::CView* window = quickOpenFrom(opener);
      ASSERT_NE(window, nullptr);
      const Window w = windowShowing(window);
      int wx = 0, wy = 0;
      ASSERT_TRUE(settledCorner(w, wx, wy));
      XWindowAttributes a = {};
      ASSERT_NE(XGetWindowAttributes(host, w, &a), 0);
      EXPECT_TRUE(wx >= 0 && wy >= 0 && wx + a.width <= screenWidth && wy + a.height <= screenHeight)
          << wx << "," << wy << " " << a.width << " x " << a.height;
      double ox = 0, oy = 0, ow = 0, oh = 0;
      ASSERT_TRUE(screenRectOf(opener, ox, oy, ow, oh));
      if (zantest::text(window->getAttrString("window-alignment")) == "bottom-local-center") {
        // Right below its control, or right above it.
        EXPECT_TRUE(std::abs(wy - (oy + oh)) <= 1.0 || std::abs(wy + a.height - oy) <= 1.0)
            << wy << " for a control from " << oy << " to " << oy + oh;
      }

      if (std::string(row.close) == "Escape") {
        key(XK_Escape);
      } else if (row.close[0] != 0) {
        ASSERT_NO_FATAL_FAILURE(quickClickOn(dynamic_cast<zan::CView*>(window->findObject(zan::CString(row.close)))));
      } else {
        ASSERT_NO_FATAL_FAILURE(quickClickOn(opener));
      }
      EXPECT_TRUE(pumpUntil([&] { return !isShown(w); }));
      if (settings) {
        const Window s = windowShowing(settings);
        ASSERT_NO_FATAL_FAILURE(quickClickOn(inMain<zan::CView>(".header.settings")));
        ASSERT_TRUE(pumpUntil([&] { return !isShown(s); }));
      }
      if (HasFatalFailure())
        return;
    }
  }
}

// Ardour's way: the editor's parent is a child of the host's top-level;
// closing the plug-in window withdraws the top-level (the window manager
// puts it back on the root and drops its frame), opening it again maps it
// into a new frame; the window manager may also iconify it. Each time the
// settings window and the preset manager leave the screen and come back.
TEST_F(EditorWindowManagerX11, WindowsLeaveAndComeBackWithTheHostsTopLevel)
{
  const Window top = XCreateSimpleWindow(host, DefaultRootWindow(host), 200, 300, 858, 168, 0, 0, 0x202020);
  parents.push_back(top);
  XSizeHints hints = {};
  hints.flags = USPosition | PPosition;
  hints.x = 200;
  hints.y = 300;
  XSetWMNormalHints(host, top, &hints);
  XStoreName(host, top, "host");
  parent = XCreateSimpleWindow(host, top, 0, 0, 858, 168, 0, 0, 0x202020);
  parents.push_back(parent);
  XMapWindow(host, parent);
  XMapWindow(host, top);
  XSync(host, False);
  ASSERT_NO_FATAL_FAILURE(waitUntilFramed(top));
  ASSERT_NO_FATAL_FAILURE(open());
  zan::CView* settings = openFrom(inMain<zan::CView>(".header.settings"));
  ASSERT_NE(settings, nullptr);
  zan::CView* manager = openFrom(inMain<zan::CView>(".header.presets"));
  ASSERT_NE(manager, nullptr);
  const Window s = windowShowing(settings);
  const Window m = windowShowing(manager);
  const int screen = DefaultScreen(host);
  for (const char* way : {"withdrawn", "withdrawn again", "iconified"}) {
    SCOPED_TRACE(way);
    if (std::string(way) == "iconified")
      XIconifyWindow(host, top, screen);
    else
      XWithdrawWindow(host, top, screen);
    XSync(host, False);
    EXPECT_TRUE(pumpUntil([&] { return !isShown(top) && !isShown(s) && !isShown(m); }));
    XMapWindow(host, top);
    XSync(host, False);
    EXPECT_TRUE(pumpUntil([&] { return isShown(top) && isShown(s) && isShown(m); }));
  }
}

// The window manager's click-to-focus grab takes the pointer from the editor
// for a moment at each press (a leave, then an enter on its release) before
// it replays the press: the knob dragged out and released there still shows
// its hover only while the pointer is on it.
TEST_F(EditorWindowManagerX11, AKnobDraggedOutOfTheWindowShowsItsHoverOnlyUnderThePointer)
{
  ASSERT_NO_FATAL_FAILURE(openInHostAt(200, 300));
  zan::CKnob* knob = firstLabelledKnob(main);
  ASSERT_NE(knob, nullptr);
  zan::CKnob* other = lastKnob(main);
  ASSERT_NE(other, knob);
  ASSERT_NO_FATAL_FAILURE(dragOutAndBack(knob, other, 700, 900));
}

// Ardour's way of closing the plug-in window with the button held on a
// knob: the host's window leaves the screen in the middle of the drag and
// the release comes while it is away (X gives it to no window of ours).
// The drag ends as the window goes, with its gesture, and nothing stays
// hovered; back on the screen, moves without a button across the knob and
// onto another change nothing, and the hover follows the pointer.
TEST_F(EditorWindowManagerX11, ADragCutOffByHidingTheHostsWindowEndsThere)
{
  IPtr<zan::CRecordingComponentHandler> handler = owned(new zan::CRecordingComponentHandler);
  ASSERT_EQ(effect->setComponentHandler(handler.get()), kResultOk);
  ASSERT_NO_FATAL_FAILURE(openInHostAt(200, 300));
  zan::CKnob* knob = firstLabelledKnob(main);
  ASSERT_NE(knob, nullptr);
  zan::CKnob* other = lastKnob(main);
  ASSERT_NE(other, knob);
  double x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(screenRectOf(knob, x, y, w, h));
  const int overX = int(x + w / 2), overY = int(y + h / 2);
  using Call = zan::CRecordingComponentHandler::CCall;
  auto count = [&](Call::EKind kind) {
    int n = 0;
    for (const Call& c : handler->calls())
      n += c.kind == kind ? 1 : 0;
    return n;
  };

  pointerTo(overX, overY);
  ASSERT_TRUE(pumpUntil([&] { return knob->isHovered(); }));
  const double before = knob->value();
  button1(true);
  ASSERT_TRUE(pumpUntil([&] { return knob->dragMode() != 0; }));
  for (int i = 1; i <= 4; ++i)
    pointerTo(overX, overY - 10 * i);
  ASSERT_TRUE(pumpUntil([&] { return knob->value() != before; })) << "the drag did not move the knob";

  XWithdrawWindow(host, parent, DefaultScreen(host));
  XSync(host, False);
  EXPECT_TRUE(pumpUntil([&] { return !isShown(parent) && knob->dragMode() == 0; }))
      << "the drag goes on after the host's window left the screen";
  button1(false);
  EXPECT_TRUE(pumpUntil([&] { return count(Call::kEndEdit) == count(Call::kBeginEdit); }))
      << count(Call::kBeginEdit) << " beginEdit, " << count(Call::kEndEdit) << " endEdit";
  EXPECT_FALSE(isHovered(knob));
  EXPECT_FALSE(knob->isHovered());
  // A release puts the pointer back on the knob; with the editor gone it
  // stays where the user left it.
  (void)pumpUntil([] { return false; }, 300);
  Window root = 0, child = 0;
  int px = -1, py = -1, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(host, DefaultRootWindow(host), &root, &child, &px, &py, &wx, &wy, &mask);
  EXPECT_EQ(px, overX);
  EXPECT_EQ(py, overY - 40) << "the cancelled drag moved the pointer";

  XMapWindow(host, parent);
  XSync(host, False);
  ASSERT_NO_FATAL_FAILURE(waitUntilFramed(parent));
  // Where the frame put it back: the knob's centre again.
  ASSERT_TRUE(screenRectOf(knob, x, y, w, h));
  const int backX = int(x + w / 2), backY = int(y + h / 2);
  ASSERT_TRUE(screenRectOf(other, x, y, w, h));
  const int otherBackX = int(x + w / 2), otherBackY = int(y + h / 2);
  const double cut = knob->value();
  const int edits = count(Call::kPerformEdit);
  for (int i = -2; i <= 2; ++i)
    pointerTo(backX + 5 * i, backY - 8 * i);
  pointerTo(otherBackX, otherBackY);
  EXPECT_TRUE(pumpUntil([&] { return isHovered(other) && other->isHovered(); }));
  EXPECT_EQ(knob->value(), cut);
  EXPECT_EQ(count(Call::kPerformEdit), edits);
  EXPECT_EQ(count(Call::kEndEdit), count(Call::kBeginEdit));
  EXPECT_FALSE(isHovered(knob));
  EXPECT_FALSE(knob->isHovered());
}

// Undecorated, a managed window still takes the keys: a tone typed into
// the colour editor's read-out (after a click on a colour in its list)
// becomes that colour's tone.
TEST_F(EditorWindowManagerX11, ATextFieldOfAnUndecoratedWindowTakesTheKeys)
{
  ASSERT_NO_FATAL_FAILURE(openInHostAt(200, 300));
  zan::CView* settings = quickOpenFrom(inMain<zan::CView>(".header.settings"));
  ASSERT_NE(settings, nullptr);
  zan::CView* editor = quickOpenFrom(dynamic_cast<zan::CView*>(settings->findObject(zan::CString(".buttons.colors"))));
  ASSERT_NE(editor, nullptr);
  auto* picker = dynamic_cast<zan::CColorPicker*>(editor->findObject(zan::CString(".color-picker")));
  auto* list = dynamic_cast<zan::CTextView*>(editor->findObject(zan::CString(".color-picker.color-selector.list")));
  auto* readout = dynamic_cast<zan::CView*>(
      editor->findObject(zan::CString(".color-picker.color-editor.color-frame.tone-editor.editbox.readout")));
  ASSERT_TRUE(picker && list && readout);
  // The first colour whose tone can be edited.
  int32_t entry = -1;
  for (int32_t i = 0; i < list->layout()->paragraphCount() && entry < 0; ++i) {
    ASSERT_NO_FATAL_FAILURE(clickParagraph(list, i));
    if (pumpUntil([&] { return picker->color() != nullptr; }, 500) &&
        picker->color()->hasFeature(zan::CDynamicColor::kFeatureTone))
      entry = i;
  }
  ASSERT_GE(entry, 0);
  zan::CDynamicColor* colour = picker->color();
  ASSERT_NO_FATAL_FAILURE(quickClickOn(readout));
  for (KeySym k : {XK_1, XK_2, XK_a, XK_b, XK_3, XK_4, XK_Return})
    key(k);
  EXPECT_TRUE(pumpUntil([&] { return zantest::text(colour->getAttrString("tone")) == "12ab34"; }))
      << zantest::text(colour->getAttrString("tone"));
}

// A host's top-level as its toolkit keeps it: the X focus on a 1x1
// input-only child beside the editor's window (keys sent there do not go to
// the window under the pointer), taken on the host's own presses and when
// the window manager asks (WM_TAKE_FOCUS, answered with the message's
// time). It counts the Returns that reach it. While held, the answers to
// WM_TAKE_FOCUS wait for answerHeld(), so a test chooses whether the host
// or the editor handles a click first.
class CFocusProxyHost
{
public:
  // Makes top, not mapped yet, such a window.
  void adopt(Display* display, Window top)
  {
    mDisplay = display;
    mTop = top;
    mProxy = XCreateWindow(display, top, 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    XSelectInput(display, mProxy, KeyPressMask);
    XSelectInput(display, top, ButtonPressMask | KeyPressMask);
    Atom takeFocus = XInternAtom(display, "WM_TAKE_FOCUS", False);
    XSetWMProtocols(display, top, &takeFocus, 1);
    XWMHints hints = {};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, top, &hints);
    XMapWindow(display, mProxy);
  }

  // Runs what the host's connection has queued, as its main loop does.
  void serve()
  {
    const Atom protocols = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
    const Atom takeFocus = XInternAtom(mDisplay, "WM_TAKE_FOCUS", False);
    while (XPending(mDisplay) > 0) {
      XEvent e;
      XNextEvent(mDisplay, &e);
      if (e.type == ButtonPress && e.xbutton.window == mTop) {
        XSetInputFocus(mDisplay, mProxy, RevertToParent, e.xbutton.time);
      } else if (e.type == ClientMessage && e.xclient.message_type == protocols &&
                 Atom(e.xclient.data.l[0]) == takeFocus) {
        mHeldTimes.push_back(Time(e.xclient.data.l[1]));
        if (!hold)
          answerHeld();
      } else if (e.type == KeyPress && XLookupKeysym(&e.xkey, 0) == XK_Return) {
        ++mReturns;
      }
    }
    XSync(mDisplay, False);
  }

  // Serves until a WM_TAKE_FOCUS waits, woken by what the connection
  // receives; false when none came within 30 s (a loaded machine's window
  // manager may take seconds).
  bool waitForTakeFocus()
  {
    for (int i = 0; i < 300 && mHeldTimes.empty(); ++i) {
      serve();
      if (mHeldTimes.empty() && XPending(mDisplay) == 0) {
        pollfd readable{ConnectionNumber(mDisplay), POLLIN, 0};
        ::poll(&readable, 1, 100);
      }
    }
    return !mHeldTimes.empty();
  }

  void answerHeld()
  {
    for (Time t : mHeldTimes)
      XSetInputFocus(mDisplay, mProxy, RevertToParent, t);
    mHeldTimes.clear();
    XSync(mDisplay, False);
  }

  Window proxy() const { return mProxy; }
  int returns() const { return mReturns; }

  bool hold = false;

private:
  Display* mDisplay = nullptr;
  Window mTop = 0;
  Window mProxy = 0;
  std::vector<Time> mHeldTimes;
  int mReturns = 0;
};

// An open edit box keeps the keys after the user clicked in the host and
// back into the box, whether the host's toolkit answers the window
// manager's WM_TAKE_FOCUS for that click before or after the editor has
// seen it; a later click in the host still gives the host the keys. Return
// then commits the box, none reaches the host, and the host's window has
// the focus again once the box is gone.
TEST_F(EditorWindowManagerX11, AnOpenEditBoxKeepsTheKeysAfterAClickInTheHostAndBack)
{
  CFocusProxyHost hostToolkit;
  ASSERT_NO_FATAL_FAILURE(openInHostAt(200, 300, 168 + 40, [&](Window w) { hostToolkit.adopt(host, w); }));
  auto* readout = inMain<zan::CReadOut>(".panels.reverb.groove.time.knob-base.readout");
  ASSERT_NE(readout, nullptr);
  const Window editor = windowShowing(readout);
  auto focus = [&] {
    hostToolkit.serve();
    Window w = 0;
    int revert = 0;
    XGetInputFocus(host, &w, &revert);
    return w;
  };
  // A strip of the host's own below the editor.
  int hx = 0, hy = 0;
  ASSERT_TRUE(cornerOf(parent, hx, hy));
  hx += 429;
  hy += 188;

  // The box, opened by a double click on the value once it shows (a press
  // beside the text is no double click). The server stamps each press as it
  // takes it, so all four go in one batch: a press sent once this process
  // had its turn again lay past the double-click time on a loaded machine.
  // Nothing moves the pointer until the box is there: the window manager
  // holds the presses it takes for the focus while it answers, and a press
  // it gives on then is at the pointer's place of that moment.
  double x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(screenRectOf(readout, x, y, w, h));
  const int bx = int(x + w / 2), by = int(y + h / 2);
  pointerTo(bx, by);
  ASSERT_TRUE(pumpUntil([&] { return isHovered(readout); }));
  ASSERT_TRUE(pumpUntil([&] {
    return readout->layout()->paragraphCount() > 0 && !readout->layout()->paragraphAt(0).Text.isEmpty();
  }));
  for (int i = 0; i < 2; ++i) {
    XTestFakeButtonEvent(host, 1, True, CurrentTime);
    XTestFakeButtonEvent(host, 1, False, CurrentTime);
  }
  XSync(host, False);
  ASSERT_TRUE(pumpUntil([&] { return !readout->editBoxPath().isEmpty(); })) << "the double click opened no box";
  EXPECT_TRUE(pumpUntil([&] { return focus() == editor; }));
  auto* shared = dynamic_cast<zan::CWindowSharedData*>(
      view->userInterfaceRoot()->findObject(zan::CString("ui.window-shared-data")));
  ASSERT_NE(shared, nullptr);

  for (bool hostFirst : {true, false}) {
    SCOPED_TRACE(hostFirst ? "the host answers first" : "the editor sees the click first");
    pointerTo(hx, hy);
    button1(true);
    button1(false);
    EXPECT_TRUE(pumpUntil([&] { return focus() == hostToolkit.proxy(); }));
    ASSERT_FALSE(readout->editBoxPath().isEmpty());

    hostToolkit.hold = true;
    pointerTo(bx, by);
    XTestFakeButtonEvent(host, 1, True, CurrentTime);
    XSync(host, False);
    if (hostFirst) {
      // The editor's connection has the press queued; its loop waits.
      ASSERT_TRUE(hostToolkit.waitForTakeFocus());
      hostToolkit.answerHeld();
      EXPECT_TRUE(pumpUntil([&] { return focus() == editor; }));
    } else {
      EXPECT_TRUE(pumpUntil([&] { return focus() == editor; }));
      ASSERT_TRUE(hostToolkit.waitForTakeFocus());
      hostToolkit.answerHeld();
      // The host's answer holds the click's time: the editor takes it back.
      EXPECT_TRUE(pumpUntil([&] { return focus() == editor; }));
    }
    hostToolkit.hold = false;
    EXPECT_TRUE(pumpUntil([&] { return shared->pressedButton != zan::CWindowSharedData::kNoButton; }));
    button1(false);
    // Once the editor has seen the release, the click is over.
    EXPECT_TRUE(pumpUntil([&] { return shared->pressedButton == zan::CWindowSharedData::kNoButton; }));
    EXPECT_EQ(focus(), editor);
    ASSERT_FALSE(readout->editBoxPath().isEmpty());
  }

  key(XK_End);
  for (int i = 0; i < 12; ++i)
    key(XK_BackSpace);
  for (KeySym k : {XK_3, XK_0, XK_0, XK_0, XK_Return})
    key(k);
  EXPECT_TRUE(pumpUntil([&] { return readout->editBoxPath().isEmpty(); }));
  EXPECT_TRUE(pumpUntil([&] { return zantest::text(readout->layout()->paragraphAt(0).Text).rfind("3000", 0) == 0; }))
      << zantest::text(readout->layout()->paragraphAt(0).Text);
  hostToolkit.serve();
  EXPECT_EQ(hostToolkit.returns(), 0);
  EXPECT_TRUE(pumpUntil([&] { return focus() == parent; }));
}

} // namespace
