// The audio interface client: defaults until the base's answers arrive,
// the update messages with their events and filters, viz listen ids and
// their withdrawal, the group names, visualisation messages without an
// exchange, and the class record it shares with the other interface types.

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Audio/Params/AudioParamConverter.h"
#include "tests/audio/AudioClientTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using zantest::firstLine;
using zantest::seenEvents;
using zantest::Stored;

using Strings = std::vector<std::string>;

// Fixture for the audio interface client tests; `counts` flattens a client's cached state so one
// string comparison checks all six values at once.
class AudioInterfaceClientTest : public zantest::AudioClientWorld
{
protected:
  // The order is internal, group, input, output, sidechain, then sample rate, and %g prints 44100
  // with no decimals; for example, the defaults read "2 2 2 2 0 44100".
  static std::string counts(zan::CAudioInterfaceClient* c)
  {
    // 96 bytes holds five unsigned 32-bit numbers of at most ten digits each, a %g double and the
    // five separating blanks, with room to spare.
    char b[96];
    std::snprintf(b, sizeof b, "%u %u %u %u %u %g", c->getInternalChannelCount(), c->getGroupCount(),
                  c->getInputChannelCount(), c->getOutputChannelCount(), c->getSidechainChannelCount(),
                  c->getSampleRate());
    return b;
  }
};

// Before the first tick the client holds its own defaults and raises nothing; the tick brings
// FakeProvider's fixed answers through the base.
TEST_F(AudioInterfaceClientTest, DefaultsStandUntilTheProvidersAnswersArrive)
{
  zantest::FakeProvider provider;
  audio->setDataProvider(&provider);
  zantest::AudioEditor editor = openAudioEditor();
  zan::CAudioInterfaceClient* client = editor.client;
  EXPECT_EQ(counts(client), "2 2 2 2 0 44100");
  // Without a names parameter a group's name is its 1-based number, even past the group count:
  // index 2 gives "3" though only two groups exist.
  EXPECT_EQ(zantest::text(client->getGroupName(0)), "1");
  EXPECT_EQ(zantest::text(client->getGroupName(2)), "3"); // no group-names parameter named
  EXPECT_TRUE(seenEvents().empty());

  tick();
  EXPECT_EQ(counts(client), "4 2 2 6 1 96000");
  // One event per update message in the base's order; update-group-count appears although the
  // count stays 2, so an event marks an answer taken, not a changed value.
  EXPECT_EQ(seenEvents(), (Strings{"update-internal-channel-count", "update-group-count", "update-io-channel-counts",
                                   "update-sample-rate"}));
  // The provider is a local, so it is detached before the test returns and the base keeps no
  // pointer to it.
  audio->setDataProvider(nullptr);
}

