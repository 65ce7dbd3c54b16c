// The editor view under Xvfb (label x11): attaching the product's editor
// inside a host window through the host's run loop, the frames of a fixture
// definition and of the product's against the headless window system, the
// pointer under a host window that moves, the wheel, the host's mistakes and
// repeated cycles.

#include "tests/audio/EditorTestUtil.h"

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Platform/HeadlessWindows.h"
#include "Sources/Platform/NativeWindow.h"

#include "Sources/Core/Runtime/Clipboard.h"
#include "Sources/Core/Streams/FileReader.h"
#include "Sources/UI/Controls/Button.h"
#include "Sources/UI/Controls/ColorPicker.h"
#include "Sources/UI/Controls/Knob.h"
#include "Sources/UI/Controls/UIParamController.h"
#include "Sources/UI/Controls/StatusLineController.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Text/TextWrapper.h"
#include "Sources/UI/Window/KeyWindowHolder.h"
#include "tools/vst3host/ComponentHandler.h"

#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

using namespace Steinberg;
using editortest::EditorX11World;
using Call = zan::CRecordingComponentHandler::CCall;

class EditorX11 : public EditorX11World
{
protected:
  // The fixture's renderer, once attached.
  editortest::EditorRenderer* fixtureRenderer(zan::CAudioWrapperVST3Editor* view)
  {
    return dynamic_cast<editortest::EditorRenderer*>(view->windowRenderer());
  }
};

TEST_F(EditorX11, AttachedEmbedsTheProductEditorAndRemovedTakesItAway)
{
  const Window parent = makeParent();
  IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
  ASSERT_EQ(attach(view.get(), parent), kResultOk);

  zan::CObject* root = view->userInterfaceRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getAttrInt("IsVST3"), 1);
  EXPECT_EQ(zantest::text(root->getAttrString("plugin-tech")), "VST3 PlugIn Technology by Steinberg");
  EXPECT_NE(view->windowRenderer(), nullptr);
  EXPECT_NE(root->findObject(zan::CString("ui.interface-client")), nullptr);
  EXPECT_EQ(frame->eventHandlerCount(), 2);
  const std::vector<Window> children = childrenOf(parent);
  ASSERT_EQ(children.size(), 1u);
  XWindowAttributes attributes{};
  ASSERT_NE(XGetWindowAttributes(host, children[0], &attributes), 0);
  EXPECT_EQ(attributes.width, 858);
  EXPECT_EQ(attributes.height, 168);

  // The editor paints through the host's run loop alone.
  zan::CWindowRenderer* renderer = view->windowRenderer();
  ASSERT_NE(renderer, nullptr);
  EXPECT_TRUE(pumpUntil([&] { return renderer->paintCount > 0; }));

  // A second attach keeps the first user interface.
  EXPECT_EQ(attach(view.get(), makeParent()), kResultFalse);
  EXPECT_EQ(view->userInterfaceRoot(), root);
  EXPECT_EQ(childrenOf(parent).size(), 1u);

  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(view->userInterfaceRoot(), nullptr);
  EXPECT_EQ(view->windowRenderer(), nullptr);
  EXPECT_EQ(frame->eventHandlerCount(), 0);
  EXPECT_TRUE(childrenOf(parent).empty());
  // The host's own windows are back with the headless system.
  EXPECT_EQ(&zan::windowSystem(), static_cast<zan::CWindowSystem*>(&zan::headlessWindows()));

  // And it attaches again.
  ASSERT_EQ(attach(view.get(), parent), kResultOk);
  EXPECT_EQ(childrenOf(parent).size(), 1u);
  EXPECT_EQ(view->removed(), kResultOk);
}

TEST_F(EditorX11, WheelStepsAreMinusOneAndPlusOne)
{
  zan::CAudioWrapperVST3Editor::setDefinitionForTests("EditorFixture.xml");
  IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
  ASSERT_EQ(attach(view.get(), makeParent()), kResultOk);
  EXPECT_EQ(view->onWheel(-1.0f), kResultOk);
  EXPECT_EQ(view->onWheel(0.5f), kResultOk);
  EXPECT_EQ(view->onWheel(-0.01f), kResultOk);
  EXPECT_EQ(editortest::wheelDeltas(), (std::vector<int32_t>{-1, 1, -1}));
  view->removed();
  EXPECT_EQ(view->onWheel(-1.0f), kResultOk);
  EXPECT_EQ(editortest::wheelDeltas().size(), 3u);
}

