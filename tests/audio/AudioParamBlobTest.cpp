// State blobs of parameters: save and load for every group, one group, one
// element and as defaults, the fall-back to the base values, binding by a
// registry's name pairs, and records cut short.

#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamDef.h"
#include "Sources/Audio/Params/AudioParamUndoData.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "tests/audio/ParamCollectorTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zantest::firstLine;
using zantest::text;
using Groups = std::vector<std::vector<double>>;

// Fixture whose target is a float parameter with five one-element groups 1 to 5; each source blob
// comes from a fresh parameter.
class AudioParamBlobTest : public zantest::CollectorWorld
{
protected:
  void SetUp() override
  {
    zantest::CollectorWorld::SetUp();
    target = floatParam("plugin.target", "1;2;3;4;5");
    infos.back()->setRegistryFlags(true, true, false);
    // Runs the sub-block once so the audio-side copy also starts as the five groups, which the
    // cut-record test checks.
    runSubBlock();
  }

  // A group of -1 saves every group; any other number saves just that group.
  zan::CByteBuffer blobOf(const char* defText, int32_t group = -1)
  {
    zan::CAudioParam* source = floatParam(("plugin.source" + std::to_string(mCount++)).c_str(), defText);
    zan::CByteBuffer blob;
    source->save(blob, nullptr, group);
    return blob;
  }

  // An uninitialised storage gives no groups at all.
  static Groups groups(const zan::CAudioParamStorage& s)
  {
    Groups out;
    for (int32_t g = 0; s.isInitialised() && g < s.getGroupCount(); ++g)
      out.push_back(groupValues(s, g));
    return out;
  }

  // g and e pick the group and element, t is passed through unchanged, and any undo snapshots go
  // to undo.
  zan::CError* load(const zan::CByteBuffer& blob, bool asDefaults, int32_t g, int32_t e, bool t,
                    zan::CAudioParamUndoData* undo = nullptr)
  {
    zan::CAudioParamChangeContext context;
    context.undoData = undo;
    return target->load(blob, nullptr, asDefaults, &context, g, e, t);
  }

  int mCount = 0;
  zan::CAudioParam* target = nullptr;
};

TEST_F(AudioParamBlobTest, SaveWritesNameThenRecord)
{
  zan::CByteBuffer all;
  target->save(all, nullptr, -1);
  zan::CByteBuffer one;
  target->save(one, nullptr, 3);
  ASSERT_GT(all.size(), 4u + 13u);
  // The name's 13 characters follow a 4-byte leading field.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(all.data()) + 4, 13), "plugin.target");
  EXPECT_LT(one.size(), all.size());

  // A blob loads back whatever name it carries.
  zan::CAudioParam* other = floatParam("plugin.other", "0");
  zan::CAudioParamChangeContext context;
  ASSERT_EQ(firstLine(other->load(all, nullptr, false, &context, -1, -1, true)), "");
  EXPECT_EQ(groups(other->getValues()), (Groups{{1}, {2}, {3}, {4}, {5}}));
}

// Loading three groups into five replaces the first three and empties the other two. Each of the
// five groups gets an update marked truncate, with count 0 for the emptied ones, and an undo
// snapshot with old count 1.
TEST_F(AudioParamBlobTest, EveryGroupReplacesGroupsAndAnnouncesTheEmptiedOnes)
{
  const zan::CByteBuffer blob = blobOf("10;20;30");
  zantest::UpdateRecorder seen(collector, target);
  zan::CAudioParamUndoData* undo = zan::CAudioParamUndoData::create("load", false, -1);
  ASSERT_EQ(firstLine(load(blob, false, -1, -1, true, undo)), "");

  EXPECT_EQ(groups(target->getValues()), (Groups{{10}, {20}, {30}}));
  ASSERT_EQ(seen.seen.size(), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(seen.seen[i].group, i);
    EXPECT_EQ(seen.seen[i].count, i < 3 ? 1 : 0);
    EXPECT_TRUE(seen.seen[i].truncate);
  }
  const zan::CAudioParamUndoParam& rec = *undo->getParams().find("plugin.target")->value;
  ASSERT_EQ(rec.snapshots.count(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rec.snapshots[i].group, i);
    EXPECT_EQ(rec.snapshots[i].oldCount, 1);
    EXPECT_EQ(rec.snapshots[i].newCount, i < 3 ? 1 : 0);
  }
  // Once the sub-block runs, the audio-side copy matches: groups 3 and 4 are empty.
  runSubBlock();
  EXPECT_EQ(groups(target->getAudioValues()), (Groups{{10}, {20}, {30}, {}, {}}));

  // Growing records the new groups as absent before.
  zan::CAudioParamUndoData* grow = zan::CAudioParamUndoData::create("grow", false, -1);
  // Going from three groups to four records group 3 with old count 0 and new count 1.
  ASSERT_EQ(firstLine(load(blobOf("6;7;8;9"), false, -1, -1, true, grow)), "");
  const zan::CAudioParamUndoParam& g = *grow->getParams().find("plugin.target")->value;
  ASSERT_EQ(g.snapshots.count(), 4);
  EXPECT_EQ(g.snapshots[3].oldCount, 0);
  EXPECT_EQ(g.snapshots[3].newCount, 1);
  zan::CAudioParamUndoData::destroy(undo);
  zan::CAudioParamUndoData::destroy(grow);
}