TEST_F(AudioInterfaceClientTest, UpdatesAreFilteredAndCutOnesChangeNothing)
{
  zan::CAudioInterfaceClient* client = openAudioEditor().client;
  struct Step
  {
    int32_t serial;
    double rate;
    double expectRate;
    bool event;
  };
  // Counts from the base only grow; an answer overtaken by a later one is dropped.
  const Step steps[] = {{5, 48000, 48000, true}, {4, 22050, 48000, false}, {5, 88200, 88200, true},
                        {6, 96000, 96000, true}};
  // A serial equal to the last one taken still applies (the second 5 sets 88200); only a smaller
  // one, such as 4, is dropped and raises no event.
  for (const Step& s : steps) {
    seenEvents().clear();
    zan::CWriteSeqBuffer m;
    // The serial goes first as a u32 field, then f64 appends the rate.
    message(m, "update-sample-rate", {uint32_t(s.serial)});
    f64(m, s.rate);
    // An empty report means the message was read and taken without error.
    EXPECT_EQ(deliver(client, m), "") << s.serial;
    EXPECT_EQ(client->getSampleRate(), s.expectRate) << s.serial;
    EXPECT_EQ(seenEvents().size(), s.event ? 1u : 0u) << s.serial;
  }

  // Cut after two counts: none of the three is taken and no event is raised.
  seenEvents().clear();
  zan::CWriteSeqBuffer cut;
  message(cut, "update-io-channel-counts", {8, 8});
  // deliverLines returns every line of the report; at least one names the client's source file, so
  // the short read fails inside the client.
  const Strings report = deliverLines(client, cut);
  ASSERT_FALSE(report.empty());
  EXPECT_TRUE(std::any_of(report.begin(), report.end(), [](const std::string& l) {
    return l.find("AudioInterfaceClient.cpp") != std::string::npos;
  })) << report[0];
  // Input, output and sidechain keep 2 2 0, so the two fields that were read are not applied
  // either.
  EXPECT_EQ(counts(client), "2 2 2 2 0 96000");
  // Each of the other update messages sent with no payload fails as well, and the counts and event
  // list stay untouched.
  for (const char* name : {"update-internal-channel-count", "update-group-count", "update-sample-rate"}) {
    zan::CWriteSeqBuffer empty;
    message(empty, name);
    EXPECT_NE(deliver(client, empty), "") << name;
  }
  EXPECT_EQ(counts(client), "2 2 2 2 0 96000");
  EXPECT_TRUE(seenEvents().empty());

  zan::CWriteSeqBuffer whole;
  // With all three fields the message maps to input 8, output 6 and sidechain 2, and raises
  // exactly one event.
  message(whole, "update-io-channel-counts", {8, 6, 2});
  EXPECT_EQ(deliver(client, whole), "");
  EXPECT_EQ(counts(client), "2 2 8 6 2 96000");
  EXPECT_EQ(seenEvents(), (Strings{"update-io-channel-counts"}));
}

TEST_F(AudioInterfaceClientTest, VizListenIdsCarryTheClientIdAndGoAtDetach)
{
  // Client ids follow opening order from 0, so the three editors opened first make the fourth
  // client id 3.
  for (int i = 0; i < 3; ++i)
    openAudioEditor();
  zantest::AudioEditor fourth = openAudioEditor();
  zan::CAudioInterfaceClient* client = fourth.client;
  ASSERT_EQ(client->getClientId(), 3u);
  // 196609 is 3 × 65536 + 1: the client id sits above the low 16 bits, and a per-client counter
  // starting at 1 sits below them.
  EXPECT_EQ(client->listenViz(-1, "meter"), 196609u);
  EXPECT_EQ(client->listenViz(3, "spectrum"), 196610u);
  EXPECT_EQ(audio->countVizSubscriptions(), 2u);

  client->unlistenViz(196620); // never handed out: nothing is sent
  EXPECT_EQ(audio->countVizSubscriptions(), 2u);
  // Withdrawing an id that was handed out removes its subscription at the base.
  client->unlistenViz(196610);
  EXPECT_EQ(audio->countVizSubscriptions(), 1u);

  // The counter does not reuse the withdrawn 196610; the next id is 196611.
  EXPECT_EQ(client->listenViz(-1, "scope"), 196611u);
  // Closing the fourth editor detaches its client, and the base drops both remaining subscriptions
  // (meter and scope).
  closeEditor(editors.back());
  EXPECT_EQ(audio->countVizSubscriptions(), 0u);
}

