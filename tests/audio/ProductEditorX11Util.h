#pragma once
// The product's editor in a host window under Xvfb, driven by XTest as a
// person drives it: views found on the screen where their windows really
// are, clicks once the editor has the view under the pointer, windows the
// clicks open found by their "popup-N" names.

#include "tests/audio/EditorTestUtil.h"

#include "Sources/UI/Controls/Knob.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace editortest {

class ProductEditorX11 : public EditorX11World
{
protected:
  void SetUp() override
  {
    EditorX11World::SetUp();
    if (HasFatalFailure())
      return;
    // Screen pixels are the editor's points.
    setScale("1");
    // The pointer away from where the windows open.
    XTestFakeMotionEvent(host, DefaultScreen(host), 1430, 890, CurrentTime);
    XSync(host, False);
  }

  void TearDown() override
  {
    if (view)
      view->removed();
    view = nullptr;
    EditorX11World::TearDown();
  }

  // The product's editor (editor, else a new one of the fixture's effect)
  // in the host window parent, painted.
  void open(Steinberg::IPtr<zan::CAudioWrapperVST3Editor> editor = {})
  {
    view = editor ? editor : createEditor();
    ASSERT_EQ(attach(view.get(), parent), Steinberg::kResultOk);
    zan::CWindowRenderer* renderer = view->windowRenderer();
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return renderer->paintCount > 0; }));
    main = dynamic_cast<zan::CView*>(view->userInterfaceRoot()->findObject(zan::CString("ui.main-window")));
    ASSERT_NE(main, nullptr);
  }

  // nullptr too when open() failed: the caller's ASSERT_NE stops there.
  template <class T>
  T* inMain(const char* path)
  {
    return main ? dynamic_cast<T*>(main->findObject(zan::CString(path))) : nullptr;
  }

  // The X window that shows v's window, once it is there.
  static Window windowShowing(zan::CView* v)
  {
    zan::CWindowRenderer* r = v ? v->getWindowRenderer() : nullptr;
    return r && r->nativeSurface() ? Window(r->nativeSurface()->id()) : Window(0);
  }

  // The top-left corner of w on the screen.
  bool cornerOf(Window w, int& x, int& y)
  {
    Window child = 0;
    XSync(host, False);
    return w != 0 && XTranslateCoordinates(host, w, DefaultRootWindow(host), 0, 0, &x, &y, &child) != 0;
  }

  // v's rectangle on the screen, in pixels.
  bool screenRectOf(zan::CView* v, double& x, double& y, double& width, double& height)
  {
    int cx = 0, cy = 0;
    if (!v || !v->area() || !cornerOf(windowShowing(v), cx, cy))
      return false;
    const zan::CLayoutRect& r = v->area()->totalRect();
    x = cx + r.x;
    y = cy + r.y;
    width = r.width;
    height = r.height;
    return true;
  }

  void pointerTo(int x, int y)
  {
    XTestFakeMotionEvent(host, DefaultScreen(host), x, y, CurrentTime);
    XSync(host, False);
    frame->pump(20);
  }

  void button1(bool down)
  {
    XTestFakeButtonEvent(host, 1, down ? True : False, CurrentTime);
    XSync(host, False);
    frame->pump(20);
  }

  // True when the editor has v, or a view inside it, under the pointer.
  bool isHovered(zan::CView* v)
  {
    auto* shared = dynamic_cast<zan::CWindowSharedData*>(
        view->userInterfaceRoot()->findObject(zan::CString("ui.window-shared-data")));
    if (!shared)
      return false;
    const std::string name = zantest::text(v->getFullName());
    for (int32_t i = 0; i < shared->hoverChain.count(); ++i)
      if (zantest::text(shared->hoverChain[i]) == name)
        return true;
    return false;
  }

  // A left click in the middle of v, wherever its window is, once the
  // editor has v under the pointer. A view that moves out of the pointer's
  // way (the status line) changes what lies there; a small move finds it.
  void clickOn(zan::CView* v)
  {
    double x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(screenRectOf(v, x, y, w, h)) << zantest::text(v ? v->getName() : zan::CString("(none)"));
    const int cx = int(x + w / 2), cy = int(y + h / 2);
    pointerTo(cx, cy);
    bool under = false;
    for (int i = 0; i < 50 && !(under = pumpUntil([&] { return isHovered(v); }, 200)); ++i)
      pointerTo(cx + (i % 2 == 0 ? 1 : 0), cy);
    EXPECT_TRUE(under) << zantest::text(v->getFullName());
    zan::CWindowRenderer* r = v->getWindowRenderer();
    ASSERT_NE(r, nullptr);
    // Each look (hovered, pushed) painted before the next step, as a
    // person's click shows them: what the pictures leave in the process's
    // caches then does not depend on the timing.
    int32_t paints = r->paintCount;
    pumpUntil([&] { return r->paintCount > paints; }, 1000);
    button1(true);
    paints = r->paintCount;
    pumpUntil([&] { return r->paintCount > paints; }, 1000);
    button1(false);
  }

  // The newest window opened under one of the owners, once it painted.
  zan::CView* waitForNewWindow(std::vector<zan::CObject*> owners, int64_t after)
  {
    zan::CView* found = nullptr;
    pumpUntil([&] {
      found = nullptr;
      int64_t newest = after;
      for (zan::CObject* owner : owners)
        for (zan::CObject* child : owner->children) {
          const std::string name = zantest::text(child->getName());
          if (name.rfind("popup-", 0) != 0 || std::atoll(name.c_str() + 6) <= newest)
            continue;
          newest = std::atoll(name.c_str() + 6);
          found = dynamic_cast<zan::CView*>(child);
        }
      auto* r = found ? dynamic_cast<zan::CWindowRenderer*>(found->findChild(zan::CString("window-renderer"))) : nullptr;
      return r && r->paintCount > 0 && r->nativeSurface();
    });
    auto* r = found ? dynamic_cast<zan::CWindowRenderer*>(found->findChild(zan::CString("window-renderer"))) : nullptr;
    return r && r->paintCount > 0 && r->nativeSurface() ? found : nullptr;
  }

  // The number of the newest window opened so far anywhere in the tree.
  int64_t newestWindowNumber(zan::CObject* from)
  {
    int64_t newest = 0;
    const std::string name = zantest::text(from->getName());
    if (name.rfind("popup-", 0) == 0)
      newest = std::atoll(name.c_str() + 6);
    for (zan::CObject* child : from->children)
      newest = std::max(newest, newestWindowNumber(child));
    return newest;
  }

  // Opens the window of opener by a click; nullptr when none came.
  zan::CView* openFrom(zan::CView* opener)
  {
    const int64_t before = newestWindowNumber(view->userInterfaceRoot());
    clickOn(opener);
    if (HasFatalFailure())
      return nullptr;
    zan::CView* windowRoot = opener->getWindowRenderer() ? opener->getWindowRenderer()->rootView() : nullptr;
    return waitForNewWindow({opener, windowRoot}, before);
  }

  // The first knob that shows scale labels, depth first.
  static zan::CKnob* firstLabelledKnob(zan::CObject* from)
  {
    if (auto* knob = dynamic_cast<zan::CKnob*>(from))
      if (knob->getAttrBool("is-knob-labels"))
        return knob;
    for (zan::CObject* child : from->children)
      if (zan::CKnob* found = firstLabelledKnob(child))
        return found;
    return nullptr;
  }

  // The last knob, depth first: far from the first.
  static zan::CKnob* lastKnob(zan::CObject* from)
  {
    zan::CKnob* last = dynamic_cast<zan::CKnob*>(from);
    for (zan::CObject* child : from->children)
      if (zan::CKnob* found = lastKnob(child))
        last = found;
    return last;
  }

  // What the status line says.
  std::string statusText()
  {
    zan::CObject* status = main->findObject(zan::CString(".") + main->getAttrString("window-status-path"));
    return status ? zantest::text(status->getAttrString("title")) : std::string("(no status line)");
  }

  // A drag of knob released far outside the editor. The drag puts the
  // pointer back where it pressed, so knob shows its hover, labels and hint
  // again; a move onto other takes them to other, and one out of the window
  // ends them all.
  void dragOutAndBack(zan::CKnob* knob, zan::CKnob* other, int outX, int outY)
  {
    double x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(screenRectOf(knob, x, y, w, h));
    const int overX = int(x + w / 2), overY = int(y + h / 2);
    ASSERT_TRUE(screenRectOf(other, x, y, w, h));
    const int otherX = int(x + w / 2), otherY = int(y + h / 2);
    pointerTo(overX, overY);
    ASSERT_TRUE(pumpUntil([&] { return knob->isHovered() && knob->knobLabels() && !statusText().empty(); }))
        << statusText();
    button1(true);
    ASSERT_TRUE(pumpUntil([&] { return knob->dragMode() != 0; }));
    pointerTo(overX, overY - 10);
    pointerTo(outX, outY);
    EXPECT_TRUE(knob->isHovered()) << "the drag goes on outside the window";
    button1(false);
    ASSERT_TRUE(pumpUntil([&] { return knob->dragMode() == 0; }));
    Window root = 0, child = 0;
    int px = -1, py = -1, wx = 0, wy = 0;
    unsigned mask = 0;
    ASSERT_TRUE(pumpUntil([&] {
      XQueryPointer(host, DefaultRootWindow(host), &root, &child, &px, &py, &wx, &wy, &mask);
      return px == overX && py == overY;
    })) << "the pointer is at " << px << "," << py << ", not back on the knob";
    EXPECT_TRUE(pumpUntil([&] { return knob->isHovered() && knob->knobLabels() && !statusText().empty(); }))
        << "back on the knob: " << statusText();
    pointerTo(otherX, otherY);
    EXPECT_TRUE(pumpUntil([&] { return !knob->isHovered() && !knob->knobLabels() && other->isHovered(); }))
        << "the knob left behind keeps its hover";
    pointerTo(outX, outY);
    EXPECT_TRUE(pumpUntil([&] { return !other->isHovered() && !knob->isHovered() && statusText().empty(); }))
        << statusText();
  }

  // True while w exists and is viewable.
  bool isShown(Window w)
  {
    XSync(host, False);
    auto* previous = XSetErrorHandler(&ignoreErrors);
    XWindowAttributes a = {};
    const bool shown = XGetWindowAttributes(host, w, &a) != 0 && a.map_state == IsViewable;
    XSync(host, False);
    XSetErrorHandler(previous);
    return shown;
  }

  static int ignoreErrors(Display*, XErrorEvent*) { return 0; }

  // The top-level windows on the server.
  std::vector<Window> topLevels() { return childrenOf(DefaultRootWindow(host)); }

  bool isTopLevel(Window w)
  {
    const std::vector<Window> all = topLevels();
    return std::find(all.begin(), all.end(), w) != all.end();
  }

  Window parent = 0;
  Steinberg::IPtr<zan::CAudioWrapperVST3Editor> view;
  zan::CView* main = nullptr;
};

} // namespace editortest
