// The window renderer's opening, scales, placement, stored positions and
// closing, on the headless window system's fake 1440 x 900 screen.

#include "tests/core/AppDataTestUtil.h"
#include "tests/ui/window/WindowTestUtil.h"

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/BuildInfo.h"
#include "Sources/Platform/HeadlessWindows.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowRendererRegistry.h"

#include <pthread.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using windowtest::RecView;
using windowtest::takeEvents;
using zantest::text;
using Attrs = std::vector<std::pair<const char*, const char*>>;
using zan::CNativeRect;
using zan::CWindowRenderer;
using zantest::firstLine;

class WindowRendererTest : public windowtest::WindowWorld
{
protected:
  void SetUp() override
  {
    appData = std::make_unique<zantest::AppDataWorld>();
    WindowWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"ui:window-renderer", &CWindowRenderer::createObject, &CWindowRenderer::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    templ("popup-timer-tag", "core:timer", {});
    zan::headlessWindows().reset();
    screen = &zan::headlessWindows();
  }

  void TearDown() override
  {
    WindowWorld::TearDown();
    zan::headlessWindows().reset();
    appData.reset();
  }

  struct Opened
  {
    RecView* root = nullptr;
    CWindowRenderer* renderer = nullptr;
    std::string failure; // of the renderer's init and initChilds, then the root's initChilds
  };

  // A root view "<parent>.<name>" of width x height pixels whose child
  // "window-renderer" is a real renderer with the timer children of a
  // window template; the root's first layout sends "content-ready".
  Opened open(const char* name, const Attrs& rootAttrs, const Attrs& rendererAttrs = {}, double width = 200,
              double height = 100,
              zan::CObject* parent = nullptr)
  {
    Opened w;
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine((parent ? parent : ui)->addChild(made, "test:rec-view", name, false)), "");
    w.root = static_cast<RecView*>(made);
    const std::string wText = std::to_string(int(width)), hText = std::to_string(int(height));
    set(w.root, "is-root-view", "1", false);
    set(w.root, "width", wText.c_str(), false);
    set(w.root, "height", hText.c_str(), false);
    // Every window template names an alignment.
    set(w.root, "window-alignment", "bottom", false);
    for (const auto& a : rootAttrs)
      set(w.root, a.first, a.second, false);
    EXPECT_EQ(firstLine(w.root->init()), "");
    EXPECT_EQ(firstLine(w.root->initAttrs()), "");
    EXPECT_EQ(firstLine(w.root->addChild(made, "ui:window-renderer", "window-renderer", false)), "");
    w.renderer = static_cast<CWindowRenderer*>(made);
    for (const auto& a : rendererAttrs)
      set(w.renderer, a.first, a.second, false);
    w.failure = firstLine(w.renderer->init());
    if (w.failure.empty())
      w.failure = firstLine(w.renderer->initAttrs());
    if (!w.failure.empty())
      return w;
    make(w.renderer, "ui:update-timer", "render-timer", {});
    make(w.renderer, "ui:interval-timer", "update-actual-pos-timer", {});
    if (w.root->getAttrBool("is-popup-window"))
      make(w.renderer, "ui:update-timer", "deactivate-timer", {});
    w.failure = firstLine(w.renderer->initChilds());
    if (w.failure.empty())
      w.failure = firstLine(w.root->initChilds());
    return w;
  }

  zan::CHeadlessSurface* surfaceOf(CWindowRenderer* r)
  {
    return r->nativeView ? screen->surface(r->nativeView->id()) : nullptr;
  }

  static CNativeRect frameOf(CWindowRenderer* r) { return r->nativeView ? r->nativeView->frame() : CNativeRect(); }

  // Moves an open window as a user would.
  static void moveTo(CWindowRenderer* r, double x, double y)
  {
    CNativeRect f = r->nativeView->frame();
    f.x = x;
    f.y = y;
    r->nativeView->setFrame(f);
  }

  void storeLocal(const char* key, const char* value)
  {
    zan::gAppDataLocal->setString(zan::CString(key), zan::CString(value), nullptr);
  }

  std::string readLocal(const char* key)
  {
    zan::CString value;
    zan::gAppDataLocal->getString(value, zan::CString(key), zan::CString());
    return text(value);
  }

  std::unique_ptr<zantest::AppDataWorld> appData;
  zan::CHeadlessWindows* screen = nullptr;
};

#define EXPECT_FRAME(rect, X, Y, W, H)                                                                                 \
  do {                                                                                                                 \
    const CNativeRect r_ = (rect);                                                                                     \
    EXPECT_EQ(r_.x, X);                                                                                                \
    EXPECT_EQ(r_.y, Y);                                                                                                \
    EXPECT_EQ(r_.width, W);                                                                                            \
    EXPECT_EQ(r_.height, H);                                                                                           \
  } while (0)

// Init ------------------------------------------------------------------------------------

