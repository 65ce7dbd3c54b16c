// The undo history: recording from setValues, submission with limit, redo
// tail and merging, moving the position, the histories a registry parks,
// and the edit marks of an entry.

#include "Sources/Audio/Params/AudioParamUndo.h"
#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "tests/audio/ParamCollectorTestUtil.h"
#include "tests/audio/ParamUndoTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zantest::firstLine;
using zantest::text;
using zantest::TestUndo;

// Empties the queue whenever a parameter changes and notes how many records
// were there: a step handed over in one piece shows up whole, after its
// last change.
class QueueWatcher : public zan::CUpdateListener
{
public:
  // The listener is keyed by the parameter's address on its collector.
  QueueWatcher(zan::CAudioEnv* env, zan::CAudioParam* param) : mEnv(env), mCollector(param->getCollector())
  {
    setNotifier(param->getCollector(), uint64_t(uintptr_t(param)));
  }
  // The second parameter, by a second listener of this watcher's.
  struct Second : zan::CUpdateListener
  {
    // Second forwards b's updates to the owner, so updates of both parameters add to one
    // seenQueued.
    explicit Second(QueueWatcher* w, zan::CAudioParam* param) : owner(w)
    {
      setNotifier(param->getCollector(), uint64_t(uintptr_t(param)));
    }
    ~Second() override { detach(); }
    void onUpdate(const zan::CUpdate* u) override { owner->onUpdate(u); }
    QueueWatcher* owner;
  };
  ~QueueWatcher() override { detach(); }
  // Runs on every update. It takes the whole queue under env->lock and records how many records it
  // held, pushing 0 when the queue was empty.
  void onUpdate(const zan::CUpdate*) override
  {
    zan::CAudioParamChangeList* list = nullptr;
    {
      zan::CUnfairLockGuard spin(mEnv->lock);
      list = mCollector->takeAudioQueue();
    }
    int records = 0;
    for (const zan::CAudioParamQueuedChange* c = list ? list->head : nullptr; c; c = c->next)
      ++records;
    seenQueued.push_back(records);
    if (list)
      zan::CAudioParamChangeList::destroy(list);
  }
  std::vector<int> seenQueued;

private:
  zan::CAudioEnv* mEnv;
  zan::CAudioParamCollector* mCollector;
};

class AudioParamUndoTest : public zantest::CollectorWorld
{
protected:
  void SetUp() override
  {
    zantest::CollectorWorld::SetUp();
    // Registers the creators for the test types. Two storable parameters and an undo with limit 32
    // are made for every test.
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(zantest::kUndoTestTypes)), "");
    a = storable("plugin.a", "0");
    b = storable("plugin.b", "0");
    undo = makeUndo("32");
  }

  zan::CAudioParam* storable(const char* name, const char* defText, uint32_t type = zan::kParamFloat,
                             const char* converter = "shared::real")
  {
    zan::CAudioParam* p = bound(name, defText, type, converter);
    // Sets the registry flags on the info just bound. RecordingFollowsTheStorableFlags shows that
    // recording depends on these flags.
    infos.back()->setRegistryFlags(true, true, false);
    return p;
  }

  TestUndo* makeUndo(const char* limit)
  {
    zan::CObject* child = nullptr;
    const std::string name = "undo" + std::to_string(mCount++);
    // Each undo is a new child of "plugin" named undo0, undo1 and so on. The limit attribute is
    // set only when limit is given.
    EXPECT_EQ(firstLine(root->findChild("plugin")->addChild(child, "test:param-undo", name.c_str(), false)), "");
    if (limit)
      set(child, "undo-count-max", limit, false);
    set(child, "param-collector", "^param-collector", false);
    EXPECT_EQ(firstLine(child->init()), "");
    return dynamic_cast<TestUndo*>(child);
  }

  // Writes one truncating value through a context whose undoData is entry, so the entry records
  // the change. The entry is also the changer, and items points at the parameter's own items.
  static void change(zan::CAudioParamUndoData* entry, zan::CAudioParam* p, uint32_t group, double value)
  {
    zan::CAudioParamChangeContext context;
    context.undoData = entry;
    zan::CAudioParamValueSet set;
    set.group = group;
    set.count = 1;
    set.truncate = true;
    set.changer = entry;
    set.layout = p->getValues().getLayout();
    set.values = &value;
    set.items = &p->getValues().getItems();
    p->setValues(set, nullptr, &context);
  }

  // One submitted step setting p's group to value.
  void step(const char* label, zan::CAudioParam* p, double value, uint32_t group = 0, bool merging = false,
            int32_t mergeId = 0)
  {
    zan::CAudioParamUndoData* entry = zan::CAudioParamUndoData::create(label, merging, mergeId);
    change(entry, p, group, value);
    undo->submitUndoData(entry);
  }

  std::vector<std::string> history(int32_t* position = nullptr) { return zantest::undoLabels(undo, position); }

  // Reads element 0 of the group from the main-side values.
  double value(zan::CAudioParam* p, int32_t group = 0) { return zan::CAudioParam::readValue(p->getValues(), group, 0); }

  int mCount = 0;
  zan::CAudioParam* a = nullptr;
  zan::CAudioParam* b = nullptr;
  TestUndo* undo = nullptr;
};