// Synthetic input reaches the editor through the host's run loop alone: a
// click on the child, and a key once the editor holds the keyboard (as a
// focused text view makes it).
TEST_F(EditorX11, ClicksAndKeysReachTheRenderer)
{
  zan::CAudioWrapperVST3Editor::setDefinitionForTests("EditorFixture.xml");
  const Window parent = makeParent();
  IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
  ASSERT_EQ(attach(view.get(), parent), kResultOk);
  zan::CWindowRenderer* renderer = view->windowRenderer();
  ASSERT_NE(renderer, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return renderer->paintCount > 0; }));
  // The parent sits at (100, 50) on the screen (no window manager), the child at its origin.
  XTestFakeMotionEvent(host, DefaultScreen(host), 100 + 40, 50 + 20, CurrentTime);
  XTestFakeButtonEvent(host, 1, True, CurrentTime);
  XTestFakeButtonEvent(host, 1, False, CurrentTime);
  XSync(host, False);
  auto has = [](const char* event) {
    const auto& e = editortest::inputEvents();
    return std::find(e.begin(), e.end(), event) != e.end();
  };
  EXPECT_TRUE(pumpUntil([&] { return has("button:1") && has("button:0"); }));

  zan::setKeyWindow(zan::gKeyWindowHolder, renderer);
  XSync(host, False);
  const KeyCode a = XKeysymToKeycode(host, XK_a);
  XTestFakeKeyEvent(host, a, True, CurrentTime);
  XTestFakeKeyEvent(host, a, False, CurrentTime);
  XSync(host, False);
  EXPECT_TRUE(pumpUntil([&] {
    const auto& e = editortest::inputEvents();
    return std::any_of(e.begin(), e.end(), [](const std::string& s) { return s.rfind("key:", 0) == 0; });
  }));
  zan::clearKeyWindow(zan::gKeyWindowHolder, renderer);
  view->removed();
}

// While an editor is attached, copies go to the X server's CLIPBOARD, where
// other programs find them; afterwards the in-process clipboard serves again.
TEST_F(EditorX11, ClipboardIsTheServersWhileAttached)
{
  zan::CAudioWrapperVST3Editor::setDefinitionForTests("EditorFixture.xml");
  const Atom clipboard = XInternAtom(host, "CLIPBOARD", False);
  IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
  ASSERT_EQ(attach(view.get(), makeParent()), kResultOk);
  zan::CClipboard::setText(zan::CString("Hall 1,5 s"));
  EXPECT_NE(XGetSelectionOwner(host, clipboard), Window(0));
  zan::CString back;
  zan::CClipboard::getText(back);
  EXPECT_EQ(zantest::text(back), "Hall 1,5 s");
  view->removed();

  // The editor's connection is closed with the last editor: no owner.
  EXPECT_EQ(XGetSelectionOwner(host, clipboard), Window(0));
  zan::CClipboard::setText(zan::CString("local"));
  zan::CClipboard::getText(back);
  EXPECT_EQ(zantest::text(back), "local");
}

// The child's pixels equal the headless frame of the same definition, bit
// for bit, at UI scales 1 and 2: the fixture's, and the product's editor,
// plain and with its overlays shown (shaded panels, the spotlight on).
TEST_F(EditorX11, FramesEqualTheHeadlessFrames)
{
  struct Case
  {
    const char* definition;
    bool overlays;
  };
  // Unflattened panels shade through their gradients; run on each tree.
  auto showOverlays = [](zan::CObject* anyInTree) {
    zan::CObject* root = anyInTree;
    while (root->parent)
      root = root->parent;
    auto* palette = dynamic_cast<zan::CDynamicPalette*>(root->findObject(zan::CString("ui.palette")));
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(zantest::firstLine(palette->findColor("FlatPanels")->setAttrDouble("brightness", -5, true)), "");
  };
  std::map<std::string, std::vector<uint32_t>> plainProductFrames;
  for (const Case& test : {Case{"EditorFixture.xml", false}, Case{"UserInterface.xml", false},
                           Case{"UserInterface.xml", true}})
    for (const char* scale : {"1", "2"}) {
      const char* definition = test.definition;
      SCOPED_TRACE(std::string(definition) + " at " + scale + (test.overlays ? " with overlays" : ""));
      setStored(zan::gAppDataGlobal, "ui-spotlight", test.overlays ? "true" : "false");
      // The pointer away from the window: no hover changes the picture.
      XTestFakeMotionEvent(host, DefaultScreen(host), 1430, 890, CurrentTime);
      XSync(host, False);
      zan::CAudioWrapperVST3Editor::setDefinitionForTests(definition);
      setScale(scale);

      // Headless first, through the same build as the editor's.
      std::vector<uint32_t> expected;
      int32_t width = 0, height = 0;
      ASSERT_NO_FATAL_FAILURE(headlessFrame(definition, std::atof(scale), expected, width, height,
                                            [&](zan::CObject* renderer) {
                                              if (test.overlays)
                                                showOverlays(renderer);
                                            }));
      if (std::string(definition) == "UserInterface.xml") {
        // The overlays must change the picture, or this case compares nothing new.
        if (test.overlays) {
          EXPECT_NE(expected, plainProductFrames[scale]);
        } else {
          plainProductFrames[scale] = expected;
        }
      }

      // A parent larger than the editor; the server gives back only what
      // lies on its screen, so a wider editor is read in two parts, its
      // host window moved left for the second.
      const Window parent = makeParent(1800, 600);
      IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
      ASSERT_EQ(attach(view.get(), parent), kResultOk);
      if (test.overlays) {
        ASSERT_NE(view->windowRenderer(), nullptr);
        showOverlays(view->windowRenderer());
      }
      const std::vector<Window> children = childrenOf(parent);
      ASSERT_EQ(children.size(), 1u);
      XWindowAttributes attributes{};
      ASSERT_NE(XGetWindowAttributes(host, children[0], &attributes), 0);
      EXPECT_EQ(attributes.width, width);
      EXPECT_EQ(attributes.height, height);
      const int32_t screenWidth = DisplayWidth(host, DefaultScreen(host));
      const int32_t part = std::min(width, screenWidth);
      for (int32_t x0 : {0, width - part}) {
        XMoveWindow(host, parent, -x0, 50);
        XSync(host, False);
        std::vector<uint32_t> wanted;
        for (int32_t y = 0; y < height; ++y)
          wanted.insert(wanted.end(), expected.begin() + y * width + x0, expected.begin() + y * width + x0 + part);
        // Until the editor's paint has reached the server.
        std::vector<uint32_t> actual;
        pumpUntil([&] {
          actual = readWindow(children[0], x0, part, height);
          return actual == wanted;
        });
        ASSERT_EQ(actual.size(), wanted.size());
        size_t differing = 0;
        for (size_t i = 0; i < actual.size(); ++i)
          differing += actual[i] != wanted[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << "of " << actual.size() << " pixels from column " << x0;
      }
      // No blank frame: the fixture's boxes, the product's face and panels.
      std::vector<uint32_t> colours(expected);
      std::sort(colours.begin(), colours.end());
      EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 2);
      if (std::string(definition) == "EditorFixture.xml") {
        EXPECT_NE(std::count(expected.begin(), expected.end(), 0xC81E5Au), 0);
      }
      view->removed();
    }
}