TEST_F(WindowRendererTest, InitFailsWithoutRootViewGridOrOwnBridge)
{
  // Parent no view.
  zan::CObject* made = nullptr;
  ASSERT_EQ(firstLine(ui->addChild(made, "ui:window-renderer", "stray", false)), "");
  EXPECT_EQ(firstLine(made->init()), "Unable to find root view.");

  // A view that is no root has no tile grid.
  zan::CObject* plain = make(rootView, "ui:view", "plain", {});
  ASSERT_EQ(firstLine(plain->addChild(made, "ui:window-renderer", "window-renderer", false)), "");
  EXPECT_EQ(firstLine(made->init()), "Unable to find sector map.");

  // The bridge belongs to another thread.
  pthread_t other{};
  ASSERT_EQ(pthread_create(&other, nullptr, [](void*) -> void* { return nullptr; }, nullptr), 0);
  pthread_join(other, nullptr);
  ui->bridgeThreadId = other;
  Opened w = open("foreign", {});
  EXPECT_EQ(w.failure, "Unable to locate a suitable event bridge.");
  ui->bridgeThreadId = pthread_self();

  // A template without the render timer.
  ASSERT_EQ(firstLine(ui->addChild(made, "test:rec-view", "bare", false)), "");
  set(made, "is-root-view", "1", false);
  ASSERT_EQ(firstLine(made->init()), "");
  ASSERT_EQ(firstLine(made->initAttrs()), "");
  zan::CObject* renderer = nullptr;
  ASSERT_EQ(firstLine(made->addChild(renderer, "ui:window-renderer", "window-renderer", false)), "");
  ASSERT_EQ(firstLine(renderer->init()), "");
  ASSERT_EQ(firstLine(renderer->initAttrs()), "");
  EXPECT_NE(firstLine(renderer->initChilds()).find("Unable to find object '.render-timer'"), std::string::npos);
}

TEST_F(WindowRendererTest, InitLinksTheWindowAndLogsTheOpening)
{
  Opened w = open("win", {{"unique-name", "prefs"}, {"window-x", "30"}, {"window-y", "40"}});
  ASSERT_EQ(w.failure, "");
  EXPECT_EQ(text(w.root->getAttrString("window")), "ui.win.window-renderer");
  EXPECT_EQ(w.renderer->sectorMap, w.root->sectorMap());
  EXPECT_EQ(text(w.renderer->uniqueName), "prefs");
  EXPECT_EQ(w.renderer->initialPos[0], 30.0);
  EXPECT_EQ(w.renderer->initialPos[1], 40.0);
  ASSERT_EQ(shared->windowList.count(), 1);
  EXPECT_EQ(text(shared->windowList[0]), "ui.win.window-renderer");
  ASSERT_FALSE(console.lines.empty());
  EXPECT_EQ(console.lines[0], "Open window on: 0.0000 s // ui.win.window-renderer");

  // Filed in the process's renderer registry until it goes.
  const uint32_t number = w.renderer->registryNumber;
  ASSERT_NE(number, 0u);
  EXPECT_EQ(zan::gWindowRendererRegistry.find(number), w.renderer);
  const int32_t filed = zan::gWindowRendererRegistry.count();
  zan::CObject::destroyObject(w.root);
  EXPECT_EQ(zan::gWindowRendererRegistry.find(number), nullptr);
  EXPECT_EQ(zan::gWindowRendererRegistry.count(), filed - 1);
}

// Opening ----------------------------------------------------------------------------------

TEST_F(WindowRendererTest, ContentReadyOpensOnceTheRootHasASize)
{
  Opened w = open("win", {{"window-x", "30"}, {"window-y", "40"}}, {}, 0, 100);
  ASSERT_EQ(w.failure, "");
  EXPECT_FALSE(w.renderer->isOpened);
  EXPECT_TRUE(screen->surfaces().empty());

  set(w.root, "width", "200");
  ASSERT_EQ(firstLine(w.root->updateLayout()), "");
  ASSERT_EQ(firstLine(w.renderer->runEvent("content-ready")), "");
  ASSERT_TRUE(w.renderer->isOpened);
  ASSERT_EQ(screen->surfaces().size(), 1u);
  EXPECT_EQ(w.renderer->nativeView->kind(), zan::CNativeWindowKind::kFloating);
  EXPECT_TRUE(surfaceOf(w.renderer)->isVisible());
  EXPECT_FRAME(frameOf(w.renderer), 30, 40, 200, 100);
  EXPECT_EQ(w.renderer->nativeFrame[2], 200);
  EXPECT_TRUE(w.renderer->isNativeWindowOpen());

  // Again: only the placement, from the present "x" and "y".
  set(w.renderer, "x", "50", false);
  set(w.renderer, "y", "60", false);
  ASSERT_EQ(firstLine(w.renderer->runEvent("content-ready")), "");
  EXPECT_EQ(screen->surfaces().size(), 1u);
  // "y" alone re-applies both.
  set(w.renderer, "y", "60", true);
  EXPECT_FRAME(frameOf(w.renderer), 50, 60, 200, 100);
}

