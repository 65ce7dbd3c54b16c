// The level meter listener: packets fed through the editor's exchange,
// channel and band bookkeeping, combination, levels in dB, group filtering,
// timeouts, and packets whose indexes come from outside.

#include "Sources/UI/Analysis/LevelMeterListener.h"
#include "Sources/UI/Analysis/LevelMeterListenerOwner.h"
#include "Sources/UI/Lists/ValueList.h"
#include "tests/ui/analysis/AnalysisTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using analysistest::Meter;
using analysistest::meterNowNs;
using analysistest::RecordingOwner;
using zantest::firstLine;
using Strings = std::vector<std::string>;

class LevelMeterListenerTest : public analysistest::AnalysisWorld
{
protected:
  void SetUp() override
  {
    AnalysisWorld::SetUp();
    makeMeterWorld();
  }

  // An owner with one listener of "meter" and the given combo modes.
  RecordingOwner* owner(const char* mode = "max", const char* peakMode = "max", const Attrs& more = {},
                        const Attrs& listener = {})
  {
    // The two combo modes come first and the caller's extras are appended rather than merged, so
    // an extra with the key "combo-mode" would appear as a second entry.
    Attrs attrs = {{"combo-mode", mode}, {"combo-mode-peak", peakMode}};
    attrs.insert(attrs.end(), more.begin(), more.end());
    return meterOwner(attrs, {listenerAttrs("meter", listener)});
  }
  // Index 0 is not checked; that holds only because owner() always passes exactly one listener
  // description.
  static zan::CLevelMeterListener* first(RecordingOwner* o) { return o->listeners[0]; }
};

TEST_F(LevelMeterListenerTest, ChannelsGrowToTheHighestPacketAndNeverShrink)
{
  RecordingOwner* o = owner();
  zan::CLevelMeterListener* l = first(o);
  EXPECT_EQ(l->getOwnerIndex(), 0);
  EXPECT_EQ(l->getChannelCount(), 0);
  o->take();
  // Channel index 3 gives a count of 4, covering channels 0 to 3, and the owner hears four notices
  // in the order listed.
  sendMeters({{3, 0, 0, 0.5, 0.75, 0.25}});
  EXPECT_EQ(l->getChannelCount(), 4);
  EXPECT_EQ(o->take(), (Strings{"channels 0", "channel 0 3 0.25", "band 0 0 0.25", "levels"}));
  // A packet for channel 0 leaves the count at 4: the count follows the highest index seen, and a
  // lower index never lowers it.
  sendMeters({{0, 0, 0, 0.5, 0.5}});
  EXPECT_EQ(l->getChannelCount(), 4);
  EXPECT_TRUE(l->channelHasData(0));
  EXPECT_FALSE(l->channelHasData(1));
  double v = 0.0;
  // Channel 1 exists but has never had a packet. Both it and the negative index report false and
  // write -300, the silence level.
  EXPECT_FALSE(l->getChannelValue(1, false, v));
  EXPECT_EQ(v, -300.0);
  EXPECT_FALSE(l->getChannelValue(-1, false, v));
  EXPECT_EQ(v, -300.0);
  // Another source's packets are not this listener's.
  sendMeters({{7, 0, 0, 0.5, 0.5}}, "other");
  EXPECT_EQ(l->getChannelCount(), 4);
}

