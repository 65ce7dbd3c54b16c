// The product's editor under Xvfb (label x11) with real input through
// XTest: a drag on one slider of the frequency-response area moves that
// slider alone, on the model and on the screen; every secondary window
// opens from its control as a top-level window placed by that control and
// closes again; the editor's windows hide and show with the host's window
// (an open list closes), and with two instances each editor's windows stay
// with their own host alone; Escape sent to one of them closes it as its Cancel;
// attach, open, close and remove cycles leave nothing behind.

#include "tests/audio/ProductEditorX11Util.h"

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Platform/NativeWindow.h"
#include "Sources/UI/Controls/Surface/ControlSurface.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;

class EditorProductX11 : public editortest::ProductEditorX11
{
protected:
  // The editor in a host window with room on every side, its settings
  // window open; null when either failed.
  zan::CView* openWithSettings()
  {
    parent = makeParent();
    XMoveWindow(host, parent, 200, 260);
    XSync(host, False);
    open();
    return HasFatalFailure() ? nullptr : openFrom(inMain<zan::CView>(".header.settings"));
  }

  // Escape pressed with w holding the keyboard focus, as a window manager
  // gives it to the window clicked.
  void escapeIn(Window w)
  {
    XSetInputFocus(host, w, RevertToPointerRoot, CurrentTime);
    const KeyCode code = XKeysymToKeycode(host, XK_Escape);
    XTestFakeKeyEvent(host, code, True, CurrentTime);
    XTestFakeKeyEvent(host, code, False, CurrentTime);
    XSync(host, False);
  }
};

// An XTest drag up on the fifth slider of the frequency-response area: the
// surface takes the drag, the fifth time rises and no other changes, the
// slider's column on the screen changes and a far slider's stays as it was.
TEST_F(EditorProductX11, DragOnOneSliderMovesThatSliderAlone)
{
  parent = makeParent();
  ASSERT_NO_FATAL_FAILURE(open());
  auto* panel = inMain<zan::CView>(".slider-panel");
  ASSERT_NE(panel, nullptr);
  zan::CWindowRenderer* renderer = view->windowRenderer();
  ASSERT_NE(renderer, nullptr);
  const int32_t paints = renderer->paintCount;
  // Hidden while the main window has no room for it: shown for the test.
  const bool hidden = panel->getAttrBool("is-hidden");
  if (hidden) {
    ASSERT_EQ(zantest::firstLine(panel->setAttribute(zan::CString("is-hidden"), zan::CString("0"), true)), "");
    ASSERT_EQ(zantest::firstLine(main->updateLayout()), "");
  }
  auto* cs = inMain<zan::CControlSurface>(".slider-panel.slider.control-surface");
  ASSERT_NE(cs, nullptr);
  ASSERT_TRUE(pumpUntil([&] {
    return cs->getLayer(0) && cs->getLayer(0)->pointCount == 16 && cs->sliderTracks.size() == 16 &&
           (!hidden || renderer->paintCount > paints);
  }));
  auto* bridge = dynamic_cast<zan::CParamBridge*>(view->userInterfaceRoot()->findObject(zan::CString("ui.diff-time-bridge")));
  ASSERT_NE(bridge, nullptr);
  auto times = [&] {
    std::vector<double> out;
    for (int32_t k = 0; k < 16; ++k) {
      zan::CParamValue v;
      bridge->getNormValues(0, k, v);
      out.push_back(v[0]);
    }
    return out;
  };

  const int32_t dragged = 4;
  const int32_t far = 12;
  const zan::CLayoutRect area = cs->area()->totalRect();
  // The knob's centre in the window's pixels.
  int32_t knobX = -1, knobY = -1;
  for (const auto& d : cs->displayPoints)
    if (d.ref == zan::CControlSurfaceStructs::CPointRef{0, dragged}) {
      knobX = d.ix;
      knobY = d.iy;
    }
  ASSERT_GE(knobX, 0);
  const Window content = windowShowing(main);
  ASSERT_NE(content, Window(0));
  auto column = [&](int32_t k) {
    const zan::CLayoutRect& t = cs->sliderTracks[size_t(k)].trackRect;
    return readWindow(content, int32_t(area.x + t.x), std::max(int32_t(t.width), 1), int32_t(area.y + area.height));
  };
  // The shown area has reached the screen once its columns hold still
  // over a few of the editor's render ticks.
  std::vector<uint32_t> draggedBefore, farBefore;
  int stillLooks = 0;
  ASSERT_TRUE(pumpUntil([&] {
    std::vector<uint32_t> a = column(dragged), b = column(far);
    stillLooks = !a.empty() && a == draggedBefore && b == farBefore ? stillLooks + 1 : 0;
    draggedBefore = std::move(a);
    farBefore = std::move(b);
    return stillLooks >= 10;
  }));
  const std::vector<double> before = times();

  int x0 = 0, y0 = 0;
  ASSERT_TRUE(cornerOf(content, x0, y0));
  const int x = x0 + knobX, y = y0 + knobY;
  pointerTo(x, y);
  button1(true);
  // The grabbed point is also the hovered one: the drag itself says when it runs.
  ASSERT_TRUE(pumpUntil([&] { return cs->pointDrag.isActive(); }, 30000));
  for (int i = 1; i <= 4; ++i)
    pointerTo(x, y - 5 * i);
  button1(false);
  ASSERT_TRUE(pumpUntil([&] { return !cs->pointDrag.isActive(); }, 30000));

  const std::vector<double> after = times();
  for (int32_t k = 0; k < 16; ++k)
    if (k != dragged) {
      EXPECT_EQ(after[size_t(k)], before[size_t(k)]) << k;
    }
  EXPECT_GT(after[size_t(dragged)], before[size_t(dragged)] + 0.01);
  EXPECT_TRUE(pumpUntil([&] { return column(dragged) != draggedBefore; }));
  EXPECT_EQ(column(far), farBefore);
}