TEST_F(AudioInterfaceClientTest, GroupNamesFollowTheParameterOnceItsDescriptionArrived)
{
  param("plugin.modMain.io-params.group-names", "42", Stored::kStorable);
  const zan::CAudioParamInfo& info = *infos.back();
  zan::CAudioInterfaceClient* client =
      openAudioEditor({{"group-names-param", "plugin.modMain.io-params.group-names"}}).client;
  const uint32_t listenId = 1; // client 0's first parameter subscription
  // Sends an update-param message for listen id 1 with one float value set for the given group and
  // element size, and returns the delivery report.
  auto valueSet = [&](uint32_t group, std::vector<double> values, int32_t elementSize = 1) {
    zan::CWriteSeqBuffer m;
    message(m, "update-param", {listenId});
    const zan::CAudioParamValueSet set = floatSet(group, values, elementSize);
    EXPECT_EQ(firstLine(zan::CAudioParamStorage::saveValueSet(set, m)), "");
    return deliver(client, m);
  };
  // Sends update-param-info with a presence flag; when present, the saved description follows, and
  // a zero count of values always ends the message.
  auto description = [&](bool present) {
    zan::CWriteSeqBuffer m;
    message(m, "update-param-info", {listenId, present ? 1u : 0u});
    if (present) {
      EXPECT_EQ(firstLine(info.save(m)), "");
    }
    u32(m, 0); // no values
    return deliver(client, m);
  };
  // The text the parameter's first converter shows for v at full display; names built from values
  // must match it.
  auto shown = [&](double v) {
    return zantest::text(info.getConverter(0)->formatText(info, 0, nullptr, zan::kDisplayFull, v));
  };
  auto name = [&](int32_t g) { return zantest::text(client->getGroupName(g)); };

  // Values before the description are not kept.
  EXPECT_EQ(valueSet(zan::CAudioParamValueSet::kWholeStorage, {7}), "");
  EXPECT_EQ(description(true), "");
  EXPECT_EQ(name(0), "1"); // a description without values: the number
  EXPECT_EQ(name(4), "5");

  // The whole-storage value 42 becomes the base value, and group 0's set of three single elements
  // supplies one name per group.
  EXPECT_EQ(valueSet(zan::CAudioParamValueSet::kWholeStorage, {42}), "");
  EXPECT_EQ(valueSet(0, {10, 11, 12}), "");
  EXPECT_EQ(valueSet(0, {1, 2, 3, 4}, 2), ""); // another layout: ignored
  // Group g takes element g of group 0's set: 10 for group 0 and 12 for group 2.
  EXPECT_EQ(name(0), shown(10));
  EXPECT_EQ(name(2), shown(12));
  EXPECT_EQ(name(5), shown(42)); // past the first group: the base value
  // Guards the checks above: if 10 and 42 formatted alike, the base-value case would prove
  // nothing.
  ASSERT_NE(shown(10), shown(42));

  // The description withdrawn: numbers again, and the values are gone.
  EXPECT_EQ(description(false), "");
  // The withdrawal clears both the description and the stored values, so group count 0 sends names
  // back to the numbers.
  EXPECT_EQ(client->getGroupNamesInfo(), nullptr);
  EXPECT_EQ(client->getGroupNames().getGroupCount(), 0);
  EXPECT_EQ(name(1), "2");

  // The real answer of the base to the subscription made at init.
  tick();
  ASSERT_NE(client->getGroupNamesInfo(), nullptr);
  // The base's answer holds the stored value 42, and the earlier set of 10 was dropped with the
  // withdrawn description, so group 0 shows 42.
  EXPECT_EQ(name(0), shown(42));
}

TEST_F(AudioInterfaceClientTest, VizMessagesBeforeAnExchangeRegisteredAreConsumed)
{
  // No exchange is registered for this client, yet each visualisation message must still be read
  // to its end with an empty report.
  zan::CAudioInterfaceClient* client = openAudioEditor().client;
  zan::CWriteSeqBuffer data;
  vizData(data, 1.0, "meter", {{-1, 0, 0, 0.5}});
  EXPECT_EQ(deliver(client, data), "");
  zan::CWriteSeqBuffer names;
  // The slot-names message carries the fields 1 and 3, then the string "Bus".
  message(names, "export-slot-names", {1, 3});
  str(names, "Bus");
  EXPECT_EQ(deliver(client, names), "");
  // These three messages carry no payload and are also taken without error.
  for (const char* name : {"clear-client", "start-viz", "stop-viz"}) {
    zan::CWriteSeqBuffer m;
    message(m, name);
    EXPECT_EQ(deliver(client, m), "") << name;
  }
}

TEST_F(AudioInterfaceClientTest, ChannelLabelImportGoesToTheBase)
{
  zantest::FakeProvider provider;
  audio->setDataProvider(&provider);
  zantest::AudioEditor editor = openAudioEditor();
  // runEvent passes the import straight to the provider, which records exactly one "import" call.
  EXPECT_EQ(firstLine(editor.client->runEvent("import-channel-labels")), "");
  EXPECT_EQ(provider.calls, (Strings{"import"}));
  audio->setDataProvider(nullptr);
}

} // namespace
