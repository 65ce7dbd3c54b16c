// Parameter values: the setValues hub with its widening, the setters, reset,
// binding, and audio-side watches.

#include "tests/audio/ParamCollectorTestUtil.h"

namespace zantest {
namespace {

using zan::CAudioParamValueSet;

using ParamValues = CollectorWorld;

// Builds a value set that writes v into one group of p from element first on. The count comes from
// v's size, the layout is copied from p's current values, and the changer is p itself. values
// points into v's buffer, so v must stay alive until setValues has used the set.
CAudioParamValueSet floatSet(zan::CAudioParam* p, uint32_t group, uint32_t first, const std::vector<double>& v,
                             bool truncate = false)
{
  CAudioParamValueSet s;
  s.group = group;
  s.first = first;
  s.count = int32_t(v.size());
  s.truncate = truncate;
  s.changer = p;
  s.layout = p->getValues().getLayout();
  s.values = v.data();
  return s;
}

// A set starting behind the group's end is widened once: listeners see the
// gap filled from the base values, and the values get the same.
TEST_F(ParamValues, SetBehindTheEndIsWidenedFromTheBaseValues)
{
  // Group 0 holds 10,11,12 and group 1 holds only 20.
  zan::CAudioParam* p = floatParam("p", "10,11,12;20");
  UpdateRecorder listener(collector, p);
  const std::vector<double> v{99};
  zan::CAudioParamChangeContext context;
  // Group 1 has one element, so a set at element 3 leaves a gap at elements 1 and 2. The
  // expectations show the set widened to first 1, count 3, with the gap taking 11 and 12, group
  // 0's elements at those indices.
  p->setValues(floatSet(p, 1, 3, v), nullptr, &context);

  ASSERT_EQ(listener.seen.size(), 1u);
  EXPECT_EQ(listener.seen[0].group, 1u);
  EXPECT_EQ(listener.seen[0].first, 1u);
  EXPECT_EQ(listener.seen[0].count, 3);
  EXPECT_EQ(listener.seen[0].values, (std::vector<double>{11, 12, 99}));
  EXPECT_EQ(groupValues(p->getValues(), 1), (std::vector<double>{20, 11, 12, 99}));
  // The copy queued for the audio side is the widened one.
  runSubBlock();
  EXPECT_EQ(groupValues(p->getAudioValues(), 1), (std::vector<double>{20, 11, 12, 99}));
}

// String gaps get copies of the base items, so the texts survive the
// caller's collection.
TEST_F(ParamValues, StringSetBehindTheEndCopiesTheBaseItems)
{
  // The string parameter starts with the single item "first" in group 0.
  zan::CAudioParam* p = bound("s", "first", zan::kParamString, "shared::text");
  zan::CAudioParamChangeContext context;
  // Writing element 2 of a one-element group leaves element 1 as a gap, which gets its own copy of
  // the base item.
  p->setString(0, 2, "third", nullptr, nullptr, &context);
  EXPECT_EQ(text(p->getString(0, 0)), "first");
  EXPECT_EQ(text(p->getString(0, 1)), "first");
  EXPECT_EQ(text(p->getString(0, 2)), "third");
  // Three elements confirm that the gap element was really added and not only read through.
  EXPECT_EQ(p->getValues().getElementCount(0), 3);
}

TEST_F(ParamValues, SetValueLeavesOneElementAndIgnoresOtherKinds)
{
  // setValue writes element 0 and drops the rest, so the four defaults shrink to one element
  // holding 7.5.
  zan::CAudioParam* p = floatParam("p", "1,2,3,4");
  p->setValue(0, nullptr, nullptr, 7.5);
  EXPECT_EQ(groupValues(p->getValues(), 0), (std::vector<double>{7.5}));

  zan::CAudioParam* s = bound("s", "abc", zan::kParamString, "shared::text");
  UpdateRecorder stringListener(collector, s);
  // On a string parameter setValue does nothing: no update reaches the listener and the text is
  // unchanged.
  s->setValue(0, nullptr, nullptr, 1.0);
  EXPECT_TRUE(stringListener.seen.empty());
  EXPECT_EQ(text(s->getString(0, 0)), "abc");

  // This parameter has no bound info. Its values stay uninitialised, neither setter raises an
  // update, and reading a string gives empty text.
  zan::CAudioParam* unbound = collector->findParam("unbound");
  UpdateRecorder unboundListener(collector, unbound);
  unbound->setValue(0, nullptr, nullptr, 1.0);
  zan::CAudioParamChangeContext context;
  unbound->setString(0, 0, "x", nullptr, nullptr, &context);
  EXPECT_TRUE(unboundListener.seen.empty());
  EXPECT_FALSE(unbound->getValues().isInitialised());
  EXPECT_EQ(text(unbound->getString(0, 0)), "");
}

// The changer reaches the listeners: the parameter itself when none is given.
TEST_F(ParamValues, ListenersSeeTheChanger)
{
  zan::CAudioParam* p = floatParam("p", "1");
  UpdateRecorder listener(collector, p);
  // The address of me only serves as a changer tag that the listener can compare.
  int me = 0;
  p->setValue(0, &me, nullptr, 2);
  p->setValue(0, nullptr, nullptr, 3);
  ASSERT_EQ(listener.seen.size(), 2u);
  EXPECT_EQ(listener.seen[0].changer, &me);
  EXPECT_EQ(listener.seen[1].changer, p);
}

TEST_F(ParamValues, ResetEveryGroupEmptiesGroupsWithoutDefaults)
{
  // Group 0 starts with the defaults 1,2 and no other group has defaults.
  zan::CAudioParam* p = floatParam("p", "1,2");
  zan::CAudioParamChangeContext context;
  const std::vector<double> v{5, 6, 7};
  // Group 2 is set before group 1, so group 1 exists as an empty group until its own set. After
  // the setValue on group 0 there are three groups.
  p->setValues(floatSet(p, 2, 0, v), nullptr, &context);
  p->setValues(floatSet(p, 1, 0, v), nullptr, &context);
  p->setValue(0, nullptr, nullptr, 9);
  ASSERT_EQ(p->getValues().getGroupCount(), 3);

  // Passing -1 for group and element resets everything. The group count stays 3: group 0 goes back
  // to 1,2, and groups 1 and 2 are emptied because no defaults exist for them.
  p->reset(-1, -1, nullptr, &context, false);
  EXPECT_EQ(p->getValues().getGroupCount(), 3);
  EXPECT_EQ(groupValues(p->getValues(), 0), (std::vector<double>{1, 2}));
  EXPECT_EQ(p->getValues().getElementCount(1), 0);
  EXPECT_EQ(p->getValues().getElementCount(2), 0);
}

// Every group's reset reaches the audio side in one step: queued as one
// batch, applied at once with applyNow, or added to the caller's batch.
TEST_F(ParamValues, ResetEveryGroupReachesTheAudioSideInOneStep)
{
  // The three routes differ only in the context handed to reset: plain, applyNow set, or a batch
  // of the caller's.
  enum Route { kQueued, kApplyNow, kCallersBatch };
  for (Route route : {kQueued, kApplyNow, kCallersBatch}) {
    // Each route gets its own parameter name, so every pass starts from fresh storage.
    zan::CAudioParam* p = floatParam(("p" + std::to_string(route)).c_str(), "1,2");
    zan::CAudioParamChangeContext plain;
    const std::vector<double> v{5, 6, 7};
    // Groups 3, 2 and 1 get v, and setValue shrinks group 0 to one element, giving four groups in
    // all.
    for (uint32_t g : {3u, 2u, 1u})
      p->setValues(floatSet(p, g, 0, v), nullptr, &plain);
    p->setValue(0, nullptr, nullptr, 9);
    // Flushes the setup so the audio side already holds all four groups before the reset.
    runSubBlock();
    ASSERT_EQ(groupValues(p->getAudioValues(), 3), v) << route;

    zan::CAudioParamChangeContext context;
    context.applyNow = route == kApplyNow;
    if (route == kCallersBatch)
      context.batch = zan::CAudioParamChangeList::create();
    // Resetting four groups produces four records. The counts below check that they land in
    // exactly one place: the collector's queue, the caller's batch, or neither when applyNow
    // applied them at once.
    p->reset(-1, -1, nullptr, &context, false);
    zan::CAudioParamChangeList* queue = takeQueue();
    int queued = 0;
    for (const zan::CAudioParamQueuedChange* c = queue ? queue->head : nullptr; c; c = c->next)
      ++queued;
    int batched = 0;
    for (const zan::CAudioParamQueuedChange* c = context.batch ? context.batch->head : nullptr; c; c = c->next)
      ++batched;
    EXPECT_EQ(queued, route == kQueued ? 4 : 0) << route;
    EXPECT_EQ(batched, route == kCallersBatch ? 4 : 0) << route;
    // Under applyNow neither list holds a record. The audio side must then already show the reset,
    // which the checks after this line confirm.
    zan::CAudioParamCollector::applyAudioChanges(route == kCallersBatch ? context.batch : queue);
    zan::CAudioParamChangeList::destroy(queue);
    zan::CAudioParamChangeList::destroy(context.batch);
    EXPECT_EQ(groupValues(p->getAudioValues(), 0), (std::vector<double>{1, 2})) << route;
    for (int32_t g = 1; g < 4; ++g)
      EXPECT_EQ(p->getAudioValues().getElementCount(g), 0) << route << " group " << g;
  }
}

// Resetting one element behind the end appends the missing ones in one
// change from the base values, then writes the default.
TEST_F(ParamValues, ResetOfOneElementBehindTheEnd)
{
  // useFirstDefault picks which default fills the reset element, and expected is the resulting
  // group 0.
  struct Case
  {
    bool useFirstDefault;
    std::vector<double> expected;
  } cases[] = {
      {false, {9, 2, 3}},
      {true, {9, 2, 1}},
  };
  for (const Case& c : cases) {
    zan::CAudioParam* p = floatParam(c.useFirstDefault ? "first" : "own", "1,2,3");
    // This leaves group 0 as the single element 9, so element 2 is behind the end.
    p->setValue(0, nullptr, nullptr, 9);
    UpdateRecorder listener(collector, p);
    zan::CAudioParamChangeContext context;
    // Resetting element 2 first appends element 1 from its default 2, which is the first update
    // with first 1. It then writes element 2, the second update: 3 from its own default, or 1 when
    // the first default is used.
    p->reset(0, 2, nullptr, &context, c.useFirstDefault);
    EXPECT_EQ(groupValues(p->getValues(), 0), c.expected) << c.useFirstDefault;
    ASSERT_EQ(listener.seen.size(), 2u);
    EXPECT_EQ(listener.seen[0].first, 1u);
    EXPECT_EQ(listener.seen[1].first, 2u);
  }
}

TEST_F(ParamValues, SetInfoBindsOnceAndRebindsOnAnotherLayout)
{
  zan::CAudioParam* p = floatParam("p", "1;2");
  UpdateRecorder listener(collector, p);
  zan::CAudioParamChangeContext context;
  // Handing back the info already bound changes nothing, so no update is raised.
  p->setInfo(p->getInfo(), nullptr, &context);
  EXPECT_TRUE(listener.seen.empty());

  zan::CAudioParamInfo pairs;
  // describe(pairs, 2, "4 5") gives an info whose elementSize is 2, a different layout from the
  // current one.
  describe(pairs, 2, "4 5");
  pairs.setNames("p", "p", "");
  // A new layout rebinds the parameter. Values and defaults both become 4,5, and a single update
  // covering the whole storage is raised.
  p->setInfo(&pairs, nullptr, &context);
  EXPECT_EQ(p->getInfo(), &pairs);
  EXPECT_EQ(p->getValues().getLayout().elementSize, 2);
  EXPECT_EQ(groupValues(p->getValues(), 0), (std::vector<double>{4, 5}));
  EXPECT_EQ(groupValues(p->getDefaults(), 0), (std::vector<double>{4, 5}));
  ASSERT_EQ(listener.seen.size(), 1u);
  EXPECT_EQ(listener.seen[0].group, CAudioParamValueSet::kWholeStorage);
}

// A listener changing the parameter again joins the lock it was given.
TEST_F(ParamValues, ListenerChangesThroughTheLockItReceived)
{
  zan::CAudioParam* p = floatParam("p", "1");
  // Clamp calls setValue again from inside onUpdate and passes on the lock from the update instead
  // of nullptr. The nested set of 10 raises one more update, but 10 is not above 10, so the
  // nesting stops after one level.
  struct Clamp : zan::CUpdateListener
  {
    ~Clamp() override { detach(); }
    void onUpdate(const zan::CUpdate* update) override
    {
      const auto* u = static_cast<const zan::CAudioParamUpdate*>(update);
      if (u->valueSet->values[0] > 10)
        u->param->setValue(0, this, u->lock, 10);
    }
  } clamp;
  // Listeners are keyed by the parameter's address on the collector.
  clamp.setNotifier(collector, uint64_t(uintptr_t(p)));
  p->setValue(0, nullptr, nullptr, 50);
  EXPECT_EQ(groupValues(p->getValues(), 0), (std::vector<double>{10}));
}

// Watches --------------------------------------------------------------------

struct Watcher
{
  // The three slots an audio watch writes to: the audio-side storage, a changed flag, and a mask
  // with one bit per group.
  const zan::CAudioParamStorage* values = nullptr;
  uint8_t changed = 0;
  uint32_t mask = 0;
};

TEST_F(ParamValues, NewWatchMasks)
{
  zan::CAudioParam* p = floatParam("p", "1;2;3");
  Watcher all, fifth, second, unbound;
  // On creation the mask gets one bit for each existing group the watch covers. Watching all three
  // groups gives 7, group 5 does not exist and gives 0, and group 1 gives bit 1, that is 2.
  zan::CAudioParamWatch* w1 = p->addAudioWatch(&all.values, &all.changed, &all.mask, -1, -1);
  zan::CAudioParamWatch* w2 = p->addAudioWatch(&fifth.values, &fifth.changed, &fifth.mask, 5, -1);
  zan::CAudioParamWatch* w3 = p->addAudioWatch(&second.values, &second.changed, &second.mask, 1, 0);
  EXPECT_EQ(all.mask, 7u);
  EXPECT_EQ(fifth.mask, 0u);
  EXPECT_EQ(second.mask, 2u);
  EXPECT_EQ(all.values, &p->getAudioValues());
  EXPECT_EQ(all.changed, 0);
  zan::CAudioParam* u = collector->findParam("u");
  // Setting 99 first shows that the unbound parameter's watch overwrites the mask with 0 rather
  // than leaving it untouched.
  unbound.mask = 99;
  zan::CAudioParamWatch* w4 = u->addAudioWatch(&unbound.values, &unbound.changed, &unbound.mask, -1, -1);
  EXPECT_EQ(unbound.mask, 0u);

  // Removal keeps the list linked: middle, head, then tail.
  p->removeAudioWatch(w2);
  EXPECT_EQ(p->firstWatch(), w1);
  EXPECT_EQ(w1->next, w3);
  EXPECT_EQ(w3->previous, w1);
  p->removeAudioWatch(w1);
  EXPECT_EQ(p->firstWatch(), w3);
  p->removeAudioWatch(w3);
  EXPECT_EQ(p->firstWatch(), nullptr);
  u->removeAudioWatch(w4);
}

// The pool grows past one block of records and recycles what comes back.
TEST_F(ParamValues, WatchPoolGrowsAndRecycles)
{
  zan::CAudioParam* p = floatParam("p", "1");
  // 300 watches are more than one block of records holds, so the pool has to grow while they are
  // added.
  std::vector<Watcher> watchers(300);
  std::vector<zan::CAudioParamWatch*> watches;
  for (Watcher& w : watchers)
    watches.push_back(p->addAudioWatch(&w.values, &w.changed, &w.mask, -1, -1));
  runSubBlock();
  p->setValue(0, nullptr, nullptr, 2);
  runSubBlock();
  // After one change and a sub-block, every one of the 300 watches has been raised, including
  // those in the added block.
  for (const Watcher& w : watchers)
    ASSERT_EQ(w.changed, 1);
  zan::CAudioParamWatch* last = watches.back();
  p->removeAudioWatch(last);
  Watcher again;
  // The record freed by the removal is handed out again for the next watch.
  EXPECT_EQ(p->addAudioWatch(&again.values, &again.changed, &again.mask, -1, -1), last);
}

TEST_F(ParamValues, ChangesRaiseTheMatchingWatches)
{
  zan::CAudioParam* p = floatParam("p", "1;2;3");
  Watcher all;
  p->addAudioWatch(&all.values, &all.changed, &all.mask, -1, -1);
  // Adding the watch already set the mask to 7, so it is cleared to see only what the changes
  // raise.
  all.mask = 0;
  p->setValue(0, nullptr, nullptr, 5);
  p->setValue(2, nullptr, nullptr, 6);
  runSubBlock();
  EXPECT_EQ(all.changed, 1);
  // Changes to groups 0 and 2 set bits 0 and 2. Two changes still leave changed at 1.
  EXPECT_EQ(all.mask, 0b101u);
  EXPECT_EQ(groupValues(*all.values, 2), (std::vector<double>{6}));

  all.changed = 0;
  all.mask = 0;
  zan::CAudioParamChangeContext context;
  // Resetting every group raises all three group bits.
  p->reset(-1, -1, nullptr, &context, false);
  runSubBlock();
  EXPECT_EQ(all.mask, 0b111u);
  zan::CAudioParamInfo other;
  describe(other, 1, "8");
  other.setNames("other", "other", "");
  // Rebinding to another layout is a whole-storage change, and it sets every bit of the mask.
  p->setInfo(&other, nullptr, &context);
  runSubBlock();
  EXPECT_EQ(all.mask, 0xFFFFFFFFu);
}

// Which watches a change of (group, first, count) raises.
TEST_F(ParamValues, WatchMatching)
{
  // A watch on group g matches sets on group g. A watch on element e matches when e lies in
  // [first, first + count), or, for a truncating set, when e is at first or later. The expected
  // mask is the bit of the set's group.
  struct Case
  {
    int32_t watchGroup, watchElement;
    uint32_t group, first;
    int32_t count;
    bool truncate, singleGroup, singleElement;
    bool matches;
  } cases[] = {
      {1, -1, 1, 0, 1, false, false, false, true},
      {1, -1, 2, 0, 1, false, false, false, false},
      {-1, 4, 2, 3, 2, false, false, false, true},  // 3..4
      {-1, 5, 2, 3, 2, false, false, false, false}, // behind the end
      {-1, 5, 2, 3, 2, true, false, false, true},   // truncating: everything from 3
      {-1, 2, 2, 3, 2, true, false, false, false},  // before the first
      {3, -1, 0, 0, 1, false, true, false, true},   // single-group sets reach every group
      {-1, 3, 0, 0, 1, false, false, true, true},   // single-element sets from 0 reach every element
      {-1, 3, 0, 1, 1, false, false, true, false},
  };
  for (const Case& c : cases) {
    zan::CAudioParamCollector* owner = collector;
    // The same parameter serves every case, and each watch is removed at the end of its pass.
    zan::CAudioParam* p = owner->findParam("m");
    Watcher w;
    zan::CAudioParamWatch* watch = p->addAudioWatch(&w.values, &w.changed, &w.mask, c.watchGroup, c.watchElement);
    w.mask = 0;
    std::vector<double> values(size_t(c.count), 1.0);
    CAudioParamValueSet s;
    s.group = c.group;
    s.first = c.first;
    s.count = c.count;
    s.truncate = c.truncate;
    s.layout.singleGroup = c.singleGroup;
    s.layout.singleElement = c.singleElement;
    s.values = values.data();
    // The set goes straight to the audio side without passing through the queue. Only group,
    // range, truncate and the two layout flags are filled in.
    zan::CAudioParamCollector::applyAudioChange(p, s);
    EXPECT_EQ(w.changed, c.matches ? 1 : 0) << c.watchGroup << " " << c.watchElement << " " << c.first;
    EXPECT_EQ(w.mask, c.matches ? 1u << c.group : 0u) << c.watchGroup << " " << c.watchElement;
    p->removeAudioWatch(watch);
  }
}

} // namespace
} // namespace zantest