// The product's status line under a host window away from the screen's
// corner (at (100, 50)): a real pointer move into it sends it to the top,
// which needs the content's true origin on the screen. After the host
// moves its window the next move still finds the view under the pointer.
TEST_F(EditorX11, StatusLineFollowsThePointerUnderAMovedHostWindow)
{
  XTestFakeMotionEvent(host, DefaultScreen(host), 1430, 890, CurrentTime);
  XSync(host, False);
  const Window parent = makeParent();
  IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
  ASSERT_EQ(attach(view.get(), parent), kResultOk);
  zan::CWindowRenderer* renderer = view->windowRenderer();
  ASSERT_NE(renderer, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return renderer->paintCount > 0; }));
  zan::CObject* main = view->userInterfaceRoot()->findObject(zan::CString("ui.main-window"));
  auto* status = dynamic_cast<zan::CStatusLineController*>(main->findObject(zan::CString(".window-status.frame")));
  ASSERT_NE(status, nullptr);
  const zan::CLayoutRect line = status->area()->totalRect();
  EXPECT_EQ(zantest::text(status->getAttrString("placement")), "bottom");

  XTestFakeMotionEvent(host, DefaultScreen(host), 100 + int(line.x) + 30, 50 + int(line.y + line.height / 2),
                       CurrentTime);
  XSync(host, False);
  EXPECT_TRUE(pumpUntil([&] { return status->getAttrString("placement") == "top"; }));

  XMoveWindow(host, parent, 300, 200);
  XSync(host, False);
  zan::CObject* panel = main->findObject(zan::CString(".panels.reverb"));
  auto* label = dynamic_cast<zan::CTextView*>(main->findObject(zan::CString(".window-status.frame.label")));
  ASSERT_TRUE(panel && label);
  const zan::CLayoutRect& r = static_cast<zan::CView*>(panel)->area()->totalRect();
  // In the groove, left of the knobs.
  XTestFakeMotionEvent(host, DefaultScreen(host), 300 + int(r.x) + 8, 200 + int(r.y) + 60, CurrentTime);
  XSync(host, False);
  EXPECT_TRUE(pumpUntil([&] { return label->getAttrString("title") == panel->getAttrString("hint"); }));
  view->removed();
}

// The header's buttons under a host window at (100, 50), with real clicks.
class EditorX11Buttons : public EditorX11
{
protected:
  void SetUp() override
  {
    EditorX11::SetUp();
    if (HasFatalFailure())
      return;
    handler = owned(new zan::CRecordingComponentHandler);
    ASSERT_EQ(effect->setComponentHandler(handler.get()), kResultOk);
    parent = makeParent();
    view = createEditor();
    ASSERT_EQ(attach(view.get(), parent), kResultOk);
    zan::CWindowRenderer* renderer = view->windowRenderer();
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return renderer->paintCount > 0; }));
    main = view->userInterfaceRoot()->findObject(zan::CString("ui.main-window"));
    ASSERT_NE(main, nullptr);
  }

  void TearDown() override
  {
    if (view)
      view->removed();
    view = nullptr;
    EditorX11::TearDown();
  }

  template <class T>
  T* find(const char* path)
  {
    return dynamic_cast<T*>(main->findObject(zan::CString(path)));
  }

  // A left click in the middle of the view, on the screen.
  void click(zan::CView* v)
  {
    ASSERT_NE(v, nullptr);
    const zan::CLayoutRect& r = v->area()->totalRect();
    XTestFakeMotionEvent(host, DefaultScreen(host), 100 + int(r.x + r.width / 2), 50 + int(r.y + r.height / 2),
                         CurrentTime);
    XTestFakeButtonEvent(host, 1, True, CurrentTime);
    XTestFakeButtonEvent(host, 1, False, CurrentTime);
    XSync(host, False);
  }

  // The host id of the parameter titled title.
  Vst::ParamID hostId(const char* title)
  {
    for (int32 i = 0; i < effect->getParameterCount(); ++i) {
      Vst::ParameterInfo info{};
      if (effect->getParameterInfo(i, info) != kResultOk)
        continue;
      std::string ascii;
      for (const Vst::TChar* c = info.title; *c; ++c)
        ascii.push_back(char(*c));
      if (ascii == title)
        return info.id;
    }
    ADD_FAILURE() << "no parameter " << title;
    return Vst::ParamID(-1);
  }

  // The edits (begin, perform, end) the host heard for id.
  std::vector<Call> editsOf(Vst::ParamID id)
  {
    std::vector<Call> out;
    for (const Call& c : handler->calls())
      if (c.id == int64_t(id) && (c.kind == Call::kBeginEdit || c.kind == Call::kPerformEdit || c.kind == Call::kEndEdit))
        out.push_back(c);
    return out;
  }

  IPtr<zan::CRecordingComponentHandler> handler;
  Window parent = 0;
  IPtr<zan::CAudioWrapperVST3Editor> view;
  zan::CObject* main = nullptr;
};