// Each own window is of the kind its root asks for and is named after the
// product and its root's title, for the window lists of a window manager.
TEST_F(WindowRendererTest, OwnWindowsAreOfTheirKindAndNamed)
{
  const std::string product = zan::kProductName;
  struct Row
  {
    Attrs attrs;
    zan::CNativeWindowKind kind;
    std::string title;
  };
  const Row rows[] = {
      {{}, zan::CNativeWindowKind::kFloating, product},
      {{{"title", "Prefs"}}, zan::CNativeWindowKind::kFloating, product + " - Prefs"},
      {{{"is-modal-window", "1"}, {"title", "Sure?"}}, zan::CNativeWindowKind::kModal, product + " - Sure?"},
      {{{"is-helper-window", "1"}}, zan::CNativeWindowKind::kHelper, product},
  };
  for (const Row& row : rows) {
    Opened w = open("win", row.attrs, {{"timer-tag", "popup-timer-tag"}});
    ASSERT_EQ(w.failure, "");
    ASSERT_NE(surfaceOf(w.renderer), nullptr);
    EXPECT_EQ(surfaceOf(w.renderer)->kind(), row.kind) << row.title;
    EXPECT_EQ(surfaceOf(w.renderer)->title(), row.title);
    zan::CObject::destroyObject(w.root);
  }
}

TEST_F(WindowRendererTest, MainWindowIsCentredOrEmbeddedInTheHostsWindow)
{
  Opened main = open("main-win", {}, {{"is-main-window", "1"}}, 200, 100);
  ASSERT_EQ(main.failure, "");
  EXPECT_EQ(shared->getMainWindow(), main.renderer);
  EXPECT_EQ(main.renderer->nativeView->kind(), zan::CNativeWindowKind::kMain);
  EXPECT_FRAME(frameOf(main.renderer), 620, 400, 200, 100);
  shared->setMainWindow(nullptr);

  // The host's window id on the tree root, as the editor view puts it.
  const uint64_t host = screen->addParentWindow();
  ASSERT_EQ(firstLine(root->setAttrPointer("ParentWindow", reinterpret_cast<void*>(uintptr_t(host)), true)), "");
  Opened embedded = open("editor", {}, {{"is-main-window", "1"}}, 300, 200);
  ASSERT_EQ(embedded.failure, "");
  ASSERT_TRUE(embedded.renderer->isEmbedded);
  zan::CHeadlessSurface* surface = surfaceOf(embedded.renderer);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->parentId(), host);
  EXPECT_EQ(embedded.renderer->nativeWindow, nullptr);
  EXPECT_FRAME(surface->frame(), 0, 0, 300, 200);

  // A larger root resizes the content view in place.
  set(embedded.root, "width", "320");
  ASSERT_EQ(firstLine(embedded.root->updateLayout()), "");
  ASSERT_EQ(firstLine(embedded.renderer->runEvent("update-window-bounds")), "");
  EXPECT_FRAME(surface->frame(), 0, 0, 320, 200);

  // "close-app" leaves an embedded editor alone.
  takeEvents();
  ASSERT_EQ(firstLine(embedded.renderer->runEvent("close-app")), "");
  EXPECT_TRUE(takeEvents().empty());
}

// "minimize-window" iconifies an own window; the embedded editor's frame
// belongs to the host and is left alone.
TEST_F(WindowRendererTest, MinimizeIconifiesOwnWindowsOnly)
{
  Opened own = open("own", {}, {}, 200, 100);
  ASSERT_EQ(own.failure, "");
  ASSERT_FALSE(own.renderer->isEmbedded);
  const uint64_t host = screen->addParentWindow();
  ASSERT_EQ(firstLine(root->setAttrPointer("ParentWindow", reinterpret_cast<void*>(uintptr_t(host)), true)), "");
  Opened embedded = open("editor", {}, {{"is-main-window", "1"}}, 300, 200);
  ASSERT_EQ(embedded.failure, "");
  ASSERT_TRUE(embedded.renderer->isEmbedded);
  for (const Opened* w : {&own, &embedded})
    ASSERT_EQ(firstLine(w->renderer->runEvent("minimize-window")), "");
  EXPECT_EQ(surfaceOf(own.renderer)->minimizeCount(), 1);
  EXPECT_EQ(surfaceOf(embedded.renderer)->minimizeCount(), 0);
  EXPECT_TRUE(surfaceOf(own.renderer)->isVisible()); // iconified, not hidden
}

