// The effect's host calls while only an open editor drives the host's run
// loop: no timer of their own wakes the host, and what another thread
// leaves pending reaches the host from the editor's rounds.

#include "tests/audio/EditorTestUtil.h"

#include "Sources/Audio/Params/AudioExtParamHostBridge.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/VST/HostCallPump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace Steinberg;
using editortest::EditorX11World;

// Counts the program changes the collector delivers, and on which thread.
class ProgramChangeCounter : public zan::CAudioExtParamHostBridge
{
public:
  void performEdit(uint32_t, double) override {}
  void programChanged() override
  {
    ++count;
    onMainThread = onMainThread && pthread_equal(pthread_self(), mainThread);
  }
  const pthread_t mainThread = pthread_self();
  std::atomic<int> count{0};
  bool onMainThread = true;
};

TEST_F(EditorX11World, AnOpenEditorDeliversHostCallsFromItsRoundsWithoutATimerOfItsOwn)
{
  // As in a host whose initialise context offers no run loop and whose
  // thread has no loop of ours: nothing ticks for the effect.
  effect->hostCallPump()->stop();
  ASSERT_FALSE(effect->hostCallPump()->isTicking());
  zan::CAudioWrapperVST3Editor::setDefinitionForTests("EditorFixture.xml");
  IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
  ASSERT_EQ(attach(view.get(), makeParent()), kResultOk);
  EXPECT_EQ(frame->timerCount(), 0);

  zan::CAudioParamCollector* collector = effect->processContext.collector;
  ASSERT_NE(collector, nullptr);
  ProgramChangeCounter counter;
  std::thread other([&] { collector->postHostProgramChange(&counter); });
  other.join();
  EXPECT_TRUE(collector->hasPendingHostNotifications());
  EXPECT_TRUE(pumpUntil([&] { return counter.count.load() == 1; }, 2000));
  EXPECT_TRUE(counter.onMainThread);
  EXPECT_FALSE(collector->hasPendingHostNotifications());

  // Removed, the editor delivers nothing more.
  EXPECT_EQ(view->removed(), kResultOk);
  std::thread again([&] { collector->postHostProgramChange(&counter); });
  again.join();
  frame->pump(50);
  EXPECT_EQ(counter.count.load(), 1);
  collector->closeHostNotifications();
}

} // namespace