TEST_F(AudioParamBlobTest, OneGroupAndOneElement)
{
  const zan::CByteBuffer blob = blobOf("7,8;9", 0);
  // The record's first value 7 lands at element 2 of group 1, so that group grows from {2} to
  // three elements and keeps its 2.
  ASSERT_EQ(firstLine(load(blob, false, 1, 2, false)), "");
  // Element 1 is filled from the base values.
  EXPECT_EQ(groups(target->getValues()), (Groups{{1}, {2, 1, 7}, {3}, {4}, {5}}));

  // With e = -1, group 3 becomes the record's whole group {7, 8}.
  ASSERT_EQ(firstLine(load(blob, false, 3, -1, true)), "");
  EXPECT_EQ(groupValues(target->getValues(), 3), (std::vector<double>{7, 8}));

  // Group 9999 with e = 0 leaves a single group holding the record's first value.
  ASSERT_EQ(firstLine(load(blob, false, 9999, 0, true)), "");
  EXPECT_EQ(groups(target->getValues()), (Groups{{7}}));

  // The whole layout with e = 1: the one base element, then the record's.
  ASSERT_EQ(firstLine(load(blob, false, 9999, 1, true)), "");
  EXPECT_EQ(groups(target->getValues()), (Groups{{7, 7}}));
  // A base count other than e sets nothing.
  ASSERT_EQ(firstLine(load(blob, false, 9999, 3, true)), "");
  EXPECT_EQ(groups(target->getValues()), (Groups{{7, 7}}));
}

TEST_F(AudioParamBlobTest, AsDefaultsTouchesOnlyTheDefaults)
{
  zantest::UpdateRecorder seen(collector, target);
  // The blob replaces the defaults only: values stay unchanged, no update is seen and nothing is
  // queued.
  ASSERT_EQ(firstLine(load(blobOf("10;2000"), true, -1, -1, true)), "");
  // Clamped into the range.
  EXPECT_EQ(groups(target->getDefaults()), (Groups{{10}, {1000}}));
  EXPECT_EQ(groups(target->getValues()), (Groups{{1}, {2}, {3}, {4}, {5}}));
  EXPECT_TRUE(seen.seen.empty());
  zan::CAudioParamChangeList* queue = takeQueue();
  EXPECT_TRUE(!queue || queue->isEmpty());
  if (queue)
    zan::CAudioParamChangeList::destroy(queue);
}

TEST_F(AudioParamBlobTest, EmptyRecordFallsBackToTheBaseValues)
{
  // Group 0 is set to 99 first, so the fall-back to the base value 1 is visible.
  target->setValue(0, nullptr, nullptr, 99.0);
  zan::CAudioParamStorage empty;
  empty.setLayout(target->getValues().getLayout());
  zan::CWriteSeqBuffer out;
  ASSERT_EQ(firstLine(out.writeString("x")), "");
  ASSERT_EQ(firstLine(empty.save(out, -1)), "");
  // The blob is the name string "x" followed by a record that has a layout but no groups.
  zan::CByteBuffer blob;
  blob.setSize(out.getSize());
  out.copyTo(blob.data());

  // Group 0 falls back to the base value 1, while group 2 becomes empty and the whole layout is
  // left with no groups.
  ASSERT_EQ(firstLine(load(blob, false, 0, -1, true)), "");
  EXPECT_EQ(groupValues(target->getValues(), 0), std::vector<double>{1});
  ASSERT_EQ(firstLine(load(blob, false, 2, -1, true)), "");
  EXPECT_EQ(groupValues(target->getValues(), 2), std::vector<double>{});
  ASSERT_EQ(firstLine(load(blob, false, -1, -1, true)), "");
  EXPECT_EQ(groups(target->getValues()), Groups{});
}

TEST_F(AudioParamBlobTest, ResetToBaseSelections)
{
  zan::CAudioParamChangeContext context;
  // Resetting everything leaves group 0 at the base value 1 and empties the other four groups.
  target->resetToBase(-1, -1, true, nullptr, &context);
  EXPECT_EQ(groups(target->getValues()), (Groups{{1}, {}, {}, {}, {}}));
  // Resetting element 2 of the now empty group 3 fills elements 0 to 2 with the base value.
  target->resetToBase(3, 2, false, nullptr, &context);
  EXPECT_EQ(groupValues(target->getValues(), 3), (std::vector<double>{1, 1, 1}));
  target->resetToBase(9999, -1, true, nullptr, &context);
  EXPECT_EQ(groups(target->getValues()), (Groups{{1}}));
}