TEST_F(AudioParamUndoTest, LimitFromAttribute)
{
  const struct
  {
    const char* attr;
    int32_t limit;
  } cases[] = {{"3", 4}, {"4", 4}, {"5", 5}, {"32", 32}, {nullptr, 4}, {"-7", 4}};
  for (const auto& c : cases)
    EXPECT_EQ(makeUndo(c.attr)->getLimit(), c.limit) << (c.attr ? c.attr : "absent");
}

TEST_F(AudioParamUndoTest, InterfaceBaseNeedsCollector)
{
  zan::CObject* child = nullptr;
  ASSERT_EQ(firstLine(root->addChild(child, "test:param-undo", "lonely", false)), "");
  EXPECT_EQ(firstLine(child->init()), "Object name attribute 'param-collector' cannot be empty at lonely.");
}

TEST_F(AudioParamUndoTest, RecordingFollowsTheStorableFlags)
{
  // A parameter without the storable flags records nothing in the entry.
  zan::CAudioParam* plain = floatParam("plugin.plain", "0");
  zan::CAudioParamUndoData* entry = zan::CAudioParamUndoData::create("x", false, 0);
  change(entry, plain, 0, 5.0);
  EXPECT_FALSE(entry->hasSnapshots());
  infos.back()->setRegistryFlags(true, false, true); // persistent records too
  // Both changes to group 0 fold into one snapshot. It keeps the old value 5, the value before the
  // first recorded change, and the new value 7 from the last change.
  change(entry, plain, 0, 6.0);
  change(entry, plain, 0, 7.0);
  change(entry, plain, 2, 1.0);
  ASSERT_TRUE(entry->hasSnapshots());
  const zan::CAudioParamUndoParam& rec = *entry->getParams().find("plugin.plain")->value;
  ASSERT_EQ(rec.snapshots.count(), 2);
  // The old values of the first change, the new ones of the last.
  EXPECT_EQ(rec.snapshots[0].oldCount, 1);
  EXPECT_EQ(rec.snapshots[0].oldValues[0], 5.0);
  EXPECT_EQ(rec.snapshots[0].newValues[0], 7.0);
  // Group 2 did not exist before.
  EXPECT_EQ(rec.snapshots[1].group, 2);
  EXPECT_EQ(rec.snapshots[1].oldCount, 0);
  EXPECT_EQ(rec.snapshots[1].newCount, 1);
  zan::CAudioParamUndoData::destroy(entry);
}

