// The audio interface base: information replies with and without a data
// provider, the sample-rate serial, visualisation subscriptions at the
// collector, data requests, export slot name broadcasts, gestures passed to
// the provider, and messages cut short.

#include "Sources/Audio/Interface/AudioInterfaceBase.h"
#include "Sources/Audio/Interface/AudioInterfaceDataProvider.h"
#include "tests/audio/AudioInterfaceTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using zan::CAudioInterfaceBase;
using zantest::firstLine;
using zantest::linesOf;
using zantest::Stored;

constexpr uint32_t kNone = 0xFFFFFFFFu;

using AudioInterfaceBaseTest = zantest::AudioInterfaceWorld;
using zantest::FakeProvider;

TEST_F(AudioInterfaceBaseTest, InformationRepliesWithoutAndWithAProvider)
{
  openEditor();
  takeQueued(0);
  for (const char* request : {"request-internal-channel-count", "request-group-count", "request-io-channel-counts",
                              "request-sample-rate"})
    EXPECT_EQ(run(request, {0}), "") << request;
  auto queued = takeQueued(0);
  ASSERT_EQ(names(queued), (std::vector<std::string>{"update-internal-channel-count", "update-group-count",
                                                     "update-io-channel-counts", "update-sample-rate"}));
  EXPECT_EQ(fields(queued[0]), (std::vector<uint32_t>{1}));
  EXPECT_EQ(fields(queued[1]), (std::vector<uint32_t>{1}));
  EXPECT_EQ(fields(queued[2]), (std::vector<uint32_t>{1, 1, 0}));
  EXPECT_EQ(queued[2].size, 40u);
  EXPECT_EQ(fields(queued[3])[0], 1u); // the serial
  EXPECT_EQ(rateOf(queued[3]), 44100.0);
  // Without a provider the import succeeds doing nothing.
  EXPECT_EQ(run("import-channel-labels"), "");

  FakeProvider provider;
  audio->setDataProvider(&provider);
  for (const char* request : {"request-internal-channel-count", "request-group-count", "request-io-channel-counts",
                              "request-sample-rate"})
    EXPECT_EQ(run(request, {0}), "") << request;
  queued = takeQueued(0);
  ASSERT_EQ(queued.size(), 4u);
  EXPECT_EQ(fields(queued[0]), (std::vector<uint32_t>{4}));
  EXPECT_EQ(fields(queued[1]), (std::vector<uint32_t>{2}));
  EXPECT_EQ(fields(queued[2]), (std::vector<uint32_t>{2, 6, 1}));
  EXPECT_EQ(fields(queued[3])[0], 2u);
  EXPECT_EQ(rateOf(queued[3]), 96000.0);
  EXPECT_EQ(run("import-channel-labels"), "");
  EXPECT_EQ(provider.calls, (std::vector<std::string>{"import"}));
  audio->setDataProvider(nullptr);
}

TEST_F(AudioInterfaceBaseTest, BroadcastsOfNamesAloneAndAnEmptyDataReply)
{
  openEditor();
  openEditor();
  takeQueued(0);
  takeQueued(1);
  audio->startViz(kNone);
  audio->stopViz(1);
  audio->clearClient();
  const auto first = takeQueued(0);
  const auto second = takeQueued(1);
  EXPECT_EQ(names(first), (std::vector<std::string>{"start-viz", "clear-client"}));
  EXPECT_EQ(names(second), (std::vector<std::string>{"start-viz", "stop-viz", "clear-client"}));
  for (const auto& m : second)
    EXPECT_EQ(m.size, 4 + m.name.size()) << m.name;

  // Nothing posted: the name, the time and the end mark.
  EXPECT_EQ(run("request-viz-data", {1, 0, 0}), ""); // client 1, rate 0.0 as two words
  const auto reply = takeQueued(1);
  ASSERT_EQ(names(reply), (std::vector<std::string>{"viz-data"}));
  EXPECT_EQ(reply[0].size, 24u);
  EXPECT_TRUE(takeQueued(0).empty());
}