TEST_F(LevelMeterListenerTest, BandFilterAndFixedBandCount)
{
  // "band-filter" 2 keeps only band 2. A band 1 packet leaves channel 0 empty, and band 2 is
  // stored as band 0, so the band count is 1.
  RecordingOwner* filtered = owner("max", "max", {{"band-filter", "2"}});
  zan::CLevelMeterListener* l = first(filtered);
  sendMeters({{0, 0, 1, 0.25, 0.25}});
  EXPECT_FALSE(l->channelHasData(0));
  sendMeters({{0, 0, 2, 0.5, 0.5}});
  EXPECT_EQ(l->getBandCount(), 1); // stored as band 0
  EXPECT_TRUE(l->bandHasData(0));
  EXPECT_EQ(l->getBandLevel(0), 0.5);
  zan::CObject::destroyObject(filtered);

  RecordingOwner* fixed = owner();
  l = first(fixed);
  l->setBandCount(4, true);
  EXPECT_TRUE(l->isBandCountFixed());
  fixed->take();
  // With the count fixed at 4, band 6 is not counted or shown. The count stays 4 and channel 0
  // gets no data, yet the channel's per-band arrays still grow to 7 entries for bands 0 to 6. The
  // owner hears only the channel notice.
  sendMeters({{0, 0, 6, 0.5, 0.5}});
  EXPECT_EQ(l->getBandCount(), 4);
  EXPECT_FALSE(l->bandHasData(6));
  EXPECT_FALSE(l->channelHasData(0));
  EXPECT_EQ(l->getChannelBandEntries(0), 7); // the slot's arrays still grew
  EXPECT_EQ(fixed->take(), (Strings{"channels 0"}));
  // Band 3 lies inside the fixed count of 4, so it is taken.
  sendMeters({{0, 0, 3, 0.5, 0.5}});
  EXPECT_TRUE(l->bandHasData(3));
}

TEST_F(LevelMeterListenerTest, BandsCombineByTheOwnersModesAndChannelsKeepDecibels)
{
  RecordingOwner* o = owner("rms", "max");
  zan::CLevelMeterListener* l = first(o);
  // Trace: levels 0.3 and 0.4 combine by rms to sqrt((0.09 + 0.16) / 2) = sqrt(0.125). Peaks 0.5
  // and 0.25 combine by max to 0.5.
  sendMeters({{0, 0, 0, 0.3, 0.5}, {0, 0, 1, 0.4, 0.25}});
  double peak = 0.0, level = 0.0;
  ASSERT_TRUE(l->combineChannel(0, peak, level));
  EXPECT_EQ(peak, 0.5);
  EXPECT_DOUBLE_EQ(level, std::sqrt(0.125));
  double stored = 0.0;
  EXPECT_TRUE(l->getChannelValue(0, true, stored));
  // 8.6858... is 20 / ln 10, so this is 20·log10(0.5), about -6.02 dB. The 1e-15 offset is why
  // silence lands on 20·log10(1e-15) = -300 dB.
  EXPECT_DOUBLE_EQ(stored, 8.685889638065037 * std::log(0.5 + 1e-15));
  // Bands combine over the channels.
  sendMeters({{1, 0, 0, 0.6, 0.1}});
  // Band 0 over channels 0 and 1: peaks 0.5 and 0.1 give 0.5, and levels 0.3 and 0.6 give
  // sqrt((0.09 + 0.36) / 2).
  ASSERT_TRUE(l->combineBand(0, peak, level));
  EXPECT_EQ(peak, 0.5);
  EXPECT_DOUBLE_EQ(level, std::sqrt((0.09 + 0.36) / 2));
  // Only channels 0 and 1 exist here. On failure the level is set to 0.
  EXPECT_FALSE(l->combineChannel(2, peak, level)); // no such channel
  EXPECT_EQ(level, 0.0);

  // Full scale is 0 dB, silence -300 dB; a raw owner keeps them linear.
  sendMeters({{0, 0, 0, 1.0, 0.0}, {0, 0, 1, 1.0, 0.0}});
  // Both bands at level 1.0 combine by rms to 1.0. That is 0 dB only up to the 1e-15 offset, hence
  // EXPECT_NEAR, while the zero peaks give exactly -300.
  ASSERT_TRUE(l->getChannelValue(0, false, stored));
  EXPECT_NEAR(stored, 0.0, 1e-14);
  ASSERT_TRUE(l->getChannelValue(0, true, stored));
  EXPECT_EQ(stored, -300.0);
  zan::CObject::destroyObject(o);
  // With "raw-data" the same packet reads back as linear 1.0 and 0.0, with no dB conversion.
  o = owner("max", "max", {{"raw-data", "1"}});
  sendMeters({{0, 0, 0, 1.0, 0.0}});
  ASSERT_TRUE(first(o)->getChannelValue(0, false, stored));
  EXPECT_EQ(stored, 1.0);
  ASSERT_TRUE(first(o)->getChannelValue(0, true, stored));
  EXPECT_EQ(stored, 0.0);
}