// Every secondary window the user opens with a click: a top-level window
// of its own, painted, placed by its opener on the screen (centred right
// below or above it, or centred on the opener's window, as its alignment
// says),
// and closed by its own button or by a second click on the opener: the
// window leaves the server and the tree. Those of the settings window open
// from an open settings window.
TEST_F(EditorProductX11, EverySecondaryWindowOpensAtItsControlAndCloses)
{
  struct Row
  {
    const char* window;
    const char* opener; // below the main window; "settings" first: inside the settings window
    bool inSettings;
    const char* close;  // the window's closing button; "" for a second click on the opener
  };
  const Row rows[] = {
      {"settings", ".header.settings", false, ".buttons.close"},
      {"preset manager", ".header.presets", false, ""},
      {"reverb mode presets", ".footer.reverb-mode.presets", false, ""},
      {"spatial mode presets", ".footer.spatial-mode.presets", false, ""},
      {"version history", ".buttons.history", true, ".buttons.ok"},
      {"colour editor", ".buttons.colors", true, ".buttons.close"},
      {"general settings", ".buttons.global", true, ".buttons.close"},
      {"colour presets", ".rows.color-presets.presets", true, ""},
  };
  parent = makeParent();
  // Room on every side of the host window for what opens around it.
  XMoveWindow(host, parent, 200, 260);
  XSync(host, False);
  ASSERT_NO_FATAL_FAILURE(open());
  const int screenWidth = DisplayWidth(host, DefaultScreen(host));
  const int screenHeight = DisplayHeight(host, DefaultScreen(host));

  for (const Row& row : rows) {
    SCOPED_TRACE(row.window);
    zan::CView* settings = nullptr;
    zan::CView* opener = nullptr;
    if (row.inSettings) {
      settings = openFrom(inMain<zan::CView>(".header.settings"));
      ASSERT_NE(settings, nullptr);
      opener = dynamic_cast<zan::CView*>(settings->findObject(zan::CString(row.opener)));
    } else {
      opener = inMain<zan::CView>(row.opener);
    }
    ASSERT_NE(opener, nullptr) << row.opener;
    zan::CView* window = openFrom(opener);
    ASSERT_NE(window, nullptr);
    const Window w = windowShowing(window);
    EXPECT_TRUE(isTopLevel(w));

    // Where it opened, against where its opener is on the screen.
    double ox = 0, oy = 0, ow = 0, oh = 0, rx = 0, ry = 0, rw = 0, rh = 0;
    ASSERT_TRUE(screenRectOf(opener, ox, oy, ow, oh));
    zan::CView* openerRoot = opener->getWindowRenderer()->rootView();
    ASSERT_TRUE(screenRectOf(openerRoot, rx, ry, rw, rh));
    int wx = 0, wy = 0;
    ASSERT_TRUE(cornerOf(w, wx, wy));
    XWindowAttributes a{};
    ASSERT_NE(XGetWindowAttributes(host, w, &a), 0);
    EXPECT_TRUE(wx >= 0 && wy >= 0 && wx + a.width <= screenWidth && wy + a.height <= screenHeight)
        << wx << "," << wy << " " << a.width << " x " << a.height;
    const std::string alignment = zantest::text(window->getAttrString("window-alignment"));
    if (alignment == "bottom-local-center") {
      // Right below the opener, or right above it.
      EXPECT_TRUE(std::abs(wy - (oy + oh)) <= 1.0 || std::abs(wy + a.height - oy) <= 1.0)
          << wy << " for an opener from " << oy << " to " << oy + oh;
      EXPECT_NEAR(wx + a.width / 2.0, ox + ow / 2, 1.0);
    } else if (alignment == "center") {
      EXPECT_NEAR(wx + a.width / 2.0, rx + rw / 2, 1.0);
      EXPECT_NEAR(wy + a.height / 2.0, ry + rh / 2, 1.0);
    } else {
      ADD_FAILURE() << "alignment " << alignment;
    }

    const std::string name = zantest::text(window->getName());
    zan::CObject* owner = window->parent;
    if (row.close[0] != 0) {
      auto* button = dynamic_cast<zan::CView*>(window->findObject(zan::CString(row.close)));
      ASSERT_NE(button, nullptr) << row.close;
      ASSERT_NO_FATAL_FAILURE(clickOn(button));
    } else {
      ASSERT_NO_FATAL_FAILURE(clickOn(opener));
    }
    EXPECT_TRUE(pumpUntil([&] { return owner->findChild(zan::CString(name.c_str())) == nullptr && !isTopLevel(w); }));

    // The settings window goes by its opener: its own button is the first
    // row's.
    if (settings) {
      const Window s = windowShowing(settings);
      ASSERT_NO_FATAL_FAILURE(clickOn(inMain<zan::CView>(".header.settings")));
      ASSERT_TRUE(pumpUntil([&] { return !isTopLevel(s); }));
    }
    if (HasFatalFailure())
      return;
  }
}

