// Several editors of the process, each of its own effect, in host windows
// side by side: the shared X connection and main loop are watched once per
// host run loop, whether all windows share one run loop that refuses a
// descriptor it already watches (as Ardour 7's does) or each has its own.
// The editors run on a main loop of their own, so only the handlers they
// register drive them.

#include "tests/audio/EditorTestUtil.h"

#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/VST/HostCallPump.h"
#include "Sources/Platform/HeadlessWindows.h"
#include "tools/vst3host/ComponentHandler.h"
#include "tools/vst3host/HostRunLoop.h"

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace Steinberg;
using Call = zan::CRecordingComponentHandler::CCall;

enum class Sharing
{
  kOneRunLoop,
  kRunLoopPerFrame,
};

class EditorsOnHostRunLoops : public editortest::EditorX11World
{
protected:
  // One plug-in window: its effect's editor in a host window of its own.
  struct Editor
  {
    zan::CAudioWrapperVST3* effect = nullptr;
    zan::CHostRunLoop* runLoop = nullptr;
    IPtr<zan::CHostPlugFrame> frame;
    IPtr<zan::CAudioWrapperVST3Editor> view;
    Window parent = 0;
    int x = 0, y = 0; // the parent's place on the screen
  };

  EditorsOnHostRunLoops() : EditorX11World(zan::CMainLoop::CBinding::kApart) {}

  void SetUp() override
  {
    EditorX11World::SetUp();
    // No loop of ours on this thread: the editors make their own.
    ASSERT_EQ(zan::CMainLoop::current(), nullptr);
    zan::CAudioWrapperVST3Editor::setDefinitionForTests("EditorFixture.xml");
  }

  void TearDown() override
  {
    editors.clear();
    for (zan::CAudioWrapperVST3* made : moreEffects) {
      made->terminate();
      static_cast<Vst::IAudioProcessor*>(made)->release();
    }
    moreEffects.clear();
    runLoops.clear();
    EditorX11World::TearDown();
  }

  // Another initialised instance of the product.
  zan::CAudioWrapperVST3* makeEffect()
  {
    auto* made = dynamic_cast<zan::CAudioWrapperVST3*>(zan::CAudioWrapperVST3::createInstance(nullptr));
    EXPECT_NE(made, nullptr);
    if (!made)
      return nullptr;
    moreEffects.push_back(made);
    EXPECT_EQ(made->initialize(nullptr), kResultOk);
    return made;
  }

  // The run loop for a new frame: the one all frames share, or its own.
  zan::CHostRunLoop& runLoopForFrame()
  {
    if (runLoops.empty() || sharing == Sharing::kRunLoopPerFrame)
      runLoops.push_back(std::make_unique<zan::CHostRunLoop>(loop));
    return *runLoops.back();
  }

  // A host window at its own place on the screen (no window manager), a
  // frame on its run loop, and the editor of owner attached there.
  Editor& open(zan::CAudioWrapperVST3* owner, zan::CHostRunLoop& runLoop, tresult expected = kResultOk)
  {
    auto made = std::make_unique<Editor>();
    made->effect = owner;
    made->runLoop = &runLoop;
    made->x = 20 + 280 * int(editors.size() % 5);
    made->y = 300;
    made->parent = makeParent(260, 160);
    XMoveWindow(host, made->parent, made->x, made->y);
    XSync(host, False);
    made->frame = owned(new zan::CHostPlugFrame(runLoop));
    made->view = owned(static_cast<zan::CAudioWrapperVST3Editor*>(owner->createView("editor")));
    EXPECT_TRUE(made->view);
    made->view->setFrame(made->frame.get());
    EXPECT_EQ(made->view->attached(asParent(made->parent), kPlatformTypeX11EmbedWindowID), expected);
    editors.push_back(std::move(made));
    return *editors.back();
  }
  Editor& open(zan::CAudioWrapperVST3* owner) { return open(owner, runLoopForFrame()); }

