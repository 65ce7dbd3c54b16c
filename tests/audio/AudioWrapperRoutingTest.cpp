// The routing rewrite for the host's channel labels and the label import,
// on the state fixture (routing on, a default layout for two channels).

#include "tests/audio/WrapperStateTestUtil.h"
#include "tools/vst3host/ProcessBuffers.h"

#include <atomic>
#include <thread>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

using Numbers = std::vector<double>;
using Texts = std::vector<std::string>;

const Texts kDefaultGroups = {"1", "2", "3", "4", "5", "6", "7", "8"};
const Texts kStereoGroups = {"STEREO", "G-2", "G-3", "G-4", "G-5", "G-6", "G-7", "G-8"};

class RoutingTest : public zantest::StateWorld
{
protected:
  tresult arrange(zan::CAudioWrapperVST3* effect, std::vector<SpeakerArrangement> ins,
                  std::vector<SpeakerArrangement> outs)
  {
    return effect->setBusArrangements(ins.data(), int32(ins.size()), outs.data(), int32(outs.size()));
  }

  // Every routing parameter, one line each, for comparing whole layouts.
  std::vector<std::string> layout(zan::CAudioWrapperVST3* effect)
  {
    std::vector<std::string> out;
    for (const char* name : {"in-channel-names", "group-names"}) {
      std::string line = name;
      for (const std::string& t : texts(effect, (std::string("plugin.modMain.io-params.") + name).c_str()))
        line += " " + t;
      out.push_back(line);
    }
    for (const char* name : {"in-routing", "grouping", "out-routing", "ms-pairs", "sidechain", "sidechain-mute"}) {
      std::string line = name;
      for (double v : numbers(effect, (std::string("plugin.modMain.io-params.") + name).c_str()))
        line += " " + std::to_string(v);
      out.push_back(line);
    }
    return out;
  }

  Texts names(zan::CAudioWrapperVST3* e) { return texts(e, "plugin.modMain.io-params.in-channel-names"); }
  Texts groups(zan::CAudioWrapperVST3* e) { return texts(e, "plugin.modMain.io-params.group-names"); }
  Numbers in(zan::CAudioWrapperVST3* e) { return numbers(e, "plugin.modMain.io-params.in-routing"); }
  Numbers out(zan::CAudioWrapperVST3* e) { return numbers(e, "plugin.modMain.io-params.out-routing"); }
  Numbers grouping(zan::CAudioWrapperVST3* e) { return numbers(e, "plugin.modMain.io-params.grouping"); }
};

TEST_F(RoutingTest, ADefaultLayoutIsRefittedToTheLabels)
{
  zan::CAudioWrapperVST3* effect = makeEffect();
  EXPECT_EQ(names(effect), (Texts{"1", "2"}));
  EXPECT_EQ(arrange(effect, {0x3}, {0x3}), kResultTrue);
  EXPECT_EQ(names(effect), (Texts{"L", "R"}));
  EXPECT_EQ(groups(effect), kStereoGroups);
  EXPECT_EQ(in(effect), (Numbers{1, 2}));
  EXPECT_EQ(out(effect), (Numbers{1, 2}));
  EXPECT_EQ(grouping(effect), (Numbers{0, 0}));
  // The forced update writes outside any undo step.
  EXPECT_TRUE(history(effect).empty());

  // The rewritten layout is a default one again: mono follows.
  EXPECT_EQ(arrange(effect, {0x80000}, {0x3}), kResultTrue);
  EXPECT_EQ(names(effect).at(0), "M");
  EXPECT_EQ(groups(effect).at(0), "MONO");
  EXPECT_EQ(in(effect), (Numbers{1, 0}));
  EXPECT_EQ(out(effect), (Numbers{1, 0}));
  EXPECT_EQ(grouping(effect), (Numbers{0, 0}));
}