// A click on the bypass checkbox is one edit gesture of "Bypass" to 1.0,
// and the checkbox then shows its "on" picture.
TEST_F(EditorX11Buttons, ClickOnBypassIsOneEditOfBypass)
{
  auto* bypass = find<zan::CButton>(".header.bypass.button");
  ASSERT_NE(bypass, nullptr);
  const Vst::ParamID id = hostId("Bypass");
  const zan::CLayoutRect r = bypass->area()->totalRect();
  const std::vector<Window> content = childrenOf(parent);
  ASSERT_EQ(content.size(), 1u);
  auto pictureOf = [&] {
    std::vector<uint32_t> all = readWindow(content[0], int32_t(r.x), int32_t(r.width), int32_t(r.y + r.height));
    return std::vector<uint32_t>(all.begin() + std::ptrdiff_t(r.y * r.width), all.end());
  };
  const std::vector<uint32_t> off = pictureOf();
  ASSERT_NO_FATAL_FAILURE(click(bypass));
  ASSERT_TRUE(pumpUntil([&] { return editsOf(id).size() >= 3; }));
  EXPECT_EQ(editsOf(id), (std::vector<Call>{{Call::kBeginEdit, int64_t(id), 0.0, 0},
                                            {Call::kPerformEdit, int64_t(id), 1.0, 0},
                                            {Call::kEndEdit, int64_t(id), 0.0, 0}}));
  EXPECT_TRUE(bypass->isActive());
  EXPECT_TRUE(bypass->isStateActive("active"));
  // The "on" picture reaches the screen.
  EXPECT_TRUE(pumpUntil([&] { return pictureOf() != off; }));
}

// The "Impression" selector's popup list is a window of its own whose
// top-left corner lies on the screen right below the button, which needs
// the content's true place on the screen. ("Ramp Type" has two values, so
// a click steps to the other one instead of opening the list.)
TEST_F(EditorX11Buttons, SelectorPopupOpensRightBelowTheButtonOnTheScreen)
{
  auto* rampType = find<zan::CButton>(".header.ramp-type.param-value-selector.object0.button");
  auto* impression = find<zan::CButton>(".header.impression.param-value-selector.object0.button");
  ASSERT_TRUE(rampType && impression);
  ASSERT_NO_FATAL_FAILURE(click(rampType));
  EXPECT_TRUE(pumpUntil([&] { return rampType->getAttrString("title") == "Log Down"; }));

  ASSERT_NO_FATAL_FAILURE(click(impression));
  zan::CView* popup = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    for (zan::CObject* child : impression->children)
      if (zantest::text(child->getName()).rfind("popup-", 0) == 0)
        popup = dynamic_cast<zan::CView*>(child);
    return popup != nullptr;
  }));
  auto* popupRenderer = dynamic_cast<zan::CWindowRenderer*>(popup->findChild(zan::CString("window-renderer")));
  ASSERT_NE(popupRenderer, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return popupRenderer->paintCount > 0; }));
  ASSERT_NE(popupRenderer->nativeSurface(), nullptr);
  const Window popupWindow = Window(popupRenderer->nativeSurface()->id());
  // A top-level window, not one inside the host's.
  Window rootReturn = 0, parentReturn = 0;
  Window* list = nullptr;
  unsigned count = 0;
  ASSERT_NE(XQueryTree(host, popupWindow, &rootReturn, &parentReturn, &list, &count), 0);
  if (list)
    XFree(list);
  EXPECT_EQ(parentReturn, DefaultRootWindow(host));
  int screenX = 0, screenY = 0;
  Window childReturn = 0;
  ASSERT_TRUE(XTranslateCoordinates(host, popupWindow, DefaultRootWindow(host), 0, 0, &screenX, &screenY,
                                    &childReturn));
  const zan::CLayoutRect& b = impression->area()->totalRect();
  EXPECT_NEAR(screenX, 100 + b.x, 1.0);
  EXPECT_NEAR(screenY, 50 + b.y + b.height, 1.0);
}

