// A host that closes a plug-in window from inside a call the editor made:
// from resizeView (the interface size chosen) on the main loop's descriptor,
// and from a component handler call a click made (a knob's gesture) on the
// display's. The editors run on a main loop of their own, as inside a real
// host, so the last one's release would free the loop whose round is on the
// stack. Closed that way, alone, beside another editor or with it, nothing
// stays registered or open, the platform goes only once the round ended, and
// an editor left open still works.

#include "tests/audio/EditorTestUtil.h"

#include "Sources/UI/Window/WindowSharedData.h"

#include "tools/vst3host/ComponentHandler.h"
#include "tools/vst3host/HostRunLoop.h"

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;

// A frame whose host may close the view instead of resizing it.
class ClosingFrame : public zan::CHostPlugFrame
{
public:
  using CHostPlugFrame::CHostPlugFrame;
  // True: the host closed the view and refuses the size.
  std::function<bool()> onResize;

  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
  {
    if (onResize && onResize())
      return kResultFalse;
    return CHostPlugFrame::resizeView(view, newSize);
  }
};

// A component handler whose host acts once, at the first edit call after
// onEdit is set.
class ClosingHandler : public zan::CRecordingComponentHandler
{
public:
  std::function<void()> onEdit;

  tresult PLUGIN_API beginEdit(Vst::ParamID id) override
  {
    fire();
    return CRecordingComponentHandler::beginEdit(id);
  }
  tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue value) override
  {
    fire();
    return CRecordingComponentHandler::performEdit(id, value);
  }
  tresult PLUGIN_API endEdit(Vst::ParamID id) override
  {
    fire();
    return CRecordingComponentHandler::endEdit(id);
  }

private:
  void fire()
  {
    if (!onEdit)
      return;
    std::function<void()> once = std::move(onEdit);
    onEdit = nullptr;
    once();
  }
};

// Which editors the host closes when the first one's call comes.
enum class Closes
{
  kTheOnlyOne,
  kReleasedOnly, // without removed: the view's destructor leaves
  kTheFirst,     // the second stays
  kBoth,         // the last inside the same call
};

struct Row
{
  const char* what;
  int editors;
  Closes closes;
};

const Row kRows[] = {
    {"one editor", 1, Closes::kTheOnlyOne},
    {"one editor, released without removed", 1, Closes::kReleasedOnly},
    {"two editors, the first closed", 2, Closes::kTheFirst},
    {"two editors, both closed", 2, Closes::kBoth},
};

class EditorRemovedInside : public editortest::EditorX11World
{
protected:
  struct Editor
  {
    zan::CAudioWrapperVST3* effect = nullptr;
    IPtr<ClosingFrame> frame;
    IPtr<zan::CAudioWrapperVST3Editor> view;
    Window parent = 0;
    bool closed = false;
  };

  EditorRemovedInside() : EditorX11World(zan::CMainLoop::CBinding::kApart) {}

  void SetUp() override
  {
    EditorX11World::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(zan::CMainLoop::current(), nullptr);
    setScale("1");
  }

  void TearDown() override
  {
    for (Editor& e : editors)
      if (e.view)
        (void)e.view->removed(); // a failed case's leftovers
    editors.clear();
    if (second) {
      second->terminate();
      static_cast<Vst::IAudioProcessor*>(second)->release();
      second = nullptr;
    }
    EditorX11World::TearDown();
  }

  // editorsWanted editors on the one run loop, host windows one above the
  // other, each painted once.
  void openEditors(int editorsWanted)
  {
    editors.clear();
    editors.resize(size_t(editorsWanted));
    if (editorsWanted > 1 && !second) {
      second = dynamic_cast<zan::CAudioWrapperVST3*>(zan::CAudioWrapperVST3::createInstance(nullptr));
      ASSERT_NE(second, nullptr);
      ASSERT_EQ(second->initialize(nullptr), kResultOk);
    }
    for (int i = 0; i < editorsWanted; ++i) {
      Editor& e = editors[size_t(i)];
      e.effect = i == 0 ? effect : second;
      e.parent = makeParent(900, 200);
      XMoveWindow(host, e.parent, 100, 50 + 260 * i);
      XSync(host, False);
      e.frame = owned(new ClosingFrame(runLoop()));
      e.view = owned(static_cast<zan::CAudioWrapperVST3Editor*>(e.effect->createView("editor")));
      ASSERT_TRUE(e.view);
      e.view->setFrame(e.frame.get());
      ASSERT_EQ(e.view->attached(asParent(e.parent), kPlatformTypeX11EmbedWindowID), kResultOk);
      zan::CWindowRenderer* renderer = e.view->windowRenderer();
      ASSERT_NE(renderer, nullptr);
      ASSERT_TRUE(pumpUntil([&] { return renderer->paintCount > 0; }));
    }
  }

  // As a host closes a plug-in window: removed, then the view released.
  // Notes whether the process's X11 services were still installed then.
  void close(Editor& e, bool removed = true)
  {
    ASSERT_TRUE(e.view);
    if (removed) {
      EXPECT_EQ(e.view->removed(), kResultOk);
    }
    e.view = nullptr;
    e.closed = true;
    platformHeldInside.push_back(&zan::windowSystem() != static_cast<zan::CWindowSystem*>(&zan::headlessWindows()));
  }

  // What the host closes when the first editor's call comes.
  void closeFor(Closes closes)
  {
    close(editors[0], closes != Closes::kReleasedOnly);
    if (closes == Closes::kBoth)
      close(editors[1]);
  }

