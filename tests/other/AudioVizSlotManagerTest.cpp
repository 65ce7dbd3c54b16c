/*
 * Tests the process-wide visualization slot manager. acquireShared returns one manager and a new
 * collector ID on each call. Collectors claim names for slot indexes: the first claim is the
 * visible name, and the generation rises when a visible name changes. A slot has one owning
 * collector at a time. Listener changes are kept as pending counts, and queued entries are purged
 * by age. Each TearDown destroys the shared manager and requires the pool's live block count to
 * return to its start, so anything still queued must be freed with it.
 */
#include "Sources/Other/Interface/AudioVizSlotManager.h"

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "tests/core/ObjectTestUtil.h"
#include "tests/other/SlotNamesTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using zan::CAudioVizData;
using zan::CAudioVizSlotManager;
using zantest::firstLine;

namespace {

using Claims = zan::CMap<int32_t, zan::CString>;

// The payload of "export-slot-names" as (index, name) pairs.
std::vector<std::pair<uint32_t, std::string>> slotNames(CAudioVizSlotManager& manager)
{
  zan::CWriteSeqBuffer w;
  EXPECT_EQ(firstLine(manager.writeSlotNames(w)), "");
  return zantest::readSlotNames(w);
}

// Each call hands over the collector's whole set of claims. An empty list withdraws all of its
// claims, and a later call with fewer names drops the missing ones.
void claim(CAudioVizSlotManager& manager, uint32_t collector, std::vector<std::pair<int32_t, const char*>> names)
{
  Claims claims;
  for (const auto& [index, name] : names)
    claims.findOrAdd(index)->value = name;
  manager.setSlotNames(claims, collector);
}

// Walks the named queue's linked entries; a slot with no queue table or no queue of that name
// counts 0.
size_t entriesOf(CAudioVizSlotManager::CSlot& slot, const char* name)
{
  auto* queue = slot.queues ? slot.queues->find(name) : nullptr;
  size_t n = 0;
  for (auto* e = queue ? queue->value.head : nullptr; e; e = e->next)
    ++n;
  return n;
}

class SlotManager : public ::testing::Test
{
protected:
  void SetUp() override { blocksBefore = zan::CMemPool::countLiveBlocks(); }
  void TearDown() override
  {
    CAudioVizSlotManager::destroyShared();
    EXPECT_EQ(zan::CMemPool::countLiveBlocks(), blocksBefore);
  }

  // Each call acquires again, so each call gives a new collector ID.
  CAudioVizSlotManager& shared(uint32_t& collectorId) { return *CAudioVizSlotManager::acquireShared(collectorId); }

  uint64_t blocksBefore = 0;
};

TEST_F(SlotManager, OneManagerPerProcessWithNewCollectorIds)
{
  // getShared only looks and does not create, so it is null before the first acquire.
  EXPECT_EQ(CAudioVizSlotManager::getShared(), nullptr);
  uint32_t first = 0, second = 0;
  CAudioVizSlotManager* manager = CAudioVizSlotManager::acquireShared(first);
  EXPECT_EQ(CAudioVizSlotManager::acquireShared(second), manager);
  EXPECT_EQ(CAudioVizSlotManager::getShared(), manager);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  EXPECT_TRUE(slotNames(*manager).empty()); // no claims: u32 0
}

TEST_F(SlotManager, FirstClaimIsTheVisibleName)
{
  uint32_t a = 0, b = 0;
  CAudioVizSlotManager& manager = shared(a);
  shared(b);
  claim(manager, a, {{5, "Drums"}});
  const uint32_t g1 = manager.getGeneration();
  EXPECT_EQ(g1, 1u);
  claim(manager, b, {{5, "Bass"}, {9, "Keys"}});
  // Slot 5 still shows the first claim, "Drums", and only slot 9 is newly visible, so the call
  // raises the generation by one.
  EXPECT_EQ(manager.getGeneration(), g1 + 1); // only slot 9's visible name is new
  using Names = std::vector<std::pair<uint32_t, std::string>>;
  EXPECT_EQ(slotNames(manager), (Names{{5, "Drums"}, {9, "Keys"}}));

  // Renaming a claim behind the first changes nothing visible.
  claim(manager, b, {{5, "Bass 2"}, {9, "Keys"}});
  EXPECT_EQ(manager.getGeneration(), g1 + 1);
  // Dropping the first claim shows the second.
  claim(manager, a, {});
  EXPECT_EQ(manager.getGeneration(), g1 + 2);
  EXPECT_EQ(slotNames(manager), (Names{{5, "Bass 2"}, {9, "Keys"}}));
  // The same names again change nothing; indexes outside the table are ignored.
  claim(manager, b, {{5, "Bass 2"}, {9, "Keys"}, {48, "Far"}, {-1, "Near"}});
  EXPECT_EQ(manager.getGeneration(), g1 + 2);
  EXPECT_EQ(slotNames(manager).size(), 2u);
}

TEST_F(SlotManager, OwnershipAndItsRelease)
{
  uint32_t a = 0, b = 0;
  CAudioVizSlotManager& manager = shared(a);
  shared(b);
  for (int32_t index : {-1, 48, 1000})
    EXPECT_EQ(manager.acquireSlot(index, a), nullptr) << index;
  CAudioVizSlotManager::CSlot* slot = manager.acquireSlot(5, a);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot, manager.getSlot(5));
  // A slot owned by one collector cannot be acquired by another until it is released.
  EXPECT_EQ(manager.acquireSlot(5, b), nullptr);
  EXPECT_EQ(slot->owner, int32_t(a));