TEST_F(RoutingTest, AUsersOwnLayoutIsNeverTouched)
{
  struct Case
  {
    const char* name;
    void (*edit)(zan::CAudioWrapperVST3*);
    const char* midSide;
  };
  const std::vector<Case> cases = {
      {"own group name",
       [](zan::CAudioWrapperVST3* e) {
         setTexts(e, "plugin.modMain.io-params.group-names", {"Drums", "2", "3", "4", "5", "6", "7", "8"});
       },
       "false"},
      {"own second group name",
       [](zan::CAudioWrapperVST3* e) {
         setTexts(e, "plugin.modMain.io-params.group-names", {"1", "G-2", "G3", "4", "5", "6", "7", "Bass"});
       },
       "false"},
      {"swapped channels",
       [](zan::CAudioWrapperVST3* e) { setNumbers(e, "plugin.modMain.io-params.in-routing", {2, 1}); }, "false"},
      {"out-routing differs",
       [](zan::CAudioWrapperVST3* e) { setNumbers(e, "plugin.modMain.io-params.out-routing", {1, 0}); }, "false"},
      {"own grouping",
       [](zan::CAudioWrapperVST3* e) { setNumbers(e, "plugin.modMain.io-params.grouping", {0, 1}); }, "false"},
      {"mid-side pair",
       [](zan::CAudioWrapperVST3* e) { setNumbers(e, "plugin.modMain.io-params.ms-pairs", {1, 0}); }, "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setProject("use-mid-side", c.midSide);
    zan::CAudioWrapperVST3* effect = makeEffect();
    c.edit(effect);
    const std::vector<std::string> before = layout(effect);
    arrange(effect, {0x3}, {0x3});
    EXPECT_EQ(layout(effect), before);
  }
}

TEST_F(RoutingTest, WithoutRoutingOrLabelsNothingIsWritten)
{
  setProject("use-routing", "false");
  zan::CAudioWrapperVST3* effect = makeEffect();
  const std::vector<std::string> before = layout(effect);
  arrange(effect, {0x3}, {0x3});
  EXPECT_EQ(layout(effect), before);
  EXPECT_TRUE(effect->routingDirty);

  setProject("use-routing", "true");
  zan::CAudioWrapperVST3* fresh = makeEffect();
  // A forced update before any labels (as from the processing call) marks
  // the routing dirty and writes nothing.
  fresh->updateRoutingLabels(true, nullptr, nullptr);
  EXPECT_TRUE(fresh->routingDirty);
  EXPECT_EQ(layout(fresh), before);
}

TEST_F(RoutingTest, APresetLoadIsRefittedInsideItsOwnUndoStep)
{
  zan::CAudioWrapperVST3* source = makeEffect();
  setNumbers(source, "plugin.modMain.gain", {3.0, 1.0});
  const Bytes withDefaultRouting = saveState(source);

  // Without labels the state's layout stays as stored.
  zan::CAudioWrapperVST3* unlabelled = makeEffect();
  ASSERT_EQ(loadState(unlabelled, withDefaultRouting), kResultOk);
  EXPECT_EQ(names(unlabelled), (Texts{"1", "2"}));

  zan::CAudioWrapperVST3* effect = makeEffect();
  arrange(effect, {0x80000}, {0x3});
  EXPECT_EQ(groups(effect).at(0), "MONO");
  ASSERT_EQ(loadState(effect, withDefaultRouting), kResultOk);
  EXPECT_EQ(numbers(effect, "plugin.modMain.gain"), (Numbers{3.0, 1.0}));
  EXPECT_EQ(names(effect).at(0), "M");
  EXPECT_EQ(groups(effect).at(0), "MONO");
  EXPECT_EQ(in(effect), (Numbers{1, 0}));
  EXPECT_EQ(history(effect), Texts{"Fixture preset activate"});

  // Undo takes the state and its re-fitting back as one step.
  setNumbers(effect, "plugin.modMain.io-params.in-routing", {1, 2});
  setTexts(effect, "plugin.modMain.io-params.group-names", kDefaultGroups);
  effect->interfaceBase->setHistoryPos(1, false);
  effect->interfaceBase->setHistoryPos(0, false);
  EXPECT_EQ(numbers(effect, "plugin.modMain.gain"), (Numbers{0.0, -6.0}));
  effect->interfaceBase->setHistoryPos(1, false);
  EXPECT_EQ(groups(effect).at(0), "MONO");
  EXPECT_EQ(in(effect), (Numbers{1, 0}));
}

TEST_F(RoutingTest, ASideChainFollowsTheInputsAndIsAcceptedAgain)
{
  setProject("use-sidechain", "true");
  setProject("plugin-intchannel-count", "4");
  zan::CAudioWrapperVST3* effect = makeEffect();
  // A default layout for four channels.
  setTexts(effect, "plugin.modMain.io-params.in-channel-names", {"1", "2", "3", "4"});
  setNumbers(effect, "plugin.modMain.io-params.in-routing", {1, 2, 3, 4});
  setNumbers(effect, "plugin.modMain.io-params.out-routing", {1, 2, 3, 4});
  setNumbers(effect, "plugin.modMain.io-params.grouping", {0, 0, 0, 0});
  setNumbers(effect, "plugin.modMain.io-params.sidechain", {0, 1, 2, 3});
  setNumbers(effect, "plugin.modMain.io-params.sidechain-mute", {0, 0, 0, 0});

  EXPECT_EQ(arrange(effect, {0x3, 0x3}, {0x3}), kResultTrue);
  EXPECT_EQ(names(effect), (Texts{"L", "R", "L", "R"}));
  EXPECT_EQ(in(effect), (Numbers{1, 2, 3, 4}));
  EXPECT_EQ(out(effect), (Numbers{1, 2, 0, 0}));
  EXPECT_EQ(grouping(effect), (Numbers{0, 0, 0, 0}));
  EXPECT_EQ(numbers(effect, "plugin.modMain.io-params.sidechain"), (Numbers{2, 3, 2, 3}));
  EXPECT_EQ(numbers(effect, "plugin.modMain.io-params.sidechain-mute"), (Numbers{0, 0, 1, 1}));

  // That layout passes the default tests: a mono side-chain re-fits it.
  EXPECT_EQ(arrange(effect, {0x3, 0x80000}, {0x3}), kResultTrue);
  EXPECT_EQ(names(effect).at(2), "M");
  EXPECT_EQ(in(effect), (Numbers{1, 2, 3, 0}));
  EXPECT_EQ(out(effect), (Numbers{1, 2, 0, 0}));
  EXPECT_EQ(grouping(effect), (Numbers{0, 0, 0, 1}));
  EXPECT_EQ(numbers(effect, "plugin.modMain.io-params.sidechain"), (Numbers{2, 2, 2, 0}));
  EXPECT_EQ(numbers(effect, "plugin.modMain.io-params.sidechain-mute"), (Numbers{0, 0, 1, 0}));

  // Without a side-chain every channel is its own source again.
  EXPECT_EQ(arrange(effect, {0x3}, {0x3}), kResultTrue);
  EXPECT_EQ(in(effect), (Numbers{1, 2, 0, 0}));
  EXPECT_EQ(grouping(effect), (Numbers{0, 0, 1, 1}));
  EXPECT_EQ(numbers(effect, "plugin.modMain.io-params.sidechain"), (Numbers{0, 1, 2, 3}));
  EXPECT_EQ(numbers(effect, "plugin.modMain.io-params.sidechain-mute"), (Numbers{0, 0, 0, 0}));
}

// The processing call's update only tries the wrapper mutex: held by
// another thread, the update is skipped and the routing left dirty.
TEST_F(RoutingTest, TheAudioThreadsUpdateNeverWaitsForTheMutex)
{
  zan::CAudioWrapperVST3* effect = makeEffect();
  arrange(effect, {0x3}, {0x3});
  setTexts(effect, "plugin.modMain.io-params.in-channel-names", {"1", "2"});
  effect->routingDirty = false;
  std::atomic<int> stage{0};
  std::thread holder([&] {
    pthread_mutex_lock(&effect->mutex);
    stage.store(1);
    while (stage.load() != 2)
      std::this_thread::yield();
    pthread_mutex_unlock(&effect->mutex);
  });
  while (stage.load() != 1)
    std::this_thread::yield();
  effect->updateRoutingLabelsTry();
  EXPECT_TRUE(effect->routingDirty);
  EXPECT_EQ(names(effect), (Texts{"1", "2"}));
  stage.store(2);
  holder.join();
  effect->updateRoutingLabelsTry();
  EXPECT_EQ(names(effect), (Texts{"L", "R"}));
}

// A host block whose channel counts differ from the arranged ones runs the
// forced update from the processing call; one that matches does not.
TEST_F(RoutingTest, AProcessingCallThatChangesTheLayoutRefitsTheRouting)
{
  zan::CAudioWrapperVST3* effect = makeEffect();
  arrange(effect, {0x3}, {0x3});
  ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
  ASSERT_EQ(effect->setupProcessing(setup), kResultOk);
  setTexts(effect, "plugin.modMain.io-params.in-channel-names", {"1", "2"});
  zan::CProcessBuffers stereo;
  stereo.configure(kSample32, 64, {2}, {2});
  ASSERT_EQ(effect->process(stereo.data(64, nullptr)), kResultOk);
  EXPECT_EQ(names(effect), (Texts{"1", "2"}));
  zan::CProcessBuffers mono;
  mono.configure(kSample32, 64, {1}, {2});
  ASSERT_EQ(effect->process(mono.data(64, nullptr)), kResultOk);
  EXPECT_EQ(names(effect), (Texts{"L", "R"}));
}

TEST_F(RoutingTest, LabelImportIsOneUndoStepAndOnlyWhenTheLabelsDiffer)
{
  setProject("use-routing", "false");
  zan::CAudioWrapperVST3* effect = makeEffect();
  effect->importChannelLabels(); // no labels yet
  EXPECT_TRUE(history(effect).empty());
  arrange(effect, {0x3}, {0x3});
  EXPECT_EQ(names(effect), (Texts{"1", "2"}));
  effect->importChannelLabels();
  EXPECT_EQ(names(effect), (Texts{"L", "R"}));
  EXPECT_EQ(history(effect), Texts{"Channel label import"});
  effect->importChannelLabels();
  EXPECT_EQ(history(effect), Texts{"Channel label import"});
  effect->interfaceBase->setHistoryPos(0, false);
  EXPECT_EQ(names(effect), (Texts{"1", "2"}));
}

TEST_F(RoutingTest, EighteenLabelsImportWhole)
{
  setProject("use-routing", "false");
  setProject("use-sidechain", "true");
  setProject("plugin-intchannel-count", "16");
  zan::CAudioWrapperVST3* effect = makeEffect();
  EXPECT_EQ(arrange(effect, {0xFFFF, 0x3}, {0xFFFF}), kResultTrue);
  effect->importChannelLabels();
  const Texts expected = {"L", "R", "C",  "Lfe", "Ls", "Rs",  "Lc",  "Rc", "S",
                          "Sl", "Sr", "Tm", "Tfl", "Tfc", "Tfr", "Trl", "L", "R"};
  EXPECT_EQ(names(effect), expected);
  EXPECT_EQ(history(effect), Texts{"Channel label import"});
}

} // namespace
