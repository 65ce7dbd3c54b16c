#pragma once
// The editor view's world: the product's data (start-up once per program,
// see WrapperTestUtil.h), the test types of the fixture definitions
// (tests/audio/resources/Editor*.xml), one initialised effect per test, and
// for the X11 cases a private Xvfb with a "host" connection owning the
// parent windows and a host frame whose run loop the test pumps.

#include "tests/audio/WrapperTestUtil.h"

#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "Sources/Audio/VST/AudioWrapperVST3View.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Platform/HeadlessWindows.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "tools/vst3host/PlugFrame.h"
#include "vst3/helpers/IPtr.h"

#include <dirent.h>
#include <functional>
#include <vector>

// Xlib last: its macros None, Bool and Status clash with ordinary names.
#include "tests/platform/x11/X11TestUtil.h"

#include <X11/extensions/XRes.h>

namespace editortest {

using zantest::firstLine;

// What the fixture's renderers were given, oldest first.
inline std::vector<int32_t>& wheelDeltas()
{
  static std::vector<int32_t> deltas;
  return deltas;
}
inline int32_t& closeWindowCount()
{
  static int32_t count = 0;
  return count;
}
// "mouse-button" and "key-press" events as "button:<is-button-l>" and
// "key:<keycode>".
inline std::vector<std::string>& inputEvents()
{
  static std::vector<std::string> events;
  return events;
}

// "test:editor-renderer": the real renderer, noting wheel steps and closings.
struct EditorRenderer : zan::CWindowRenderer
{
  static zan::CObject* createObject() { return createInPool<EditorRenderer>(); }
  zan::CError* onMouseWheel(zan::CAttrList& params) override
  {
    if (zan::CAttrList::Node* n = params.find("delta"))
      wheelDeltas().push_back(n->value.getInt());
    return CWindowRenderer::onMouseWheel(params);
  }
  zan::CError* onMouseButton(zan::CAttrList& params) override
  {
    ++buttonEvents;
    zan::CAttrList::Node* n = params.find("is-button-l");
    inputEvents().push_back("button:" + std::to_string(n ? n->value.getInt() : -1));
    return CWindowRenderer::onMouseButton(params);
  }
  zan::CError* onKeyPress(zan::CAttrList& params) override
  {
    zan::CAttrList::Node* n = params.find("keycode");
    inputEvents().push_back("key:" + std::to_string(n ? n->value.getInt() : -1));
    return CWindowRenderer::onKeyPress(params);
  }
  zan::CError* onCloseWindow() override
  {
    ++closeWindowCount();
    return CWindowRenderer::onCloseWindow();
  }
  int32_t buttonEvents = 0; // this renderer's presses and releases
};

// "test:box": fills its box with the colour of "red", "green", "blue".
struct BoxView : zan::CView
{
  zan::CColor colour;
  static zan::CObject* createObject() { return createInPool<BoxView>(); }
  zan::CError* init() override
  {
    if (zan::CError* e = CView::init())
      return e;
    colour.setLinear(getAttrInt("red"), getAttrInt("green"), getAttrInt("blue"));
    return nullptr;
  }
  void draw(zan::CSector* context) override { fillRect(context, 0, &colour, 255); }
};

// The fixture types, registered once per program.
inline void registerFixtureTypes()
{
  static bool done = false;
  if (done)
    return;
  static const zan::CCreatorEntry table[] = {
      {"test:box", &BoxView::createObject, &zan::CView::initObjectClass},
      {"test:editor-renderer", &EditorRenderer::createObject, &zan::CWindowRenderer::initObjectClass},
      {"", nullptr, nullptr}};
  ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  done = true;
}

// Open descriptors of the process.
inline int32_t openDescriptors()
{
  int32_t n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr)
      ++n;
    closedir(d);
  }
  return n;
}

// One product effect, initialised, with a "ui-scale" of the test's choosing.
class EditorWorld : public zantest::WrapperWorld
{
protected:
  void SetUp() override
  {
    registerFixtureTypes();
    wheelDeltas().clear();
    closeWindowCount() = 0;
    inputEvents().clear();
    Steinberg::FUnknown* made = zan::CAudioWrapperVST3::createInstance(nullptr);
    effect = dynamic_cast<zan::CAudioWrapperVST3*>(made);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->initialize(nullptr), Steinberg::kResultOk);
  }

  void TearDown() override
  {
    zan::CAudioWrapperVST3Editor::setDefinitionForTests(nullptr);
    if (effect) {
      effect->terminate();
      static_cast<Steinberg::Vst::IAudioProcessor*>(effect)->release();
    }
    effect = nullptr;
    WrapperWorld::TearDown();
  }

  void setScale(const char* text) { setStored(zan::gAppDataLocal, "ui-scale", text); }

  // A new view, owned by the caller's holder.
  Steinberg::IPtr<zan::CAudioWrapperVST3Editor> createEditor()
  {
    Steinberg::IPlugView* view = effect->createView("editor");
    EXPECT_NE(view, nullptr);
    return Steinberg::owned(static_cast<zan::CAudioWrapperVST3Editor*>(view));
  }

  zan::CAudioWrapperVST3* effect = nullptr;
};

// The X11 side: a host connection with top-level windows, and a frame over
// this thread's loop (the editor's main loop then, as it uses the thread's).
class EditorX11World : public EditorWorld
{
protected:
  EditorX11World() = default;
  // CBinding::kApart: the loop is the host's alone, and the editors make and
  // run a main loop of their own, driven only through the handlers they
  // register with the host's run loop (as inside a real host).
  explicit EditorX11World(zan::CMainLoop::CBinding binding) : loop(nullptr, binding) {}

