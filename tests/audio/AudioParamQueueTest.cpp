// The audio change queue: merging while processing is stopped, order while
// it runs, batches, and records that own their values and items.

#include "tests/audio/ParamCollectorTestUtil.h"

namespace zantest {
namespace {

using zan::CAudioParamValueSet;

using ChangeQueue = CollectorWorld;

// One change of the float parameter: group 0 unless given.
struct Change
{
  // Index of the first element the change writes; its values go to first, first + 1, and so on.
  uint32_t first;
  std::vector<double> values;
  // A truncating change also drops every element after its last value, so the storage ends at
  // first + values.size().
  bool truncate = false;
  // Element group the change targets; kWhole stands for a change of the whole layout rather than
  // of one group.
  uint32_t group = 0;
};

// One queued record as (first, count, truncate, values, group).
struct Record
{
  // The count of a record is not stored apart: it is values.size(), filled from the record's
  // set.count.
  uint32_t first;
  std::vector<double> values;
  bool truncate = false;
  uint32_t group = 0;
  // Every field takes part, so EXPECT_EQ over vectors of records fails on any difference in
  // placement, length, truncation or group.
  bool operator==(const Record& o) const
  {
    return first == o.first && values == o.values && truncate == o.truncate && group == o.group;
  }
};

// Lets gtest print a mismatching record, for example a truncating group-1 record at 0 with value 2
// prints as "{g1 first 0 trunc [2 ]}".
std::ostream& operator<<(std::ostream& out, const Record& r)
{
  out << "{g" << r.group << " first " << r.first << (r.truncate ? " trunc" : "") << " [";
  for (double v : r.values)
    out << v << " ";
  return out << "]}";
}

// Copies each queued record from head along next; a null list gives an empty vector, which
// takeQueue yields when nothing was queued.
std::vector<Record> recordsOf(const zan::CAudioParamChangeList* list)
{
  std::vector<Record> out;
  for (const zan::CAudioParamQueuedChange* r = list ? list->head : nullptr; r; r = r->next)
    out.push_back({r->set.first, std::vector<double>(r->set.values, r->set.values + r->set.count), r->set.truncate,
                   r->set.group});
  return out;
}

// The set points into c.values rather than holding its own values, so it is only valid while c
// lives; the case loop hands it straight to queueAudioChange.
CAudioParamValueSet setOf(const Change& c, const zan::CAudioParamLayout& layout)
{
  CAudioParamValueSet s;
  s.group = c.group;
  s.first = c.first;
  s.count = int32_t(c.values.size());
  s.truncate = c.truncate;
  s.layout = layout;
  s.values = c.values.data();
  return s;
}

constexpr uint32_t kWhole = CAudioParamValueSet::kWholeStorage;

// Each case queues its changes twice into one float parameter: first with processing stopped,
// where the collector may merge them, then while it runs, where every change stays a record of its
// own.
TEST_F(ChangeQueue, MergeWhileStoppedKeepEveryChangeWhileRunning)
{
  struct Case
  {
    const char* what;
    std::vector<Change> changes;
    std::vector<Record> stopped;
    std::vector<Record> running; // empty: one record per change
  } cases[] = {
      {"same element twice", {{0, {1}}, {0, {2}}}, {{0, {2}}}, {}},
      {"front then the elements before it", {{2, {3, 4}}, {0, {1, 2}}}, {{0, {1, 2, 3, 4}}}, {}},
      {"a gap does not merge", {{2, {3, 4}}, {5, {6}}}, {{2, {3, 4}}, {5, {6}}}, {}},
      {"behind the record's end", {{0, {1, 2}}, {2, {3}}}, {{0, {1, 2, 3}}}, {}},
      {"inside the record", {{0, {1, 2, 3}}, {1, {9}}}, {{0, {1, 9, 3}}}, {}},
      {"truncating into 0..4", {{0, {1, 2, 3, 4, 5}}, {0, {7}, true}}, {{0, {7}, true}}, {}},
      {"truncating inside", {{0, {1, 2, 3, 4, 5}}, {2, {7}, true}}, {{0, {1, 2, 7}, true}}, {}},
      {"covering the whole record", {{1, {1, 2}}, {0, {5, 6, 7}}}, {{0, {5, 6, 7}}}, {}},
      {"other groups stay apart", {{0, {1}, false, 0}, {0, {2}, false, 1}}, {{0, {1}}, {0, {2}, false, 1}}, {}},
      {"whole layout never merges",
       {{0, {1}, true, kWhole}, {0, {2}, true, kWhole}},
       {{0, {1}, true, kWhole}, {0, {2}, true, kWhole}},
       {}},
      {"no merging across a whole-layout change",
       {{0, {1}}, {0, {2}, true, kWhole}, {0, {3}}},
       {{0, {1}}, {0, {2}, true, kWhole}, {0, {3}}},
       {}},
      {"after a whole-layout change",
       {{0, {1}, true, kWhole}, {0, {2}}, {0, {3}}},
       {{0, {1}, true, kWhole}, {0, {3}}},
       {}},
  };
  zan::CAudioParam* p = floatParam("p", "0");
  const zan::CAudioParamLayout layout = p->getValues().getLayout();
  for (const Case& c : cases) {
    // Setting processingActive picks the queue's mode: false lets later changes fold into earlier
    // records, true keeps them in arrival order.
    for (bool running : {false, true}) {
      env->processingActive = running;
      for (const Change& change : c.changes)
        collector->queueAudioChange(p, setOf(change, layout), false);
      // Taking the queue empties it, so each pass and each case starts from no records.
      zan::CAudioParamChangeList* list = takeQueue();
      // For "behind the record's end" the stopped queue holds one record {0, [1 2 3]}, while the
      // running one holds {0, [1 2]} and {2, [3]}, built here from the changes.
      std::vector<Record> expected = running ? c.running : c.stopped;
      if (running && expected.empty())
        for (const Change& change : c.changes)
          expected.push_back({change.first, change.values, change.truncate, change.group});
      EXPECT_EQ(recordsOf(list), expected) << c.what << (running ? " (running)" : " (stopped)");
      zan::CAudioParamChangeList::destroy(list);
    }
  }
}

// Through setValues: records applied in order leave the last value, and
// the watcher is raised once per sub-block.
TEST_F(ChangeQueue, RunningQueueAppliesInOrder)
{
  zan::CAudioParam* p = floatParam("p", "0");
  // The sub-block first drains what the parameter's creation queued, so the list taken below holds
  // just the two changes.
  runSubBlock();
  env->processingActive = true;
  p->setValue(0, nullptr, nullptr, 1);
  p->setValue(0, nullptr, nullptr, 2);
  zan::CAudioParamChangeList* list = takeQueue();
  // setValue queues truncating single-value records, and with processing running the 1 and the 2
  // stay apart.
  EXPECT_EQ(recordsOf(list), (std::vector<Record>{{0, {1}, true}, {0, {2}, true}}));
  // The first take handed over the whole queue, so a second one finds nothing.
  EXPECT_EQ(takeQueue(), nullptr);
  // Applying walks the records in order, so the later 2 overwrites the 1.
  zan::CAudioParamCollector::applyAudioChanges(list);
  zan::CAudioParamChangeList::destroy(list);
  EXPECT_EQ(p->getAudioValues().getGroupValues(0)[0], 2);
}

// A record owns copies: the caller's values and items may go at once.
TEST_F(ChangeQueue, RecordsOwnTheirItems)
{
  zan::CAudioParam* p = bound("s", "a", zan::kParamString, "shared::text");
  runSubBlock();
  zan::CAudioParamChangeContext context;
  // With processing stopped, this change and the next merge into one record covering elements 0
  // and 1.
  p->setString(0, 0, "one", nullptr, nullptr, &context);
  p->setString(0, 1, "two", nullptr, nullptr, &context);
  p->setString(0, 0, "three", nullptr, nullptr, &context);
  zan::CAudioParamChangeList* list = takeQueue();
  ASSERT_NE(list, nullptr);
  // Head equal to tail shows the three changes ended in a single record.
  ASSERT_EQ(list->head, list->tail);
  const zan::CAudioParamQueuedChange& r = *list->head;
  EXPECT_EQ(r.set.count, 2);
  // The merged-away "one" was released from the record's collection.
  EXPECT_EQ(r.set.items->getItemCount(), 2u);
  // A string record's values are indices into its own item collection, so the strings survive the
  // caller's temporaries.
  EXPECT_EQ(text(r.set.items->getString(uint32_t(r.set.values[0]))), "three");
  EXPECT_EQ(text(r.set.items->getString(uint32_t(r.set.values[1]))), "two");
  zan::CAudioParamCollector::applyAudioChanges(list);
  zan::CAudioParamChangeList::destroy(list);
  const zan::CAudioParamStorage& audio = p->getAudioValues();
  // After applying, the audio storage resolves element 1 through its own items, not the record's,
  // which is destroyed above.
  EXPECT_EQ(text(audio.getItems().getString(uint32_t(audio.getGroupValues(0)[1]))), "two");
}

TEST_F(ChangeQueue, BatchesJoinTheQueue)
{
  zan::CAudioParam* p = floatParam("p", "0");
  zan::CAudioParam* q = floatParam("q", "0");
  runSubBlock();

  // To an absent queue the batch itself becomes the queue.
  zan::CAudioParamChangeList* batch = zan::CAudioParamChangeList::create();
  zan::CAudioParamChangeContext context;
  context.batch = batch;
  // Drained at once so the queue is absent when the batch is handed over.
  p->setValue(0, nullptr, nullptr, 1); // empty context: queued
  zan::CAudioParamChangeList* queued = takeQueue();
  zan::CAudioParamChangeList::destroy(queued);
  const std::vector<double> one{1}, two{2};
  CAudioParamValueSet s;
  s.count = 1;
  s.truncate = true;
  s.layout = p->getValues().getLayout();
  s.values = one.data();
  // With context.batch set, the change is written into the batch instead of the audio queue.
  p->setValues(s, nullptr, &context);
  EXPECT_EQ(takeQueue(), nullptr); // the batch holds it
  zan::CAudioParamChangeList* handed = batch;
  // queueChangeList takes the caller's pointer by address: with no queue present it adopts the
  // batch as the queue and sets the caller's pointer to null.
  collector->queueChangeList(&batch);
  EXPECT_EQ(batch, nullptr);
  zan::CAudioParamChangeList* list = takeQueue();
  EXPECT_EQ(list, handed);
  zan::CAudioParamChangeList::destroy(list);

  // Into a stopped queue it merges per parameter and group; into a running
  // one it is appended.
  for (bool running : {false, true}) {
    env->processingActive = running;
    // This change goes straight into the queue, ahead of the batch handed over below.
    p->setValue(0, nullptr, nullptr, 5);
    batch = zan::CAudioParamChangeList::create();
    context.batch = batch;
    s.values = two.data();
    p->setValues(s, nullptr, &context);
    q->setValues(s, nullptr, &context);
    // Into an existing queue the batch's records move over, leaving the caller an empty batch it
    // must still destroy.
    collector->queueChangeList(&batch);
    ASSERT_NE(batch, nullptr);
    EXPECT_TRUE(batch->isEmpty());
    zan::CAudioParamChangeList::destroy(batch);
    list = takeQueue();
    std::vector<std::pair<zan::CAudioParam*, double>> seen;
    for (const zan::CAudioParamQueuedChange* r = list->head; r; r = r->next)
      seen.emplace_back(r->param, r->set.values[0]);
    // Stopped, p's queued 5 is merged with the batch's 2 for p, leaving p 2 and q 2; running, the
    // batch is appended after p's 5.
    const std::vector<std::pair<zan::CAudioParam*, double>> expected =
        running ? std::vector<std::pair<zan::CAudioParam*, double>>{{p, 5}, {p, 2}, {q, 2}}
                : std::vector<std::pair<zan::CAudioParam*, double>>{{p, 2}, {q, 2}};
    EXPECT_EQ(seen, expected) << running;
    zan::CAudioParamChangeList::destroy(list);
  }
}

// applyNow writes the audio values at once and queues nothing.
TEST_F(ChangeQueue, ApplyNowBypassesTheQueue)
{
  zan::CAudioParam* p = floatParam("p", "0");
  runSubBlock();
  zan::CAudioParamChangeContext context;
  context.applyNow = true;
  const std::vector<double> v{4};
  CAudioParamValueSet s;
  s.count = 1;
  s.layout = p->getValues().getLayout();
  s.values = v.data();
  p->setValues(s, nullptr, &context);
  EXPECT_EQ(takeQueue(), nullptr);
  EXPECT_EQ(p->getAudioValues().getGroupValues(0)[0], 4);
}

} // namespace
} // namespace zantest