TEST_F(LevelMeterListenerTest, CombineValuesByMode)
{
  const double values[] = {0.3, 0.4, -0.1};
  struct Case
  {
    uint32_t mode;
    double expected;
  };
  // Over 0.3, 0.4 and -0.1: mode 0 sums to 0.6, mode 1 takes the max 0.4, mode 2 the min -0.1,
  // mode 3 the mean 0.2, and mode 4 the rms sqrt((0.09 + 0.16 + 0.01) / 3).
  const Case cases[] = {{0, 0.6}, {1, 0.4}, {2, -0.1}, {3, 0.2}, {4, std::sqrt(0.26 / 3)}};
  for (const Case& c : cases) {
    double out = -1.0;
    EXPECT_TRUE(zan::CLevelMeterListener::combineValues(values, 3, out, c.mode));
    EXPECT_NEAR(out, c.expected, 1e-15) << c.mode;
  }
  double out = -1.0;
  // With no values the call fails and still writes 0 to the output.
  EXPECT_FALSE(zan::CLevelMeterListener::combineValues(values, 0, out, 1));
  EXPECT_EQ(out, 0.0);
}

TEST_F(LevelMeterListenerTest, PacketsWithIndexesOutsideTheCapsAreDropped)
{
  RecordingOwner* o = owner();
  zan::CLevelMeterListener* l = first(o);
  o->take();
  // Channels at or above 256 and bands at or above 4096 are dropped. This includes values with the
  // top bit set, which would be negative as signed integers. Nothing reaches the owner.
  const Meter dropped[] = {
      {0xFFFFFFFFu, 0, 0, 0.5, 0.5}, {256, 0, 0, 0.5, 0.5},        {0x7FFFFFFFu, 0, 0, 0.5, 0.5},
      {0, 0, 0xFFFFFFFFu, 0.5, 0.5}, {0, 0, 4096, 0.5, 0.5},       {0, 0, 0x80000000u, 0.5, 0.5},
  };
  for (const Meter& m : dropped) {
    sendMeters({m});
    EXPECT_EQ(l->getChannelCount(), 0) << m.channel << " " << m.band;
    EXPECT_EQ(l->getBandCount(), 0) << m.channel << " " << m.band;
  }
  EXPECT_EQ(o->take(), Strings{});
  // The last ones inside the caps are taken.
  sendMeters({{255, 0, 4095, 0.5, 0.5}});
  EXPECT_EQ(l->getChannelCount(), 256);
  EXPECT_EQ(l->getBandCount(), 4096);
  EXPECT_TRUE(l->channelHasData(255));
  EXPECT_TRUE(l->bandHasData(4095));
}