// The host as Ardour builds it: a top-level with a child that is the
// editor's parent. With the preset manager and the settings window open
// (and a list of the settings window), the host unmaps its top-level alone,
// then the child alone: each time both windows leave the screen (the list
// closes for good) and come back when the host maps it again. Escape sent
// to the preset manager then closes it, and it alone.
TEST_F(EditorProductX11, SecondaryWindowsHideAndShowWithTheHostsWindow)
{
  const Window top = makeParent();
  XMoveWindow(host, top, 200, 260);
  const Window child = XCreateSimpleWindow(host, top, 0, 0, 858, 168, 0, 0, 0x202020);
  parents.push_back(child);
  XMapWindow(host, child);
  XSync(host, False);
  parent = child;
  ASSERT_NO_FATAL_FAILURE(open());

  zan::CView* presetsButton = inMain<zan::CView>(".header.presets");
  zan::CView* manager = openFrom(presetsButton);
  ASSERT_NE(manager, nullptr);
  zan::CView* settings = openFrom(inMain<zan::CView>(".header.settings"));
  ASSERT_NE(settings, nullptr);
  const Window m = windowShowing(manager);
  const Window s = windowShowing(settings);
  auto* selector = dynamic_cast<zan::CView*>(settings->findObject(zan::CString(".rows.color-presets.selector")));
  ASSERT_NE(selector, nullptr);
  zan::CView* list = openFrom(selector);
  ASSERT_NE(list, nullptr);
  const Window l = windowShowing(list);
  const std::string listName = zantest::text(list->getName());
  zan::CObject* listOwner = list->parent;

  struct Step
  {
    const char* unmapped;
    Window window;
  };
  const Step steps[] = {{"top-level", top}, {"child", child}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.unmapped);
    XUnmapWindow(host, step.window);
    XSync(host, False);
    EXPECT_TRUE(pumpUntil([&] { return !isShown(m) && !isShown(s); }));
    EXPECT_TRUE(pumpUntil([&] { return listOwner->findChild(zan::CString(listName.c_str())) == nullptr; }));
    EXPECT_FALSE(isTopLevel(l));
    XMapWindow(host, step.window);
    XSync(host, False);
    EXPECT_TRUE(pumpUntil([&] { return isShown(m) && isShown(s); }));
    EXPECT_FALSE(isTopLevel(l));
  }
  EXPECT_TRUE(isShown(child));

  const std::string managerName = zantest::text(manager->getName());
  escapeIn(m);
  EXPECT_TRUE(pumpUntil([&] {
    return presetsButton->findChild(zan::CString(managerName.c_str())) == nullptr && !isTopLevel(m);
  }));
  EXPECT_TRUE(isShown(s));
}