// An XTest drag up the Time knob under a host window at (100, 50): the
// host hears beginEdit, performEdits and endEdit of "Time"; the pointer is
// hidden for the drag and stands at the press point afterwards. A value the
// host sets then moves the knob.
TEST_F(EditorX11, KnobDragEditsTheHostParameter)
{
  IPtr<zan::CRecordingComponentHandler> handler = owned(new zan::CRecordingComponentHandler);
  ASSERT_EQ(effect->setComponentHandler(handler.get()), kResultOk);
  Vst::ParamID time = 0;
  bool found = false;
  for (int32 i = 0; i < effect->getParameterCount(); ++i) {
    Vst::ParameterInfo info{};
    ASSERT_EQ(effect->getParameterInfo(i, info), kResultOk);
    std::string title;
    for (const char16* c = info.title; *c; ++c)
      title.push_back(char(*c));
    if (title == "Time") {
      time = info.id;
      found = true;
    }
  }
  ASSERT_TRUE(found);

  const Window parent = makeParent();
  IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
  ASSERT_EQ(attach(view.get(), parent), kResultOk);
  zan::CWindowRenderer* renderer = view->windowRenderer();
  ASSERT_NE(renderer, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return renderer->paintCount > 0; }));
  auto* knob = dynamic_cast<zan::CKnob*>(
      view->userInterfaceRoot()->findObject(zan::CString("ui.main-window.panels.reverb.groove.time.knob-base")));
  ASSERT_NE(knob, nullptr);
  const zan::CLayoutRect& r = knob->area()->totalRect();
  const int x = 100 + int(r.x + knob->centerPxX()), y = 50 + int(r.y + knob->centerPxY());
  const double before = effect->getParamNormalized(time);
  handler->clear();

  XTestFakeMotionEvent(host, DefaultScreen(host), x, y, CurrentTime);
  XSync(host, False);
  ASSERT_TRUE(pumpUntil([&] { return knob->isHovered(); }));
  XTestFakeButtonEvent(host, 1, True, CurrentTime);
  XSync(host, False);
  ASSERT_TRUE(pumpUntil([&] { return knob->dragMode() == zan::CKnob::kLinearDrag; }));
  for (int i = 1; i <= 4; ++i) {
    XTestFakeMotionEvent(host, DefaultScreen(host), x, y - 10 * i, CurrentTime);
    XSync(host, False);
    frame->pump(20);
  }
  EXPECT_TRUE(pumpUntil([&] { return effect->getParamNormalized(time) > before; }));
  EXPECT_TRUE(knob->controller()->dragInfo().isPointerHidden());
  XTestFakeButtonEvent(host, 1, False, CurrentTime);
  XSync(host, False);
  ASSERT_TRUE(pumpUntil([&] { return knob->dragMode() == zan::CKnob::kNoDrag; }));
  EXPECT_FALSE(knob->controller()->dragInfo().isPointerHidden());

  using Call = zan::CRecordingComponentHandler::CCall;
  // Host calls go out on the host call pump's next tick.
  EXPECT_TRUE(pumpUntil([&] {
    const auto told = handler->calls();
    return !told.empty() && told.back().kind == Call::kEndEdit;
  }));
  const auto calls = handler->calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front().kind, Call::kBeginEdit);
  EXPECT_EQ(calls.front().id, int64_t(time));
  EXPECT_EQ(calls.back().kind, Call::kEndEdit);
  EXPECT_EQ(calls.back().id, int64_t(time));
  for (size_t i = 1; i + 1 < calls.size(); ++i) {
    EXPECT_EQ(calls[i].kind, Call::kPerformEdit) << i;
    EXPECT_EQ(calls[i].id, int64_t(time)) << i;
  }
  EXPECT_NEAR(calls[calls.size() - 2].value, effect->getParamNormalized(time), 1e-9);

  // The warp reaches the server with the editor's next flush.
  int rootX = 0, rootY = 0;
  auto pointerAtPress = [&] {
    Window rootReturn = 0, childReturn = 0;
    int winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(host, DefaultRootWindow(host), &rootReturn, &childReturn, &rootX, &rootY, &winX, &winY, &mask);
    return rootX == x && rootY == y;
  };
  EXPECT_TRUE(pumpUntil(pointerAtPress, 2000)) << rootX << ", " << rootY;

  ASSERT_EQ(effect->setParamNormalized(time, 0.125), kResultOk);
  EXPECT_TRUE(pumpUntil([&] { return std::fabs(knob->value() - 0.125) < 1e-9; }));
  view->removed();
}

// Failures leave no tree, no window and no registration behind.
TEST_F(EditorX11, AttachFailuresBuildNothing)
{
  struct Case
  {
    const char* definition;
    bool goodParent;
  };
  const Case cases[] = {{"EditorMissing.xml", true},
                        {"EditorBroken.xml", true},
                        {"EditorNoRenderer.xml", true},
                        // A window id the server does not know.
                        {"EditorFixture.xml", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition);
    zan::CAudioWrapperVST3Editor::setDefinitionForTests(c.definition);
    const Window parent = makeParent();
    IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
    EXPECT_EQ(attach(view.get(), c.goodParent ? parent : Window(parent + 0x777)), kResultFalse);
    EXPECT_EQ(view->userInterfaceRoot(), nullptr);
    EXPECT_FALSE(view->isAttached());
    EXPECT_EQ(frame->eventHandlerCount(), 0);
    EXPECT_TRUE(childrenOf(parent).empty());
    EXPECT_EQ(&zan::windowSystem(), static_cast<zan::CWindowSystem*>(&zan::headlessWindows()));
  }
}