  // Pumps every run loop in turn until done() or about 10 s.
  bool pumpAll(const std::function<bool()>& done, int timeoutMs = 10000)
  {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      if (done())
        return true;
      for (const std::unique_ptr<zan::CHostRunLoop>& runLoop : runLoops)
        runLoop->pump(int32_t(10 / runLoops.size()) + 1);
    }
    return done();
  }

  static editortest::EditorRenderer* rendererOf(Editor& editor)
  {
    return dynamic_cast<editortest::EditorRenderer*>(editor.view->windowRenderer());
  }

  // The server exposes the editor's window: it paints it again, the
  // fixture's boxes and caption showing.
  void expectPaints(Editor& editor)
  {
    editortest::EditorRenderer* renderer = rendererOf(editor);
    ASSERT_NE(renderer, nullptr);
    const int32_t before = renderer->paintCount;
    const Window exposed = exposeEditorIn(editor.parent);
    ASSERT_NE(exposed, Window(0));
    EXPECT_TRUE(pumpAll([&] { return renderer->paintCount > before; }));
    const std::vector<uint32_t> pixels = readWindow(exposed, 0, 200, 120);
    EXPECT_GE(std::set<uint32_t>(pixels.begin(), pixels.end()).size(), 3u);
  }

  // A click on the editor's window reaches its renderer.
  void expectTakesClick(Editor& editor)
  {
    editortest::EditorRenderer* renderer = rendererOf(editor);
    ASSERT_NE(renderer, nullptr);
    const int32_t before = renderer->buttonEvents;
    XTestFakeMotionEvent(host, DefaultScreen(host), editor.x + 40, editor.y + 20, CurrentTime);
    XTestFakeButtonEvent(host, 1, True, CurrentTime);
    XTestFakeButtonEvent(host, 1, False, CurrentTime);
    XSync(host, False);
    EXPECT_TRUE(pumpAll([&] { return renderer->buttonEvents >= before + 2; }));
  }

  // Each run loop watches both descriptors while an editor is attached
  // through it, and nothing once none is.
  void expectRegistrations()
  {
    for (const std::unique_ptr<zan::CHostRunLoop>& runLoop : runLoops) {
      const bool served = std::any_of(editors.begin(), editors.end(), [&](const std::unique_ptr<Editor>& e) {
        return e->runLoop == runLoop.get() && e->view->userInterfaceRoot() != nullptr;
      });
      EXPECT_EQ(runLoop->eventHandlerCount(), served ? 2 : 0);
      EXPECT_EQ(runLoop->timerCount(), 0);
    }
  }

  Sharing sharing = Sharing::kOneRunLoop;
  std::vector<std::unique_ptr<zan::CHostRunLoop>> runLoops; // outlive the frames
  std::vector<zan::CAudioWrapperVST3*> moreEffects;
  std::vector<std::unique_ptr<Editor>> editors;
};

class EditorsOnHostRunLoopsX11 : public EditorsOnHostRunLoops, public ::testing::WithParamInterface<Sharing>
{
protected:
  void SetUp() override
  {
    sharing = GetParam();
    EditorsOnHostRunLoops::SetUp();
  }
};