TEST_F(WindowRendererTest, NativeFrameFollowsTheRootViewAndTheOrigin)
{
  Opened w = open("win", {{"window-x", "30"}, {"window-y", "40"}});
  ASSERT_EQ(w.failure, "");
  // Before the first paint a new size applies at once.
  set(w.root, "width", "250");
  ASSERT_EQ(firstLine(w.root->updateLayout()), "");
  ASSERT_EQ(firstLine(w.renderer->runEvent("update-window-bounds")), "");
  EXPECT_FRAME(frameOf(w.renderer), 30, 40, 250, 100);

  // Once painted a size waits for the render tick; a move alone does not.
  w.renderer->paintCount = 1;
  set(w.root, "width", "260");
  ASSERT_EQ(firstLine(w.root->updateLayout()), "");
  ASSERT_EQ(firstLine(w.renderer->runEvent("update-window-bounds")), "");
  EXPECT_TRUE(w.renderer->frameUpdatePending);
  EXPECT_FRAME(frameOf(w.renderer), 30, 40, 250, 100);
  w.renderer->updateWindowSize();
  EXPECT_FALSE(w.renderer->frameUpdatePending);
  EXPECT_FRAME(frameOf(w.renderer), 30, 40, 260, 100);
  set(w.renderer, "y", "45");
  EXPECT_FRAME(frameOf(w.renderer), 30, 45, 260, 100);

  // A window moved by the user: its origin becomes the position.
  moveTo(w.renderer, 70, 80);
  ASSERT_EQ(firstLine(w.renderer->runEvent("update-window-origin")), "");
  EXPECT_EQ(w.renderer->getAttrInt("actual-x"), 70);
  EXPECT_EQ(w.renderer->getAttrInt("actual-y"), 80);
  EXPECT_EQ(w.renderer->requestedPos[0], 70.0);
  EXPECT_EQ(w.renderer->getContentRect().y, 80.0);
}

// Scale ------------------------------------------------------------------------------------

TEST_F(WindowRendererTest, ScaleFromVisualScaleUiScaleBackingAndRetina)
{
  zan::gAppDataLocal->setString(zan::CString("ui-scale"), zan::CString("1.5"), nullptr);
  set(root, "VisualScale", "0");
  Opened main = open("main-win", {}, {{"is-main-window", "1"}});
  Opened other = open("other", {});
  ASSERT_EQ(main.failure, "");
  ASSERT_EQ(other.failure, "");
  const zan::CViewAreaScale* s = other.root->area()->scaleRecord();
  EXPECT_EQ(s->pixelScale, 1.0);
  EXPECT_EQ(s->drawingScale, 1.5);

  // A backing scale of 0 counts as 1.0; 2.0 doubles the pixels.
  zan::CHeadlessSurface* surface = surfaceOf(other.renderer);
  surface->setBackingScale(0.0);
  ASSERT_EQ(firstLine(other.renderer->runEvent("update-pixel-size")), "");
  EXPECT_EQ(s->pixelScale, 1.0);
  surface->setBackingScale(2.0);
  ASSERT_EQ(firstLine(other.renderer->runEvent("update-pixel-size")), "");
  EXPECT_EQ(s->pixelScale, 2.0);
  EXPECT_EQ(s->drawingScale, 3.0);
  EXPECT_EQ(s->invDrawingScale, 1.0 / 3.0);
  EXPECT_EQ(other.root->area()->pixelScale(), 2.0);
  EXPECT_TRUE(other.renderer->layerSetupPending);

  // Unchanged: no layout and no redraw.
  other.root->clearRedrawRequests();
  ASSERT_EQ(firstLine(other.renderer->runEvent("update-pixel-size")), "");
  EXPECT_FALSE(other.root->isFullRedrawPending());

  // The main window's retina switch sets every window.
  surface->setBackingScale(1.0);
  set(main.renderer, "is-retina-mode", "1");
  EXPECT_TRUE(other.renderer->getAttrBool("is-retina-mode"));
  EXPECT_EQ(main.root->area()->scaleRecord()->pixelScale, 2.0);
  EXPECT_EQ(s->pixelScale, 2.0);
  EXPECT_TRUE(other.root->isFullRedrawPending());

  // A set "VisualScale" wins over the application data.
  set(root, "VisualScale", "2");
  zan::CAttrList mode2;
  mode2.findOrInsert("mode")->value.setInt(2);
  ASSERT_EQ(firstLine(other.renderer->runEvent("update-window-scale", mode2)), "");
  EXPECT_EQ(s->drawingScale, 4.0);
}

TEST_F(WindowRendererTest, UpdateWindowScaleModes)
{
  Opened w = open("win", {{"is-window-position-stored", "1"}, {"window-position-id", "prefs"}});
  ASSERT_EQ(w.failure, "");
  w.renderer->hasPointerMoved = true;
  moveTo(w.renderer, 333, 222);
  zan::CAttrList params;
  params.findOrInsert("mode")->value.setInt(1);
  ASSERT_EQ(firstLine(w.renderer->runEvent("update-window-scale", params)), "");
  EXPECT_EQ(readLocal("winpos-prefs"), "333 222");
  for (const char* bad : {"3", "0", "x"}) {
    params.findOrInsert("mode")->value.setText(zan::CString(bad));
    EXPECT_EQ(firstLine(w.renderer->runEvent("update-window-scale", params)), "Invalid mode.") << bad;
  }
  zan::CAttrList none;
  EXPECT_EQ(firstLine(w.renderer->runEvent("update-window-scale", none)), "Invalid mode.");
}

// Placement ----------------------------------------------------------------------------------

