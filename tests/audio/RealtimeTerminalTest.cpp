// Blocks of a smoothly updated stereo terminal on the audio thread: after the
// first prepare, parameter changes start crossfades (and changes during a
// fade wait for its end) without taking memory from the system, waiting on
// a mutex or doing I/O. Parameter changes are made between probed stretches,
// as another thread would make them.

#include "Sources/Audio/Graph/AudioProcessTerminal.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "tests/audio/RealtimeProbe.h"
#include "tests/audio/TerminalTestUtil.h"

namespace zantest {
namespace {

using RealtimeTerminal = TerminalWorld;

TEST_F(RealtimeTerminal, CrossfadesAfterTheFirstPrepareTakeNothingFromTheSystem)
{
  ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(kScaleTypes)), "");
  zan::CObject* def = definition("test:scale-def", "scale", {{"xfade-length", "0.003"}, {"is-smooth-update", "true"}});
  param(def, 0, "level", "1");
  zan::CAudioProcessBase* terminal = create(def, "plugin.scale");
  zan::CAudioProcessLink* input = terminal->addInputLink(0, 0);
  setLanes(input, {{0}, {1}}, 44100.0);
  TestLeaf* out = reader(terminal);
  zan::CAudioParam* level = collector->findParam("plugin.scale.level");

  auto block = [&](uint32_t n) {
    runSubBlock();
    feedLink(input, pool, n, [](uint32_t r, uint32_t i) { return double(r + 1) * double(i % 7); });
    terminal->process();
    if (out->collectInputs())
      out->releaseInputs();
  };
  // Warm-up: the first prepare, then one fade so every pool list is stocked.
  block(256);
  level->setValue(0, nullptr, nullptr, 0.5);
  for (int i = 0; i < 8; ++i)
    block(256);

  RealtimeViolations total;
  // Round 0 stocks the pool's lists for every block size; it is not probed.
  for (int round = 0; round < 20; ++round) {
    level->setValue(0, nullptr, nullptr, 0.25 + 0.01 * round); // not on the audio thread's account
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
    level->setValue(0, nullptr, nullptr, 0.75);
    RealtimeProbe during;
    for (int i = 0; i < 6; ++i)
      block(128);
    const RealtimeViolations w = during.stop();
    total.allocations += counted * w.allocations;
    total.waits += counted * w.waits;
    total.io += counted * w.io;
  }
  expectNoViolations(total, "terminal blocks with crossfades");
}

} // namespace
} // namespace zantest
