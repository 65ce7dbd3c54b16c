// The utility processes: gain (pass-through tolerance, scaling, phase
// inversion, mute noise), bypass (main, dry, silence, solo), dual mono
// (mapping, doubling, swap), node, output stage latency and the two
// pass-through definitions.

#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Processes/ModBypass.h"
#include "Sources/Audio/Processes/ModDualMono.h"
#include "Sources/Audio/Processes/ModGain.h"
#include "Sources/Audio/Processes/ModOutput.h"
#include "tests/audio/TerminalTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zantest {
namespace {

constexpr double kNoiseLow = -2.2737367544323206e-13;
constexpr double kNoiseHigh = 2.2736673654932815e-13;

void expectNoise(const std::vector<double>& samples, const std::string& what)
{
  bool allZero = true;
  for (double v : samples) {
    EXPECT_GE(v, kNoiseLow) << what;
    EXPECT_LE(v, kNoiseHigh) << what;
    allZero = allZero && v == 0.0;
  }
  EXPECT_FALSE(allZero) << what << ": silence is noise, not zeros";
}

class UtilityTest : public TerminalWorld
{
protected:
  // Feeds lane r the value (r + 1) * (i + 1) + offset; returns the buffers.
  std::vector<const double*> feed(zan::CAudioProcessLink* link, uint32_t n, double offset = 0.0)
  {
    feedLink(link, pool, n, [offset](uint32_t r, uint32_t i) { return double(r + 1) * double(i + 1) + offset; });
    std::vector<const double*> buffers;
    for (uint32_t r = 0; r < link->channelCount(); ++r)
      buffers.push_back(link->record(r).buffer);
    return buffers;
  }
};

TEST_F(UtilityTest, GainPassesScalesInvertsOrMutes)
{
  const double ulp = std::ldexp(1.0, -52);
  enum Result { kPass, kScale, kMute };
  const struct
  {
    double gain, mute, invert;
    Result result;
    double factor;
  } cases[] = {
      {1.0, 0, 0, kPass, 1.0},
      {1.0 + ulp, 0, 0, kPass, 1.0},
      {1.0 + 2 * ulp, 0, 0, kPass, 1.0},
      {1.0 + 3 * ulp, 0, 0, kScale, 1.0 + 3 * ulp},
      {1.0, 0, 1, kScale, -1.0},
      {0.5, 0, 0, kScale, 0.5},
      {0.5, 0, 1, kScale, -0.5},
      {1.0, 1, 0, kMute, 0.0},
      {4.0, 1, 1, kMute, 0.0},
  };
  int index = 0;
  for (const auto& c : cases) {
    const std::string name = "gain" + std::to_string(index++);
    SCOPED_TRACE(name);
    zan::CObject* def = definition("audio:modGain", name.c_str());
    param(def, 0, "gain", "1");
    param(def, 1, "mute", "0");
    param(def, 2, "phase-invert", "0");
    zan::CAudioProcessBase* gain = create(def, ("plugin." + name).c_str());
    setParam(("plugin." + name + ".gain").c_str(), c.gain);
    setParam(("plugin." + name + ".mute").c_str(), c.mute);
    setParam(("plugin." + name + ".phase-invert").c_str(), c.invert);
    zan::CAudioProcessLink* in = gain->addInputLink(0, 0);
    setLanes(in, {{0}, {1}}, 44100.0);
    TestLeaf* out = reader(gain);
    for (int block = 0; block < 2; ++block) {
      const std::vector<const double*> inputs = feed(in, 16);
      gain->process();
      const ReadBlock r = readBlock(out);
      ASSERT_EQ(r.lanes.size(), 2u);
      for (uint32_t ch = 0; ch < 2; ++ch) {
        if (c.result == kPass) {
          EXPECT_EQ(r.buffers[ch], inputs[ch]) << "the input buffer itself";
          continue;
        }
        EXPECT_NE(r.buffers[ch], inputs[ch]) << "a new buffer";
        if (c.result == kMute) {
          expectNoise(r.lanes[ch], "mute");
          continue;
        }
        for (uint32_t i = 0; i < 16; ++i)
          EXPECT_EQ(r.lanes[ch][i], double(ch + 1) * double(i + 1) * c.factor);
      }
    }
  }
}

class BypassTest : public UtilityTest
{
protected:
  // A bypass over main lanes 0 (group 0) and 1 (group 1), with dry lanes
  // `dryLanes` on port 1 when given.
  void make(const std::vector<LaneSpec>& dryLanes)
  {
    zan::CObject* def = definition("audio:modBypass", "bypass");
    param(def, 0, "enable", "0", {}, {{"is-single-group", "true"}}); // one value for both groups
    param(def, 1, "group-solo", "0;0", {{"use-all-groups", "true"}});
    bypass = create(def, "plugin.bypass");
    main = bypass->addInputLink(0, 0);
    setLanes(main, {{0, 0}, {1, 1}}, 44100.0);
    if (!dryLanes.empty()) {
      dry = bypass->addInputLink(1, 0);
      setLanes(dry, dryLanes, 44100.0);
    }
    out = reader(bypass);
  }

