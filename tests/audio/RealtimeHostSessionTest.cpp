// A host session as the audio thread meets it: the product's editor open
// (headless) and painting, the host automating every parameter inside
// process and, on its main thread, switching programs through the program
// parameter and setting each parameter as a host answers an edit. The
// audio thread takes nothing from the system, writes nothing and takes only
// the locks the design gives it (RealtimeAudioLocks.h).

#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "Sources/Audio/VST/AudioWrapperVST3View.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Platform/HeadlessWindows.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "tests/audio/RealtimeAudioLocks.h"
#include "tests/audio/RealtimeProbe.h"
#include "tests/tools/ProductTestUtil.h"
#include "tools/vst3host/ComponentHandler.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"
#include "vst3/helpers/IPtr.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zantest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class RealtimeHostSession : public ProductWorld
{
protected:
  void SetUp() override
  {
    zan::headlessWindows().reset();
    effect = static_cast<zan::CAudioWrapperVST3*>(
        static_cast<IAudioProcessor*>(zan::CAudioWrapperVST3::createInstance(nullptr)));
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->initialize(nullptr), kResultOk);
    handler = owned(new zan::CRecordingComponentHandler);
    ASSERT_EQ(effect->setComponentHandler(handler.get()), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 4096, 48000.0};
    ASSERT_EQ(effect->setupProcessing(setup), kResultOk);
    ASSERT_EQ(effect->setProcessing(1), kResultOk);
  }

  void TearDown() override
  {
    if (editor)
      zan::CObject::destroyObject(editor);
    zan::headlessWindows().reset();
    if (effect) {
      effect->setProcessing(0);
      effect->terminate();
      static_cast<IAudioProcessor*>(effect)->release();
    }
  }

  // The editor as the view builds it, shown once.
  void openEditor()
  {
    instanceRoot = effect->rootObject;
    const uint64_t parent = zan::headlessWindows().addParentWindow();
    ASSERT_EQ(firstLine(zan::CAudioWrapperVST3Editor::buildUserInterface(editor, &instanceRoot, parent, 1.0,
                                                                           "UserInterface.xml")),
              "");
    auto* renderer =
        dynamic_cast<zan::CWindowRenderer*>(editor->findObject(zan::CAudioWrapperVST3Editor::kRendererPath));
    ASSERT_NE(renderer, nullptr);
    surface = dynamic_cast<zan::CHeadlessSurface*>(renderer->nativeSurface());
    ASSERT_NE(surface, nullptr);
    surface->requestRedraw({0, 0, surface->fbWidth(), surface->fbHeight()});
    pump(200);
    ASSERT_GT(surface->presentCount(), 0);
  }

  // ms milliseconds of the editor's loop, as a host's run loop gives it.
  void pump(int ms)
  {
    for (int i = 0; i < ms; i += 5) {
      loop.runFor(5 * 1000000);
      zan::headlessWindows().endRound();
    }
  }

  zan::CMainLoop loop;
  zan::CAudioWrapperVST3* effect = nullptr;
  IPtr<zan::CRecordingComponentHandler> handler;
  zan::CObject* instanceRoot = nullptr;
  zan::CObject* editor = nullptr;
  zan::CHeadlessSurface* surface = nullptr;
};

TEST_F(RealtimeHostSession, EditorOpenAutomationAndProgramSwitches)
{
  ASSERT_NO_FATAL_FAILURE(openEditor());
  const int32 params = effect->getParameterCount() - 1; // the program parameter last
  ASSERT_EQ(params, 13);

  // The host's blocks, made before the audio thread starts: each automates
  // every parameter at a few offsets, every fourth one also the program
  // parameter (a host that sends a switch both ways).
  constexpr int kBlockKinds = 64;
  constexpr int32 kBlock = 256;
  std::mt19937 random(104);
  std::vector<IPtr<zan::CHostParameterChanges>> blocks;
  for (int b = 0; b < kBlockKinds; ++b) {
    blocks.push_back(owned(new zan::CHostParameterChanges(params + 1, 4)));
    for (int32 p = 0; p < params; ++p)
      for (int k = 0; k < 1 + b % 3; ++k)
        blocks.back()->addPoint(ParamID(p), std::uniform_int_distribution<int32>(0, kBlock - 1)(random),
                                std::uniform_real_distribution<double>(0.0, 1.0)(random));
    if (b % 4 == 0)
      blocks.back()->addPoint(zan::CAudioWrapperVST3::kProgramParamTag, 0, double(b % 18) / 17.0);
  }
  zan::CProcessBuffers buffers;
  buffers.configure(kSample32, kBlock, {2}, {2});
  for (int32 c = 0; c < 2; ++c)
    for (int32 i = 0; i < kBlock; ++i)
      buffers.input32(0, c)[i] = (i % 61 == 0) ? 0.5f : 0.0f;
  uint64_t call = 0;
  // Every sixteenth call has no samples: hosts send those to pass changes alone.
  auto block = [&] {
    const uint64_t c = call++;
    effect->process(buffers.data(c % 16 == 15 ? 0 : kBlock, blocks[size_t(c % kBlockKinds)].get()));
  };
  for (int i = 0; i < 2 * kBlockKinds; ++i)
    block();

  // Every program up and down again; after each switch the host sets every
  // parameter as Ardour answers an edit, and the editor runs a while.
  std::vector<int32> programs;
  for (int32 p = 1; p < 18; ++p)
    programs.push_back(p);
  for (int32 p = 16; p >= 0; --p)
    programs.push_back(p);
  std::mt19937 values(7);
  auto waits = std::make_unique<RealtimeWaitLog>();
  const RealtimeViolations seen = probeWhileChanging(
      block, int(programs.size()),
      [&](int step) {
        EXPECT_EQ(effect->setParamNormalized(zan::CAudioWrapperVST3::kProgramParamTag,
                                             double(programs[size_t(step)]) / 17.0),
                  kResultOk);
        for (int32 p = 0; p < params; ++p)
          effect->setParamNormalized(ParamID(p), std::uniform_real_distribution<double>(0.0, 1.0)(values));
        pump(20);
      },
      waits.get());

  EXPECT_EQ(seen.allocations, 0);
  EXPECT_EQ(seen.io, 0);
  expectOnlyAudioThreadLocks(seen, "editor open, automation and program switches");
  const std::vector<std::string> names = lockNames(seen);
  EXPECT_NE(std::find(names.begin(), names.end(), "parameter mutex"), names.end()) << "the automation was applied";

  // How long the audio thread waited for a parameter while the editor's
  // messages were built under it: a figure to read, not a limit (the
  // machine's load decides it as much as the code).
  const RealtimeWaitFigures wait = waitFigures(seen, *waits, "parameter mutex");
  EXPECT_GT(wait.count, 0);
  std::printf("parameter lock waits on the audio thread: %lld, longest %.1f us, 99.9th percentile %.1f us, "
              "%lld of 10 us or more\n",
              static_cast<long long>(wait.count), double(wait.longestNs) / 1000.0, double(wait.p999Ns) / 1000.0,
              static_cast<long long>(wait.over10us));
  RecordProperty("param_lock_waits", std::to_string(wait.count));
  RecordProperty("param_lock_wait_longest_us", std::to_string(double(wait.longestNs) / 1000.0));
  RecordProperty("param_lock_wait_p999_us", std::to_string(double(wait.p999Ns) / 1000.0));
  RecordProperty("param_lock_waits_over_10us", std::to_string(wait.over10us));
}

} // namespace
} // namespace zantest
