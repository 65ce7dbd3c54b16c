// The export side of the visualisation collector: slot names from the
// instance's parameters, slots acquired per channel group and waited for,
// packets handed to a slot and read by another instance's requests.

#include "tests/audio/VizCollectorTestUtil.h"
#include "tests/other/SlotNamesTestUtil.h"

#include <cstdint>

#include <string>
#include <utility>
#include <vector>

namespace zantest {
namespace {

using CSource = zan::CAudioVizCollector::CSource;
using zan::CAudioVizSlotManager;

// The payload of "export-slot-names" as (index, name) pairs.
std::vector<std::pair<uint32_t, std::string>> slotNames(zan::CAudioVizCollector* viz)
{
  // Writes the export names into a buffer and parses them back. The test fails if writing reports
  // anything.
  zan::CWriteSeqBuffer w;
  EXPECT_EQ(firstLine(viz->writeExportSlotNames(w)), "");
  return readSlotNames(w);
}

// Counts the collector's notifications under key 0.
class NameChangeCounter : public zan::CUpdateListener
{
public:
  // Listens under key 0; the destructor detaches so the notifier never calls back into a destroyed
  // counter.
  explicit NameChangeCounter(zan::CUpdateNotifier* notifier) { setNotifier(notifier, 0); }
  ~NameChangeCounter() override { detach(); }
  void onUpdate(const zan::CUpdate*) override { ++count; }
  int count = 0;
};

// An instance that exports: the export-slot parameter, two option
// parameters, the names, then its collector.
struct Exporter
{
  // The instance's parameter collector, either the fixture's own or one made by makeInstance.
  zan::CAudioParamCollector* params = nullptr;
  zan::CAudioEnv* env = nullptr;
  zan::CAudioParam* slot = nullptr;
  zan::CAudioParam* opt1 = nullptr;
  zan::CAudioParam* opt2 = nullptr;
  zan::CAudioParam* instanceName = nullptr;
  zan::CAudioParam* trackName = nullptr;
  zan::CAudioParam* groupNames = nullptr;
  // Made last, after every parameter it refers to exists.
  zan::CAudioVizCollector* viz = nullptr;
};

class VizExport : public VizCollectorWorld
{
protected:
  void SetUp() override
  {
    VizCollectorWorld::SetUp();
    CountedMeter::sDeleted = 0;
  }

  // "plugin" reuses the fixture's collector and env. Any other name gets its own instance, and
  // falls back to the fixture env if makeInstance set none. Every instance registers the same
  // parameter names in its own collector. Without withExport, the export-slot and option
  // parameters are left out of the attributes, so the collector does not export.
  Exporter makeExporter(const char* instance, bool withExport = true)
  {
    Exporter x;
    x.params = instance == std::string("plugin") ? collector : makeInstance(instance, &x.env);
    if (!x.env)
      x.env = env;
    x.slot = floatParam("plugin.modMain.export-slot", "0", x.params);
    x.opt1 = floatParam("plugin.modMain.opt1", "0", x.params);
    x.opt2 = floatParam("plugin.modMain.opt2", "0", x.params);
    x.instanceName = bound("plugin.modMain.instance-name", "", zan::kParamString, "shared::text", x.params);
    x.trackName = bound("plugin.modMain.host-track-name", "", zan::kParamString, "shared::text", x.params);
    x.groupNames = bound("plugin.modMain.io-params.group-names", "", zan::kParamString, "shared::text", x.params);
    if (withExport)
      x.viz = makeViz({{"env", "^audio-env"},
                       {"param-collector", "^param-collector"},
                       {"export-slot-param", "plugin.modMain.export-slot"},
                       {"export-opt-param1", "plugin.modMain.opt1"},
                       {"export-opt-param2", "plugin.modMain.opt2"}},
                      instance);
    else
      x.viz = makeViz({{"env", "^audio-env"}, {"param-collector", "^param-collector"}}, instance);
    return x;
  }

  // Sets element `element` of a string parameter with a fresh change context.
  static void setText(zan::CAudioParam* p, uint32_t element, const char* value)
  {
    zan::CAudioParamChangeContext context;
    p->setString(0, element, value, nullptr, nullptr, &context);
  }

