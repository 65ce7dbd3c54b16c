// The stacked process: group records, slots and chained copies from the
// input layout and the stack parameter, routing by reference, pass-through
// without copies, and slots that keep their processes when others go.

#include "Sources/Audio/Graph/AudioProcessStack.h"
#include "tests/audio/GraphTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace zantest {
namespace {

// Fixture for stacked graphs: each test builds a stacked "test:mul-def" definition, then reads the
// stack's group records, copies and slots through the helpers below.
class StackTest : public GraphWorld
{
protected:
  // Appends "is-stacked" and the gain after the caller's attributes, so every definition made here
  // is stacked, and with the default gain of 2 each copy doubles its input. The test fails if
  // initTree reports anything.
  zan::CObject* stacked(DefAttrs more = {}, const char* gain = "2")
  {
    more.emplace_back("is-stacked", "true");
    more.emplace_back("gain", gain);
    zan::CObject* def = addDef(root, "test:mul-def", "stk", more);
    EXPECT_EQ(initTree(def), "");
    return def;
  }

  // Casts the built graph without checking, so it may only be called after build has made a
  // stacked graph.
  zan::CAudioProcessStack* stack() { return static_cast<zan::CAudioProcessStack*>(graph.get()); }
  zan::CAudioProcessStack::CGroupRecord& group(int32_t i) { return stack()->groupRecord(i); }
  // Indexes are not checked, so callers assert the counts first. The process can be null when a
  // copy could not be made (see CopiesThatCannotBeMadeAreLeftOut).
  zan::CAudioProcessBase* copy(int32_t g, int32_t k, int32_t slot = 0)
  {
    return group(g).copies[k].slots[slot].process;
  }

  // Lanes ids in groups, as the wrapper's link would carry them.
  void layout(std::vector<int32_t> ids, std::vector<uint32_t> groups)
  {
    // One channel record per id, each taking its group from the same index, so groups must be at
    // least as long as ids.
    std::vector<zan::CAudioChannelRecord> records(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
      records[i].id = ids[i];
      records[i].group = groups[i];
    }
    input->link->setLayout(records.data(), uint32_t(records.size()), 44100.0);
  }
};

TEST_F(StackTest, OneGroupWithoutStackParameterMakesOneCopyPerSlot)
{
  // Runs the same checks once with a slot per lane and once with one chain over both lanes. The
  // graph and reader are reset at the end so the second pass builds afresh.
  for (const bool perLane : {false, true}) {
    SCOPED_TRACE(perLane ? "channel stack" : "one chain");
    ASSERT_EQ(build(stacked({{"is-channel-stack", perLane ? "true" : "false"}}), "plugin.stk"), "");
    // Lane r, sample i carries (r + 1)(i + 1); one copy at gain 2 must give twice that (the
    // rampTimes factor of 2).
    input->feed(32, [](uint32_t r, uint32_t i) { return double(r + 1) * double(i + 1); });
    graph->process();
    ASSERT_EQ(stack()->groupCount(), 1);
    ASSERT_EQ(group(0).copies.count(), 1);
    ASSERT_EQ(group(0).slotCount, perLane ? 2 : 1);
    if (!perLane) {
      zan::CAudioProcessLink& link = copy(0, 0)->port(0).links[0];
      ASSERT_EQ(copy(0, 0)->port(0).links.count(), 1);
      EXPECT_EQ(link.channelCount(), 2u);
    } else {
      for (int32_t s = 0; s < 2; ++s) {
        ASSERT_EQ(copy(0, 0, s)->port(0).links.count(), 1);
        zan::CAudioProcessLink& link = copy(0, 0, s)->port(0).links[0];
        ASSERT_EQ(link.channelCount(), 1u);
        EXPECT_EQ(link.record(0).id, s) << "a one-channel layout whose id is the lane";
      }
    }
    EXPECT_EQ(copy(0, 0)->getFullName(), zan::CString("plugin.stk")) << "copies share the stacked name";
    EXPECT_TRUE(rampTimes(readLanes(reader.get()), 2.0));
    graph->disconnect();
    graph.reset();
    reader.reset();
  }
}

TEST_F(StackTest, TheStackParameterChainsCopiesOfItsElements)
{
  // A count of 3 chains three copies at gain 2, so the ramp comes out 2^3 = 8 times larger.
  zan::CAudioParam* count = floatParam("plugin.stk.count", "3");
  // With an index shift of 3, the copies take elements 3, 4 and 5.
  ASSERT_EQ(build(stacked({{"stack-param", "count"}, {"stack-index-shift", "3"}}), "plugin.stk"), "");
  EXPECT_TRUE(rampTimes(ramp(), 8.0));
  ASSERT_EQ(group(0).copies.count(), 3);
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(copy(0, k)->getElement(), 3 + k);
    EXPECT_TRUE(copy(0, k)->isCopy());
  }
  zan::CAudioProcessBase* first = copy(0, 0);
  EXPECT_EQ(stack()->runList().count(), 3);