// A floating window "ed" of 600 x 400 at (100, y) with the opener view "knob"
// at (100, knobY, 200, 30) in it.
class WindowPlacementTest : public WindowRendererTest
{
protected:
  void openEditor(double y = 100, int knobY = 40, const Attrs& rootAttrs = {}, const char* knobType = "ui:view")
  {
    const std::string yText = std::to_string(int(y));
    Attrs attrs = {{"window-x", "100"}, {"window-y", yText.c_str()}};
    for (const auto& a : rootAttrs)
      attrs.push_back(a);
    ed = open("ed", attrs, {}, 600, 400);
    ASSERT_EQ(ed.failure, "");
    const std::string border = "l100 t" + std::to_string(knobY);
    knob = make(ed.root, knobType, "knob",
                {{"placement", "overlay"}, {"outer-border", border.c_str()}, {"width", "200"}, {"height", "30"}});
    ASSERT_EQ(firstLine(ed.root->updateLayout()), "");
  }

  // A 120 x 80 popup under the knob, anchored where a popup toggle puts it.
  Opened popup(const Attrs& extra, const char* anchorX = "200", const char* anchorY = "170", double height = 80)
  {
    openerPath = text(knob->getFullName());
    Attrs attrs = {{"is-popup-window", "1"}, {"opener", openerPath.c_str()}, {"window-x", anchorX},
                   {"window-y", anchorY}};
    for (const auto& a : extra)
      attrs.push_back(a);
    return open("pop", attrs, {{"timer-tag", "popup-timer-tag"}}, 120, height, knob);
  }

  // The editor, the list "pop" under its knob and, the active popup, the
  // sub-list "sub" under the list's "item"; knob and item of openerType.
  void openListAndSubList(Opened& list, Opened& sub, const char* openerType = "ui:view")
  {
    ASSERT_NO_FATAL_FAILURE(openEditor(100, 40, {}, openerType));
    list = popup({{"window-alignment", "bottom"}});
    ASSERT_EQ(list.failure, "");
    zan::CObject* item =
        make(list.root, openerType, "item", {{"placement", "overlay"}, {"width", "100"}, {"height", "20"}});
    ASSERT_EQ(firstLine(list.root->updateLayout()), "");
    itemPath = text(item->getFullName());
    sub = open("sub",
               {{"is-popup-window", "1"}, {"opener", itemPath.c_str()}, {"window-x", "320"}, {"window-y", "170"}},
               {{"timer-tag", "popup-timer-tag"}}, 120, 80, item);
    ASSERT_EQ(sub.failure, "");
    ASSERT_EQ(shared->getActivePopupWindow(), sub.renderer);
  }

  Opened ed;
  zan::CObject* knob = nullptr;
  std::string openerPath;
  std::string itemPath;
};

TEST_F(WindowPlacementTest, AlignmentsPlaceThePopupAroundItsOpener)
{
  openEditor();
  shared->hidInfo.x = 700;
  shared->hidInfo.y = 450;
  struct Row
  {
    const char* alignment;
    double x, y;
  };
  const Row rows[] = {
      {"bottom", 200, 170},       {"bottom-center", 340, 170}, {"bottom-local-center", 240, 170},
      {"center", 340, 260},       {"center-overlay", 240, 145}, {"left", 0, 100}, // 20 points off: pulled in
      {"right", 700, 100},        {"cursor", 705, 453},
  };
  for (const Row& row : rows) {
    Opened p = popup({{"window-alignment", row.alignment}});
    ASSERT_EQ(p.failure, "") << row.alignment;
    EXPECT_EQ(p.renderer->nativeView->kind(), zan::CNativeWindowKind::kPopup);
    const CNativeRect f = frameOf(p.renderer);
    EXPECT_EQ(f.x, row.x) << row.alignment;
    EXPECT_EQ(f.y, row.y) << row.alignment;
    zan::CObject::destroyObject(p.root);
  }
  EXPECT_EQ(screen->surfaces().size(), 1u) << "each popup's window went with it";

  // Nothing else is a place.
  Opened bad = popup({{"window-alignment", ""}});
  EXPECT_EQ(bad.failure, "Invalid window alignment ''");
  EXPECT_FALSE(bad.renderer->isOpened);
}

TEST_F(WindowPlacementTest, PopupFlipsAboveItsOpenerNearTheBottomOrBelowTheMiddle)
{
  struct Row
  {
    double editorY;
    int knobY;
    const char* anchorY;
    double height;
    double y;
  };
  const Row rows[] = {
      {450, 40, "520", 350, 140},  // would end within 50 points of the bottom: ends at the knob's top
      {450, 40, "520", 300, 520},  // fits with 80 to spare: stays below
      {100, 300, "430", 80, 320},  // knob in the lower half: above it even though it fits
      {100, 40, "170", 760, 170},  // above would come within 50 points of the top: stays
  };
  for (const Row& row : rows) {
    openEditor(row.editorY, row.knobY);
    Opened p = popup({{"window-alignment", "bottom"}}, "200", row.anchorY, row.height);
    ASSERT_EQ(p.failure, "");
    EXPECT_EQ(frameOf(p.renderer).y, row.y) << row.editorY << " " << row.knobY << " " << row.height;
    zan::CObject::destroyObject(ed.root);
  }
}