  // Sets the parameter's value for one channel group.
  static void setGroup(zan::CAudioParam* p, uint32_t group, double value) { p->setValue(group, nullptr, nullptr, value); }
};

TEST_F(VizExport, SlotNameFromTheInstancesParameters)
{
  Exporter a = makeExporter("plugin");
  ASSERT_TRUE(a.viz->isExporting());
  EXPECT_TRUE(slotNames(a.viz).empty());
  setText(a.instanceName, 0, "Piano");
  setText(a.groupNames, 0, "Main");
  setText(a.groupNames, 1, "Side");
  setGroup(a.opt2, 0, 1);
  setGroup(a.slot, 0, 3);
  // Slot value 3 selects index 2. The name reads as the slot value, the instance name, the group's
  // name in parentheses, then the options after backticks.
  const std::vector<std::pair<uint32_t, std::string>> expected = {{2, "3: Piano (Main)`opt1=0`opt2=1"}};
  EXPECT_EQ(slotNames(a.viz), expected);

  // Group 1 onto slot 0; the options round half away from zero.
  setGroup(a.slot, 1, 1);
  setGroup(a.opt1, 1, 2.5);
  setGroup(a.opt2, 1, -1.5);
  // Group 1: value 1 gives index 0, 2.5 rounds to 3 and -1.5 to -2. The entries come sorted by
  // index.
  const std::vector<std::pair<uint32_t, std::string>> both = {{0, "1: Piano (Side)`opt1=3`opt2=-2"},
                                                              {2, "3: Piano (Main)`opt1=0`opt2=1"}};
  EXPECT_EQ(slotNames(a.viz), both);

  // Without an instance name, the host's track name with its backticks made
  // apostrophes.
  setText(a.instanceName, 0, "");
  setText(a.trackName, 0, "A`B");
  // Entry 1 is slot 2 (group 0), since slot 0 sorts first.
  EXPECT_EQ(slotNames(a.viz)[1].second, "3: A'B (Main)`opt1=0`opt2=1");
}

TEST_F(VizExport, ExportSlotValueSelectsTheSlot)
{
  Exporter a = makeExporter("plugin");
  struct Case
  {
    double value;
    int32_t slot; // -1: none
  };
  // The value rounds to the nearest whole number and selects that number minus one, only for 1 to
  // 48. So 48.4 gives 47, 48.5 rounds to 49 and gives none, and 0, negatives and huge values give
  // none.
  const Case cases[] = {{0, -1}, {1, 0}, {2.5, 2}, {2.49, 1}, {48, 47}, {48.4, 47},
                        {48.5, -1}, {49, -1}, {-1, -1}, {-7.5, -1}, {1e300, -1}, {-1e300, -1}};
  for (const Case& c : cases) {
    setGroup(a.slot, 0, c.value);
    feed(a.viz);
    EXPECT_EQ(a.viz->getSlotIndex(0), c.slot) << c.value;
    EXPECT_EQ(a.viz->getHeldSlot(0) != nullptr, c.slot != -1) << c.value;
    const auto names = slotNames(a.viz);
    if (c.slot == -1) {
      EXPECT_TRUE(names.empty()) << c.value;
    } else {
      ASSERT_EQ(names.size(), 1u) << c.value;
      EXPECT_EQ(names[0].first, uint32_t(c.slot)) << c.value;
    }
  }
}

TEST_F(VizExport, WithoutExportSlotParamNoSlotIsTouched)
{
  Exporter a = makeExporter("plugin", false);
  EXPECT_FALSE(a.viz->isExporting());
  zan::CWriteSeqBuffer w;
  ASSERT_EQ(firstLine(a.viz->writeExportSlotNames(w)), "");
  // An empty name list still writes 4 bytes.
  EXPECT_EQ(w.getSize(), 4u);
  setGroup(a.slot, 0, 3);
  a.viz->listenSlot(2, "meter");
  feed(a.viz);
  EXPECT_EQ(a.viz->getHeldSlot(0), nullptr);
  // Nothing here made the shared slot manager.
  EXPECT_EQ(CAudioVizSlotManager::getShared(), nullptr);
  EXPECT_TRUE(request(a.viz).complete);
}

TEST_F(VizExport, ListenersReadAnotherInstancesSlotNewestFirst)
{
  Exporter a = makeExporter("plugin");
  Exporter b = makeExporter("other");
  // Value 3 selects slot 2.
  setGroup(a.slot, 0, 3); // slot 2
  feed(a.viz);
  ASSERT_NE(a.viz->getHeldSlot(0), nullptr);
  CSource* meter = a.viz->getSource("meter");

  post(a.viz, meter, 1);
  // With no listener, a posted packet is deleted at once.
  EXPECT_EQ(CountedMeter::sDeleted, 1) << "nobody listens yet";

  b.viz->listenSlot(2, "meter");
  EXPECT_TRUE(request(b.viz).packets.empty());
  // The listen request stays pending until the exporter's feed registers it with the source.
  feed(a.viz); // takes the listener over
  EXPECT_EQ(meter->count, 1);
  EXPECT_EQ(meter->slotCount, 1);
  EXPECT_EQ(meter->groupCounts[0], 1);
  EXPECT_EQ(collector->findParam("meter-enable")->getInfo() != nullptr, true);
  for (int i = 2; i <= 4; ++i)
    post(a.viz, meter, i);
  // Group 1 holds no slot, so this packet is deleted too, making 2.
  post(a.viz, meter, 99, 1); // group 1 exports nothing
  EXPECT_EQ(CountedMeter::sDeleted, 2);

  VizReply reply = request(b.viz);
  EXPECT_TRUE(reply.complete);
  // Newest first: 4, 3, 2.
  EXPECT_EQ(numbersOf(reply), (std::vector<double>{4, 3, 2}));
  for (const SeenPacket& p : reply.packets) {
    EXPECT_EQ(p.source, "meter");
    EXPECT_EQ(p.exportSlot, 2);
    EXPECT_EQ(p.time, 0.0);
    EXPECT_EQ(p.blockCount, 1u);
  }
  // The three read packets are deleted once their only reader took them: 2 + 3 = 5.
  EXPECT_EQ(CountedMeter::sDeleted, 5) << "the only reader took them";

  post(a.viz, meter, 5);
  post(a.viz, meter, 6);
  EXPECT_EQ(numbersOf(request(b.viz)), (std::vector<double>{6, 5}));
  EXPECT_TRUE(request(b.viz).packets.empty());

  // An own listener of the exporter: a clone goes to the slot, the packet
  // to the own queue.
  a.viz->enableSource(meter);
  feed(a.viz);
  post(a.viz, meter, 7);
  EXPECT_EQ(numbersOf(request(a.viz)), std::vector<double>{7});
  EXPECT_EQ(numbersOf(request(b.viz)), std::vector<double>{7});

  // The listener goes: its queue in the slot goes with it.
  b.viz->unlistenSlot(2, "meter");
  // After unlistening, the source keeps only the exporter's own listener: slotCount 0, count 1.
  post(a.viz, meter, 8);
  feed(a.viz);
  EXPECT_EQ(meter->slotCount, 0);
  EXPECT_EQ(meter->count, 1);
  const int before = CountedMeter::sDeleted;
  // The queue left with the listener, so this request deletes nothing.
  request(b.viz);
  EXPECT_EQ(CountedMeter::sDeleted, before);
}

TEST_F(VizExport, EntriesStayUntilEveryExpectedReaderTookThem)
{
  Exporter a = makeExporter("plugin");
  Exporter b = makeExporter("second");
  Exporter c = makeExporter("third");
  // Value 6 selects slot 5.
  setGroup(a.slot, 0, 6); // slot 5
  b.viz->listenSlot(5, "meter");
  c.viz->listenSlot(5, "meter");
  request(b.viz);
  request(c.viz);
  // Both pending listeners are registered by the feeds, so group 0 counts two readers.
  feed(a.viz);
  feed(a.viz);
  CSource* meter = a.viz->getSource("meter");
  EXPECT_EQ(meter->groupCounts[0], 2);
  post(a.viz, meter, 1);
  EXPECT_EQ(numbersOf(request(b.viz)), std::vector<double>{1});
  EXPECT_TRUE(request(b.viz).packets.empty()) << "taken once per reader";
  // Not deleted until the second reader also took it.
  EXPECT_EQ(CountedMeter::sDeleted, 0);
  EXPECT_EQ(numbersOf(request(c.viz)), std::vector<double>{1});
  EXPECT_EQ(CountedMeter::sDeleted, 1);

  // Unread entries leave with the purge 0.75 s after posting.
  post(a.viz, meter, 2);
  // The first feed of 48000 frames does not yet reach the purge; the second does.
  feed(a.viz, 48000);
  EXPECT_EQ(CountedMeter::sDeleted, 1);
  feed(a.viz, 48000);
  EXPECT_EQ(CountedMeter::sDeleted, 2);
}

TEST_F(VizExport, SecondInstanceOnASlotWaitsForTheFirst)
{
  Exporter a = makeExporter("plugin");
  Exporter b = makeExporter("other");
  setText(a.instanceName, 0, "First");
  setText(b.instanceName, 0, "Second");
  // Both ask for slot 4; the one fed first holds it.
  setGroup(a.slot, 0, 5);
  setGroup(b.slot, 0, 5);
  feed(a.viz);
  feed(b.viz);
  ASSERT_NE(a.viz->getHeldSlot(0), nullptr);
  EXPECT_EQ(b.viz->getHeldSlot(0), nullptr);
  // The waiting instance sees the holder's name for that slot.
  EXPECT_EQ(slotNames(b.viz)[0].second, "5: First ()`opt1=0`opt2=0");
  feed(b.viz);
  EXPECT_EQ(b.viz->getHeldSlot(0), nullptr) << "nothing changed, still waiting";

  // The first one moves away: the names change, the waiting one takes over.
  setGroup(a.slot, 0, 0);
  feed(a.viz);
  EXPECT_EQ(a.viz->getHeldSlot(0), nullptr);
  feed(b.viz);
  EXPECT_NE(b.viz->getHeldSlot(0), nullptr);
  EXPECT_EQ(b.viz->getSlotIndex(0), 4);
  EXPECT_EQ(slotNames(b.viz)[0].second, "5: Second ()`opt1=0`opt2=0");
}

TEST_F(VizExport, RequestsNotifyWhenTheVisibleNamesChanged)
{
  Exporter a = makeExporter("plugin");
  // The collector is the notifier here.
  NameChangeCounter counter(a.viz);
  request(a.viz);
  EXPECT_EQ(counter.count, 1) << "the first request always reports the names";
  request(a.viz);
  EXPECT_EQ(counter.count, 1);
  // Setting the same value twice and requesting twice yields one notification.
  setGroup(a.slot, 0, 2);
  setGroup(a.slot, 0, 2);
  request(a.viz);
  request(a.viz);
  EXPECT_EQ(counter.count, 2);
}

TEST_F(VizExport, ListenIndexesOutsideTheTableAreIgnored)
{
  Exporter a = makeExporter("plugin");
  Exporter b = makeExporter("other");
  setGroup(a.slot, 0, 48); // slot 47
  feed(a.viz);
  // Each index is listened, unlistened and listened again. None lies in 0..47, so none may leave a
  // pending listener.
  for (int32_t index : {48, -7, -1, 1000000, INT32_MIN}) {
    b.viz->listenSlot(index, "meter");
    b.viz->unlistenSlot(index, "meter");
    b.viz->listenSlot(index, "meter");
  }
  EXPECT_TRUE(request(b.viz).complete);
  feed(a.viz);
  EXPECT_EQ(a.viz->getSource("meter")->count, 0);
  CAudioVizSlotManager* manager = CAudioVizSlotManager::getShared();
  ASSERT_NE(manager, nullptr);
  for (int32_t i = 0; i < CAudioVizSlotManager::kSlotCount; ++i)
    EXPECT_FALSE(manager->getSlot(i)->pendingListeners) << i;
}

TEST_F(VizExport, DetachReleasesTheSlotsAndStopsFollowingTheParameters)
{
  Exporter a = makeExporter("plugin");
  Exporter b = makeExporter("other");
  setGroup(a.slot, 0, 1);
  // Group 0 takes slot 0, group 3 slot 1.
  setGroup(a.slot, 3, 2);
  feed(a.viz);
  ASSERT_NE(a.viz->getHeldSlot(3), nullptr);
  CAudioVizSlotManager* manager = CAudioVizSlotManager::getShared();
  EXPECT_EQ(manager->getSlot(1)->owner, int32_t(a.viz->getCollectorId()));
  a.viz->detachListeners();
  // Detaching frees every slot a held.
  EXPECT_EQ(manager->getSlot(0)->owner, -1);
  EXPECT_EQ(manager->getSlot(1)->owner, -1);
  const auto names = slotNames(b.viz);
  // After detaching, a change to a's slot parameter leaves the names b sees unchanged.
  setGroup(a.slot, 2, 7);
  EXPECT_EQ(slotNames(b.viz), names);
}

TEST_F(VizExport, ClearDataEmptiesTheHeldSlots)
{
  Exporter a = makeExporter("plugin");
  Exporter b = makeExporter("other");
  setGroup(a.slot, 0, 1);
  b.viz->listenSlot(0, "meter");
  request(b.viz);
  feed(a.viz);
  CSource* meter = a.viz->getSource("meter");
  post(a.viz, meter, 1);
  post(a.viz, meter, 2);
  // Deletes both queued packets, so b reads nothing until the next post.
  a.viz->clearData();
  EXPECT_EQ(CountedMeter::sDeleted, 2);
  EXPECT_TRUE(request(b.viz).packets.empty());
  post(a.viz, meter, 3);
  EXPECT_EQ(numbersOf(request(b.viz)), std::vector<double>{3});
}

} // namespace
} // namespace zantest