  const struct
  {
    double value;
    int32_t copies;
    double factor;
  } cases[] = {{2.5, 3, 8.0}, {2.4, 2, 4.0}, {1.0, 1, 2.0}, {0.0, 0, 1.0}, {-2.0, 0, 1.0}, {3.0, 3, 8.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    count->setValue(0, nullptr, nullptr, c.value);
    runSubBlock();
    EXPECT_TRUE(rampTimes(ramp(), c.factor));
    ASSERT_EQ(group(0).copies.count(), c.copies);
    EXPECT_EQ(stack()->outputChildCount(), c.copies > 0 ? 1 : 0);
    // Once the count has reached 0, copy 0 is made anew later, so its identity is no longer
    // checked.
    if (c.copies == 0) {
      first = nullptr;
    } else if (first) {
      EXPECT_EQ(copy(0, 0), first) << "copy 0 keeps its process";
    }
  }
}

TEST_F(StackTest, EachParameterGroupGetsItsOwnChain)
{
  // Lanes in groups 0, 0, 1, 1 give two groups with one chain each, and all four lanes come out
  // doubled.
  ASSERT_EQ(build(stacked(), "plugin.stk", {0, 1, 2, 3}), "");
  layout({0, 1, 2, 3}, {0, 0, 1, 1});
  const auto lanes = ramp();
  ASSERT_EQ(stack()->groupCount(), 2);
  EXPECT_EQ(copy(0, 0)->getGroup(), 0);
  EXPECT_EQ(copy(1, 0)->getGroup(), 1);
  // Group 1's source holds lanes 2 and 3, so its first record has id 2.
  EXPECT_EQ(group(1).sources[0].laneCount, 2u);
  EXPECT_EQ(copy(1, 0)->port(0).links[0].record(0).id, 2);
  EXPECT_TRUE(rampTimes(lanes, 2.0, 4));

  layout({0, 1}, {0, 0});
  EXPECT_TRUE(rampTimes(ramp(), 2.0));
  EXPECT_EQ(stack()->groupCount(), 1) << "group 1 went with its lanes";
}

TEST_F(StackTest, ChannelSlotsKeepTheirProcessesWhenALaneGoes)
{
  // A count of 2 over three lanes gives 2 copies × 3 slots and a factor of 4.
  floatParam("plugin.stk.count", "2");
  ASSERT_EQ(build(stacked({{"stack-param", "count"}, {"is-channel-stack", "true"}}), "plugin.stk", {0, 1, 2}), "");
  EXPECT_TRUE(rampTimes(ramp(), 4.0, 3));
  ASSERT_EQ(group(0).slotCount, 3);
  // Keeps the processes of lanes 1 and 2, which must survive the removal of lane 0.
  zan::CAudioProcessBase* kept[2][2] = {{copy(0, 0, 1), copy(0, 0, 2)}, {copy(0, 1, 1), copy(0, 1, 2)}};

  // Lane 0 goes, so lanes 1 and 2 move to slots 0 and 1 while their processes stay.
  input->setLayout({1, 2}, 44100.0);
  const auto lanes = block(16, [](uint32_t r, uint32_t i) { return double(r + 2) * double(i + 1); });
  ASSERT_EQ(group(0).slotCount, 2);
  for (int k = 0; k < 2; ++k)
    for (int s = 0; s < 2; ++s)
      EXPECT_EQ(copy(0, k, s), kept[k][s]) << "copy " << k << " slot " << s;
  EXPECT_EQ(group(0).laneSlot[1], 0);
  EXPECT_EQ(group(0).laneSlot[2], 1);
  ASSERT_EQ(lanes.size(), 2u);
  // Lane 1 at sample 3 is (1 + 2)(3 + 1) = 12 on input, and two copies at gain 2 give 12 × 4 = 48.
  EXPECT_EQ(lanes[1][3], 3.0 * 4.0 * 4.0);
  // 2 copies × 2 slots.
  EXPECT_EQ(stack()->runList().count(), 4);
}

TEST_F(StackTest, CopiesThatCannotBeMadeAreLeftOut)
{
  // "test:null-def" makes no process, yet the slots for both lanes still exist with null entries.
  zan::CObject* def = addDef(root, "test:null-def", "stk", {{"is-stacked", "true"}, {"is-channel-stack", "true"}});
  ASSERT_EQ(initTree(def), "");
  ASSERT_EQ(build(def, "plugin.stk"), "");
  EXPECT_TRUE(rampTimes(ramp(), 1.0)) << "no output children: the input passes through";
  ASSERT_EQ(group(0).slotCount, 2);
  EXPECT_EQ(copy(0, 0, 0), nullptr);
  EXPECT_EQ(stack()->runList().count(), 0);
  EXPECT_EQ(stack()->outputChildCount(), 0);
  // Going to one lane drops a slot even though it has no process.
  input->setLayout({1}, 44100.0);
  EXPECT_EQ(ramp().size(), 1u) << "a slot without a process goes like any other";
  EXPECT_EQ(group(0).slotCount, 1);
}

} // namespace
} // namespace zantest