  void SetUp() override
  {
    ASSERT_TRUE(zantest::sharedXvfb().start()) << "Xvfb did not start";
    EditorWorld::SetUp();
    host = XOpenDisplay(nullptr);
    ASSERT_NE(host, nullptr);
    frame = Steinberg::owned(new zan::CHostPlugFrame(loop));
  }

  void TearDown() override
  {
    frame.reset();
    EditorWorld::TearDown();
    zantest::closeHost(host, parents);
  }

  Window makeParent(unsigned width = 900, unsigned height = 400)
  {
    return zantest::makeHostWindow(host, parents, width, height);
  }

  static void* asParent(Window w) { return reinterpret_cast<void*>(uintptr_t(w)); }

  std::vector<Window> childrenOf(Window w)
  {
    XSync(host, False);
    Window rootReturn = 0, parentReturn = 0;
    Window* list = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(host, w, &rootReturn, &parentReturn, &list, &count) != 0) {
      out.assign(list, list + count);
      if (list)
        XFree(list);
    }
    return out;
  }

  // The server exposes the editor's window, parent's one child: it is
  // painted again at the next rounds. 0 when parent has no single child.
  Window exposeEditorIn(Window parent)
  {
    const std::vector<Window> children = childrenOf(parent);
    if (children.size() != 1)
      return 0;
    XClearArea(host, children[0], 0, 0, 0, 0, True);
    XSync(host, False);
    return children[0];
  }

  // The X clients the server serves now.
  int32_t clientCount()
  {
    int clients = 0;
    XResClient* list = nullptr;
    if (!XResQueryClients(host, &clients, &list))
      return -1;
    XFree(list);
    return clients;
  }

  // Pumps the frame's run loop until done() or about 10 s.
  bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
  {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      if (done())
        return true;
      frame->pump(10);
    }
    return done();
  }

  // The pixels of columns x0 to x0 + width - 1 of w as 0xRRGGBB.
  std::vector<uint32_t> readWindow(Window w, int32_t x0, int32_t width, int32_t height)
  {
    std::vector<uint32_t> out;
    XImage* image = XGetImage(host, w, x0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr)
      return out;
    auto channel = [](unsigned long v, unsigned long mask) {
      while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        v >>= 1;
      }
      return uint32_t(v & 0xFF);
    };
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const unsigned long v = XGetPixel(image, x, y);
        out.push_back((channel(v, image->red_mask) << 16) | (channel(v, image->green_mask) << 8) |
                      channel(v, image->blue_mask));
      }
    XDestroyImage(image);
    return out;
  }

  // The settled frame of definition built headless at scale as attached
  // builds it, row by row; prepare sees its renderer first. Only while no
  // editor is attached (the headless window system is the process's then).
  void headlessFrame(const char* definition, double scale, std::vector<uint32_t>& pixels, int32_t& width,
                     int32_t& height, const std::function<void(zan::CObject*)>& prepare = {})
  {
    pixels.clear();
    zan::headlessWindows().reset();
    const uint64_t headlessParent = zan::headlessWindows().addParentWindow();
    zan::CObject* instanceRoot = effect->rootObject;
    zan::CObject* root = nullptr;
    ASSERT_EQ(zantest::firstLine(zan::CAudioWrapperVST3Editor::buildUserInterface(root, &instanceRoot, headlessParent,
                                                                                  scale, definition)),
              "");
    auto* renderer = dynamic_cast<zan::CWindowRenderer*>(
        root->findObject(zan::CString(zan::CAudioWrapperVST3Editor::kRendererPath)));
    ASSERT_NE(renderer, nullptr);
    if (prepare)
      prepare(renderer);
    auto* surface = dynamic_cast<zan::CHeadlessSurface*>(renderer->nativeSurface());
    ASSERT_NE(surface, nullptr);
    // What the X server's first Expose asks of a new window.
    surface->requestRedraw({0, 0, surface->fbWidth(), surface->fbHeight()});
    for (int i = 0; i < 2000 && surface->presentCount() == 0; ++i) {
      loop.runFor(5 * 1000000);
      zan::headlessWindows().endRound();
    }
    ASSERT_GT(surface->presentCount(), 0);
    width = surface->fbWidth();
    height = surface->fbHeight();
    auto read = [&] {
      std::vector<uint32_t> out;
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
          out.push_back(surface->pixel(x, y));
      return out;
    };
    // What arrives after the first paint (the instance's program name in
    // the footer) settles.
    pixels = read();
    for (int i = 0; i < 20; ++i) {
      for (int j = 0; j < 10; ++j) {
        loop.runFor(5 * 1000000);
        zan::headlessWindows().endRound();
      }
      std::vector<uint32_t> next = read();
      if (next == pixels)
        break;
      pixels = std::move(next);
    }
    zan::CObject::destroyObject(root);
    zan::headlessWindows().reset();
  }

  // Attaches the view to parent through the frame.
  Steinberg::tresult attach(zan::CAudioWrapperVST3Editor* view, Window parent)
  {
    view->setFrame(frame.get());
    return view->attached(asParent(parent), Steinberg::kPlatformTypeX11EmbedWindowID);
  }

  zan::CMainLoop loop;
  Display* host = nullptr;
  std::vector<Window> parents;
  Steinberg::IPtr<zan::CHostPlugFrame> frame;
};

} // namespace editortest