TEST_F(AudioParamUndoTest, SubmitWithLimitRedoTailAndEmptyEntries)
{
  zan::CAudioParamUndo::CHistorySlot none;
  // Switches to an undo with limit 4 for this test.
  TestUndo* small = makeUndo("4");
  std::swap(undo, small);
  int32_t pos = -1;
  // An empty history has only the start label, with the position at 0.
  EXPECT_EQ(history(&pos), (std::vector<std::string>{"Undo history start"}));
  EXPECT_EQ(pos, 0);

  // An entry without snapshots is not added and does not count as a change.
  undo->submitUndoData(zan::CAudioParamUndoData::create("empty", false, 0));
  EXPECT_EQ(undo->changes, 0);
  EXPECT_EQ(history().size(), 1u);

  // With limit 4, five steps push out s1, leaving the start and s2 to s5. changes counts all five
  // submissions.
  for (int i = 1; i <= 5; ++i)
    step(("s" + std::to_string(i)).c_str(), a, i);
  EXPECT_EQ(history(&pos), (std::vector<std::string>{"Undo history start", "s2", "s3", "s4", "s5"}));
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(undo->changes, 5);

  // Position 2 is after s3, so a becomes 3. Submitting s6 then drops the redo tail s4 and s5.
  undo->setHistoryPos(2, true);
  EXPECT_EQ(value(a), 3.0);
  step("s6", a, 6);
  EXPECT_EQ(history(&pos), (std::vector<std::string>{"Undo history start", "s2", "s3", "s6"}));
  EXPECT_EQ(pos, 3);
  // Position 0 is before s2, so a goes back to 1. That is s1's value, although s1's entry was
  // pushed out.
  undo->setHistoryPos(0, false);
  EXPECT_EQ(value(a), 1.0);
}

TEST_F(AudioParamUndoTest, MergeRule)
{
  step("first", a, 1, 0, true, 7);
  // Same parameter, group and merge id with merging set: "second" merges into "first", keeps that
  // label and adds no change. Undo then goes to 0 and redo to the merged value 2.
  step("second", a, 2, 0, true, 7);
  int32_t pos = -1;
  EXPECT_EQ(history(&pos), (std::vector<std::string>{"Undo history start", "first"}));
  EXPECT_EQ(undo->changes, 1);
  undo->setHistoryPos(0, true);
  EXPECT_EQ(value(a), 0.0);
  undo->setHistoryPos(1, true);
  EXPECT_EQ(value(a), 2.0);

  // Another group, another merge id, another parameter, no merge flag: new
  // entries.
  step("group", a, 3, 1, true, 7);
  step("id", a, 4, 1, true, 8);
  step("param", b, 5, 0, true, 8);
  step("flag", b, 6, 0, false, 8);
  EXPECT_EQ(history(&pos),
            (std::vector<std::string>{"Undo history start", "first", "group", "id", "param", "flag"}));

  // After an undo a mergeable entry merges into the one before the
  // position and the redo tail stays.
  undo->setHistoryPos(4, true);
  // Position 4 is after "param", whose merge id 8 and parameter b match "again". "again" therefore
  // merges there, and "flag" stays as the redo tail.
  const int before = undo->changes;
  step("again", b, 9, 0, true, 8);
  EXPECT_EQ(history(&pos),
            (std::vector<std::string>{"Undo history start", "first", "group", "id", "param", "flag"}));
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(undo->changes, before);
  undo->setHistoryPos(3, true);
  EXPECT_EQ(value(b), 0.0);
  undo->setHistoryPos(4, true);
  EXPECT_EQ(value(b), 9.0);
}