// Windows other than popups open wholly on the screen of the window that
// opened them: one below its opener with no room there goes right above
// the opener, one with no room above either and one beside the screen are
// pulled inside; one that fits stays where its alignment put it. (Popups
// keep their alignment and flip, above; a dropped window keeps the
// constrainWindow rule, below.)
TEST_F(WindowPlacementTest, OtherWindowsOpenWhollyOnTheScreen)
{
  struct Row
  {
    const char* alignment;
    double editorY;
    int knobY;
    double height;
    double x, y;
  };
  const Row rows[] = {
      {"bottom", 450, 300, 200, 200, 550},  // no room below: ends at the knob's top (750)
      {"bottom", 100, 40, 760, 200, 140},   // no room above either: its bottom on the screen's
      {"left", 100, 40, 80, 0, 100},        // 20 points off the left edge: pulled in
      {"bottom", 100, 40, 80, 200, 170},    // fits: right below the knob
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.alignment) + " " + std::to_string(row.editorY) + " " + std::to_string(row.height));
    openEditor(row.editorY, row.knobY);
    openerPath = text(knob->getFullName());
    const std::string anchorY = std::to_string(int(row.editorY) + row.knobY + 30);
    Opened w = open("win",
                    {{"opener", openerPath.c_str()}, {"window-x", "200"}, {"window-y", anchorY.c_str()},
                     {"window-alignment", row.alignment}},
                    {}, 120, row.height, knob);
    ASSERT_EQ(w.failure, "");
    EXPECT_EQ(w.renderer->nativeView->kind(), zan::CNativeWindowKind::kFloating);
    EXPECT_EQ(frameOf(w.renderer).x, row.x);
    EXPECT_EQ(frameOf(w.renderer).y, row.y);
    zan::CObject::destroyObject(ed.root);
  }
}

TEST_F(WindowPlacementTest, StoredPositionRestoresAndIsStoredBackOnDetach)
{
  const Attrs stored = {{"is-window-position-stored", "1"}, {"is-window-position-storing-enabled", "1"},
                        {"window-position-id", "prefs"}, {"window-x", "30"}, {"window-y", "40"}};
  struct Row
  {
    const char* value;
    double x, y;
  };
  const Row rows[] = {
      {"120 80", 120, 80},   {"", 30, 40},          {"1e9 x", 30, 40},     {"1 2 3", 30, 40},
      {"1400 850", 1240, 800}, // pulled inside the visible frame
      {"5000 5000", 30, 40},   // on no screen
  };
  for (const Row& row : rows) {
    storeLocal("winpos-prefs", row.value);
    Opened w = open("prefs", stored);
    ASSERT_EQ(w.failure, "") << row.value;
    EXPECT_EQ(frameOf(w.renderer).x, row.x) << row.value;
    EXPECT_EQ(frameOf(w.renderer).y, row.y) << row.value;
    zan::CObject::destroyObject(w.root);
  }

  // Stored when it goes, once the pointer has moved in it.
  storeLocal("winpos-prefs", "");
  Opened w = open("prefs", stored);
  moveTo(w.renderer, 250, 260);
  zan::CObject::destroyObject(w.root);
  EXPECT_EQ(readLocal("winpos-prefs"), "") << "the pointer never moved";
  w = open("prefs", stored);
  moveTo(w.renderer, 250, 260);
  w.renderer->hasPointerMoved = true;
  zan::CObject::destroyObject(w.root);
  EXPECT_EQ(readLocal("winpos-prefs"), "250 260");

  // An empty id is an error.
  Opened noId = open("noid", {{"is-window-position-stored", "1"}, {"is-window-position-storing-enabled", "1"}});
  EXPECT_EQ(noId.failure, "Window position ID is empty.");
}

TEST_F(WindowPlacementTest, StoredPositionOfAPopupIsRelativeToItsOpenerInUiPoints)
{
  set(root, "VisualScale", "1.5");
  openEditor(100, 40, {{"window-position-id", "ed"}});
  storeLocal("winpos-ed-list", "120 80");
  const Attrs stored = {{"is-window-position-stored", "1"}, {"is-window-position-storing-enabled", "1"},
                        {"window-position-id", "list"}, {"window-alignment", "bottom"}};
  Opened p = popup(stored);
  ASSERT_EQ(p.failure, "");
  EXPECT_EQ(frameOf(p.renderer).x, 100 + 180);
  EXPECT_EQ(frameOf(p.renderer).y, 100 + 120);
  p.renderer->hasPointerMoved = true;
  moveTo(p.renderer, 100 + 30, 100 + 15);
  zan::CObject::destroyObject(p.root);
  EXPECT_EQ(readLocal("winpos-ed-list"), "20 10");

  // The opener without an id: nothing restored, one console line.
  zan::CObject::destroyObject(ed.root);
  openEditor();
  console.lines.clear();
  p = popup(stored);
  ASSERT_EQ(p.failure, "");
  EXPECT_EQ(frameOf(p.renderer).y, 170);
  ASSERT_FALSE(console.lines.empty());
  EXPECT_EQ(console.lines.back(), "Parent window position ID is empty. // ui.ed.knob.pop.window-renderer");
}

