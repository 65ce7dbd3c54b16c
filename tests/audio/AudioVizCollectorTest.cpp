// The visualisation collector without export: sources switched through
// their enable parameters by the fed blocks, own queues capped at 1024
// packets, the "viz-data" body, and what is dropped at once.

#include "tests/audio/VizCollectorTestUtil.h"

#include "Sources/Audio/Params/AudioParamDef.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace zan {
// The resource rows that TheProductsEnableDefinition registers before SharedData.xml is loaded.
extern const CResourceRow gVizTestResources[];
}

namespace zantest {
namespace {

using CSource = zan::CAudioVizCollector::CSource;

// Each test gets a collector from makeViz. CountedMeter's deletion count is reset, so sDeleted
// counts only what the test itself drops.
class VizCollector : public VizCollectorWorld
{
protected:
  void SetUp() override
  {
    VizCollectorWorld::SetUp();
    viz = makeViz();
    ASSERT_NE(viz, nullptr);
    // The reset comes after makeViz, so counts start at zero whatever ran before.
    CountedMeter::sDeleted = 0;
  }

  // The enable parameter's values, empty while it has none.
  std::vector<double> enableValues(const char* source)
  {
    // Looks up source plus "-enable" and reads group 0 under that parameter's lock. A parameter
    // that was never written gives an empty vector, as the never-enabled source shows.
    zan::CAudioParam* p = collector->findParam((std::string(source) + "-enable").c_str());
    zan::CAudioParamLock lock(p, nullptr);
    return groupValues(p->getValues(), 0);
  }

