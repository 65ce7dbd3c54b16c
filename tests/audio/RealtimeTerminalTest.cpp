// Blocks of a smoothly updated stereo terminal on the audio thread: after the
// first prepare, parameter changes start crossfades (and changes during a
// fade wait for its end, or are made by a reset) without taking memory from
// the system, waiting on a mutex or doing I/O. Parameter changes are made between probed stretches,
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
    auto* faded = dynamic_cast<zan::CAudioProcessTerminalBase*>(terminal);
    ASSERT_NE(faded, nullptr);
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
      // Once more a change waiting for a fade, and a reset (some hosts reset
      // on the audio thread), which makes it at once.
      changed->setValue(0, nullptr, nullptr, round % 2 ? 0.75 : 0.25);
      block(64);
      changed->setValue(0, nullptr, nullptr, round % 2 ? 0.0 : 1.0);
      block(64);
      for (int32_t r = 0; r < faded->recordCount(); ++r)
        ASSERT_EQ(faded->record(r).prepareAgain, 1) << type << ", round " << round;
      RealtimeProbe resetting;
      terminal->reset();
      block(64);
      const RealtimeViolations x = resetting.stop();
      total.allocations += counted * x.allocations;
      total.waits += counted * x.waits;
      total.io += counted * x.io;
    }
    expectNoViolations(total, type);
  }

  // A diffusor as the product runs it (its own fade, no spare instance) on
  // two lanes at rate, its pools stocked for a fade by a first change of the
  // same impulse length.
  void startDiffusor(double rate)
  {
    zan::CObject* def = definition("audio:modDiffusor", "mod", {{"xfade-length", "0.003"}});
    const std::vector<std::pair<const char*, const char*>> values = {
        {"band-count", "2"}, {"freqs", "500,3000"}, {"bw", "1"}, {"gain", "1"},   {"time", "0.004,0.006"},
        {"type", "2"},       {"seed", "5000"},      {"drymix", "0"}, {"channelseed", "0"}, {"rnd", "0"}};
    for (size_t i = 0; i < values.size(); ++i)
      param(def, int32_t(i), values[i].first, values[i].second, {{"use-all-elements", "true"}});
    mDiffusor = create(def, "plugin.mod");
    mInput = mDiffusor->addInputLink(0, 0);
    setLanes(mInput, {{0}, {1}}, rate);
    mOut = reader(mDiffusor);
    diffusorBlock();
    setDiffusor("seed", 1234.0);
    for (int i = 0; i < 16; ++i)
      diffusorBlock();
    mDiffusorTerminal = dynamic_cast<zan::CAudioProcessTerminalBase*>(mDiffusor);
    ASSERT_NE(mDiffusorTerminal, nullptr);
    ASSERT_EQ(mDiffusorTerminal->recordCount(), 2);
  }
  void diffusorBlock()
  {
    runSubBlock();
    feedLink(mInput, pool, 256, [](uint32_t r, uint32_t i) { return double(r + 1) * double(i % 7); });
    mDiffusor->process();
    if (mOut->collectInputs())
      mOut->releaseInputs();
  }
  // The look-ahead runs in here, on the changing thread.
  void setDiffusor(const char* name, double value)
  {
    collector->findParam((std::string("plugin.mod.") + name).c_str())->setValue(0, nullptr, nullptr, value);
  }
  int32_t longestImpulse() const
  {
    int32_t length = 0;
    for (int32_t r = 0; r < mDiffusorTerminal->recordCount(); ++r)
      if (auto* module = dynamic_cast<zan::CModDiffusorModule*>(mDiffusorTerminal->record(r).current))
        length = std::max(length, module->impulseLength());
    return length;
  }

  zan::CAudioProcessBase* mDiffusor = nullptr;
  zan::CAudioProcessLink* mInput = nullptr;
  TestLeaf* mOut = nullptr;
  zan::CAudioProcessTerminalBase* mDiffusorTerminal = nullptr;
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

bool refilled(const RealtimeViolations& v)
{
  const std::vector<std::string> locks = lockNames(v);
  return std::find(locks.begin(), locks.end(), "memory pool refill spin lock") != locks.end();
}

// A change that lengthens the impulse past every earlier one while another
// thread holds every free block of the framework pool's class of the stages'
// node records: the look-ahead supplied the records with the buffers, so the
// incoming convolvers' new stages take none from the system.
TEST_F(RealtimeTerminal, DiffusorLengthensItsImpulseWithTheNodeClassDrained)
{
  ASSERT_NO_FATAL_FAILURE(startDiffusor(44100.0));
  const int32_t before = longestImpulse();
  setDiffusor("time", 0.3);
  PoolClassDrain nodes(zan::CAudioBufferPool::kRecordBytes);
  nodes.drain();
  RealtimeProbe probe;
  // The change's fade waits until the new impulse's history is whole.
  for (int i = 0; i < 64; ++i)
    diffusorBlock();
  const RealtimeViolations v = probe.stop();
  EXPECT_GT(longestImpulse(), 10 * before) << "the longer impulse is in place";
  expectNoViolations(v, "a diffusor lengthening its impulse");
  EXPECT_FALSE(refilled(v)) << "the class of the stages' nodes was refilled from the system";
}

// A band at the lowest frequency and narrowest bandwidth rings for seconds
// (trimmed where it falls below -140 dB, short of the cap) at the highest rate
// the wrapper is tested at: the incoming convolvers' last stages take
// hundreds of their largest buffers (128 KiB) at the change, every one of
// them from the look-ahead's supply.
TEST_F(RealtimeTerminal, DiffusorGrowsItsImpulseToSecondsAtTheHighestRateWithTheNodeClassDrained)
{
  constexpr double kRate = 384000.0;
  ASSERT_NO_FATAL_FAILURE(startDiffusor(kRate));
  const int32_t before = longestImpulse();
  ASSERT_LT(before, 65536) << "the first impulse has no stage of the largest buffers";
  setDiffusor("freqs", 20.0);
  setDiffusor("bw", 0.01);
  PoolClassDrain nodes(zan::CAudioBufferPool::kRecordBytes);
  nodes.drain();
  RealtimeProbe probe;
  // Bounded: the fade ends once the new impulse's history is whole.
  const int32_t cap = int32_t(zan::CModDiffusorModule::kMaxImpulseSeconds * kRate);
  for (int i = 0; i < cap / 256 + 64 && longestImpulse() == before; ++i)
    diffusorBlock();
  const RealtimeViolations v = probe.stop();
  EXPECT_GT(longestImpulse(), cap / 2) << "the impulse of seconds is in place";
  expectNoViolations(v, "a diffusor growing its impulse to seconds");
  EXPECT_FALSE(refilled(v)) << "the class of the stages' nodes was refilled from the system";
}

} // namespace
} // namespace zantest