TEST_F(WindowRendererTest, ConstrainKeepsSmallWindowsOnTheScreen)
{
  struct Row
  {
    const char* x;
    const char* y;
    double width;
    double expectedX, expectedY;
  };
  const Row rows[] = {
      {"500", "300", 1224, 500, 300},  // 0.85 of the screen wide: never moved
      {"1340", "300", 200, 1340, 300}, // half off the right edge: stays
      {"1380", "300", 200, 1240, 300}, // 70 % off: moved fully inside
      {"300", "-10", 200, 300, 0},     // top above the visible area: always moved
  };
  for (const Row& row : rows) {
    Opened w = open("win", {{"window-x", row.x}, {"window-y", row.y}}, {}, row.width, 100);
    ASSERT_EQ(w.failure, "");
    EXPECT_EQ(frameOf(w.renderer).x, row.expectedX) << row.x << "," << row.y;
    EXPECT_EQ(frameOf(w.renderer).y, row.expectedY) << row.x << "," << row.y;
    zan::CObject::destroyObject(w.root);
  }
}

// Popups: activation, opener watch, closing --------------------------------------------------

TEST_F(WindowPlacementTest, DeactivatedPopupClosesAtTheNextTickUnlessActivatedAgain)
{
  openEditor();
  Opened p = popup({{"window-alignment", "bottom"}});
  ASSERT_EQ(p.failure, "");
  ASSERT_EQ(shared->getActivePopupWindow(), p.renderer);
  takeEvents();
  ASSERT_EQ(firstLine(p.renderer->runEvent("deactivate-window")), "");
  EXPECT_TRUE(p.renderer->getAttrBool("popup-deactivated"));
  ASSERT_EQ(firstLine(p.renderer->runEvent("activate-window")), "");
  ASSERT_EQ(firstLine(p.renderer->runEvent("deactivate-timer")), "");
  EXPECT_TRUE(takeEvents().empty()) << "activated again: stays";
  ASSERT_EQ(firstLine(p.renderer->runEvent("deactivate-window")), "");
  // A window that is not inside the popup does not activate it.
  ASSERT_EQ(firstLine(ed.renderer->runEvent("activate-window")), "");
  ASSERT_EQ(firstLine(p.renderer->runEvent("deactivate-timer")), "");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"pop:pre-close-window"});
}

TEST_F(WindowPlacementTest, PopupClosesWhenItsOpenersWindowMoves)
{
  openEditor();
  Opened p = popup({{"window-alignment", "bottom"}});
  ASSERT_EQ(p.failure, "");
  EXPECT_EQ(p.renderer->openerPos[0], 100.0);
  EXPECT_EQ(p.renderer->openerPos[1], 100.0);
  ASSERT_NE(p.renderer->findObject(zan::CString(".popup-position-timer")), nullptr);
  takeEvents();
  ASSERT_EQ(firstLine(p.renderer->runEvent("popup-position-timer")), "");
  EXPECT_TRUE(takeEvents().empty());
  moveTo(ed.renderer, 101, 100);
  ASSERT_EQ(firstLine(p.renderer->runEvent("popup-position-timer")), "");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"pop:pre-close-window"});
}

// A list under its sub-list watches its own opener, not the active popup's
// (an item of the list itself): it stays until the editor moves.
TEST_F(WindowPlacementTest, AListUnderItsSubListWatchesItsOwnOpener)
{
  Opened list, sub;
  ASSERT_NO_FATAL_FAILURE(openListAndSubList(list, sub));
  takeEvents();
  for (CWindowRenderer* r : {list.renderer, sub.renderer})
    ASSERT_EQ(firstLine(r->runEvent("popup-position-timer")), "");
  EXPECT_TRUE(takeEvents().empty()) << "nothing moved";
  moveTo(ed.renderer, 101, 100);
  ASSERT_EQ(firstLine(sub.renderer->runEvent("popup-position-timer")), "");
  EXPECT_TRUE(takeEvents().empty()) << "the list did not move";
  ASSERT_EQ(firstLine(list.renderer->runEvent("popup-position-timer")), "");
  EXPECT_EQ(takeEvents(), (std::vector<std::string>{"sub:pre-close-window", "pop:pre-close-window"}));
}

