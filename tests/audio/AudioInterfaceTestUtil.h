/*
 * Builds a parameter-interface test world whose base is an audio interface base paired with a
 * visualisation collector, plus a provider that answers with fixed values. makeBase creates the
 * collector first, because the base's attributes refer to it through viz-collector, and asserts
 * that both casts succeeded. run and listenViz write raw client messages and hand them to the
 * base, while fields and rateOf decode the payloads it queues. TearDown destroys the shared viz
 * slot manager after the parent's teardown, so no slot state carries into the next test.
 */
#pragma once
// The parameter interface world with an audio interface base
// ("audio-interface", the connector's base) beside a visualisation
// collector, and a data provider with fixed answers.

#include "Sources/Audio/Interface/AudioInterfaceBase.h"
#include "Sources/Audio/Interface/AudioInterfaceDataProvider.h"
#include "tests/audio/ParamInterfaceTestUtil.h"
#include "tests/audio/VizCollectorTestUtil.h"

#include <cstring>
#include <string>
#include <vector>

namespace zantest {

// The wrapper's side, with fixed answers; gestures and imports recorded.
struct FakeProvider : zan::CAudioInterfaceDataProvider
{
  // Every answer except the group count differs from the client defaults (2 2 2 2 0 44100), so a
  // test can tell when the answers have arrived.
  uint32_t getInternalChannelCount() override { return 4; }
  uint32_t getGroupCount() override { return 2; }
  uint32_t getInputChannelCount() override { return 2; }
  uint32_t getOutputChannelCount() override { return 6; }
  uint32_t getSidechainChannelCount() override { return 1; }
  double getSampleRate() override { return 96000.0; }
  // Edit gestures are logged as "begin <group> <element>" and "end <group> <element>".
  void beginParamEdit(zan::CAudioParam*, uint32_t group, uint32_t element) override
  {
    calls.push_back("begin " + std::to_string(group) + " " + std::to_string(element));
  }
  void endParamEdit(zan::CAudioParam*, uint32_t group, uint32_t element) override
  {
    calls.push_back("end " + std::to_string(group) + " " + std::to_string(element));
  }
  void importChannelLabels() override { calls.push_back("import"); }
  // Every gesture and import, in call order.
  std::vector<std::string> calls;
};

class AudioInterfaceWorld : public ParamInterfaceWorld
{
protected:
  void SetUp() override
  {
    ParamInterfaceWorld::SetUp();
    // Each test in this world gets a storable ab-state parameter with default 0.5, held in `ab`.
    ab = param("plugin.modMain.ab-state", "0.5", Stored::kStorable);
  }

  void TearDown() override
  {
    ParamInterfaceWorld::TearDown();
    zan::CAudioVizSlotManager::destroyShared();
  }

  void makeBase() override
  {
    addVizEnableDefinition();
    // The collector links to the environment and the parameter collector, and is checked before
    // the base uses it.
    viz = dynamic_cast<zan::CAudioVizCollector*>(makeIn(
        plugin, "viz-collector", "audio:viz-collector", {{"env", "^audio-env"}, {"param-collector", "^param-collector"}}));
    ASSERT_NE(viz, nullptr);
    // The base takes the usual base attributes plus the collector created just above.
    Attrs attrs = baseAttrs();
    attrs.push_back({"viz-collector", "^viz-collector"});
    audio = dynamic_cast<zan::CAudioInterfaceBase*>(makeIn(plugin, "audio-interface", "audio:interface-base", attrs));
    ASSERT_NE(audio, nullptr);
  }

  // A client message of a name and u32 / i32 fields; the base's report.
  std::string run(const char* name, std::vector<uint32_t> fields = {}, const char* text = nullptr,
                  size_t textAfter = 0)
  {
    zan::CWriteSeqBuffer w;
    EXPECT_EQ(firstLine(w.writeString(name)), "");
    for (size_t i = 0; i < fields.size(); ++i) {
      // The text goes in just before field textAfter, so it is written only if at least textAfter
      // + 1 fields follow it.
      if (text && i == textAfter) {
        EXPECT_EQ(firstLine(w.writeString(text)), "");
      }
      EXPECT_EQ(firstLine(w.writeValue(fields[i])), "");
    }
    // Returns the first line of the base's report, which is empty on success.
    return firstLine(runOnBase(bufferOf(w)));
  }

  std::string listenViz(int32_t slot, const char* name, uint32_t id)
  {
    // The wire order is slot, name, id; a slot of -1 is sent as 0xFFFFFFFF through the uint32_t
    // cast.
    return run("listen-viz", {uint32_t(slot), id}, name, 1);
  }

  // The u32 fields of a queued payload.
  static std::vector<uint32_t> fields(const Queued& m)
  {
    // The payload is read as consecutive 4-byte fields; trailing bytes short of a full field are
    // dropped.
    std::vector<uint32_t> out(m.payload.size() / 4);
    std::memcpy(out.data(), m.payload.data(), out.size() * 4);
    return out;
  }
  static double rateOf(const Queued& m)
  {
    // Reads the double stored at byte offset 4, after one leading 4-byte field.
    double rate = 0;
    std::memcpy(&rate, m.payload.data() + 4, 8);
    return rate;
  }

  zan::CAudioParam* ab = nullptr;
  zan::CAudioVizCollector* viz = nullptr;
  zan::CAudioInterfaceBase* audio = nullptr;
};

} // namespace zantest
