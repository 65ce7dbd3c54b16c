// The visualisation exchange: frame rate, inactivity and timer from its
// attributes, the reported tick rate, delivery of due and pending packets
// by selector, export slot names, damaged messages, an exchange without a
// client, and the whole editor tree going away.

#include "Sources/UI/Interface/VizExchange.h"
#include "tests/audio/AudioClientTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Attrs = std::vector<std::pair<const char*, std::string>>;
using zantest::firstLine;
using zantest::Packet;
using zantest::RecordingViz;
using zantest::seenEvents;

using Strings = std::vector<std::string>;
// The wildcard for a group or channel selector. When a record carries it as its channel, the
// recorded line prints it as -1.
constexpr uint32_t kAny = zan::CVizExchange::kAny;

// True when any report line contains part as a substring. The tests use this to check which source
// files a failure report names.
bool hasLine(const Strings& lines, const char* part)
{
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Fixture in which the exchanges under test are made inside an audio client test world.
class VizExchangeTest : public zantest::AudioClientWorld
{
protected:
  // The rate that the exchange last asked of the environment. Tests set it to -1 beforehand, so
  // that a value of -1 afterwards shows that no request went out.
  double sentRate() { return env->requestedVizRate; }
};

TEST_F(VizExchangeTest, RateInactivityAndTimerFromTheAttributes)
{
  zantest::AudioEditor editor = openAudioEditor();
  struct Case
  {
    const char* fps;     // null: absent
    const char* timeout; // null: absent
    double rate;
    uint32_t inactiveTicks;
    double timerFps; // 0: no timer
  };
  // Worked rows: an fps of "40" with no timeout counts 20 ticks, because the default half second
  // at 40 per second is 20. "25" with "0.33" gives 8.25, rounded up to 9. Rates below 1, and
  // timeouts that are too short to fill one tick, both give 1.
  const Case cases[] = {
      {nullptr, nullptr, 1.0, 0, 0.0}, // without "fps" nothing makes the timer
      {"0", nullptr, 1.0, 1, 1.0},     // 0.5 s at 1 per second
      {"0.3", "0.005", 1.0, 1, 1.0},
      {"40", "1.0", 40.0, 40, 40.0},
      {"40", nullptr, 40.0, 20, 40.0},
      {"1e400", "1.0", 1.0, 1, 1.0}, // damaged numbers count as absent
      {"40", "1e400", 40.0, 20, 40.0},
      {"25", "0.33", 25.0, 9, 25.0},
  };
  int n = 0;
  for (const Case& c : cases) {
    Attrs attrs = exchangeAttrs(c.fps, c.timeout);
    // Each case needs its own exchange, so the names x0, x1 and so on keep them apart in the same
    // editor tree.
    zan::CVizExchange* x = makeExchange(editor.top, attrs, ("x" + std::to_string(n++)).c_str());
    const std::string label = std::string(c.fps ? c.fps : "-") + " " + (c.timeout ? c.timeout : "-");
    EXPECT_EQ(x->getFrameRate(), c.rate) << label;
    EXPECT_EQ(x->getMeasuredRate(), c.rate) << label;
    EXPECT_EQ(x->getInactiveTickCount(), c.inactiveTicks) << label;
    EXPECT_TRUE(x->isActive()) << label;
    if (c.timerFps == 0.0) {
      EXPECT_EQ(x->getTimer(), nullptr) << label;
      continue;
    }
    ASSERT_NE(x->getTimer(), nullptr) << label;
    EXPECT_EQ(x->getTimer()->getAttrDouble("fps"), c.timerFps) << label;
    // The timer is expected to carry an order of -1000 in every case where one exists.
    EXPECT_EQ(x->getTimer()->getAttrInt("order-asc"), -1000) << label;
  }

  // A later rate retunes the timer and the countdown, not the measured rate.
  zan::CVizExchange* x = makeExchange(editor.top, exchangeAttrs("40", "1.0"), "later");
  zan::CObject* timer = x->getTimer();
  set(x, "fps", "60");
  EXPECT_EQ(x->getTimer(), timer);
  EXPECT_EQ(timer->getAttrDouble("fps"), 60.0);
  EXPECT_EQ(x->getInactiveTickCount(), 60u);
  EXPECT_EQ(x->getMeasuredRate(), 40.0);
  set(x, "fps", "0.3");
  // The lower bound of 1 per second also applies when the rate changes after creation.
  EXPECT_EQ(timer->getAttrDouble("fps"), 1.0);
}

TEST_F(VizExchangeTest, TheReportedRateFollowsTheTicksWithinOneTo144)
{
  zantest::AudioEditor editor = openAudioEditor({}, nullptr);
  zan::CVizExchange* x = makeExchange(editor.top, exchangeAttrs("40", "1.0"));
  RecordingViz meter;
  x->listenViz(&meter, "meter", -1, kAny, kAny);
  // Twenty ticks 25 ms apart measure exactly 40 per second, so each tick reports 40.
  for (int i = 0; i < 20; ++i) {
    ticks(x, 1, 25.0);
    ASSERT_EQ(sentRate(), 40.0) << i;
  }
  // Ticks at 60 per second: the rate moves up step by step.
  ticks(x, 5, 1000.0 / 60);
  double last = sentRate();
  EXPECT_GT(sentRate(), 40.0);
  EXPECT_LT(sentRate(), 60.0);
  for (int i = 0; i < 400; ++i) {
    ticks(x, 1, 1000.0 / 60);
    ASSERT_GE(sentRate(), last) << i;
    last = sentRate();
  }
  EXPECT_EQ(sentRate(), 60.0);

  // Settled above 144: 144.
  zan::CVizExchange* fast = makeExchange(editor.top, exchangeAttrs("200", "1.0"), "fast");
  fast->listenViz(&meter, "meter", -1, kAny, kAny);
  // Ticks 5 ms apart make 200 per second, which is reported as the ceiling of 144.
  ticks(fast, 1000, 5.0);
  EXPECT_EQ(sentRate(), 144.0);
  // Slower than once a second: at least 1.
  zan::CVizExchange* slow = makeExchange(editor.top, exchangeAttrs("1", "1.0"), "slow");
  slow->listenViz(&meter, "meter", -1, kAny, kAny);
  // Ticks 4 s apart make a quarter per second, which is reported as the floor of 1.
  ticks(slow, 50, 4000.0);
  EXPECT_EQ(sentRate(), 1.0);
  fast->unlistenViz(&meter, "meter");
  slow->unlistenViz(&meter, "meter");
  x->unlistenViz(&meter, "meter");
}

// An editor without displays asks nothing at its frames; the first listener
// starts the requests, at the rate measured meanwhile, and the last one
// leaving ends them.
TEST_F(VizExchangeTest, RequestsGoOutOnlyWhileSomethingListens)
{
  zantest::AudioEditor editor = openAudioEditor({}, nullptr);
  zan::CVizExchange* x = makeExchange(editor.top, exchangeAttrs("40", "1.0"));
  env->requestedVizRate = -1.0;
  // Fifty ticks at 60 per second move the measured rate above 40, even though no request is sent
  // while nothing listens.
  ticks(x, 50, 1000.0 / 60);
  EXPECT_EQ(sentRate(), -1.0);
  EXPECT_GT(x->getMeasuredRate(), 40.0);

  RecordingViz meter;
  x->listenViz(&meter, "meter", -1, kAny, kAny);
  ticks(x, 1, 1000.0 / 60);
  // The first request after a listener joins carries the rounded rate that was measured before it.
  EXPECT_EQ(sentRate(), std::round(x->getMeasuredRate()));

  x->unlistenViz(&meter, "meter");
  env->requestedVizRate = -1.0;
  ticks(x, 5, 1000.0 / 60);
  EXPECT_EQ(sentRate(), -1.0);
}

TEST_F(VizExchangeTest, AQuietDisplayIsResetOnceWhenTheCountRunsOut)
{
  Attrs attrs = exchangeAttrs("40", "1.0");
  zantest::AudioEditor editor = openAudioEditor({}, &attrs);
  zan::CVizExchange* x = editor.exchange;
  RecordingViz fed, never;
  // Only "meter" is fed below. "level" shows that a display which never received data is left out
  // of the countdown.
  x->listenViz(&fed, "meter", -1, kAny, kAny);
  x->listenViz(&never, "level", -1, kAny, kAny);
  zan::CWriteSeqBuffer data;
  vizData(data, 1.0, "meter", {{-1, 0, 0, 0.5}});
  ASSERT_EQ(deliver(editor.client, data), "");
  EXPECT_EQ(fed.take(), (Strings{"meter -1 0 0 0.5"}));

  // The inactivity count is 40 ticks, which is 40 per second times 1.0 s. Forty quiet ticks
  // therefore reset nothing, and the 41st resets the display once.
  ticks(x, 40, 25.0);
  EXPECT_TRUE(fed.seen.empty());
  ticks(x, 1, 25.0);
  EXPECT_EQ(fed.take(), (Strings{"reset"}));
  ticks(x, 30, 25.0);
  EXPECT_TRUE(fed.seen.empty());
  EXPECT_TRUE(never.seen.empty()); // never fed, never reset by the countdown

  // Stopped, the countdown stands still; started, it goes on.
  zan::CWriteSeqBuffer again;
  vizData(again, 2.0, "meter", {{-1, 0, 0, 2.0}});
  ASSERT_EQ(deliver(editor.client, again), "");
  // Discards the recorded "meter" line of the fresh packet, so that the next take holds only
  // resets.
  fed.take();
  zan::CWriteSeqBuffer stop;
  message(stop, "stop-viz");
  ASSERT_EQ(deliver(editor.client, stop), "");
  // The hundred ticks that pass while stopped do not count. After "start-viz", 41 ticks are needed
  // again, just as after a fresh packet.
  ticks(x, 100, 25.0);
  EXPECT_TRUE(fed.seen.empty());
  zan::CWriteSeqBuffer start;
  message(start, "start-viz");
  ASSERT_EQ(deliver(editor.client, start), "");
  ticks(x, 41, 25.0);
  EXPECT_EQ(fed.take(), (Strings{"reset"}));
}

TEST_F(VizExchangeTest, PacketsAheadOfTheAudioTimeWaitForALaterReply)
{
  Attrs attrs = exchangeAttrs();
  zantest::AudioEditor editor = openAudioEditor({}, &attrs);
  RecordingViz meter;
  editor.exchange->listenViz(&meter, "meter", -1, kAny, kAny);

  zan::CWriteSeqBuffer early;
  // The reply arrives at audio time 2.0, while both records are stamped 2.5 and 3.0, which is
  // still ahead. Nothing is shown, and two distinct times wait.
  vizData(early, 2.0, "meter", {{-1, 0, 0, 2.5}, {-1, 0, 1, 3.0}});
  ASSERT_EQ(deliver(editor.client, early), "");
  EXPECT_TRUE(meter.seen.empty());
  EXPECT_EQ(editor.exchange->countPendingTimes(), 2u);
  zan::CWriteSeqBuffer due;
  vizData(due, 2.5, "meter", {{-1, 0, 0, 2.25}});
  ASSERT_EQ(deliver(editor.client, due), "");
  // At 2.5 the waiting 2.5 record is due and is delivered before the reply's own 2.25 record. The
  // 3.0 record keeps waiting.
  EXPECT_EQ(meter.take(), (Strings{"meter -1 0 0 2.5", "meter -1 0 0 2.25"}));
  EXPECT_EQ(editor.exchange->countPendingTimes(), 1u);

  // "clear-client" drops what waits and resets every display.
  zan::CWriteSeqBuffer clear;
  message(clear, "clear-client");
  ASSERT_EQ(deliver(editor.client, clear), "");
  EXPECT_EQ(meter.take(), (Strings{"reset"}));
  EXPECT_EQ(editor.exchange->countPendingTimes(), 0u);
  zan::CWriteSeqBuffer later;
  // An empty reply at 10.0 would release the 3.0 record if it still waited. No output shows that
  // the clear dropped it.
  vizData(later, 10.0, "meter", {});
  ASSERT_EQ(deliver(editor.client, later), "");
  EXPECT_TRUE(meter.seen.empty());
}

TEST_F(VizExchangeTest, SelectorsChooseTheListenersOfEachPacket)
{
  Attrs attrs = exchangeAttrs();
  zantest::AudioEditor editor = openAudioEditor({}, &attrs);
  zan::CVizExchange* x = editor.exchange;
  RecordingViz slot3, ownGroup1, ownAny, ownChannel1, otherSource;
  x->listenViz(&slot3, "spectrum", 3, 0, kAny);
  x->listenViz(&ownGroup1, "spectrum", -1, 1, kAny);
  x->listenViz(&ownAny, "spectrum", -1, kAny, kAny);
  x->listenViz(&ownChannel1, "spectrum", -1, kAny, 1);
  x->listenViz(&otherSource, "meter", -1, kAny, kAny);
  // Listening again for the same viewer and source keeps the first selector. The following records
  // only reach ownAny through its original wildcard listen.
  x->listenViz(&ownAny, "spectrum", 5, 0, 0); // a second listen of the pair changes nothing
  EXPECT_EQ(audio->countVizSubscriptions(), 5u);

  zan::CWriteSeqBuffer data;
  // Records are written as slot, group, channel and value. Slot 3 records go to the slot listener
  // even when their group is 5. Slot -1 records are filtered by group and channel, and a record
  // with channel kAny matches the channel-1 listener. The slot 2 record reaches no one.
  vizData(data, 9.0, "spectrum",
          {{3, 0, 0, 1}, {3, 5, 2, 2}, {-1, 1, 0, 3}, {-1, 2, 1, 4}, {-1, 1, kAny, 5}, {2, 1, 0, 6}});
  ASSERT_EQ(deliver(editor.client, data), "");
  EXPECT_EQ(slot3.take(), (Strings{"spectrum 3 0 0 1", "spectrum 3 5 2 2"}));
  EXPECT_EQ(ownGroup1.take(), (Strings{"spectrum -1 1 0 3", "spectrum -1 1 -1 5"}));
  EXPECT_EQ(ownAny.take(), (Strings{"spectrum -1 1 0 3", "spectrum -1 2 1 4", "spectrum -1 1 -1 5"}));
  EXPECT_EQ(ownChannel1.take(), (Strings{"spectrum -1 2 1 4", "spectrum -1 1 -1 5"}));
  EXPECT_TRUE(otherSource.seen.empty());

  RecordingViz stranger;
  // Unlistening a viewer that never listened, or a source name that was never used, leaves the
  // count at 5. Only the two real pairs lower it to 3.
  x->unlistenViz(&stranger, "spectrum"); // never listened: nothing sent
  x->unlistenViz(&slot3, "nothing");
  EXPECT_EQ(audio->countVizSubscriptions(), 5u);
  x->unlistenViz(&slot3, "spectrum");
  x->unlistenViz(&otherSource, "meter");
  EXPECT_EQ(audio->countVizSubscriptions(), 3u);
}

TEST_F(VizExchangeTest, ExportSlotNamesAreReplacedWholeAndAnnounced)
{
  Attrs attrs = exchangeAttrs();
  zantest::AudioEditor editor = openAudioEditor({}, &attrs);
  auto names = [&] {
    std::string out;
    for (const auto& node : editor.exchange->getExportSlotNames())
      out += std::to_string(node.key) + "=" + zantest::text(node.value) + ";";
    return out;
  };
  zan::CWriteSeqBuffer two;
  // The values are the entry count 3 followed by the first key. Key 7 appears twice, and the later
  // "Later" replaces "Bus B".
  message(two, "export-slot-names", {3, 3});
  str(two, "Bus A");
  u32(two, 7);
  str(two, "Bus B");
  u32(two, 7);
  str(two, "Later");
  ASSERT_EQ(deliver(editor.client, two), "");
  EXPECT_EQ(names(), "3=Bus A;7=Later;");
  EXPECT_EQ(seenEvents(), (Strings{"export-slot-names-changed"}));

  seenEvents().clear();
  zan::CWriteSeqBuffer none;
  // A count of 0 empties the whole table and is still announced.
  message(none, "export-slot-names", {0});
  ASSERT_EQ(deliver(editor.client, none), "");
  EXPECT_EQ(names(), "");
  EXPECT_EQ(seenEvents(), (Strings{"export-slot-names-changed"}));

  // Cut after the first entry: what was read stays, no event.
  seenEvents().clear();
  zan::CWriteSeqBuffer cut;
  // The message promises two entries but ends after the second key. The first entry is kept, the
  // report names both the exchange and the client sources, and no change event fires.
  message(cut, "export-slot-names", {2, 1});
  str(cut, "One");
  u32(cut, 2);
  const Strings report = deliverLines(editor.client, cut);
  EXPECT_TRUE(hasLine(report, "VizExchange.cpp"));
  EXPECT_TRUE(hasLine(report, "AudioInterfaceClient.cpp"));
  EXPECT_EQ(names(), "1=One;");
  EXPECT_TRUE(seenEvents().empty());
}

TEST_F(VizExchangeTest, ACutPacketRecordEndsTheMessageAfterWhatWasDispatched)
{
  Attrs attrs = exchangeAttrs();
  zantest::AudioEditor editor = openAudioEditor({}, &attrs);
  RecordingViz meter;
  editor.exchange->listenViz(&meter, "meter", -1, kAny, kAny);
  zan::CWriteSeqBuffer whole;
  vizData(whole, 5.0, "meter", {{-1, 0, 0, 1}, {-1, 0, 0, 2}, {-1, 0, 0, 3}, {-1, 0, 0, 4}});
  zan::CByteBuffer block = zantest::bufferOf(whole);
  // Cut inside the third record.
  const size_t record = 8 + 24 + 16; // header, common part, two values
  // With four 48-byte records, going back from the end past a 4-byte trailer and two records lands
  // at the start of the third record. Adding 20 puts the cut inside that record's header and
  // common part.
  const size_t cutAt = block.size() - 4 - 2 * record + 20;
  zan::CWriteSeqBuffer cut;
  ASSERT_EQ(firstLine(cut.write(block.data(), int32_t(cutAt))), "");
  const Strings report = deliverLines(editor.client, cut);
  ASSERT_FALSE(report.empty());
  EXPECT_TRUE(hasLine(report, "VizExchange.cpp"));
  EXPECT_TRUE(hasLine(report, "AudioInterfaceClient.cpp"));
  // The first two records are dispatched before the cut third one ends the message. The fourth is
  // never read.
  EXPECT_EQ(meter.take(), (Strings{"meter -1 0 0 1", "meter -1 0 0 2"}));
}

TEST_F(VizExchangeTest, WithoutAClientTheExchangeStillRuns)
{
  zantest::AudioEditor editor = openAudioEditor();
  Attrs attrs = exchangeAttrs();
  for (auto& a : attrs)
    if (std::string(a.first) == "interface-client")
      a.second = "^no-such-client";
  zan::CVizExchange* x = makeExchange(editor.top, attrs, "lonely");
  EXPECT_TRUE(x->isActive());
  EXPECT_EQ(editor.client->vizProcessor, nullptr);
  RecordingViz meter;
  x->listenViz(&meter, "meter", -1, kAny, kAny);
  ticks(x, 3, 25.0);
  x->unlistenViz(&meter, "meter");
  // With no client, listening and unlistening leave no subscription on the audio side.
  EXPECT_EQ(audio->countVizSubscriptions(), 0u);
}

TEST_F(VizExchangeTest, TheEditorTreeGoesWithItsSubscriptionsAndItsClient)
{
  // One editor's life: subscriptions, requests and replies through the
  // timers, a packet left waiting, then the tree destroyed.
  auto editorLife = [&](uint32_t clientId) {
    Attrs attrs = exchangeAttrs();
    zantest::AudioEditor editor = openAudioEditor({}, &attrs);
    // Client ids are expected to count up across editor lives, from 0 to 1.
    EXPECT_EQ(editor.client->getClientId(), clientId);
    RecordingViz meter;
    editor.exchange->listenViz(&meter, "meter", -1, kAny, kAny);
    EXPECT_EQ(editor.client->vizProcessor, editor.exchange);
    env->requestedVizRate = 0.0;
    for (int i = 0; i < 5; ++i) {
      // Each round feeds the collector and runs one tick. The exchange's timer then asks for a
      // rate, and the "meter" source gains one subscriber.
      zantest::feedCollector(viz);
      tick();
    }
    EXPECT_GT(env->requestedVizRate, 0.0); // the exchange's timer asked
    EXPECT_EQ(viz->getSource("meter")->count, 1);
    zan::CWriteSeqBuffer waiting;
    // A record stamped 100.0 in a reply at 0.0 is left waiting, so the tree is destroyed while the
    // exchange still holds data.
    vizData(waiting, 0.0, "meter", {{-1, 0, 0, 100.0}});
    ASSERT_EQ(deliver(editor.client, waiting), "");
    EXPECT_EQ(editor.exchange->countPendingTimes(), 1u);
    closeEditor(editors.back());
    loop.runPending();
  };
  auto expectGone = [&](uint32_t clientId) {
    EXPECT_EQ(audio->countVizSubscriptions(), 0u);
    // Triggers a send to every client. A destroyed client's id must find no data queued.
    audio->updateSampleRate(kAny);
    zan::CByteBuffer block;
    EXPECT_FALSE(baseConnector->takeClientData(clientId, block));
    zantest::feedCollector(viz);
    EXPECT_EQ(viz->getSource("meter")->count, 0);
    runSubBlock(); // the enable parameter's change leaves the queue
  };
  // The first life makes what the instance keeps.
  editorLife(0);
  expectGone(0);
  // Blocks are counted after the first life, so objects that persist for the whole instance are
  // excluded. Equal counts after the second life mean it freed everything it made.
  const uint64_t blocks = zan::CMemPool::countLiveBlocks();
  editorLife(1);
  expectGone(1);
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), blocks);
}

} // namespace