  enum Result { kMain, kDry, kSilence };

  // One block; checks lane ch of the output against what it should be, the
  // dry lane feeding it being dryLane.
  void expectBlock(const Result (&expected)[2], const int32_t (&dryLane)[2] = {0, 1})
  {
    const std::vector<const double*> mainBuffers = feed(main, 8);
    std::vector<const double*> dryBuffers;
    if (dry)
      dryBuffers = feed(dry, 8, 100.0);
    bypass->process();
    const ReadBlock r = readBlock(out);
    ASSERT_EQ(r.lanes.size(), 2u);
    for (int ch = 0; ch < 2; ++ch) {
      switch (expected[ch]) {
      case kMain:
        EXPECT_EQ(r.buffers[ch], mainBuffers[ch]) << ch;
        break;
      case kDry:
        EXPECT_EQ(r.buffers[ch], dryBuffers[dryLane[ch]]) << ch;
        break;
      case kSilence:
        expectNoise(r.lanes[ch], "lane " + std::to_string(ch));
        break;
      }
    }
  }

  zan::CAudioProcessBase* bypass = nullptr;
  zan::CAudioProcessLink* main = nullptr;
  zan::CAudioProcessLink* dry = nullptr;
  TestLeaf* out = nullptr;
};

TEST_F(BypassTest, EnableChoosesMainOrDryAndNothingOnPortOneIsSilence)
{
  make({{0, 0}, {1, 1}});
  expectBlock({kMain, kMain});
  setParam("plugin.bypass.enable", 1.0);
  expectBlock({kDry, kDry});
  setParam("plugin.bypass.enable", 0.0);
  expectBlock({kMain, kMain});
}

TEST_F(BypassTest, WithoutADrySignalEnableGivesSilence)
{
  make({});
  setParam("plugin.bypass.enable", 1.0);
  expectBlock({kSilence, kSilence});
}

TEST_F(BypassTest, ADryLaneMissingFromPortOneFallsBackToTheLastOfItsGroup)
{
  // Port 1 carries lanes 0 and 3 of group 0 and nothing of group 1.
  make({{0, 0}, {3, 0}});
  setParam("plugin.bypass.enable", 1.0);
  const Result expected[2] = {kDry, kSilence};
  expectBlock(expected, {0, 0});
}

TEST_F(BypassTest, AnotherGroupSoloedSilencesTheRestWhateverEnableHolds)
{
  make({{0, 0}, {1, 1}});
  for (double enable : {0.0, 1.0}) {
    SCOPED_TRACE(enable);
    setParam("plugin.bypass.enable", enable);
    const Result follows = enable >= 0.5 ? kDry : kMain;
    setParam("plugin.bypass.group-solo", 1.0, 1);
    expectBlock({kSilence, follows});
    setParam("plugin.bypass.group-solo", 1.0, 0); // both groups soloed
    expectBlock({follows, follows});
    setParam("plugin.bypass.group-solo", 0.0, 0); // none soloed
    setParam("plugin.bypass.group-solo", 0.0, 1);
    expectBlock({follows, follows});
  }
}

class DualMonoTest : public UtilityTest
{
protected:
  void make(const std::vector<LaneSpec>& lanes)
  {
    zan::CObject* def = definition("audio:modDualMono", "dm");
    param(def, 0, "lr-swap", "0");
    dm = create(def, "plugin.dm");
    in = dm->addInputLink(0, 0);
    setLanes(in, lanes, 44100.0);
    out = reader(dm);
  }

