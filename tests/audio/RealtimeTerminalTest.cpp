// Blocks of a smoothly updated stereo terminal on the audio thread: after the
// first prepare, parameter changes start crossfades (and changes during a
// fade wait for its end) without taking memory from the system, waiting on
// a mutex or doing I/O. Parameter changes are made between probed stretches,
// as another thread would make them.

#include "Sources/Audio/Graph/AudioProcessTerminal.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Processes/ModDiffusor.h"
#include "tests/audio/PoolDrain.h"
#include "tests/audio/RealtimeProbe.h"
#include "tests/audio/TerminalTestUtil.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zantest {
namespace {

class RealtimeTerminal : public TerminalWorld
{
protected:
  // A smooth stereo terminal of type with parameters `names` (indexes 0 on,
  // all 1 at first) of which names[changing] changes between probed
  // stretches.
  void run(const char* type, const std::vector<const char*>& names, size_t changing)
  {
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(kScaleTypes)), "");
    zan::CObject* def = definition(type, "mod", {{"xfade-length", "0.003"}, {"is-smooth-update", "true"}});
    for (size_t i = 0; i < names.size(); ++i)
      param(def, int32_t(i), names[i], i == changing ? "1" : "0.5");
    zan::CAudioProcessBase* terminal = create(def, "plugin.mod");
    const char* name = names[changing];
    zan::CAudioProcessLink* input = terminal->addInputLink(0, 0);
    setLanes(input, {{0}, {1}}, 44100.0);
    TestLeaf* out = reader(terminal);
    zan::CAudioParam* changed = collector->findParam((std::string("plugin.mod.") + name).c_str());

    auto block = [&](uint32_t n) {
      runSubBlock();
      feedLink(input, pool, n, [](uint32_t r, uint32_t i) { return double(r + 1) * double(i % 7); });
      terminal->process();
      if (out->collectInputs())
        out->releaseInputs();
    };
    // Warm-up: the first prepare, then one fade so every pool list is stocked.
    block(256);
    changed->setValue(0, nullptr, nullptr, 0.5);
    for (int i = 0; i < 8; ++i)
      block(256);

    RealtimeViolations total;
    // Round 0 stocks the pool's lists for every block size; it is not probed.
    for (int round = 0; round < 20; ++round) {
      // Values alternate across 0.5, so switches flip too.
      changed->setValue(0, nullptr, nullptr, round % 2 ? 0.25 : 0.75 + 0.01 * round);
      RealtimeProbe probe;
      const uint32_t sizes[] = {256, 1, 64, 512, 33};
      for (uint32_t n : sizes)
        block(n);
      const RealtimeViolations v = probe.stop();
      const int counted = round > 0 ? 1 : 0;
      total.allocations += counted * v.allocations;
      total.waits += counted * v.waits;
      total.io += counted * v.io;
      // A second change while this fade runs: it waits for the fade's end.
      changed->setValue(0, nullptr, nullptr, round % 2 ? 1.0 : 0.0);
      RealtimeProbe during;
      for (int i = 0; i < 6; ++i)
        block(128);
      const RealtimeViolations w = during.stop();
      total.allocations += counted * w.allocations;
      total.waits += counted * w.waits;
      total.io += counted * w.io;
    }
    expectNoViolations(total, type);
  }
};

TEST_F(RealtimeTerminal, CrossfadesAfterTheFirstPrepareTakeNothingFromTheSystem)
{
  run("test:scale-def", {"level"}, 0);
}

TEST_F(RealtimeTerminal, GainFadesBetweenPassingAndMuteNoise)
{
  run("audio:modGain", {"gain", "mute", "phase-invert"}, 1);
}

TEST_F(RealtimeTerminal, BypassFadesBetweenItsInputAndSilence)
{
  run("audio:modBypass", {"enable", "group-solo"}, 0);
}

// The impulse is rebuilt on the audio thread when a fade starts: its
// scratch buffers come from the pool and the spare's convolver and FFT
// setups were taken when the layout was set.
TEST_F(RealtimeTerminal, DiffusorRebuildsAndFadesWithoutTheSystem)
{
  run("audio:modDiffusor", {"band-count", "freqs", "bw", "gain", "time", "type", "seed", "drymix", "channelseed", "rnd"},
      6);
}

// A change that lengthens the impulse past every earlier one, as the product
// runs the diffusor (its own fade, no spare instance), while another thread
// holds every free block of the framework pool's class of the stages' node
// records: the look-ahead supplied the records with the buffers, so the
// incoming convolvers' new stages take none from the system.
TEST_F(RealtimeTerminal, DiffusorLengthensItsImpulseWithTheNodeClassDrained)
{
  zan::CObject* def = definition("audio:modDiffusor", "mod", {{"xfade-length", "0.003"}});
  const std::vector<std::pair<const char*, const char*>> values = {
      {"band-count", "2"}, {"freqs", "500,3000"}, {"bw", "1"}, {"gain", "1"},   {"time", "0.004,0.006"},
      {"type", "2"},       {"seed", "5000"},      {"drymix", "0"}, {"channelseed", "0"}, {"rnd", "0"}};
  for (size_t i = 0; i < values.size(); ++i)
    param(def, int32_t(i), values[i].first, values[i].second, {{"use-all-elements", "true"}});
  zan::CAudioProcessBase* d = create(def, "plugin.mod");
  zan::CAudioProcessLink* input = d->addInputLink(0, 0);
  setLanes(input, {{0}, {1}}, 44100.0);
  TestLeaf* out = reader(d);
  auto block = [&] {
    runSubBlock();
    feedLink(input, pool, 256, [](uint32_t r, uint32_t i) { return double(r + 1) * double(i % 7); });
    d->process();
    if (out->collectInputs())
      out->releaseInputs();
  };
  // A first change of the same length stocks the graph's pool for a fade.
  block();
  collector->findParam("plugin.mod.seed")->setValue(0, nullptr, nullptr, 1234.0);
  for (int i = 0; i < 16; ++i)
    block();
  auto* terminal = dynamic_cast<zan::CAudioProcessTerminalBase*>(d);
  ASSERT_NE(terminal, nullptr);
  ASSERT_EQ(terminal->recordCount(), 2);
  auto longest = [&] {
    int32_t length = 0;
    for (int32_t r = 0; r < terminal->recordCount(); ++r)
      if (auto* module = dynamic_cast<zan::CModDiffusorModule*>(terminal->record(r).current))
        length = std::max(length, module->impulseLength());
    return length;
  };
  const int32_t before = longest();

  // The look-ahead runs here, on the changing thread.
  collector->findParam("plugin.mod.time")->setValue(0, nullptr, nullptr, 0.3);
  PoolClassDrain nodes(zan::CAudioBufferPool::kRecordBytes);
  nodes.drain();
  RealtimeProbe probe;
  // The change's fade waits until the new impulse's history is whole.
  for (int i = 0; i < 64; ++i)
    block();
  const RealtimeViolations v = probe.stop();
  EXPECT_GT(longest(), 10 * before) << "the longer impulse is in place";
  expectNoViolations(v, "a diffusor lengthening its impulse");
  const std::vector<std::string> locks = lockNames(v);
  EXPECT_TRUE(std::find(locks.begin(), locks.end(), "memory pool refill spin lock") == locks.end())
      << "the class of the stages' nodes was refilled from the system";
}

} // namespace
} // namespace zantest