TEST_F(AudioInterfaceBaseTest, SampleRateCountsLeaveInOrderPerClient)
{
  openEditor();
  openEditor();
  takeQueued(0);
  takeQueued(1);
  audio->updateSampleRate(kNone);
  audio->updateSampleRate(kNone);
  EXPECT_EQ(run("request-sample-rate", {0}), "");
  audio->updateSampleRate(kNone);
  auto serials = [&](uint32_t client) {
    std::vector<uint32_t> out;
    for (const auto& m : takeQueued(client))
      out.push_back(fields(m)[0]);
    return out;
  };
  EXPECT_EQ(serials(0), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(serials(1), (std::vector<uint32_t>{1, 2, 4}));
}

TEST_F(AudioInterfaceBaseTest, VizSubscriptionsRegisterOnceAndGoWithDetach)
{
  EXPECT_EQ(listenViz(-1, "meter", 0x10001), "");
  EXPECT_EQ(listenViz(-1, "meter", 0x10001), "");
  EXPECT_EQ(listenViz(-1, "scope", 0x10002), "");
  zantest::feedCollector(viz);
  zan::CAudioVizCollector::CSource* meter = viz->getSource("meter");
  zan::CAudioVizCollector::CSource* scope = viz->getSource("scope");
  EXPECT_EQ(meter->count, 1);
  EXPECT_EQ(scope->count, 1);
  EXPECT_EQ(audio->countVizSubscriptions(), 2u);

  // Slots outside the table are dropped without a report.
  for (int32_t slot : {48, -7, int32_t(0x80000000)})
    EXPECT_EQ(listenViz(slot, "meter", 0x10010 + uint32_t(slot & 0xF)), "") << slot;
  EXPECT_EQ(audio->countVizSubscriptions(), 2u);
  EXPECT_EQ(listenViz(3, "meter", 0x10003), ""); // an export slot is kept by name
  EXPECT_EQ(audio->countVizSubscriptions(), 3u);

  EXPECT_EQ(run("unlisten-viz", {0x10002}), "");
  EXPECT_EQ(run("unlisten-viz", {0x10002}), "");
  zantest::feedCollector(viz);
  EXPECT_EQ(scope->count, 0);
  EXPECT_EQ(meter->count, 1);

  audio->detachListeners();
  zantest::feedCollector(viz);
  EXPECT_EQ(meter->count, 0);
  EXPECT_EQ(scope->count, 0);
}

TEST_F(AudioInterfaceBaseTest, ExportSlotNamesGoToEveryClientWhenTheCollectorNotifies)
{
  openEditor();
  openEditor();
  takeQueued(0);
  takeQueued(1);
  EXPECT_EQ(run("request-export-slot-names", {1}), "");
  const auto asked = takeQueued(1);
  ASSERT_EQ(names(asked), (std::vector<std::string>{"export-slot-names"}));
  EXPECT_EQ(fields(asked[0]), (std::vector<uint32_t>{0})); // no export, no names
  EXPECT_TRUE(takeQueued(0).empty());

  const zan::CUpdate changed{viz, 0};
  viz->notify(&changed);
  EXPECT_EQ(names(takeQueued(0)), (std::vector<std::string>{"export-slot-names"}));
  EXPECT_EQ(names(takeQueued(1)), (std::vector<std::string>{"export-slot-names"}));
}

TEST_F(AudioInterfaceBaseTest, EditGesturesReachTheProvider)
{
  FakeProvider provider;
  audio->setDataProvider(&provider);
  zantest::PlainClient* client = openEditor().client;
  zantest::RecordingParamListener listener;
  const uint32_t id = client->listenParam("plugin.modMain.ab-state", &listener);
  const uint32_t undoId = client->createUndoData("Move", 0, kNone);
  for (double v : {0.6, 0.7}) {
    const std::vector<double> values{v};
    client->changeParam(id, floatSet(1, values), undoId);
  }
  client->submitUndoData(undoId, "");
  EXPECT_EQ(provider.calls, (std::vector<std::string>{"begin 1 0", "end 1 0"}));
  audio->setDataProvider(nullptr);
}

TEST_F(AudioInterfaceBaseTest, EmptyVizCollectorAttributeFailsInit)
{
  zan::CObject* child = nullptr;
  ASSERT_EQ(firstLine(plugin->addChild(child, "audio:interface-base", "second", false)), "");
  for (const auto& a : baseAttrs())
    set(child, a.first, a.second.c_str(), false);
  set(child, "viz-collector", "", false);
  const std::string line = firstLine(child->init());
  EXPECT_EQ(line.rfind("Object name attribute 'viz-collector' cannot be empty at ", 0), 0u) << line;
}

TEST_F(AudioInterfaceBaseTest, CutMessagesFailWithTheirLocationAndChangeNothing)
{
  openEditor();
  takeQueued(0);
  struct Message
  {
    const char* name;
    std::vector<uint32_t> fields;
    const char* text; // written after the first field
  };
  const Message messages[] = {
      {"listen-viz", {kNone, 0x10001}, "meter"},
      {"unlisten-viz", {0x10001}, nullptr},
      {"request-viz-data", {0, 0, 0}, nullptr},
      {"request-export-slot-names", {0}, nullptr},
      {"request-internal-channel-count", {0}, nullptr},
      {"request-group-count", {0}, nullptr},
      {"request-io-channel-counts", {0}, nullptr},
      {"request-sample-rate", {0}, nullptr},
  };
  for (const Message& m : messages) {
    zan::CWriteSeqBuffer w;
    ASSERT_EQ(firstLine(w.writeString(m.name)), "");
    for (size_t i = 0; i < m.fields.size(); ++i) {
      if (m.text && i == 1) {
        ASSERT_EQ(firstLine(w.writeString(m.text)), "");
      }
      ASSERT_EQ(firstLine(w.writeValue(m.fields[i])), "");
    }
    const zan::CByteBuffer whole = zantest::bufferOf(w);
    for (uint32_t keep = 4 + uint32_t(std::strlen(m.name)); keep < whole.size(); ++keep) {
      zan::CError* report = runOnBase(zantest::cutBytes(whole, keep));
      ASSERT_NE(report, nullptr) << m.name << " cut at " << keep;
      const std::vector<std::string> lines = linesOf(report);
      zan::CError::destroy(report);
      EXPECT_EQ(lines[0].rfind("Premature end", 0), 0u) << m.name << ": " << lines[0];
      bool located = false;
      for (const std::string& l : lines)
        located = located || l.find("AudioInterfaceBase.cpp(") != std::string::npos;
      EXPECT_TRUE(located) << m.name << " cut at " << keep;
    }
  }
  EXPECT_EQ(audio->countVizSubscriptions(), 0u);
  EXPECT_TRUE(takeQueued(0).empty());
}

} // namespace