  // (id, input buffer index) per output channel.
  std::vector<std::pair<int32_t, int>> block()
  {
    const std::vector<const double*> buffers = feed(in, 4);
    dm->process();
    const ReadBlock r = readBlock(out);
    std::vector<std::pair<int32_t, int>> seen;
    for (size_t k = 0; k < r.ids.size(); ++k) {
      int from = -1;
      for (size_t b = 0; b < buffers.size(); ++b)
        if (r.buffers[k] == buffers[b])
          from = int(b);
      seen.emplace_back(r.ids[k], from);
    }
    return seen;
  }

  zan::CAudioProcessBase* dm = nullptr;
  zan::CAudioProcessLink* in = nullptr;
  TestLeaf* out = nullptr;
};

using Routing = std::vector<std::pair<int32_t, int>>;

TEST_F(DualMonoTest, StereoIsMappedStraightOrSwapped)
{
  make({{0}, {1}});
  EXPECT_EQ(block(), (Routing{{0, 0}, {1, 1}}));
  setParam("plugin.dm.lr-swap", 1.0);
  EXPECT_EQ(block(), (Routing{{0, 1}, {1, 0}})) << "id 0 carries the second lane";
  setParam("plugin.dm.lr-swap", 0.0);
  EXPECT_EQ(block(), (Routing{{0, 0}, {1, 1}}));
}

TEST_F(DualMonoTest, MonoLeavesAsTwoChannelsWithOrWithoutSwap)
{
  make({{0}});
  EXPECT_EQ(block(), (Routing{{0, 0}, {1, 0}}));
  setParam("plugin.dm.lr-swap", 1.0);
  EXPECT_EQ(block(), (Routing{{0, 0}, {1, 0}}));
}

TEST_F(UtilityTest, NodeSendsEachLaneWithItsGroupAndLatency)
{
  zan::CAudioProcessBase* node = create(definition("audio:modNode", "node"), "plugin.node");
  zan::CAudioProcessLink* in = node->addInputLink(0, 0);
  setLanes(in, {{0, 0, 0}, {1, 1, 0}, {5, 2, 0}}, 48000.0);
  TestLeaf* out = reader(node);
  const std::vector<const double*> buffers = feed(in, 4);
  node->process();
  const ReadBlock r = readBlock(out);
  EXPECT_EQ(r.ids, (std::vector<int32_t>{0, 1, 5}));
  EXPECT_EQ(r.buffers, buffers);
  EXPECT_EQ(out->port(0).slots[2].record.group, 2u);
}

TEST_F(UtilityTest, OutputStageSetsTheLatencyFromTheFirstBlockOn)
{
  zan::CAudioProcessBase* output = create(definition("audio:modOutput", "out"), "plugin.modOutput");
  EXPECT_NE(dynamic_cast<zan::CModOutput*>(output), nullptr);
  zan::CAudioProcessLink* in = output->addInputLink(0, 0);
  env->latency = 99;
  setLanes(in, {{0, 0, 12}, {1, 0, 40}}, 44100.0);
  feed(in, 4);
  readLanes(output); // the wrapper's read
  EXPECT_EQ(env->latency, 40u);
  setLanes(in, {{0, 0, 12}, {1, 0, 7}}, 44100.0);
  feed(in, 4);
  readLanes(output);
  EXPECT_EQ(env->latency, 12u) << "in the block in which it changes";
}

TEST_F(UtilityTest, AbsBiasAndSatThrustPassTheirInputThrough)
{
  for (const char* type : {"audio:modAbsBias", "audio:modSatThrust"}) {
    SCOPED_TRACE(type);
    const std::string name = std::string(type).substr(6);
    zan::CAudioProcessBase* p = create(definition(type, name.c_str()), ("plugin." + name).c_str());
    zan::CAudioProcessLink* in = p->addInputLink(0, 0);
    setLanes(in, {{0}, {1}}, 44100.0);
    TestLeaf* out = reader(p);
    const std::vector<const double*> buffers = feed(in, 4);
    p->process();
    EXPECT_EQ(readBlock(out).buffers, buffers);
  }
}

} // namespace
} // namespace zantest