// The host destroys its window first: one "close-window", X errors trapped,
// and the view stays safe to use and to remove.
TEST_F(EditorX11, ParentDestroyedBeforeRemoved)
{
  zan::CAudioWrapperVST3Editor::setDefinitionForTests("EditorFixture.xml");
  const Window parent = makeParent();
  IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
  ASSERT_EQ(attach(view.get(), parent), kResultOk);
  XDestroyWindow(host, parent);
  XSync(host, False);
  parents.pop_back();
  EXPECT_TRUE(pumpUntil([] { return editortest::closeWindowCount() > 0; }));
  // Events still queued for the gone window must not close twice.
  for (int i = 0; i < 20; ++i)
    frame->pump(5);
  EXPECT_EQ(editortest::closeWindowCount(), 1);
  EXPECT_EQ(view->onWheel(-1.0f), kResultOk);
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(frame->eventHandlerCount(), 0);
}

// The host lets go of the view without removed: the destructor cleans up.
TEST_F(EditorX11, ReleasedWithoutRemoved)
{
  zan::CAudioWrapperVST3Editor::setDefinitionForTests("EditorFixture.xml");
  const Window parent = makeParent();
  IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
  ASSERT_EQ(attach(view.get(), parent), kResultOk);
  view->setFrame(nullptr); // the view holds the frame's run loop on its own
  view.reset();
  EXPECT_EQ(frame->eventHandlerCount(), 0);
  EXPECT_TRUE(childrenOf(parent).empty());
  EXPECT_EQ(&zan::windowSystem(), static_cast<zan::CWindowSystem*>(&zan::headlessWindows()));
}

// 100 create-attach-remove-release cycles of the product's editor leave no
// descriptor, X client or pool block behind (LeakSanitizer sees the rest).
TEST_F(EditorX11, RepeatedCyclesLeakNothing)
{
  const Window parent = makeParent();
  auto cycle = [&] {
    IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
    ASSERT_EQ(attach(view.get(), parent), kResultOk);
    frame->pump(0);
    ASSERT_EQ(view->removed(), kResultOk);
  };
  // The first opening fills caches that live as long as the process.
  ASSERT_NO_FATAL_FAILURE(cycle());
  ASSERT_NO_FATAL_FAILURE(cycle());
  const int32_t descriptors = editortest::openDescriptors();
  const int32_t clients = clientCount();
  const int64_t blocks = zan::CMemPool::countLiveBlocks();
  for (int i = 0; i < 100; ++i) {
    ASSERT_NO_FATAL_FAILURE(cycle());
    if (HasFatalFailure())
      return;
  }
  EXPECT_EQ(editortest::openDescriptors(), descriptors);
  EXPECT_EQ(clientCount(), clients);
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), blocks);
  EXPECT_TRUE(childrenOf(parent).empty());
}