  zan::CAudioVizCollector* viz = nullptr;
};

TEST_F(VizCollector, EnableCountsSwitchTheSourcesParameter)
{
  CSource* src = viz->getSource("src");
  EXPECT_EQ(viz->getSource("src"), src);
  EXPECT_EQ(zantest::text(*src->name), "src");
  zan::CAudioParam* param = collector->findParam("src-enable");
  UpdateRecorder seen(collector, param);

  // Two enables raise the count to 2, yet the parameter is written only once, at the next feed.
  viz->enableSource(src);
  viz->enableSource(src);
  EXPECT_TRUE(enableValues("src").empty()) << "applied only at the next fed block";
  feed(viz);
  EXPECT_EQ(src->count, 2);
  ASSERT_NE(param->getInfo(), nullptr);
  EXPECT_EQ(zantest::text(param->getInfo()->getFullName()), "audio.param-enable-viz");
  EXPECT_EQ(enableValues("src"), std::vector<double>{1.0});
  ASSERT_FALSE(seen.seen.empty());
  // The last update names the collector as its changer and covers the whole storage, not one
  // group.
  EXPECT_EQ(seen.seen.back().changer, viz);
  EXPECT_EQ(seen.seen.back().group, zan::CAudioParamValueSet::kWholeStorage);

  // A disable that leaves the count above zero (2 to 1) keeps the parameter at 1 and keeps the own
  // queue.
  viz->disableSource(src);
  feed(viz);
  EXPECT_EQ(src->count, 1);
  EXPECT_EQ(enableValues("src"), std::vector<double>{1.0});
  // Packets posted now still go to the own queue: nothing is deleted yet.
  post(viz, src, 1);
  post(viz, src, 2);
  EXPECT_EQ(CountedMeter::sDeleted, 0);

  const size_t updates = seen.seen.size();
  // The count falls from 1 to 0, which brings exactly one more update, writing 0.0.
  viz->disableSource(src);
  feed(viz);
  EXPECT_EQ(src->count, 0);
  EXPECT_EQ(enableValues("src"), std::vector<double>{0.0});
  EXPECT_EQ(seen.seen.size(), updates + 1);
  EXPECT_EQ(CountedMeter::sDeleted, 2) << "switching off drops the own queue";
  EXPECT_TRUE(request(viz).packets.empty());

  // An enable and a disable before one block cancel out: nothing switches.
  viz->enableSource(src);
  viz->disableSource(src);
  feed(viz);
  EXPECT_EQ(seen.seen.size(), updates + 1);
}

TEST_F(VizCollector, DisablingANeverEnabledSourceTouchesNothing)
{
  CSource* src = viz->getSource("quiet");
  // Disables at count 0 leave the count at 0 instead of going negative. Nothing is written, so
  // quiet-enable never gets an info.
  viz->disableSource(src);
  viz->disableSource(src);
  feed(viz);
  EXPECT_EQ(src->count, 0);
  EXPECT_EQ(collector->findParam("quiet-enable")->getInfo(), nullptr);
  EXPECT_TRUE(enableValues("quiet").empty());
  // Held at 0, a later enable switches on again.
  viz->enableSource(src);
  feed(viz);
  EXPECT_EQ(src->count, 1);
  EXPECT_EQ(enableValues("quiet"), std::vector<double>{1.0});
}

// Queue cap: 1030 packets into a 1024 cap delete the oldest 6 (numbers 0 to 5) as newer ones
// arrive.
TEST_F(VizCollector, OwnQueueKeepsTheNewest1024InPostingOrder)
{
  CSource* a = viz->getSource("a");
  CSource* b = viz->getSource("b");
  viz->enableSource(a);
  viz->enableSource(b);
  feed(viz);
  for (int i = 0; i < 1030; ++i)
    post(viz, a, i);
  post(viz, b, 7);
  EXPECT_EQ(CountedMeter::sDeleted, 6);

  // The reply holds 1024 packets from a plus the single one from b.
  const VizReply reply = request(viz);
  EXPECT_TRUE(reply.complete);
  ASSERT_EQ(reply.packets.size(), 1025u);
  // Blocks by source record; within a block, posting order.
  std::vector<double> fromA;
  for (const SeenPacket& p : reply.packets)
    if (p.source == "a") {
      fromA.push_back(p.number);
      // Every packet of a carries its block's count of 1024, and slot -1 since nothing is
      // exported.
      EXPECT_EQ(p.blockCount, 1024u);
      EXPECT_EQ(p.exportSlot, -1);
    }
  ASSERT_EQ(fromA.size(), 1024u);
  for (size_t i = 0; i < fromA.size(); ++i)
    ASSERT_EQ(fromA[i], double(i + 6)) << i;
  EXPECT_EQ(CountedMeter::sDeleted, 1031) << "the request frees what it wrote";

  // The next request holds only what came after.
  post(viz, a, 2000);
  // The earlier request emptied the queue, so only the new packet remains.
  EXPECT_EQ(numbersOf(request(viz)), std::vector<double>{2000});
}

TEST_F(VizCollector, PacketsNobodyCanTakeAreDeletedAtOnce)
{
  CSource* unheard = viz->getSource("unheard");
  CSource* heard = viz->getSource("heard");
  viz->enableSource(heard);
  feed(viz);
  // unheard was never enabled, so its packet is deleted on the spot.
  post(viz, unheard, 1);
  EXPECT_EQ(CountedMeter::sDeleted, 1) << "no listener";
  // Groups index eight counts: 8 and above have nowhere to go.
  for (uint32_t group : {8u, 9u, 0xFFFFFFFFu})
    post(viz, heard, 2, group);
  EXPECT_EQ(CountedMeter::sDeleted, 4);
  // Group 7 is the last valid group and is kept.
  post(viz, heard, 3, 7);
  // A null packet is accepted without queueing anything, so only 3 comes back.
  viz->postData(heard, nullptr);
  EXPECT_EQ(numbersOf(request(viz)), std::vector<double>{3});
}

TEST_F(VizCollector, EmptyRequestIsTimeAndTerminator)
{
  {
    // positionTime is written under env's lock.
    zan::CUnfairLockGuard spin(env->lock);
    env->positionTime = 2.5;
  }
  zan::CWriteSeqBuffer out;
  ASSERT_EQ(firstLine(viz->writeVizData(out, 60.0)), "");
  // With no packets the body is an 8-byte double time plus a 4-byte zero terminator, 12 bytes in
  // all.
  ASSERT_EQ(out.getSize(), 12u);
  std::vector<uint8_t> bytes(12);
  out.copyTo(bytes.data());
  double time = 0;
  uint32_t end = 1;
  std::memcpy(&time, bytes.data(), 8);
  std::memcpy(&end, bytes.data() + 8, 4);
  EXPECT_EQ(time, 2.5);
  EXPECT_EQ(end, 0u);
  // The display rate reaches the audio side at the next fed block.
  EXPECT_EQ(env->requestedVizRate, 60.0);
  feed(viz);
  EXPECT_EQ(env->vizRate, 60.0);
}

// A stream that refuses writes once it has taken a number of bytes.
class ShortStream : public zan::COutputStream
{
public:
  explicit ShortStream(int32_t room) : mRoom(room) {}
  zan::CError* write(const void*, int32_t count) override
  {
    // A write larger than the room left fails whole and takes nothing from the room.
    if (count > mRoom)
      return ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_test_ShortStream_Full Stream full.");
    mRoom -= count;
    return nullptr;
  }

private:
  int32_t mRoom;
};

TEST_F(VizCollector, FailedRequestReportsAndStillEmptiesTheQueues)
{
  CSource* src = viz->getSource("src");
  viz->enableSource(src);
  feed(viz);
  // Time, block count, name, first record; then the terminator.
  const int32_t full = 8 + 4 + 7 + 3 * (8 + 40) + 4;
  // Each room cuts the body at a different piece. 0 fails at the time, 8 at the block count, 12 at
  // the name (which needs 19), 20 inside the first record (which needs 67), and full - 1 at the
  // terminator.
  for (int32_t room : {0, 8, 12, 20, full - 1}) {
    for (int i = 0; i < 3; ++i)
      post(viz, src, i);
    const int before = CountedMeter::sDeleted;
    ShortStream stream(room);
    zan::CError* report = viz->writeVizData(stream, 30.0);
    ASSERT_NE(report, nullptr) << room;
    const std::string line = firstLine(report);
    EXPECT_NE(line.find("Stream full."), std::string::npos) << room;
    // Each failed request still deletes the 3 packets it had taken.
    EXPECT_EQ(CountedMeter::sDeleted, before + 3) << room;
  }
  // Exactly full bytes succeed, matching the total above.
  ShortStream roomy(full);
  EXPECT_EQ(firstLine(viz->writeVizData(roomy, 30.0)), "");
}

TEST_F(VizCollector, ClearDataDropsPacketsButKeepsCounts)
{
  CSource* src = viz->getSource("src");
  viz->enableSource(src);
  feed(viz);
  post(viz, src, 1);
  post(viz, src, 2);
  // clearData deletes the queued packets but leaves the source count and the enable parameter as
  // they were.
  viz->clearData();
  EXPECT_EQ(CountedMeter::sDeleted, 2);
  EXPECT_EQ(src->count, 1);
  EXPECT_EQ(enableValues("src"), std::vector<double>{1.0});
  post(viz, src, 3);
  EXPECT_EQ(numbersOf(request(viz)), std::vector<double>{3});
}

TEST_F(VizCollector, DestructionFreesQueuedPacketsAndPendingChanges)
{
  CSource* src = viz->getSource("src");
  viz->enableSource(src);
  feed(viz);
  post(viz, src, 1);
  // A disable and a slot listen are still pending when the collector is destroyed. Only the one
  // queued packet is a counted meter.
  viz->disableSource(src);
  viz->listenSlot(3, "other");
  zan::CObject::destroyObject(viz);
  viz = nullptr;
  EXPECT_EQ(CountedMeter::sDeleted, 1);
}

TEST_F(VizCollector, TypeAddsNoHandlerOrEventToTheObjects)
{
  const zan::CCreator* creator = zan::CCreatorRegistry::find("audio:viz-collector");
  ASSERT_NE(creator, nullptr);
  // The type has no attribute handlers and exactly one event, release-child-bridged.
  EXPECT_TRUE(creator->record->attrHandlers.isEmpty());
  ASSERT_EQ(creator->record->events.count(), 1u);
  EXPECT_NE(creator->record->events.find("release-child-bridged"), nullptr);
}

struct InitCase
{
  const char* what;
  std::vector<std::pair<const char*, const char*>> attributes;
  // When false, the shared enable definition is destroyed before the child is set up.
  bool withDefinition;
  const char* expected; // a piece of the first line
};

TEST_F(VizCollector, InitFailuresNameTheirCause)
{
  const InitCase cases[] = {
      {"empty env", {{"env", ""}, {"param-collector", "^param-collector"}}, true,
       "Object name attribute 'env' cannot be empty at"},
      {"no collector", {{"env", "^audio-env"}, {"param-collector", "^nothing"}}, true,
       "Name attribute 'param-collector' refers to a non-existent object"},
      {"env of another type", {{"env", "^param-collector"}, {"param-collector", "^param-collector"}}, true,
       "of incompatible type"},
      {"no enable definition", {{"env", "^audio-env"}, {"param-collector", "^param-collector"}}, false,
       "Unable to find object 'shared::audio.param-enable-viz'"},
  };
  // Each case adds a fresh viz-collector child named other-viz under plugin, sets its attributes,
  // and checks init's first error line.
  zan::CObject* instance = root->findObject("plugin");
  for (const InitCase& c : cases) {
    if (!c.withDefinition) {
      zan::CObject* def = root->findObject("shared::audio.param-enable-viz");
      ASSERT_NE(def, nullptr);
      // Only the last case removes the definition, so the cases before it still find it.
      zan::CObject::destroyObject(def);
    }
    zan::CObject* child = nullptr;
    ASSERT_EQ(firstLine(instance->addChild(child, "audio:viz-collector", "other-viz", false)), "");
    for (const auto& a : c.attributes)
      ASSERT_EQ(firstLine(child->setAttribute(a.first, a.second, false)), "");
    const std::string line = firstLine(child->init());
    EXPECT_NE(line.find(c.expected), std::string::npos) << c.what << ": " << line;
    zan::CObject::destroyObject(child);
  }
}

// The product's own rows: the converter and the description it names.
using VizSharedData = ConverterWorld;

TEST_F(VizSharedData, TheProductsEnableDefinition)
{
  // The rows are registered before loadXMLData reads SharedData.xml.
  zan::registerResourceTable(zan::gVizTestResources);
  ASSERT_EQ(firstLine(shared->loadXMLData("SharedData.xml", true)), "");
  zan::CAudioParamDef* def = nullptr;
  ASSERT_EQ(firstLine(root->findObjectChecked(def, "shared::audio.param-enable-viz")), "");
  const zan::CAudioParamInfo& info = def->getInfo();
  EXPECT_EQ(info.getLayout().elementSize, 1);
  EXPECT_EQ(info.getLayout().dataType, zan::kParamFloat);
  EXPECT_TRUE(info.getLayout().singleGroup);
  EXPECT_TRUE(info.getLayout().singleElement);
  EXPECT_TRUE(info.isGlobal());
  EXPECT_FALSE(info.isStorable());
  EXPECT_FALSE(info.isPersistent());
  ASSERT_EQ(info.getDefaults().getGroupCount(), 1);
  EXPECT_EQ(info.getDefaults().getGroupValues(0)[0], 0.0);
  // The range is 0 to 1: 5 clamps to 1 and -5 to 0.
  EXPECT_EQ(info.clampToRange(0, 5.0), 1.0);
  EXPECT_EQ(info.clampToRange(0, -5.0), 0.0);
  const zan::CAudioParamConverter* cvt = info.getConverter(0);
  ASSERT_NE(cvt, nullptr);
  // The converter is the shared enum-enable object, which formats 1 as On and 0 as Off.
  EXPECT_EQ(cvt, root->findObject("shared::audio.paramcvt.enum-enable"));
  EXPECT_EQ(text(cvt->formatText(info, 0, nullptr, zan::kDisplayFull, 1.0)), "On");
  EXPECT_EQ(text(cvt->formatText(info, 0, nullptr, zan::kDisplayFull, 0.0)), "Off");
}

} // namespace
} // namespace zantest