TEST_F(LevelMeterListenerTest, PacketsOfOtherGroupsAndRawMode)
{
  struct Case
  {
    bool ignoreAll;
    bool showAll;
    bool taken;
  };
  // A group 1 packet is taken only with "show-all" on and "is-ignore-all-channel-meters" off;
  // either switch alone drops it.
  const Case cases[] = {{false, true, true}, {false, false, false}, {true, true, false}};
  for (const Case& c : cases) {
    RecordingOwner* o = owner("max", "max", {{"show-all", c.showAll ? "1" : "0"}},
                              {{"is-ignore-all-channel-meters", c.ignoreAll ? "1" : "0"}});
    sendMeters({{0, 1, 0, 0.5, 0.5}});
    EXPECT_EQ(first(o)->channelHasData(0), c.taken) << c.ignoreAll << c.showAll;
    sendMeters({{1, 0, 0, 0.5, 0.5}}); // the selected group always
    EXPECT_TRUE(first(o)->channelHasData(1));
    zan::CObject::destroyObject(o);
  }

  RecordingOwner* raw = owner("max", "max", {}, {{"is-raw-mode", "1"}});
  raw->take();
  // In raw mode the owner receives the packet's values as a "raw" notice, and the listener stores
  // nothing for channel 1.
  sendMeters({{1, 0, 0, 0.25, 0.5, 2.0}});
  EXPECT_EQ(raw->take(), (Strings{"channels 0", "raw 0 1 2 0.25 0.5"}));
  EXPECT_FALSE(first(raw)->channelHasData(1));
}

TEST_F(LevelMeterListenerTest, GroupPerChannelListAndAMissingSelector)
{
  zan::CObject* made = nullptr;
  // Owner and listener are built step by step so that a "group-per-channel-values" list can be
  // placed in the listener before its children initialise.
  ASSERT_EQ(firstLine(editor.top->addChild(made, "test:meter-owner", "meter", false)), "");
  set(made, "combo-mode", "max", false);
  set(made, "combo-mode-peak", "max", false);
  ASSERT_EQ(firstLine(made->init()), "");
  zan::CObject* listener = nullptr;
  ASSERT_EQ(firstLine(made->addChild(listener, "test:level-meter-listener", "listener", false)), "");
  for (const auto& a : listenerAttrs())
    set(listener, a.first, a.second.c_str(), false);
  ASSERT_EQ(firstLine(listener->init()), "");
  auto* groups = dynamic_cast<zan::CValueList*>(makeIn(listener, "group-per-channel-values", "ui:value-list-manual", {}));
  ASSERT_EQ(firstLine(listener->initChilds()), "");
  ASSERT_EQ(firstLine(made->initChilds()), "");
  auto* o = dynamic_cast<RecordingOwner*>(made);
  auto* l = dynamic_cast<zan::CLevelMeterListener*>(listener);
  sendMeters({{0, 0, 0, 0.5, 0.5}, {1, 0, 0, 0.5, 0.5}, {2, 0, 0, 0.5, 0.5}});
  o->take();
  double peak = 0.0;
  double level = 0.0;
  // Channel 1 has a kept combination before the group list arrives.
  EXPECT_TRUE(l->getCombinedChannel(1, peak, level));
  zan::CStringArray texts;
  // "x" is not a number and is skipped, so the four texts give the three channels groups 0, 1 and
  // 2.
  for (const char* t : {"0", "1", "x", "2"})
    texts.add(t);
  ASSERT_EQ(firstLine(groups->setValues(texts)), "");
  const zan::CMeterArray<int32_t>& g = l->getGroupPerChannel();
  ASSERT_EQ(g.count(), 3);
  EXPECT_EQ(g[0], 0);
  EXPECT_EQ(g[1], 1);
  EXPECT_EQ(g[2], 2);
  // Channels 1 and 2 are not in the selected group 0: they lose their data.
  EXPECT_EQ(o->take(), (Strings{"groups", "band 0 -1 0"}));
  EXPECT_TRUE(l->channelHasData(0));
  EXPECT_FALSE(l->channelHasData(1));
  EXPECT_FALSE(l->channelHasData(2));
  EXPECT_FALSE(l->getCombinedChannel(1, peak, level)); // the kept combination went with the data

  // Without its selector a packet is dropped, not dereferenced.
  zan::CObject::destroyObject(selector);
  selector = nullptr;
  // Channel 5 would have grown the count to 6. The count stays 3 because the packet is dropped,
  // and setting the group list again still returns no error.
  sendMeters({{5, 0, 0, 0.5, 0.5}});
  EXPECT_EQ(l->getChannelCount(), 3);
  EXPECT_EQ(firstLine(groups->setValues(texts)), "");
}