// Two editors of two instances, each in its own host top-level, each with
// its settings window open: each settings window is transient for its own
// editor's top-level (not the first editor's), and unmapping one top-level
// hides that editor's settings alone.
TEST_F(EditorProductX11, EachEditorsWindowsFollowTheirOwnHost)
{
  const Window topA = makeParent();
  XMoveWindow(host, topA, 40, 60);
  const Window topB = makeParent();
  XMoveWindow(host, topB, 480, 520);
  XSync(host, False);

  // The second instance, ended before the fixture's however the test ends.
  struct Instance
  {
    zan::CAudioWrapperVST3* effect =
        dynamic_cast<zan::CAudioWrapperVST3*>(zan::CAudioWrapperVST3::createInstance(nullptr));
    Steinberg::IPtr<zan::CAudioWrapperVST3Editor> view;
    ~Instance()
    {
      if (view)
        view->removed();
      view = nullptr;
      if (effect) {
        effect->terminate();
        static_cast<Steinberg::Vst::IAudioProcessor*>(effect)->release();
      }
    }
  } other;
  ASSERT_NE(other.effect, nullptr);
  ASSERT_EQ(other.effect->initialize(nullptr), Steinberg::kResultOk);
  other.view = Steinberg::owned(static_cast<zan::CAudioWrapperVST3Editor*>(other.effect->createView("editor")));

  parent = topA;
  ASSERT_NO_FATAL_FAILURE(open());
  Window settings[2] = {0, 0};
  const Window tops[2] = {topA, topB};
  if (!HasFatalFailure()) {
    settings[0] = windowShowing(openFrom(inMain<zan::CView>(".header.settings")));
    // The fixture's helpers drive the second editor the same way.
    Steinberg::IPtr<zan::CAudioWrapperVST3Editor> first = view;
    zan::CView* firstMain = main;
    parent = topB;
    ASSERT_NO_FATAL_FAILURE(open(other.view));
    if (!HasFatalFailure())
      settings[1] = windowShowing(openFrom(inMain<zan::CView>(".header.settings")));
    view = first;
    main = firstMain;
  }

  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(settings[i], 0u);
    Window transientFor = 0;
    EXPECT_NE(XGetTransientForHint(host, settings[i], &transientFor), 0);
    EXPECT_EQ(transientFor, tops[i]);
  }
  XUnmapWindow(host, topB);
  XSync(host, False);
  EXPECT_TRUE(pumpUntil([&] { return !isShown(settings[1]); }));
  frame->pump(100);
  EXPECT_TRUE(isShown(settings[0]));
  XMapWindow(host, topB);
  XSync(host, False);
  EXPECT_TRUE(pumpUntil([&] { return isShown(settings[1]); }));
  XUnmapWindow(host, topA);
  XSync(host, False);
  EXPECT_TRUE(pumpUntil([&] { return !isShown(settings[0]); }));
  frame->pump(100);
  EXPECT_TRUE(isShown(settings[1]));
}

// A confirmation whose confirming button would close the settings window:
// Escape sent to it closes it as its Cancel does, the settings window
// stays; its confirming button, clicked, closes both (the case that shows
// the first one apart).
TEST_F(EditorProductX11, EscapeAnswersAConfirmationAsItsCancel)
{
  zan::CView* settings = openWithSettings();
  ASSERT_NE(settings, nullptr);
  const Window s = windowShowing(settings);
  for (bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "confirmed");
    const int64_t before = newestWindowNumber(view->userInterfaceRoot());
    zan::CAttrList params;
    params.findOrInsert("popup-tag")->value.setText(zan::CString("ui:win-confirmation"));
    params.findOrInsert("is-popup-toggle-always-create")->value.setInt(1);
    params.findOrInsert("title")->value.setText(zan::CString("Close the settings?"));
    params.findOrInsert("confirm-event")->value.setText(zan::CString("close-window"));
    params.findOrInsert("confirm-target")->value.setText(settings->getFullName());
    ASSERT_EQ(zantest::firstLine(main->runEvent("popup-toggle", params)), "");
    zan::CView* confirmation = waitForNewWindow({main}, before);
    ASSERT_NE(confirmation, nullptr);
    const Window c = windowShowing(confirmation);
    if (escape)
      escapeIn(c);
    else
      ASSERT_NO_FATAL_FAILURE(
          clickOn(dynamic_cast<zan::CView*>(confirmation->findObject(zan::CString(".buttons.confirm")))));
    EXPECT_TRUE(pumpUntil([&] { return !isTopLevel(c); }));
    if (escape) {
      frame->pump(50);
      EXPECT_TRUE(isTopLevel(s));
    } else {
      EXPECT_TRUE(pumpUntil([&] { return !isTopLevel(s); }));
    }
  }
}

