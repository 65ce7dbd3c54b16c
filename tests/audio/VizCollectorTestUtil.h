#pragma once
// A world for visualisation collector tests: the collector world of the
// parameter tests, the shared enable definition ("audio.param-enable-viz"
// through "audio.paramcvt.enum-enable") built as the product's data has it,
// collectors made beside an instance's environment and parameter
// collector, the wrapper's feed step, and "viz-data" bodies read back.

#include "Sources/Audio/Interface/AudioVizCollector.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/Other/Interface/AudioVizSlotManager.h"
#include "tests/audio/ParamCollectorTestUtil.h"

#include <atomic>
#include <string>
#include <vector>

namespace zantest {

// A meter packet that counts its deletions; value1 carries a number.
class CountedMeter : public zan::CAudioVizDataMeter
{
public:
  explicit CountedMeter(double number, uint32_t group = 0)
  {
    value1 = number;
    this->group = group;
  }
  ~CountedMeter() override { sDeleted.fetch_add(1, std::memory_order_relaxed); }

  static inline std::atomic<int> sDeleted{0};
};

// One packet of a "viz-data" body as read back.
struct SeenPacket
{
  std::string source;
  double number; // value1
  int32_t exportSlot;
  double time;
  uint32_t blockCount; // the count of the block it came in
};

struct VizReply
{
  double time = -1;
  std::vector<SeenPacket> packets;
  bool complete = false; // ended by the terminator, nothing after it
};

inline VizReply readVizReply(zan::CWriteSeqBuffer& out)
{
  std::vector<uint8_t> bytes(out.getSize());
  out.copyTo(bytes.data());
  zan::CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  VizReply reply;
  if (firstLine(reader.readValue(reply.time)) != "")
    return reply;
  for (;;) {
    uint32_t count = 0;
    if (firstLine(reader.readValue(count)) != "")
      return reply;
    if (count == 0)
      break;
    zan::CString name;
    if (firstLine(reader.readString(name)) != "")
      return reply;
    for (uint32_t i = 0; i < count; ++i) {
      zan::CAudioVizData* packet = nullptr;
      if (firstLine(zan::CAudioVizData::readFromStream(reader, packet)) != "")
        return reply;
      if (auto* meter = dynamic_cast<zan::CAudioVizDataMeter*>(packet))
        reply.packets.push_back({text(name), meter->value1, meter->exportSlot, meter->time, count});
      zan::CAudioVizData::release(packet);
    }
  }
  uint64_t position = 0;
  reply.complete = firstLine(reader.getPosition(position)) == "" && position == bytes.size();
  return reply;
}

inline std::vector<double> numbersOf(const VizReply& reply)
{
  std::vector<double> out;
  for (const SeenPacket& p : reply.packets)
    out.push_back(p.number);
  return out;
}

// The wrapper's step once per host call: the first sub-block's end time
// and the display rate under the spin lock, the pending enables and the
// export flag taken out there; then the block, and the clock moves on.
inline void feedCollector(zan::CAudioVizCollector* viz, uint32_t frames = 64)
{
  zan::CAudioEnv* e = viz->getEnv();
  zan::CAudioVizCollector::CEnableChanges* changes = nullptr;
  bool exportChanged = false;
  {
    zan::CUnfairLockGuard spin(e->lock);
    e->positionTime = e->processedTime + frames / e->sampleRate;
    e->vizRate = e->requestedVizRate;
    changes = viz->takePendingEnables();
    exportChanged = viz->takeExportConfigChanged();
  }
  viz->processBlock(changes, exportChanged);
  zan::CAudioVizCollector::destroyEnableChanges(changes);
  zan::CUnfairLockGuard spin(e->lock);
  e->processedTime += frames / e->sampleRate;
}

class VizCollectorWorld : public CollectorWorld
{
protected:
  void SetUp() override
  {
    CollectorWorld::SetUp();
    addVizEnableDefinition();
  }

  // The collectors go with the objects, before the slot manager.
  void TearDown() override
  {
    CollectorWorld::TearDown();
    zan::CAudioVizSlotManager::destroyShared();
  }

  // "viz-collector" of an instance ("plugin" by default), its "env" and
  // "param-collector" as the run-time template gives them.
  zan::CAudioVizCollector* makeViz(Attributes attributes = {}, const char* instance = "plugin")
  {
    zan::CObject* parent = root->findObject(instance);
    return dynamic_cast<zan::CAudioVizCollector*>(
        makeChild(parent, "audio:viz-collector", "viz-collector",
             attributes.size() ? attributes : Attributes{{"env", "^audio-env"}, {"param-collector", "^param-collector"}}));
  }

  // The wrapper's step once per host call: the first sub-block's end time
  // and the display rate under the spin lock, the pending enables and the
  // export flag taken out there; then the block, and the clock moves on.
  static void feed(zan::CAudioVizCollector* viz, uint32_t frames = 64) { feedCollector(viz, frames); }

  // A source with one own listener, switched on by a fed block.
  static zan::CAudioVizCollector::CSource* listened(zan::CAudioVizCollector* viz, const char* name)
  {
    zan::CAudioVizCollector::CSource* source = viz->getSource(name);
    viz->enableSource(source);
    feed(viz);
    return source;
  }

  static VizReply request(zan::CAudioVizCollector* viz, double rate = 30.0)
  {
    zan::CWriteSeqBuffer out;
    EXPECT_EQ(firstLine(viz->writeVizData(out, rate)), "");
    return readVizReply(out);
  }

  static void post(zan::CAudioVizCollector* viz, zan::CAudioVizCollector::CSource* source, double number,
                   uint32_t group = 0)
  {
    viz->postData(source, new CountedMeter(number, group));
  }
};

} // namespace zantest
