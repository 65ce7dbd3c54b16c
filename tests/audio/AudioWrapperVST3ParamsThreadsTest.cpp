// A host thread automating "Time" through process while the main thread
// drags "Time" and switches programs through the interface base and the
// program parameter: no deadlock (wrapper mutex, then parameter locks; no
// host call under a parameter lock) and every gesture of "Time" reaches the
// host whole and in order, each call on the main thread with no framework
// lock held (the fixture checks every call it reads).

#include "tests/audio/WrapperParamsTestUtil.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"

#include <atomic>
#include <random>
#include <thread>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using zantest::Call;

const ::testing::Environment* const kStartup = ::testing::AddGlobalTestEnvironment(new zantest::StartupEnvironment);

class HostParamsThreadsTest : public zantest::ParamsWorld
{
protected:
  void SetUp() override { build(20); }
};

TEST_F(HostParamsThreadsTest, AutomationEditorDragsAndProgramSwitchesTogether)
{
  ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
  ASSERT_EQ(effect->setupProcessing(setup), kResultOk);
  ASSERT_EQ(effect->setActive(true), kResultOk);
  ASSERT_EQ(effect->setProcessing(true), kResultOk);

  constexpr int kRounds = 400;
  constexpr int kMinBlocks = 300;
  std::atomic<int> blocks{0};
  std::atomic<bool> editorDone{false};
  std::thread host([&] {
    zan::CProcessBuffers buffers;
    buffers.configure(kSample32, 512, {2}, {2});
    IPtr<zan::CHostParameterChanges> changes = owned(new zan::CHostParameterChanges(4, 8));
    std::mt19937 random(7);
    // Runs until the editor is through and it has itself done its share,
    // however the threads were scheduled.
    while (!editorDone.load() || blocks.load() < kMinBlocks) {
      changes->clear();
      const int32_t samples = 1 + int32_t(random() % 512);
      for (int p = 0; p < 3; ++p)
        changes->addPoint(zantest::kTimeId, int32_t(random() % uint32_t(samples)), double(random() % 1000) / 1000.0);
      (void)effect->process(buffers.data(samples, changes.get()));
      blocks.fetch_add(1);
    }
  });

  // The editor starts once the host thread really runs, so the two overlap.
  while (blocks.load() == 0)
    std::this_thread::yield();
  zan::CAudioParam* time = param("time");
  const uint32_t listenTime = listen("time");
  const uint32_t registry = listenRegistry();
  for (int round = 0; round < kRounds; ++round) {
    const uint32_t undoId = 100 + uint32_t(round);
    ASSERT_EQ(send("create-undo-data", {u(undoId), s("drag"), u(0), u(zan::CParamInterfaceBase::kNone)}), "");
    for (int k = 0; k < 3; ++k)
      change(listenTime, undoId, time, 0, {double((round + k) % 10)});
    ASSERT_EQ(send("submit-undo-data", {u(undoId), s("")}), "");
    if (round % 10 == 3) {
      ASSERT_EQ(send("set-current-program", {u(registry), u(uint32_t(round % 20))}), "");
    }
    if (round % 10 == 7) {
      ASSERT_EQ(effect->setParamNormalized(zantest::kProgramId, double(round % 20) / 19.0), kResultOk);
    }
    // The host's loop runs between the editor's messages.
    if (round % 4 == 0)
      tick();
  }
  editorDone.store(true);
  host.join();
  EXPECT_GE(blocks.load(), kMinBlocks);
  ASSERT_EQ(effect->setProcessing(false), kResultOk);
  ASSERT_EQ(effect->setActive(false), kResultOk);

  // Each drag is one gesture, begun before its edits and ended after them,
  // never overlapping the next.
  EXPECT_EQ(handler->dropped(), 0u);
  int depth = 0;
  int gestures = 0;
  for (const Call& c : callsFor(zantest::kTimeId)) {
    if (c.kind == Call::kBeginEdit) {
      EXPECT_EQ(depth, 0);
      ++depth;
      ++gestures;
    } else if (c.kind == Call::kEndEdit) {
      EXPECT_EQ(depth, 1);
      --depth;
    }
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(gestures, kRounds);
}

} // namespace