TEST_F(AudioParamUndoTest, MovesStepInOrderAndHandEachStepOverWhole)
{
  // Each step changes a and then b, so a holds 1,2,3 and b 10,20,30 after steps 1 to 3.
  for (int i = 1; i <= 3; ++i) {
    zan::CAudioParamUndoData* entry = zan::CAudioParamUndoData::create("s", false, 0);
    change(entry, a, 0, i);
    change(entry, b, 0, 10 * i);
    undo->submitUndoData(entry);
  }
  runSubBlock();
  zantest::UpdateRecorder seen(collector, a);
  QueueWatcher watcher(env, a);
  QueueWatcher::Second second(&watcher, b);
  const int before = undo->changes;

  undo->setHistoryPos(0, true);
  // Only the move to 0 reaches the listener. The moves to 7 and to -1 add no updates, and all
  // three moves together count as one change.
  undo->setHistoryPos(7, true); // beyond the end
  undo->setHistoryPos(-1, true);
  ASSERT_EQ(seen.seen.size(), 3u);
  EXPECT_EQ(seen.seen[0].values, std::vector<double>{2.0});
  EXPECT_EQ(seen.seen[1].values, std::vector<double>{1.0});
  EXPECT_EQ(seen.seen[2].values, std::vector<double>{0.0});
  EXPECT_EQ(undo->changes, before + 1);
  // a then b per step; each step reached the queue whole, after its end.
  EXPECT_EQ(watcher.seenQueued, (std::vector<int>{0, 0, 2, 0, 2, 0}));
  zan::CAudioParamChangeList* last = takeQueue();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->head->param, a);
  EXPECT_EQ(last->head->set.values[0], 0.0);
  zan::CAudioParamCollector::applyAudioChanges(last);
  zan::CAudioParamChangeList::destroy(last);
  EXPECT_EQ(zan::CAudioParam::readValue(a->getAudioValues(), 0, 0), 0.0);
  EXPECT_EQ(zan::CAudioParam::readValue(b->getAudioValues(), 0, 0), 0.0);

  seen.seen.clear();
  // Redoing to 3 raises a's updates 1, 2, 3. With false as the second argument the changes counter
  // stays at before + 1.
  undo->setHistoryPos(3, false);
  ASSERT_EQ(seen.seen.size(), 3u);
  EXPECT_EQ(seen.seen[0].values, std::vector<double>{1.0});
  EXPECT_EQ(seen.seen[2].values, std::vector<double>{3.0});
  EXPECT_EQ(undo->changes, before + 1);
  runSubBlock();
  EXPECT_EQ(zan::CAudioParam::readValue(b->getAudioValues(), 0, 0), 30.0);
}

TEST_F(AudioParamUndoTest, AWholeStorageSetIsUndoneGroupByGroup)
{
  step("group 0", a, 1.0, 0);
  step("group 2", a, 3.0, 2);
  auto groups = [this] {
    std::vector<std::vector<double>> out;
    const zan::CAudioParamStorage& values = a->getValues();
    for (int32_t g = 0; g < values.getGroupCount(); ++g)
      out.emplace_back(values.getGroupValues(g), values.getGroupValues(g) + values.getElementCount(g));
    return out;
  };
  using Groups = std::vector<std::vector<double>>;
  ASSERT_EQ(groups(), (Groups{{1.0}, {}, {3.0}}));

  zan::CAudioParamUndoData* entry = zan::CAudioParamUndoData::create("whole", false, 0);
  zan::CAudioParamChangeContext context;
  context.undoData = entry;
  // A whole-storage set replaces the three groups 1.0, empty and 3.0 with the single group 7,8.
  const double whole[] = {7.0, 8.0};
  zan::CAudioParamValueSet set;
  set.group = zan::CAudioParamValueSet::kWholeStorage;
  set.count = 2;
  set.truncate = true;
  set.changer = entry;
  set.layout = a->getValues().getLayout();
  set.values = whole;
  a->setValues(set, nullptr, &context);
  undo->submitUndoData(entry);
  ASSERT_EQ(groups(), (Groups{{7.0, 8.0}}));

  // Undoing the whole-storage set brings back all three groups with their values.
  undo->setHistoryPos(2, true);
  EXPECT_EQ(groups(), (Groups{{1.0}, {}, {3.0}}));
  // Groups the set removed come back empty; their values stay with the
  // steps before.
  undo->setHistoryPos(3, true);
  EXPECT_EQ(groups(), (Groups{{7.0, 8.0}, {}, {}}));
  // Position 1 undoes "group 2", which returns group 2 to its old empty state. The group count
  // stays at 3.
  undo->setHistoryPos(1, true);
  EXPECT_EQ(groups(), (Groups{{1.0}, {}, {}}));
}