// A value the host sets while the editor is open: the Time knob and its
// read-out reach the server (host window at (100, 50), UI scale 1) exactly
// as the headless window system paints the same change.
TEST_F(EditorX11, HostValueRepaintsTheKnobAsTheHeadlessFrame)
{
  Vst::ParamID time = Vst::ParamID(-1);
  for (int32 i = 0; i < effect->getParameterCount(); ++i) {
    Vst::ParameterInfo info{};
    ASSERT_EQ(effect->getParameterInfo(i, info), kResultOk);
    std::string title;
    for (const char16* c = info.title; *c; ++c)
      title.push_back(char(*c));
    if (title == "Time")
      time = info.id;
  }
  ASSERT_NE(time, Vst::ParamID(-1));
  const double before = 0.25;
  const double after = 0.75;
  const char* definition = "UserInterface.xml";
  const char* knobPath = "ui.main-window.panels.reverb.groove.time.knob-base";
  setStored(zan::gAppDataGlobal, "ui-spotlight", "false");
  zan::CAudioWrapperVST3Editor::setDefinitionForTests(definition);
  setScale("1");
  // The pointer away from the window: no hover changes the picture.
  XTestFakeMotionEvent(host, DefaultScreen(host), 1430, 890, CurrentTime);
  XSync(host, False);

  // Headless: the first frame at before, then the change.
  ASSERT_EQ(effect->setParamNormalized(time, before), kResultOk);
  zan::headlessWindows().reset();
  const uint64_t headlessParent = zan::headlessWindows().addParentWindow();
  zan::CObject* instanceRoot = effect->rootObject;
  zan::CObject* root = nullptr;
  ASSERT_EQ(zantest::firstLine(
                zan::CAudioWrapperVST3Editor::buildUserInterface(root, &instanceRoot, headlessParent, 1.0, definition)),
            "");
  auto* headlessRenderer =
      dynamic_cast<zan::CWindowRenderer*>(root->findObject(zan::CString(zan::CAudioWrapperVST3Editor::kRendererPath)));
  ASSERT_NE(headlessRenderer, nullptr);
  auto* surface = dynamic_cast<zan::CHeadlessSurface*>(headlessRenderer->nativeSurface());
  auto* headlessKnob = dynamic_cast<zan::CKnob*>(root->findObject(zan::CString(knobPath)));
  ASSERT_TRUE(surface && headlessKnob);
  const int32_t width = surface->fbWidth();
  const int32_t height = surface->fbHeight();
  auto headlessRound = [&] {
    loop.runFor(5 * 1000000);
    zan::headlessWindows().endRound();
  };
  auto headlessUntil = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i)
      headlessRound();
    return done();
  };
  auto near = [](double a, double b) { return std::fabs(a - b) < 1e-9; };
  auto headlessFrame = [&] {
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        pixels.push_back(surface->pixel(x, y));
    return pixels;
  };
  surface->requestRedraw({0, 0, width, height});
  ASSERT_TRUE(headlessUntil([&] { return surface->presentCount() > 0 && near(headlessKnob->value(), before); }));
  // What arrives after the first paint (the instance's program name in the
  // footer) settles.
  std::vector<uint32_t> first = headlessFrame();
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 10; ++j)
      headlessRound();
    std::vector<uint32_t> next = headlessFrame();
    if (next == first)
      break;
    first = std::move(next);
  }
  ASSERT_EQ(effect->setParamNormalized(time, after), kResultOk);
  const int32_t presented = surface->presentCount();
  ASSERT_TRUE(headlessUntil([&] { return near(headlessKnob->value(), after) && surface->presentCount() > presented; }));
  // Whatever else the change asks to repaint (the read-out) settles.
  std::vector<uint32_t> expected = headlessFrame();
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 10; ++j)
      headlessRound();
    const std::vector<uint32_t> next = headlessFrame();
    if (next == expected)
      break;
    expected = next;
  }
  zan::CObject::destroyObject(root);
  zan::headlessWindows().reset();
  EXPECT_NE(expected, first); // the change shows

  // The editor on the server, from the same value, given the same change.
  ASSERT_EQ(effect->setParamNormalized(time, before), kResultOk);
  const Window parent = makeParent();
  IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
  ASSERT_EQ(attach(view.get(), parent), kResultOk);
  zan::CWindowRenderer* renderer = view->windowRenderer();
  ASSERT_NE(renderer, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return renderer->paintCount > 0; }));
  auto* knob = dynamic_cast<zan::CKnob*>(view->userInterfaceRoot()->findObject(zan::CString(knobPath)));
  ASSERT_NE(knob, nullptr);
  const std::vector<Window> children = childrenOf(parent);
  ASSERT_EQ(children.size(), 1u);
  std::vector<uint32_t> actual;
  EXPECT_TRUE(pumpUntil([&] {
    actual = readWindow(children[0], 0, width, height);
    return near(knob->value(), before) && actual == first;
  }));
  ASSERT_EQ(effect->setParamNormalized(time, after), kResultOk);
  EXPECT_TRUE(pumpUntil([&] {
    actual = readWindow(children[0], 0, width, height);
    return near(knob->value(), after) && actual == expected;
  }));
  ASSERT_EQ(actual.size(), expected.size());
  size_t differing = 0;
  for (size_t i = 0; i < actual.size(); ++i)
    differing += actual[i] != expected[i] ? 1 : 0;
  EXPECT_EQ(differing, 0u) << "of " << actual.size() << " pixels";
  view->removed();
}

} // namespace

// The colour editor opens from the settings window as an X window of its
// own; an XTest drag in its square recolours the chosen palette colour
// (the panels'), and the main window's pixels change at its next paint.
class EditorX11Colours : public EditorX11Buttons
{
protected:
  static zan::CView* newestPopup(zan::CObject* owner)
  {
    zan::CView* found = nullptr;
    for (zan::CObject* child : owner->children)
      if (zantest::text(child->getName()).rfind("popup-", 0) == 0)
        found = dynamic_cast<zan::CView*>(child);
    return found;
  }

  static zan::CWindowRenderer* rendererOf(zan::CView* windowRoot)
  {
    return dynamic_cast<zan::CWindowRenderer*>(windowRoot->findChild(zan::CString("window-renderer")));
  }

  // The window's top-left corner on the screen, once it painted.
  bool placeOf(zan::CView* windowRoot, int& x, int& y)
  {
    zan::CWindowRenderer* r = rendererOf(windowRoot);
    if (!r || !pumpUntil([&] { return r->paintCount > 0 && r->nativeSurface(); }))
      return false;
    Window child = 0;
    return XTranslateCoordinates(host, Window(r->nativeSurface()->id()), DefaultRootWindow(host), 0, 0, &x, &y,
                                 &child) != 0;
  }

  void clickAt(int x, int y)
  {
    XTestFakeMotionEvent(host, DefaultScreen(host), x, y, CurrentTime);
    XTestFakeButtonEvent(host, 1, True, CurrentTime);
    XTestFakeButtonEvent(host, 1, False, CurrentTime);
    XSync(host, False);
  }
};