  // The fixture frame's, which every frame here shares.
  zan::CHostRunLoop& runLoop() { return frame->runLoop(); }

  bool allClosed(Closes closes) const
  {
    return editors[0].closed && (closes != Closes::kBoth || editors[1].closed);
  }

  // After the call: the platform stayed through it, an editor left open
  // still paints and takes a click, and once none is, nothing stays
  // registered or open and the headless windows are back.
  void expectAfterClosing(Closes closes, int32_t descriptorsBefore)
  {
    ASSERT_TRUE(pumpUntil([&] { return allClosed(closes); })) << "the host's call never came";
    for (bool held : platformHeldInside)
      EXPECT_TRUE(held) << "the platform went inside the round";
    // Rounds after the call run nothing of the closed editors.
    for (int i = 0; i < 10; ++i)
      runLoop().pump(10);
    EXPECT_EQ(runLoop().timerCount(), 0);
    if (closes == Closes::kTheFirst) {
      EXPECT_EQ(runLoop().eventHandlerCount(), 2);
      Editor& left = editors[1];
      zan::CWindowRenderer* renderer = left.view->windowRenderer();
      ASSERT_NE(renderer, nullptr);
      const int32_t paints = renderer->paintCount;
      ASSERT_NE(exposeEditorIn(left.parent), Window(0));
      EXPECT_TRUE(pumpUntil([&] { return renderer->paintCount > paints; }));
      EXPECT_EQ(left.view->removed(), kResultOk);
      left.view = nullptr;
    }
    EXPECT_EQ(runLoop().eventHandlerCount(), 0);
    EXPECT_EQ(&zan::windowSystem(), static_cast<zan::CWindowSystem*>(&zan::headlessWindows()));
    EXPECT_EQ(editortest::openDescriptors(), descriptorsBefore);
  }

  zan::CAudioWrapperVST3* second = nullptr;
  std::vector<Editor> editors;
  std::vector<bool> platformHeldInside;
};

// The interface size changes: the editors' main loop runs the change and
// calls each frame's resizeView, and the host closes instead.
TEST_F(EditorRemovedInside, ClosedFromResizeView)
{
  zan::CAudioWrapperVST3Editor::setDefinitionForTests("EditorFixture.xml");
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    setScale("1");
    const int32_t descriptors = editortest::openDescriptors();
    platformHeldInside.clear();
    openEditors(row.editors);
    ASSERT_FALSE(HasFatalFailure());
    editors[0].frame->onResize = [&] {
      closeFor(row.closes);
      return true;
    };
    setScale("2");
    expectAfterClosing(row.closes, descriptors);
    ASSERT_FALSE(HasFatalFailure());
  }
}

// A press on a knob of the product's editor begins its gesture; the host
// closes the window in the component handler's call.
TEST_F(EditorRemovedInside, ClosedFromAHostCallOfAClick)
{
  zan::CAudioWrapperVST3Editor::setDefinitionForTests(nullptr);
  IPtr<ClosingHandler> handler = owned(new ClosingHandler);
  ASSERT_EQ(effect->setComponentHandler(handler.get()), kResultOk);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    const int32_t descriptors = editortest::openDescriptors();
    platformHeldInside.clear();
    openEditors(row.editors);
    ASSERT_FALSE(HasFatalFailure());
    auto* knob = dynamic_cast<zan::CView*>(editors[0].view->userInterfaceRoot()->findObject(
        zan::CString("ui.main-window.panels.reverb.groove.pre-delay.knob-base")));
    ASSERT_NE(knob, nullptr);
    ASSERT_NE(knob->area(), nullptr);
    const zan::CLayoutRect r = knob->area()->totalRect();
    int x = 0, y = 0;
    Window child = 0;
    ASSERT_TRUE(XTranslateCoordinates(host, editors[0].parent, DefaultRootWindow(host), int(r.x + r.width / 2),
                                      int(r.y + r.height / 2), &x, &y, &child));
    // Pressed once the editor has the knob under the pointer, then dragged
    // up a pixel at a time.
    auto* shared = dynamic_cast<zan::CWindowSharedData*>(
        editors[0].view->userInterfaceRoot()->findObject(zan::CString("ui.window-shared-data")));
    ASSERT_NE(shared, nullptr);
    const std::string knobName = zantest::text(knob->getFullName());
    XTestFakeMotionEvent(host, DefaultScreen(host), x, y, CurrentTime);
    XSync(host, False);
    EXPECT_TRUE(pumpUntil([&] {
      for (int32_t i = 0; i < shared->hoverChain.count(); ++i)
        if (zantest::text(shared->hoverChain[i]) == knobName)
          return true;
      return false;
    }));
    handler->onEdit = [&] { closeFor(row.closes); };
    XTestFakeButtonEvent(host, 1, True, CurrentTime);
    XSync(host, False);
    bool called = pumpUntil([&] { return allClosed(row.closes); }, 500);
    for (int step = 1; step <= 20 && !called; ++step) {
      XTestFakeMotionEvent(host, DefaultScreen(host), x, y - step, CurrentTime);
      XSync(host, False);
      called = pumpUntil([&] { return allClosed(row.closes); }, 100);
    }
    XTestFakeButtonEvent(host, 1, False, CurrentTime);
    XSync(host, False);
    ASSERT_TRUE(called) << "the press made no host call; heard " << handler->calls().size();
    expectAfterClosing(row.closes, descriptors);
    ASSERT_FALSE(HasFatalFailure());
  }
  EXPECT_EQ(effect->setComponentHandler(nullptr), kResultOk);
}

} // namespace