TEST_F(AudioParamBlobTest, EnsureInfoBindsThroughNamePairs)
{
  // The definition sits at audio.x.gain under shared, while the parameter is named plugin.x.gain.
  zan::CObject* x = add(add(shared, "audio"), "x");
  zan::CObject* def = nullptr;
  ASSERT_EQ(firstLine(x->addChild(def, "audio:param", "gain", false)), "");
  for (auto a : {std::make_pair("element-size", "1"), std::make_pair("converter", "shared::real"),
                 std::make_pair("min-values", "0"), std::make_pair("max-values", "10"),
                 std::make_pair("def-values", "4;5")})
    set(def, a.first, a.second, false);
  ASSERT_EQ(firstLine(def->init()), "");

  // Consecutive strings form (from, to) pairs: other → nowhere matches nothing, and plugin → audio
  // turns plugin.x.gain into audio.x.gain.
  zan::CStringArray pairs;
  pairs.add("other");
  pairs.add("nowhere");
  pairs.add("plugin");
  pairs.add("audio");
  zan::CAudioParamChangeContext context;
  zan::CAudioParam* p = collector->findParam("plugin.x.gain");
  EXPECT_TRUE(p->ensureInfo(pairs, nullptr, &context));
  EXPECT_EQ(p->getInfo(), &dynamic_cast<zan::CAudioParamDef*>(def)->getInfo());
  // Binding applies the definition's default values 4;5 as two groups.
  EXPECT_EQ(groups(p->getValues()), (Groups{{4}, {5}}));
  // Once bound, the info stays in place, so an empty pair list still returns true.
  EXPECT_TRUE(p->ensureInfo(zan::CStringArray(), nullptr, &context));

  zan::CAudioParam* lost = collector->findParam("plugin.y.gain");
  // audio.y.gain has no definition, so binding fails and no info is set.
  EXPECT_FALSE(lost->ensureInfo(pairs, nullptr, &context));
  EXPECT_EQ(lost->getInfo(), nullptr);
}

TEST_F(AudioParamBlobTest, RecordCutAnywhereChangesNothing)
{
  // One blob of three groups and one of three elements in a single group, each cut at every length
  // from 0 to one byte short.
  for (const char* defText : {"10;20;30", "10,11,12"}) {
    const zan::CByteBuffer whole = blobOf(defText);
    for (uint32_t n = 0; n < whole.size(); ++n) {
      zan::CByteBuffer cut;
      cut.setSize(n);
      if (n)
        std::memcpy(cut.data(), whole.data(), n);
      zantest::UpdateRecorder seen(collector, target);
      zan::CAudioParamUndoData* undo = zan::CAudioParamUndoData::create("load", false, -1);
      // One undo object serves all six loads for a cut length; each load must fail.
      for (const auto& sel : {std::make_pair(-1, -1), std::make_pair(1, -1), std::make_pair(1, 2)})
        for (bool asDefaults : {false, true}) {
          zan::CError* e = load(cut, asDefaults, sel.first, sel.second, true, undo);
          EXPECT_NE(e, nullptr) << n;
          zan::CError::destroy(e);
        }
      // Values, defaults, updates, undo snapshots, the change queue and the audio-side copy must
      // all be unchanged.
      EXPECT_EQ(groups(target->getValues()), (Groups{{1}, {2}, {3}, {4}, {5}})) << n;
      EXPECT_EQ(groups(target->getDefaults()), (Groups{{1}, {2}, {3}, {4}, {5}})) << n;
      EXPECT_TRUE(seen.seen.empty()) << n;
      EXPECT_FALSE(undo->hasSnapshots()) << n;
      zan::CAudioParamChangeList* queue = takeQueue();
      EXPECT_TRUE(!queue || queue->isEmpty()) << n;
      if (queue)
        zan::CAudioParamChangeList::destroy(queue);
      EXPECT_EQ(groups(target->getAudioValues()), (Groups{{1}, {2}, {3}, {4}, {5}})) << n;
      zan::CAudioParamUndoData::destroy(undo);
    }
  }
}

TEST_F(AudioParamBlobTest, StringValuesRoundTrip)
{
  zan::CAudioParam* s = bound("plugin.s", "a;b", zan::kParamString, "shared::text");
  zan::CAudioParamChangeContext context;
  // Group 1 is set to "changed" before saving, so the round trip carries a non-default string.
  s->setString(1, 0, "changed", nullptr, nullptr, &context);
  zan::CByteBuffer blob;
  s->save(blob, nullptr, -1);
  zan::CAudioParam* t = bound("plugin.t", "x", zan::kParamString, "shared::text");
  ASSERT_EQ(firstLine(t->load(blob, nullptr, false, &context, -1, -1, true)), "");
  EXPECT_EQ(text(t->getString(0, 0)), "a");
  EXPECT_EQ(text(t->getString(1, 0)), "changed");
  // The whole layout with e = 1: the base element (t's own default), then
  // the record's first, each with its own item.
  ASSERT_EQ(firstLine(t->load(blob, nullptr, false, &context, 9999, 1, true)), "");
  EXPECT_EQ(text(t->getString(0, 0)), "x");
  EXPECT_EQ(text(t->getString(0, 1)), "a");
}

} // namespace
