// The reverberation module on the audio thread while another thread changes
// its parameters through the change queue: a stacked module under changes of
// pre-delay, space, time, width and the damping corners, and a module whose
// operator count is swept through its range. Once the first block has made
// the children and the lines, nothing comes from the system, no mutex is
// waited on and nothing is written.

#include "Sources/Audio/Graph/AudioProcess.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "tests/audio/RealtimeProbe.h"
#include "tests/audio/RealtimeProducer.h"
#include "tests/audio/ReverbTestUtil.h"

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zantest {
namespace {

class RealtimeReverbGraph : public GraphWorld
{
protected:
  // One block of n samples as the wrapper runs it: the change queue taken
  // and applied, the input fed with impulses every period samples (the right
  // lane at `right` of the left one's height), the graph run; returns the
  // left output's last sample.
  double runBlock(uint32_t n, uint64_t period, double right)
  {
    zan::CAudioParamChangeList* list;
    {
      zan::CUnfairLockGuard spin(env->lock);
      list = collector->takeAudioQueue();
    }
    zan::CAudioParamCollector::applyAudioChanges(list);
    zan::CAudioParamChangeList::destroy(list);
    input->feed(n, [&](uint32_t r, uint32_t i) { return (blocks * n + i) % period == 0 ? 1.0 - right * r : 0.0; });
    graph->process();
    double last = 0.0;
    if (reader->collectInputs()) {
      last = reader->inputLane(0, 0)[n - 1];
      reader->releaseInputs();
    }
    ++blocks;
    return last;
  }

  uint64_t blocks = 0;
};

TEST_F(RealtimeReverbGraph, StackedReverbInAContainerUnderParameterChanges)
{
  zan::CObject* box = addDef(root, "audio:process-def", "box", {{"is-auto-links", "true"}});
  zan::CObject* rev = reverbDef(box, "rev", {{"op-count", "24"}});
  ASSERT_EQ(firstLine(rev->setAttribute("is-stacked", "true", false)), "");
  ASSERT_EQ(initTree(box), "");
  ASSERT_EQ(build(box, "plugin.box", {0, 1}, 48000.0), "");

  std::vector<std::pair<zan::CAudioParam*, std::pair<double, double>>> params;
  double last = 0;
  auto run = [&] { last += runBlock(256, 4801, 0.5); };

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

  std::mt19937 random(1234);
  RealtimeProducer producer(1 << 22, [&](int i) {
    auto& p = params[size_t(i) % params.size()];
    const double v = std::uniform_real_distribution<double>(p.second.first, p.second.second)(random);
    p.first->setValue(0, nullptr, nullptr, v);
    return true;
  });

  ASSERT_TRUE(producer.stepUntilProduced(50, run, "blocks before the probe"));
  const int producedBefore = producer.produced();
  RealtimeProbe probe;
  // On a busy machine the producer may lag: run on until it made some
  // changes, within a bound.
  for (int i = 0; i < 2000 || (producer.produced() < producedBefore + 200 && i < 400000); ++i)
    run();
  const RealtimeViolations seen = probe.stop();
  producer.stop();

  expectNoViolations(seen, "a stacked reverberation module under automation");
  EXPECT_GE(producer.produced(), producedBefore + 200) << "the changes kept coming";
  EXPECT_TRUE(std::isfinite(last));
}

} // namespace
} // namespace zantest

namespace zantest {
namespace {

// The operator count swept over its whole range and back, one step at a
// time, by another thread while blocks run: every line added or taken
// away, every ring grown or shrunk, comes from memory the changing thread
// made before the change reached the blocks.
TEST_F(RealtimeReverbGraph, OperatorCountSweepTakesNothingFromTheSystem)
{
  struct Case
  {
    double rate;
    uint32_t block;
  };
  int made = 0;
  for (const Case& c : {Case{44100.0, 32}, Case{44100.0, 256}, Case{96000.0, 32}, Case{96000.0, 256}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, blocks of " << c.block);
    const std::string box = "sweep" + std::to_string(made++);
    zan::CObject* def = addDef(root, "audio:process-def", box.c_str(), {{"is-auto-links", "true"}});
    reverbDef(def, "rev", {{"op-count", "3"}});
    ASSERT_EQ(initTree(def), "");
    ASSERT_EQ(build(def, ("plugin." + box).c_str(), {0, 1}, c.rate), "");
    {
      zan::CUnfairLockGuard spin(env->lock);
      env->processingActive = true;
    }
    auto run = [&] { (void)runBlock(c.block, 997, 1.0); };
    run(); // makes the children and the lines
    zan::CAudioParam* count = collector->findParam(("plugin." + box + ".rev.op-count").c_str());
    ASSERT_NE(count->getInfo(), nullptr);
    auto* container = static_cast<zan::CAudioProcess*>(graph.get());
    auto* reverb = dynamic_cast<zan::CModBrReverb*>(container->findChild("rev")->process);
    ASSERT_NE(reverb, nullptr);

    std::vector<int> sweep;
    for (int n = 4; n <= 60; ++n)
      sweep.push_back(n);
    for (int n = 59; n >= 3; --n)
      sweep.push_back(n);
    const RealtimeViolations seen = probeWhileChanging(
        run, int(sweep.size()), [&](int step) { count->setValue(0, nullptr, nullptr, double(sweep[size_t(step)])); });
    expectNoViolations(seen, "operator count sweep");
    EXPECT_EQ(reverb->operatorCount(), 3);
    EXPECT_EQ(reverb->blockReserve().misses(), 0);
    EXPECT_EQ(reverb->lineCount() + reverb->spareLineCount(), 120) << "lines made once, for the range";
  }
}

} // namespace
} // namespace zantest
