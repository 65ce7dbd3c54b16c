// A stacked reverberation module inside a container on the audio thread,
// while another thread keeps changing pre-delay, space, time, width and the
// damping corners within their ranges through the change queue: once the
// first block has made the children and filled the rings, nothing comes from
// the system, no mutex is waited on and nothing is written.

#include "Sources/Audio/Graph/AudioProcess.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "tests/audio/RealtimeProbe.h"
#include "tests/audio/ReverbTestUtil.h"

#include <atomic>
#include <random>
#include <thread>

namespace zantest {
namespace {

using RealtimeReverbGraph = GraphWorld;

TEST_F(RealtimeReverbGraph, StackedReverbInAContainerUnderParameterChanges)
{
  zan::CObject* box = addDef(root, "audio:process-def", "box", {{"is-auto-links", "true"}});
  zan::CObject* rev = reverbDef(box, "rev", {{"op-count", "24"}});
  ASSERT_EQ(firstLine(rev->setAttribute("is-stacked", "true", false)), "");
  ASSERT_EQ(initTree(box), "");
  ASSERT_EQ(build(box, "plugin.box", {0, 1}, 48000.0), "");

  std::vector<std::pair<zan::CAudioParam*, std::pair<double, double>>> params;
  std::atomic<bool> stop{false};
  std::atomic<int> produced{0};
  double last = 0;
  uint64_t blocks = 0;
  auto run = [&] {
    zan::CAudioParamChangeList* list;
    {
      zan::CUnfairLockGuard spin(env->lock);
      list = collector->takeAudioQueue();
    }
    zan::CAudioParamCollector::applyAudioChanges(list);
    zan::CAudioParamChangeList::destroy(list);
    input->feed(256, [&](uint32_t r, uint32_t i) { return (blocks * 256 + i) % 4801 == 0 ? 1.0 - 0.5 * r : 0.0; });
    graph->process();
    if (reader->collectInputs()) {
      last += reader->inputLane(0, 0)[255];
      reader->releaseInputs();
    }
    ++blocks;
  };

  // The first block makes the children and fills the rings.
  run();
  auto* container = static_cast<zan::CAudioProcess*>(graph.get());
  ASSERT_NE(container->findChild("rev")->process, nullptr);
  const char* const automated[] = {"pre-delay", "space", "time", "width", "damp-lo", "damp-hi"};
  for (const char* name : automated)
    for (const ReverbParam& p : kReverbParams)
      if (std::string(p.name) == name)
        params.push_back({collector->findParam((std::string("plugin.box.rev.") + name).c_str()),
                          {zan::parseDouble(p.low), zan::parseDouble(p.high)}});
  for (const auto& p : params)
    ASSERT_NE(p.first->getInfo(), nullptr);
  {
    zan::CUnfairLockGuard spin(env->lock);
    env->processingActive = true;
  }

  std::thread producer([&] {
    std::mt19937 random(1234);
    for (int i = 1; !stop.load(std::memory_order_relaxed); ++i) {
      auto& p = params[size_t(i) % params.size()];
      const double v = std::uniform_real_distribution<double>(p.second.first, p.second.second)(random);
      p.first->setValue(0, nullptr, nullptr, v);
      produced.store(i, std::memory_order_release);
      std::this_thread::yield();
    }
  });

  while (produced.load(std::memory_order_acquire) < 50)
    run();
  const int producedBefore = produced.load(std::memory_order_acquire);
  RealtimeProbe probe;
  // On a busy machine the producer may lag: run on until it made some
  // changes, within a bound.
  for (int i = 0; i < 2000 || (produced.load(std::memory_order_acquire) < producedBefore + 200 && i < 400000); ++i)
    run();
  const RealtimeViolations seen = probe.stop();
  stop = true;
  producer.join();

  expectNoViolations(seen, "a stacked reverberation module under automation");
  EXPECT_GE(produced.load(), producedBefore + 200) << "the changes kept coming";
  EXPECT_TRUE(std::isfinite(last));
}

} // namespace
} // namespace zantest