TEST_F(LevelMeterListenerTest, TimeoutsExpireBandsThenChannels)
{
  // A 0.01 s timeout makes no update timer. The 0.5 s one below makes one named "update-timer"
  // that ticks every 0.5 s.
  RecordingOwner* none = owner("max", "max", {}, {{"inactive-timeout", "0.01"}, {"interval-timer-tag", "ui:interval-timer"}});
  EXPECT_EQ(first(none)->getUpdateTimer(), nullptr);
  zan::CObject::destroyObject(none);

  RecordingOwner* o = owner("max", "max", {}, {{"inactive-timeout", "0.5"}, {"interval-timer-tag", "ui:interval-timer"}});
  zan::CLevelMeterListener* l = first(o);
  zan::CObject* timer = l->getUpdateTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(zantest::text(timer->getName()), "update-timer");
  EXPECT_EQ(timer->getAttrDouble("interval"), 0.5);

  // Timeline: at 1.0 s channel 0 gets bands 0 and 1, and at 1.3 s channel 1 gets band 1. The tick
  // at 1.6 s finds band 0 and channel 0 last fed 0.6 s ago, past the timeout, while band 1 and
  // channel 1 were fed 0.3 s ago.
  meterNowNs() = 1000000000ull;
  sendMeters({{0, 0, 0, 0.5, 0.5}, {0, 0, 1, 0.5, 0.5}});
  meterNowNs() += 300000000ull;
  sendMeters({{1, 0, 1, 0.5, 0.5}});
  o->take();
  meterNowNs() += 300000000ull; // band 0 and channel 0 are 0.6 s old
  ASSERT_EQ(firstLine(timer->runEventBridged("tick", false)), "");
  EXPECT_FALSE(l->bandHasData(0));
  EXPECT_TRUE(l->bandHasData(1));
  EXPECT_FALSE(l->channelHasData(0));
  EXPECT_TRUE(l->channelHasData(1));
  // This partial expiry sends the owner nothing.
  EXPECT_EQ(o->take(), Strings{});
  meterNowNs() += 300000000ull; // everything expired: the owner hears once, then the reset
  ASSERT_EQ(firstLine(timer->runEventBridged("tick", false)), "");
  // At 1.9 s band 1 and channel 1 are 0.6 s old too. The owner gets the expiry notices followed by
  // those of the reset, and the next tick, with nothing left, sends none.
  EXPECT_EQ(o->take(), (Strings{"band 0 -1 -1", "levels", "channel 0 -1 0", "band 0 -1 -1", "levels"}));
  ASSERT_EQ(firstLine(timer->runEventBridged("tick", false)), "");
  EXPECT_EQ(o->take(), Strings{});

  // Without the exchange a tick expires nothing.
  sendMeters({{0, 0, 0, 0.5, 0.5}});
  zan::CObject::destroyObject(exchange);
  exchange = nullptr;
  meterNowNs() += 2000000000ull;
  ASSERT_EQ(firstLine(timer->runEventBridged("tick", false)), "");
  EXPECT_TRUE(l->channelHasData(0));
}