  claim(manager, a, {{5, "Mine"}});
  claim(manager, b, {{5, "Theirs"}});
  slot->addEntry("spectrum", new zan::CAudioVizDataSpectrum(), 1, 1.0);
  manager.addListener(5, "spectrum");

  // Only the owner releases, and only a slot of the table.
  manager.releaseSlot(5, b);
  manager.releaseSlot(48, a);
  EXPECT_EQ(slot->owner, int32_t(a));
  const uint32_t generation = manager.getGeneration();
  // Releasing by the owner clears the owner and the queued entries, removes the owner's claim on
  // the slot (so "Theirs" becomes visible), and raises the generation once.
  manager.releaseSlot(5, a);
  EXPECT_EQ(slot->owner, -1);
  EXPECT_FALSE(slot->queues);
  EXPECT_EQ(manager.getGeneration(), generation + 1);
  using Names = std::vector<std::pair<uint32_t, std::string>>;
  EXPECT_EQ(slotNames(manager), (Names{{5, "Theirs"}}));
  // The listener changes wait for the next owner.
  ASSERT_TRUE(slot->pendingListeners);
  EXPECT_EQ(slot->pendingListeners->find("spectrum")->value, 1);
  EXPECT_EQ(manager.acquireSlot(5, b), slot);
}

TEST_F(SlotManager, PendingListenerChangesCancelOut)
{
  uint32_t a = 0;
  CAudioVizSlotManager& manager = shared(a);
  CAudioVizSlotManager::CSlot* slot = manager.getSlot(3);
  // A slot can be looked up with getSlot without being acquired; its pending listener map is
  // created on the first add or remove.
  EXPECT_FALSE(slot->pendingListeners); // made on first use
  manager.addListener(3, "meter");
  manager.addListener(3, "meter");
  manager.removeListener(3, "scope");
  manager.removeListener(3, "meter");
  // Adds count +1 and removes count −1 per name: meter is +1 +1 −1 = 1, and scope is −1.
  EXPECT_EQ(slot->pendingListeners->find("meter")->value, 1);
  EXPECT_EQ(slot->pendingListeners->find("scope")->value, -1);
  manager.removeListener(3, "meter");
  manager.addListener(3, "scope");
  // Names whose count reaches 0 are removed from the map.
  EXPECT_TRUE(slot->pendingListeners->isEmpty());
  manager.addListener(48, "meter");
  manager.removeListener(-1, "meter");
  EXPECT_EQ(manager.getSlot(48), nullptr);
}

TEST_F(SlotManager, PurgeDropsEntriesOlderThanThreeQuartersOfASecond)
{
  uint32_t a = 0;
  CAudioVizSlotManager& manager = shared(a);
  CAudioVizSlotManager::CSlot* slot = manager.acquireSlot(0, a);
  CAudioVizData* kept = new zan::CAudioVizDataMeter();
  kept->retain(); // a reader still holds it
  slot->addEntry("meter", kept, 2, 10.0);
  slot->addEntry("meter", new zan::CAudioVizDataMeter(), 2, 10.5);
  slot->addEntry("scope", new zan::CAudioVizDataVScope(), 1, 9.0);
  // At 10.75 the scope entry from 9.0 is dropped, while the meter from 10.0, exactly 0.75 old, is
  // kept. Only entries older than 0.75 go.
  slot->purge(10.75);
  EXPECT_EQ(entriesOf(*slot, "meter"), 2u);
  EXPECT_EQ(entriesOf(*slot, "scope"), 0u);
  EXPECT_NE(slot->queues->find("scope"), nullptr); // an emptied queue stays
  slot->purge(std::nextafter(10.75, 11.0));
  EXPECT_EQ(entriesOf(*slot, "meter"), 1u);
  // Purging the 10.0 entry gave up the queue's reference, leaving only the one taken by retain.
  EXPECT_EQ(kept->refCount, 1);
  EXPECT_EQ(slot->queues->find("meter")->value.head->postTime, 10.5);
  EXPECT_EQ(slot->queues->find("meter")->value.head->previous, nullptr);
  slot->purge(std::numeric_limits<double>::infinity());
  EXPECT_EQ(entriesOf(*slot, "meter"), 0u);
  EXPECT_EQ(slot->queues->find("meter")->value.tail, nullptr);
  CAudioVizData::release(kept);

  // Dropping a name takes its queue with its entries.
  slot->addEntry("meter", new zan::CAudioVizDataMeter(), 1, 20.0);
  slot->dropName("meter");
  EXPECT_EQ(slot->queues->find("meter"), nullptr);
  EXPECT_NE(slot->queues->find("scope"), nullptr);
  // What is still queued at destruction is released with the table.
  slot->addEntry("scope", new zan::CAudioVizDataVScope(), 1, 20.0);
}

// An output stream that refuses every write.
struct RefusingStream : zan::COutputStream
{
  zan::CError* write(const void*, int32_t) override { return ZAN_ERROR_NEW(zan::gEmptyString, "Disk full."); }
};

TEST_F(SlotManager, WritingNamesPassesOnTheStreamsReport)
{
  uint32_t a = 0;
  CAudioVizSlotManager& manager = shared(a);
  claim(manager, a, {{2, "Two"}});
  RefusingStream stream;
  // The stream's own report is passed back, with a line added that names the manager's source
  // file.
  zan::CError* report = manager.writeSlotNames(stream);
  ASSERT_NE(report, nullptr);
  const std::vector<std::string> lines = zantest::linesOf(report);
  EXPECT_EQ(firstLine(report), "Disk full.");
  EXPECT_NE(lines.back().find("AudioVizSlotManager.cpp("), std::string::npos);
  // The manager mutex was let go.
  EXPECT_EQ(manager.getGeneration(), 1u);
}

} // namespace
