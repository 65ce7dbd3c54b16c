// The equaliser's bands on the audio thread: once the first prepare has
// built their sections, filtering, value updates (each regenerating the
// sections and starting or queuing a fade), the fades themselves and type
// changes take nothing from the system allocator, wait on no mutex and do no
// I/O. Values change between probed stretches, as another thread changes
// them.

#include "Sources/Audio/Params/AudioParamCollector.h"
#include "tests/audio/EqualiserTestUtil.h"
#include "tests/audio/RealtimeProbe.h"
#include "tests/audio/TerminalTestUtil.h"

#include <string>
#include <vector>

namespace zantest {
namespace {

class RealtimeFilterIIR : public TerminalWorld
{
};

TEST_F(RealtimeFilterIIR, FilteringFadesUpdatesAndTypeChangesTakeNothingFromTheSystem)
{
  ASSERT_EQ(addEqualiserGenerators(shared), "");
  struct Band
  {
    zan::CAudioProcessBase* process;
    zan::CAudioProcessLink* in;
    TestLeaf* out;
    std::string name;
  };
  // Every type that makes a section: Peaking, the shelves and the passes.
  std::vector<Band> bands;
  for (int type = 1; type <= 5; ++type) {
    const std::string name = "band" + std::to_string(type), index = std::to_string(type);
    zan::CObject* def = definition("audio:modFilterIIR", name.c_str(), {{"gen-array", kEqualiserArray}});
    param(def, 0, "index", index.c_str());
    param(def, 1, "freq", "641");
    param(def, 2, "gain", "2");
    param(def, 3, "bw", "2.62");
    Band b{create(def, ("plugin." + name).c_str()), nullptr, nullptr, "plugin." + name + "."};
    b.in = b.process->addInputLink(0, 0);
    setLanes(b.in, {{0}}, 48000.0);
    b.out = reader(b.process);
    bands.push_back(b);
  }
  auto block = [&](uint32_t n) {
    runSubBlock();
    for (Band& b : bands) {
      feedLink(b.in, pool, n, [](uint32_t, uint32_t i) { return double(i % 7) - 3; });
      b.process->process();
      if (b.out->collectInputs())
        b.out->releaseInputs();
    }
  };
  auto change = [&](const char* what, double value) {
    for (Band& b : bands)
      collector->findParam((b.name + what).c_str())->setValue(0, nullptr, nullptr, value);
  };
  // Warm-up: the first prepare builds the sections, then one fade so every
  // pool list is stocked.
  block(256);
  change("freq", 700);
  for (int i = 0; i < 8; ++i)
    block(256);

  const char* const names[] = {"freq", "gain", "bw"};
  const double values[][2] = {{900, 3300}, {0.5, 4}, {1, 4.82}};
  RealtimeViolations total;
  // Round 0 stocks the pool's lists for every block size; it is not probed.
  for (int round = 0; round < 18; ++round) {
    const int which = round % 3;
    change(names[which], values[which][round % 2] + 0.01 * round);
    // Every other round the bands also swap types, which rebuilds their
    // sections from the pool.
    if (round % 2)
      for (size_t k = 0; k < bands.size(); ++k)
        collector->findParam((bands[k].name + "index").c_str())
            ->setValue(0, nullptr, nullptr, double(1 + (k + size_t(round)) % 5));
    RealtimeProbe probe;
    for (uint32_t n : {256u, 1u, 64u, 512u, 33u})
      block(n);
    const RealtimeViolations v = probe.stop();
    // A second change while the fade runs: queued until it ends.
    change(names[(which + 1) % 3], values[(which + 1) % 3][(round + 1) % 2]);
    RealtimeProbe during;
    for (int i = 0; i < 12; ++i)
      block(128);
    const RealtimeViolations w = during.stop();
    if (round == 0)
      continue;
    total.allocations += v.allocations + w.allocations;
    total.waits += v.waits + w.waits;
    total.io += v.io + w.io;
  }
  expectNoViolations(total, "equaliser bands");
}

} // namespace
} // namespace zantest