// The owner reads the kept combinations after every packet: after each kind
// of change they must equal a fresh combination.
TEST_F(LevelMeterListenerTest, KeptCombinationsFollowBandsChannelsAndModes)
{
  RecordingOwner* o =
      owner("rms", "max", {}, {{"inactive-timeout", "0.5"}, {"interval-timer-tag", "ui:interval-timer"}});
  zan::CLevelMeterListener* l = first(o);
  // For each channel from -1 to the count inclusive, so both out-of-range ends are covered, the
  // kept combination must match a fresh one in success flag, peak and level.
  auto agree = [&](const char* step) {
    for (int32_t c = -1; c <= l->getChannelCount(); ++c) {
      double keptPeak = 0.0, keptLevel = 0.0, peak = 0.0, level = 0.0;
      const bool kept = l->getCombinedChannel(c, keptPeak, keptLevel);
      EXPECT_EQ(kept, l->combineChannel(c, peak, level)) << step << ", channel " << c;
      EXPECT_EQ(keptPeak, peak) << step << ", channel " << c;
      EXPECT_EQ(keptLevel, level) << step << ", channel " << c;
    }
  };
  // Timeline: at 1.0 s channels 0 and 1 fill band 0, and at 1.4 s channel 0 fills band 1. The tick
  // at 1.6 s expires band 0 and channel 1 only.
  meterNowNs() = 1000000000ull;
  sendMeters({{0, 0, 0, 0.5, 0.6}, {1, 0, 0, 0.25, 0.3}});
  agree("first packets");
  meterNowNs() += 400000000ull;
  sendMeters({{0, 0, 1, 0.125, 0.9}});
  agree("band 1 joins");
  meterNowNs() += 200000000ull; // band 0 and channel 1 are 0.6 s old, band 1 and channel 0 0.2 s
  ASSERT_EQ(firstLine(l->getUpdateTimer()->runEventBridged("tick", false)), "");
  ASSERT_FALSE(l->bandHasData(0));
  ASSERT_FALSE(l->channelHasData(1));
  agree("band 0 and channel 1 expired");
  sendMeters({{1, 0, 0, 0.75, 0.8}}); // band 0 carries data again: channel 0's band 0 counts again
  agree("band 0 back");
  // The owner's modes change directly, with no packet, so the kept values must follow the modes
  // without new data.
  o->comboMode = zan::CLevelMeterListenerOwner::kComboAvg;
  o->peakComboMode = zan::CLevelMeterListenerOwner::kComboMin;
  agree("combo modes changed");
  // Cutting to one fixed band, growing to four channels and resetting each change the combination
  // without a packet.
  l->setBandCount(1, true);
  agree("bands cut to 1");
  l->setChannelCount(4);
  agree("channels grown");
  l->resetVizData();
  agree("reset");
}

TEST_F(LevelMeterListenerTest, ConfigurationFailures)
{
  std::string failure;
  // Valid modes and no listeners give no failure.
  meterOwner({{"combo-mode", "max"}, {"combo-mode-peak", "max"}}, {}, &failure);
  EXPECT_EQ(failure, "");
  struct Case
  {
    const char* mode;
    const char* peakMode;
    const char* message;
  };
  // Mode names match exactly: empty and "Max" are refused as combo modes, and "average" is refused
  // as a peak mode even beside a valid combo mode.
  const Case cases[] = {{"", "max", "Invalid combo mode."},
                        {"Max", "max", "Invalid combo mode."},
                        {"rms", "average", "Invalid peak combo mode."}};
  for (const Case& c : cases) {
    RecordingOwner* o = meterOwner({{"combo-mode", c.mode}, {"combo-mode-peak", c.peakMode}}, {}, &failure);
    EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
    zan::CObject::destroyObject(o);
  }
  zan::CObject* listener = nullptr;
  ASSERT_EQ(firstLine(editor.top->addChild(listener, "test:level-meter-listener", "orphan", false)), "");
  EXPECT_NE(firstLine(listener->init()), ""); // its parent is no owner
  RecordingOwner* o = meterOwner({{"combo-mode", "max"}, {"combo-mode-peak", "max"}}, {}, &failure);
  zan::CObject* unnamed = nullptr;
  ASSERT_EQ(firstLine(o->addChild(unnamed, "test:level-meter-listener", "unnamed", false)), "");
  set(unnamed, "group-selector", "ui.groups", false);
  // A listener under a real owner with a group selector but no viz name fails its init.
  EXPECT_NE(firstLine(unnamed->init()).find("Visual object name is not defined."), std::string::npos);
}

} // namespace