TEST_F(AudioParamUndoTest, StringValuesComeBackFromTheEntrysItems)
{
  zan::CAudioParam* s = storable("plugin.s", "start", zan::kParamString, "shared::text");
  // Both entries merge with id 1 on the same parameter, so the history holds only the start and
  // one "text" entry. Undo and redo restore the strings from the entry's items.
  zan::CAudioParamUndoData* entry = zan::CAudioParamUndoData::create("text", true, 1);
  zan::CAudioParamChangeContext context;
  context.undoData = entry;
  s->setString(0, 0, "one", nullptr, nullptr, &context);
  undo->submitUndoData(entry);
  entry = zan::CAudioParamUndoData::create("text", true, 1);
  context.undoData = entry;
  s->setString(0, 0, "two", nullptr, nullptr, &context);
  undo->submitUndoData(entry);
  EXPECT_EQ(history().size(), 2u);
  undo->setHistoryPos(0, true);
  EXPECT_EQ(text(s->getString(0, 0)), "start");
  undo->setHistoryPos(1, true);
  EXPECT_EQ(text(s->getString(0, 0)), "two");
}

TEST_F(AudioParamUndoTest, ParkedHistories)
{
  step("one", a, 1);
  step("two", a, 2);
  zan::CAudioParamUndo::CHistorySlot copy, parked, other;
  undo->copyHistory(copy);
  const int before = undo->changes;
  // Clearing leaves only the start entry and counts as one change.
  undo->clearHistory();
  EXPECT_EQ(history().size(), 1u);
  EXPECT_EQ(undo->changes, before + 1);

  step("three", a, 3);
  // The current history, holding only "three", moves to parked, and the copy becomes current and
  // leaves copy empty.
  undo->exchangeHistory(parked, copy);
  EXPECT_FALSE(copy);
  ASSERT_TRUE(parked);
  EXPECT_EQ(parked->entries.count(), 1);
  int32_t pos = -1;
  EXPECT_EQ(history(&pos), (std::vector<std::string>{"Undo history start", "one", "two"}));
  EXPECT_EQ(pos, 2);
  // The copy is deep: undoing it works after the original is gone.
  undo->setHistoryPos(0, true);
  EXPECT_EQ(value(a), 0.0);

  undo->exchangeHistory(other, parked);
  EXPECT_EQ(history(), (std::vector<std::string>{"Undo history start", "three"}));
  undo->clearHistory();
  // After clearHistory, copying the history that holds only the start leaves other empty.
  undo->copyHistory(other);
  EXPECT_FALSE(other);
}

TEST_F(AudioParamUndoTest, EditMarksKeepElementAndGroupApart)
{
  zan::CAudioParamUndoData* entry = zan::CAudioParamUndoData::create("marks", false, 0);
  zan::CAudioParamUndoParam* p = entry->findOrAddParam("plugin.b");
  // The pairs (0, 9999) and (39, 15) give two separate keys, so b's marks map has two entries.
  p->editMarks.findOrAdd(zan::CAudioParamUndoData::editMarkKey(0, 9999))->value = b;
  p->editMarks.findOrAdd(zan::CAudioParamUndoData::editMarkKey(39, 15))->value = b;
  entry->findOrAddParam("plugin.a")->editMarks.findOrAdd(zan::CAudioParamUndoData::editMarkKey(0, 0))->value = a;
  EXPECT_EQ(p->editMarks.count(), 2u);

  zan::CAudioParamUndoData copy(*entry);
  zan::CArray<zan::CAudioParamEditMarks*> marks;
  // The marks come back from a copy of the entry, one map per parameter, ordered by name: plugin.a
  // before plugin.b.
  copy.getSnapshots(marks);
  ASSERT_EQ(marks.count(), 2);
  EXPECT_EQ(marks[0]->first()->value, a); // name order
  EXPECT_EQ(marks[1]->count(), 2u);
  EXPECT_TRUE(marks[1]->find(zan::CAudioParamUndoData::editMarkKey(39, 15)));
  zan::CAudioParamUndoData::destroy(entry);
}

} // namespace