TEST_F(WindowPlacementTest, PerformCloseHidesClosesAndReleasesOrWaitsForTheLoop)
{
  openEditor();
  Opened p = popup({{"window-alignment", "bottom"}});
  ASSERT_EQ(p.failure, "");
  zan::CHeadlessSurface* surface = surfaceOf(p.renderer);
  ASSERT_NE(surface, nullptr);

  // Inside a nested event loop only hidden, and posted again.
  bridge.posts.clear();
  shared->isInEventLoop = true;
  ASSERT_EQ(firstLine(p.renderer->runEvent("perform-close-window")), "");
  shared->isInEventLoop = false;
  EXPECT_FALSE(surface->isVisible());
  EXPECT_TRUE(p.renderer->isClosing);
  EXPECT_TRUE(p.renderer->isOpened);
  ASSERT_EQ(bridge.posts.size(), 1u);
  EXPECT_EQ(text(bridge.posts[0].find("listener-proc")->value.getString()), "perform-close-window");

  bridge.posts.clear();
  ASSERT_EQ(firstLine(p.renderer->runEvent("perform-close-window")), "");
  EXPECT_FALSE(p.renderer->isOpened);
  EXPECT_EQ(p.renderer->nativeView, nullptr);
  EXPECT_EQ(screen->surfaces().size(), 1u);
  EXPECT_EQ(shared->getActivePopupWindow(), nullptr);
  ASSERT_EQ(bridge.posts.size(), 1u);
  EXPECT_EQ(text(bridge.posts[0].find("listener-proc")->value.getString()), "release-child-bridged");
  EXPECT_EQ(text(bridge.posts[0].find("sender")->value.getString()), "ui.ed.knob.pop");

  // Detach leaves the window list.
  zan::CObject::destroyObject(p.root);
  ASSERT_EQ(shared->windowList.count(), 1);
  EXPECT_EQ(text(shared->windowList[0]), "ui.ed.window-renderer");
}

// Hidden with the host, the active popup closes and so does every other
// popup: here a list under the sub-list opened from inside it (the newest
// popup is the active one). The floating window hides and comes back; the
// popups do not.
TEST_F(WindowPlacementTest, HiddenWithTheHostEveryPopupClosesAndOtherWindowsComeBack)
{
  Opened list, sub;
  ASSERT_NO_FATAL_FAILURE(openListAndSubList(list, sub));
  // Each close asked is confirmed at once.
  for (RecView* v : {list.root, sub.root})
    v->hook = [](RecView* view, const char* event, zan::CAttrList* p) -> zan::CError* {
      return std::string(event) == "pre-close-window" ? windowtest::answerClose(view, *p, true) : nullptr;
    };
  zan::CHeadlessSurface* edSurface = surfaceOf(ed.renderer);
  ASSERT_NE(edSurface, nullptr);

  ASSERT_EQ(firstLine(shared->setHostShown(false)), "");
  EXPECT_FALSE(sub.renderer->isOpened);
  EXPECT_FALSE(list.renderer->isOpened) << "the popup under the active one stayed open, hidden";
  EXPECT_EQ(screen->surfaces().size(), 1u);
  EXPECT_FALSE(edSurface->isVisible());
  ASSERT_EQ(shared->hostHiddenWindows.count(), 1);
  EXPECT_EQ(text(shared->hostHiddenWindows[0]), "ui.ed.window-renderer");

  ASSERT_EQ(firstLine(shared->setHostShown(true)), "");
  EXPECT_TRUE(edSurface->isVisible());
  EXPECT_EQ(screen->surfaces().size(), 1u);
}

// Only the active popup's close clears the active popup and tells the opener
// the shared data holds; a popup under it (closed first, as its opener's
// window moved) tells its own opener alone.
TEST_F(WindowPlacementTest, ClosingAPopupUnderTheActiveOneLeavesTheActiveOneAlone)
{
  Opened list, sub;
  ASSERT_NO_FATAL_FAILURE(openListAndSubList(list, sub, "test:rec-view"));
  takeEvents();

  ASSERT_EQ(firstLine(list.renderer->runEvent("perform-close-window")), "");
  EXPECT_FALSE(list.renderer->isOpened);
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"knob:popup-closed"});
  EXPECT_EQ(shared->getActivePopupWindow(), sub.renderer);
  EXPECT_EQ(text(shared->popupOpenerPath), itemPath);

  ASSERT_EQ(firstLine(sub.renderer->runEvent("perform-close-window")), "");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"item:popup-closed"});
  EXPECT_EQ(shared->getActivePopupWindow(), nullptr);
  EXPECT_EQ(text(shared->popupOpenerPath), "");
}

// The class record ------------------------------------------------------------------------------

TEST_F(WindowRendererTest, ClassRecordHoldsThreeAttributesAndTheWindowEvents)
{
  const zan::CCreator* creator = zan::CCreatorRegistry::find("ui:window-renderer");
  ASSERT_NE(creator, nullptr);
  EXPECT_EQ(creator->record->attrHandlers.count(), 3u);
  EXPECT_EQ(creator->record->events.count(), 34u) << "33 window events and release-child-bridged";
  EXPECT_EQ(creator->record->attrHandlers.find("x")->value, creator->record->attrHandlers.find("y")->value);
  Opened w = open("win", {});
  zan::CAttrList params;
  params.findOrInsert("mode")->value.setInt(3);
  zan::CError* report = w.renderer->runEvent(zan::CString("update-window-scale"), params);
  ASSERT_NE(report, nullptr);
  const std::vector<std::string> lines = zantest::linesOf(report);
  zan::CError::destroy(report);
  bool located = false;
  for (const std::string& line : lines)
    located = located || line.find("Sources/UI/Window/WindowRenderer.cpp") != std::string::npos;
  EXPECT_TRUE(located) << "the stub adds the renderer's location";
}

} // namespace