TEST_F(EditorX11Colours, DragInTheSquareRecoloursTheMainWindow)
{
  auto* opener = find<zan::CView>(".header.settings");
  ASSERT_NE(opener, nullptr);
  ASSERT_NO_FATAL_FAILURE(click(opener));
  zan::CView* settings = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (settings = newestPopup(opener)) != nullptr; }));
  int sx = 0, sy = 0;
  ASSERT_TRUE(placeOf(settings, sx, sy));
  auto* colours = dynamic_cast<zan::CView*>(settings->findObject(zan::CString(".buttons.colors")));
  ASSERT_NE(colours, nullptr);
  const zan::CLayoutRect b = colours->area()->totalRect();
  clickAt(sx + int(b.x + b.width / 2), sy + int(b.y + b.height / 2));
  zan::CView* editor = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (editor = newestPopup(settings)) != nullptr; }));
  int ex = 0, ey = 0;
  ASSERT_TRUE(placeOf(editor, ex, ey));
  // A window of its own, straight under the screen's root.
  Window rootReturn = 0, parentReturn = 0;
  Window* list = nullptr;
  unsigned count = 0;
  ASSERT_NE(XQueryTree(host, Window(rendererOf(editor)->nativeSurface()->id()), &rootReturn, &parentReturn, &list,
                       &count),
            0);
  if (list)
    XFree(list);
  EXPECT_EQ(parentReturn, DefaultRootWindow(host));

  // The panels' colour chosen in the list.
  auto* picker = dynamic_cast<zan::CColorPicker*>(editor->findObject(zan::CString(".color-picker")));
  auto* listView = dynamic_cast<zan::CTextView*>(editor->findObject(zan::CString(".color-picker.color-selector.list")));
  auto* values = dynamic_cast<zan::CValueList*>(main->findObject(zan::CString("ui.palette.color-list")));
  ASSERT_TRUE(picker && listView && values);
  int32_t entry = -1;
  for (int32_t i = 0; i < values->items.count() && entry < 0; ++i) {
    const std::string item = zantest::text(values->items[i]);
    if (item.size() > 6 && item.compare(item.size() - 6, 6, ";Panel") == 0)
      entry = i;
  }
  ASSERT_GE(entry, 0);
  listView->layout()->SelectedParagraph = entry;
  ASSERT_EQ(zantest::firstLine(listView->runEventBridged("selected-paragraph-changed", false)), "");
  ASSERT_EQ(zantest::text(picker->colorPath()), "ui.palette.Panel");
  zan::CDynamicColor* panel = picker->color();
  ASSERT_NE(panel, nullptr);
  const std::string toneBefore = zantest::text(panel->getAttrString("tone"));

  const std::vector<Window> content = childrenOf(parent);
  ASSERT_EQ(content.size(), 1u);
  XWindowAttributes shown{};
  ASSERT_NE(XGetWindowAttributes(host, content[0], &shown), 0);
  auto mainPixels = [&] { return readWindow(content[0], 0, shown.width, shown.height); };
  const std::vector<uint32_t> before = mainPixels();
  ASSERT_FALSE(before.empty());

  auto* grad = dynamic_cast<zan::CView*>(editor->findObject(zan::CString(".color-picker.color-editor.grad-frame.grad")));
  ASSERT_NE(grad, nullptr);
  const zan::CLayoutRect g = grad->area()->totalRect();
  const int x = ex + int(g.x) + 200, y = ey + int(g.y) + 60;
  XTestFakeMotionEvent(host, DefaultScreen(host), x, y, CurrentTime);
  XTestFakeButtonEvent(host, 1, True, CurrentTime);
  XSync(host, False);
  ASSERT_TRUE(pumpUntil([&] { return picker->isSquareDrag(); }));
  for (int i = 1; i <= 4; ++i) {
    XTestFakeMotionEvent(host, DefaultScreen(host), x + 10 * i, y + 20 * i, CurrentTime);
    XSync(host, False);
    frame->pump(20);
  }
  XTestFakeButtonEvent(host, 1, False, CurrentTime);
  XSync(host, False);
  ASSERT_TRUE(pumpUntil([&] { return !picker->isSquareDrag(); }));
  EXPECT_TRUE(pumpUntil([&] { return zantest::text(panel->getAttrString("tone")) != toneBefore; }));
  EXPECT_TRUE(pumpUntil([&] { return mainPixels() != before; }));

  // The palette's last change is still waiting for the store's writer when
  // the host closes the editor: closing stores it.
  ASSERT_EQ(zantest::firstLine(panel->setAttribute(zan::CString("tone"), zan::CString("123456"), true)), "");
  ASSERT_TRUE(pumpUntil([&] { return zan::gAppDataLocal->pendingWriteCount() > 0; }, 200));
  auto* palette = dynamic_cast<zan::CDynamicPalette*>(main->findObject(zan::CString("ui.palette")));
  ASSERT_NE(palette, nullptr);
  zan::CByteBuffer blob;
  palette->writeBlob(blob);
  EXPECT_EQ(view->removed(), kResultOk);
  view = nullptr;
  EXPECT_EQ(zan::gAppDataLocal->pendingWriteCount(), 0);
  std::filesystem::path file;
  for (const auto& item : std::filesystem::recursive_directory_iterator(getenv("XDG_CONFIG_HOME")))
    if (item.path().filename() == "uicolor-palette")
      file = item.path();
  zan::CFileReader reader;
  ASSERT_EQ(zantest::firstLine(reader.open(file.c_str(), false)), "") << file;
  zan::CByteBuffer stored;
  ASSERT_EQ(zantest::firstLine(reader.readCompressedData(stored, zan::kAppDataRawId)), "");
  EXPECT_EQ(std::vector<uint8_t>(stored.data(), stored.data() + stored.size()),
            std::vector<uint8_t>(blob.data(), blob.data() + blob.size()));
}