TEST_P(EditorsOnHostRunLoopsX11, EveryEditorShowsUntilItIsRemovedWhateverTheOrder)
{
  zan::CAudioWrapperVST3* effects[4] = {effect, makeEffect(), makeEffect(), makeEffect()};
  for (int i = 0; i < 3; ++i) {
    Editor& opened = open(effects[i]);
    ASSERT_NE(opened.view->userInterfaceRoot(), nullptr) << "editor " << i;
  }
  expectRegistrations();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("editor " + std::to_string(i));
    ASSERT_NO_FATAL_FAILURE(expectPaints(*editors[size_t(i)]));
    ASSERT_NO_FATAL_FAILURE(expectTakesClick(*editors[size_t(i)]));
  }

  // The first goes: the shared watch stays for the others.
  ASSERT_EQ(editors[0]->view->removed(), kResultOk);
  expectRegistrations();
  for (int i = 1; i < 3; ++i) {
    SCOPED_TRACE("editor " + std::to_string(i) + " after the first went");
    ASSERT_NO_FATAL_FAILURE(expectPaints(*editors[size_t(i)]));
    ASSERT_NO_FATAL_FAILURE(expectTakesClick(*editors[size_t(i)]));
  }

  // A program change of the second instance, left by another thread as the
  // registry does, reaches the host from the editors' rounds alone; so does
  // one of the third, whichever editor registered the descriptors.
  for (zan::CAudioWrapperVST3* changed : {effects[1], effects[2]}) {
    SCOPED_TRACE(changed == effects[1] ? "program change of the second" : "program change of the third");
    IPtr<zan::CRecordingComponentHandler> handler = owned(new zan::CRecordingComponentHandler);
    ASSERT_EQ(changed->setComponentHandler(handler.get()), kResultOk);
    EXPECT_FALSE(changed->hostCallPump()->isTicking());
    handler->clear();
    std::thread other([&] { changed->processContext.collector->postHostProgramChange(changed); });
    other.join();
    auto heardProgramListChange = [&] {
      const std::vector<Call> calls = handler->calls();
      return std::any_of(calls.begin(), calls.end(), [](const Call& c) { return c.kind == Call::kProgramListChange; });
    };
    EXPECT_TRUE(pumpAll(heardProgramListChange, 2000));
    for (const Call& call : handler->calls()) {
      EXPECT_TRUE(pthread_equal(call.thread, pthread_self()));
      EXPECT_FALSE(call.underLock);
    }
    EXPECT_EQ(changed->setComponentHandler(nullptr), kResultOk);
  }

  // A fourth opens beside them.
  Editor& fourth = open(effects[3]);
  ASSERT_NE(fourth.view->userInterfaceRoot(), nullptr);
  expectRegistrations();
  ASSERT_NO_FATAL_FAILURE(expectPaints(fourth));
  ASSERT_NO_FATAL_FAILURE(expectTakesClick(fourth));

  // The rest go, the newest first: nothing stays registered, and the
  // process's windows are the headless ones again.
  for (size_t i : {size_t(3), size_t(1), size_t(2)}) {
    SCOPED_TRACE("removing editor " + std::to_string(i));
    ASSERT_EQ(editors[i]->view->removed(), kResultOk);
    expectRegistrations();
  }
  EXPECT_EQ(&zan::windowSystem(), static_cast<zan::CWindowSystem*>(&zan::headlessWindows()));
}

INSTANTIATE_TEST_SUITE_P(Sharing, EditorsOnHostRunLoopsX11,
                         ::testing::Values(Sharing::kOneRunLoop, Sharing::kRunLoopPerFrame),
                         [](const ::testing::TestParamInfo<Sharing>& info) {
                           return info.param == Sharing::kOneRunLoop ? "OneRunLoop" : "RunLoopPerFrame";
                         });

// A run loop that accepts only its first `accepts` descriptors.
class RefusingRunLoop : public zan::CHostRunLoop
{
public:
  RefusingRunLoop(zan::CMainLoop& loop, int32_t accepts) : CHostRunLoop(loop), mAccepts(accepts) {}
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
  {
    if (mAccepts <= 0)
      return kResultFalse;
    --mAccepts;
    return CHostRunLoop::registerEventHandler(handler, fd);
  }

private:
  int32_t mAccepts;
};

// Refused the first or the second descriptor, attached answers kResultFalse
// and leaves no handler registered and no hold on the process's X11
// services, alone or beside an editor on another run loop.
TEST_F(EditorsOnHostRunLoops, ARefusedDescriptorLeavesNoHandlerAndNoHold)
{
  zan::CAudioWrapperVST3* second = makeEffect();
  for (const int32_t accepts : {0, 1})
    for (const bool beside : {false, true}) {
      SCOPED_TRACE("accepts " + std::to_string(accepts) + (beside ? ", beside another editor" : ", alone"));
      Editor* other = beside ? &open(effect) : nullptr;
      RefusingRunLoop refusing(loop, accepts);
      Editor& refused = open(second, refusing, kResultFalse);
      EXPECT_EQ(refusing.eventHandlerCount(), 0);
      EXPECT_EQ(refused.view->userInterfaceRoot(), nullptr);
      EXPECT_FALSE(refused.view->isAttached());
      EXPECT_TRUE(childrenOf(refused.parent).empty());
      if (other) {
        ASSERT_NO_FATAL_FAILURE(expectPaints(*other));
        ASSERT_EQ(other->view->removed(), kResultOk);
        EXPECT_EQ(other->runLoop->eventHandlerCount(), 0);
      }
      EXPECT_EQ(&zan::windowSystem(), static_cast<zan::CWindowSystem*>(&zan::headlessWindows()));
      editors.clear(); // before the refusing run loop goes
      runLoops.clear();
    }
}

} // namespace