// A field of the window holds the keys (the colour editor's tone): the
// first Escape sent there ends the edit and the window stays, the second
// closes it.
TEST_F(EditorProductX11, EscapeEndsAFieldsEditBeforeItClosesTheWindow)
{
  zan::CView* settings = openWithSettings();
  ASSERT_NE(settings, nullptr);
  zan::CView* opener = dynamic_cast<zan::CView*>(settings->findObject(zan::CString(".buttons.colors")));
  zan::CView* editor = openFrom(opener);
  ASSERT_NE(editor, nullptr);
  auto* readout = dynamic_cast<zan::CView*>(
      editor->findObject(zan::CString(".color-picker.color-editor.color-frame.tone-editor.editbox.readout")));
  ASSERT_NE(readout, nullptr);
  zan::CWindowSharedData* shared = readout->sharedData();
  ASSERT_NE(shared, nullptr);
  ASSERT_EQ(zantest::firstLine(shared->setKeyFocus(readout, false)), "");
  ASSERT_EQ(zantest::text(shared->keyFocusViewPath), zantest::text(readout->getFullName()));
  const Window w = windowShowing(editor);
  const std::string name = zantest::text(editor->getName());
  zan::CObject* owner = editor->parent;

  escapeIn(w);
  EXPECT_TRUE(pumpUntil([&] { return shared->keyFocusViewPath.isEmpty(); }));
  EXPECT_TRUE(isTopLevel(w));
  EXPECT_NE(owner->findChild(zan::CString(name.c_str())), nullptr);
  escapeIn(w);
  EXPECT_TRUE(pumpUntil([&] { return owner->findChild(zan::CString(name.c_str())) == nullptr && !isTopLevel(w); }));
  EXPECT_TRUE(isTopLevel(windowShowing(settings)));
}

// 20 cycles of attach, the settings window and from it the general
// settings opened by clicks, closed by the general settings' button and a
// second click on the settings' opener (or, every other cycle, left open
// for removed to take away), and remove: descriptors, X
// clients, pool blocks and the server's top-level windows are as before
// (LeakSanitizer sees the rest).
TEST_F(EditorProductX11, AttachOpenCloseRemoveCyclesLeakNothing)
{
  parent = makeParent();
  auto cycle = [&](bool closeFirst) {
    ASSERT_NO_FATAL_FAILURE(open());
    if (HasFatalFailure())
      return;
    zan::CView* settings = openFrom(inMain<zan::CView>(".header.settings"));
    ASSERT_NE(settings, nullptr);
    zan::CView* general = openFrom(dynamic_cast<zan::CView*>(settings->findObject(zan::CString(".buttons.global"))));
    ASSERT_NE(general, nullptr);
    if (closeFirst) {
      const Window g = windowShowing(general);
      const Window s = windowShowing(settings);
      ASSERT_NO_FATAL_FAILURE(clickOn(dynamic_cast<zan::CView*>(general->findObject(zan::CString(".buttons.close")))));
      ASSERT_TRUE(pumpUntil([&] { return !isTopLevel(g); }));
      ASSERT_NO_FATAL_FAILURE(clickOn(inMain<zan::CView>(".header.settings")));
      ASSERT_TRUE(pumpUntil([&] { return !isTopLevel(s); }));
    }
    ASSERT_EQ(view->removed(), kResultOk);
    view = nullptr;
    main = nullptr;
  };
  // The first openings fill caches that live as long as the process.
  ASSERT_NO_FATAL_FAILURE(cycle(true));
  ASSERT_NO_FATAL_FAILURE(cycle(false));
  if (HasFatalFailure())
    return;
  const int32_t descriptors = editortest::openDescriptors();
  const int32_t clients = clientCount();
  const int64_t blocks = zan::CMemPool::countLiveBlocks();
  const size_t windows = topLevels().size();
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NO_FATAL_FAILURE(cycle(i % 2 == 0));
    if (HasFatalFailure())
      return;
  }
  EXPECT_EQ(editortest::openDescriptors(), descriptors);
  EXPECT_EQ(clientCount(), clients);
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), blocks);
  EXPECT_EQ(topLevels().size(), windows);
  EXPECT_TRUE(childrenOf(parent).empty());
}

} // namespace
