// The block contract of the process base: combining, lane packing, latency
// alignment, prepare on change, links, forwards and output children, and the
// buffers' way back to the pool.

#include "Sources/Audio/Graph/AudioBufferPoolSet.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "tests/audio/ConverterTestUtil.h"
#include "tests/audio/ProcessTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace zantest {
namespace {

// Fixture for the process tests: SetUp registers the test creators and takes pool 0, which every
// process made by make() and every GraphInput made by input() shares, so TearDown's double-release
// check covers every block the test touched.
class ProcessFlowTest : public ConverterWorld
{
protected:
  void SetUp() override
  {
    ConverterWorld::SetUp();
    // An empty first line means registration succeeded; leafDef() needs the "test:leaf-def"
    // creator from this call.
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(kProcessTestTypes)), "");
    pool = poolSet.getPool(0);
  }

  void TearDown() override
  {
    // Links are cut while every process still exists; clearing the vector afterwards deletes the
    // processes.
    for (auto& p : processes)
      p->disconnect();
    processes.clear();
    // Every buffer came back exactly once: a block listed twice would be
    // handed out twice.
    std::set<void*> seen;
    // 256 blocks of 512 doubles are drawn; a pointer that comes back twice means the pool's free
    // list holds one block twice.
    for (int i = 0; i < 256; ++i)
      EXPECT_TRUE(seen.insert(pool->alloc(512 * 8)).second) << "a block released twice";
    // The probe blocks go back so the pool ends as it started.
    for (void* block : seen)
      zan::CAudioBufferPool::release(block);
    ConverterWorld::TearDown();
  }

  // A definition of the test leaf with input-combo-mode `combo`.
  TestLeafDef* leafDef(const char* combo)
  {
    zan::CObject* def = nullptr;
    // mDefs numbers the children def0, def1, ..., so each call adds a distinct definition under
    // root.
    EXPECT_EQ(firstLine(root->addChild(def, "test:leaf-def", ("def" + std::to_string(mDefs++)).c_str(), false)), "");
    set(def, "input-combo-mode", combo, false);
    // init and initChilds report errors as text, and an empty first line is success; the cast
    // below yields null if the creator made another type.
    EXPECT_EQ(firstLine(def->init()), "");
    EXPECT_EQ(firstLine(def->initChilds()), "");
    return dynamic_cast<TestLeafDef*>(def);
  }

  // Creates and owns a process of type T, configured with the given name and definition, the
  // shared pool and zero or null for the other arguments.
  template <class T = TestLeaf>
  T* make(const char* name, zan::CAudioProcessDefBase* def = nullptr)
  {
    processes.emplace_back(new T);
    // The element just pushed was created as a T, so the static_cast matches its dynamic type.
    T* p = static_cast<T*>(processes.back().get());
    p->configure(name, def, nullptr, 0, false, 0, pool);
    return p;
  }

  // Opens a test input into p, with one record per id and optional per-channel latencies; set
  // picks the record set, 0 unless a test asks for another.
  GraphInput* input(zan::CAudioProcessBase* p, std::vector<int32_t> ids, double rate = 44100.0,
                    std::vector<uint32_t> latencies = {}, int32_t set = 0)
  {
    inputs.emplace_back(new GraphInput);
    inputs.back()->open(p, pool, ids, rate, latencies, 0, set);
    return inputs.back().get();
  }

  zan::CAudioBufferPoolSet poolSet;
  zan::CAudioBufferPool* pool = nullptr;
  std::vector<std::unique_ptr<GraphInput>> inputs;
  std::vector<std::unique_ptr<zan::CAudioProcessBase>> processes;
  int mDefs = 0;
};

// Source j's sample i: dyadic values, so every order of addition is exact.
double sourceValue(uint32_t j, uint32_t i)
{
  // The value is j + (j+1) * 0.25 * k with k in -3..3. For j = 1, i = 0 it is 2 * 0.25 * -3 + 1 =
  // -0.5, a multiple of 0.25 that sums of up to nine sources hold exactly.
  return double(j + 1) * 0.25 * double(int(i % 7) - 3) + double(j);
}

TEST_F(ProcessFlowTest, SeveralSourcesOnOneLaneCombineByTheDefinitionsMode)
{
  struct Case
  {
    const char* mode;
    uint32_t sources;
  };
  // The expected value below matches case-sensitively, so "", "sum" and "Avg" all expect the plain
  // sum.
  const Case cases[] = {{"avg", 2}, {"max", 2}, {"", 2}, {"Avg", 2}, {"avg", 5},
                        {"max", 5}, {"sum", 5}, {"avg", 4}, {"", 8}, {"max", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " of " + std::to_string(c.sources));
    TestLeaf* reader = make("reader", leafDef(c.mode));
    std::vector<GraphInput*> ins;
    for (uint32_t j = 0; j < c.sources; ++j)
      ins.push_back(input(reader, {0}));
    // Each block shifts the sample index by the block number, so a lane kept from the previous
    // block would show different values.
    for (int block = 0; block < 3; ++block) {
      const uint32_t n = 64;
      std::vector<std::vector<double>> copies;
      for (uint32_t j = 0; j < c.sources; ++j) {
        ins[j]->feed(n, [&](uint32_t, uint32_t i) { return sourceValue(j, i + uint32_t(block)); });
        // The samples are copied before combining, both to build the expected value and to show
        // afterwards that no source buffer was written.
        copies.emplace_back(ins[j]->link->record(0).buffer, ins[j]->link->record(0).buffer + n);
      }
      ASSERT_TRUE(reader->collectInputs());
      // Every source carries id 0, so all of them merge into one lane.
      ASSERT_EQ(reader->port(0).laneCount, 1u);
      const double* out = reader->inputLane(0, 0);
      for (uint32_t i = 0; i < n; ++i) {
        double sum = 0, top = -1e300;
        for (uint32_t j = 0; j < c.sources; ++j) {
          sum += copies[j][i];
          top = std::max(top, copies[j][i]);
        }
        const std::string mode = c.mode;
        // The average multiplies by the reciprocal instead of dividing, so it matches the combined
        // lane bit for bit.
        const double expected = mode == "avg" ? sum * (1.0 / c.sources) : mode == "max" ? top : sum;
        ASSERT_EQ(out[i], expected) << "sample " << i;
      }
      for (uint32_t j = 0; j < c.sources; ++j) // sources are read, never written
        ASSERT_TRUE(std::equal(copies[j].begin(), copies[j].end(), ins[j]->link->record(0).buffer));
      // Releasing inputs clears each link's record, as the next lines check.
      reader->releaseInputs();
      for (uint32_t j = 0; j < c.sources; ++j)
        EXPECT_EQ(ins[j]->link->record(0).buffer, nullptr);
    }
  }
}

// With one source the lane is the fed buffer itself and its reference count stays at 1, so no copy
// or extra reference is made.
TEST_F(ProcessFlowTest, ASingleSourceIsReadInPlace)
{
  TestLeaf* reader = make("reader", leafDef("avg"));
  GraphInput* in = input(reader, {0});
  in->feed(32, [](uint32_t, uint32_t i) { return double(i); });
  double* fed = in->link->record(0).buffer;
  ASSERT_TRUE(reader->collectInputs());
  EXPECT_EQ(reader->inputLane(0, 0), fed);
  EXPECT_EQ(zan::CAudioBufferPool::header(fed)->refCount, 1u);
  reader->releaseInputs();
}

TEST_F(ProcessFlowTest, APortHasExactlyTheLanesItsLinksCarryInAscendingOrder)
{
  TestLeaf* reader = make("reader");
  GraphInput* a = input(reader, {5, 2});
  GraphInput* b = input(reader, {9, 2});
  // Feed values are 10, 20 or 40 plus the record index. Lane id 2 sums record 1 of a, b and c (11
  // + 21 + 41), id 5 is a's record 0, id 9 is b's record 0, and c's record 0 (id 3) is not read.
  GraphInput* c = input(reader, {3, 18}, 44100.0, {}, 1); // set 1: only id 18 (lane 2) reaches the port
  for (GraphInput* g : {a, b, c})
    g->feed(8, [g, a, b](uint32_t r, uint32_t) { return double((g == a ? 10 : g == b ? 20 : 40) + r); });
  double* ignored = c->link->record(0).buffer;
  // The extra reference keeps the unread block alive, so the count of 1 after releaseInputs shows
  // the release reached it too.
  zan::CAudioBufferPool::addRef(ignored);

  ASSERT_TRUE(reader->collectInputs());
  const zan::CAudioProcessPort& port = reader->port(0);
  ASSERT_EQ(port.laneCount, 3u);
  EXPECT_EQ(port.slots[0].record.id, 2);
  EXPECT_EQ(port.slots[1].record.id, 5);
  EXPECT_EQ(port.slots[2].record.id, 9);
  // A slot id of -1 follows the last used lane.
  EXPECT_EQ(port.slots[3].record.id, -1);
  EXPECT_EQ(port.slots[0].sourceCount, 3);
  EXPECT_EQ(reader->inputLane(0, 0)[0], 11.0 + 21.0 + 41.0);
  EXPECT_EQ(reader->inputLane(0, 1)[0], 10.0);
  EXPECT_EQ(reader->inputLane(0, 2)[0], 20.0);
  // A lane with one source resolves to the link's own record; the combined lane resolves to the
  // port's slot record; an id with no lane gives null.
  EXPECT_EQ(reader->findInputChannel(0, 5, 0), &a->link->record(0));
  EXPECT_EQ(reader->findInputChannel(0, 2, 0), &port.slots[0].record);
  EXPECT_EQ(reader->findInputChannel(0, 7, 0), nullptr);
  EXPECT_EQ(reader->findInputChannel(0, 5, 1), nullptr);
  reader->releaseInputs();
  EXPECT_EQ(zan::CAudioBufferPool::header(ignored)->refCount, 1u) << "a record of another set is still released";
  zan::CAudioBufferPool::release(ignored);
}

TEST_F(ProcessFlowTest, EarlyChannelsAreDelayedToTheLatestAndChangesCrossfade)
{
  TestLeaf* reader = make("reader");
  // Channel 1 arrives 100 samples late, so channel 0 is delayed by 100 to match it.
  GraphInput* in = input(reader, {0, 1}, 44100.0, {0, 100});
  const uint32_t n = 256;
  uint32_t t = 0;
  std::vector<double> lane0, lane1;
  auto run = [&](int blocks) {
    for (int b = 0; b < blocks; ++b, t += n) {
      // Samples are numbered from 1, so 0.0 in a lane can only be silence coming out of the delay
      // line.
      in->feed(n, [&](uint32_t, uint32_t i) { return double(t + i + 1); });
      auto lanes = readLanes(reader);
      ASSERT_EQ(lanes.size(), 2u);
      lane0.insert(lane0.end(), lanes[0].begin(), lanes[0].end());
      lane1.insert(lane1.end(), lanes[1].begin(), lanes[1].end());
    }
  };
  run(4);
  EXPECT_EQ(reader->getInputLatency(), 100);
  EXPECT_EQ(reader->port(0).slots[0].record.latency, 100u);
  EXPECT_EQ(reader->port(0).slots[1].record.latency, 100u);
  ASSERT_EQ(reader->compensatorCount(), 1);
  for (uint32_t i = 0; i < t; ++i) {
    // Example: lane 0 at i = 150 holds the sample fed at 50, which is 51.
    ASSERT_EQ(lane0[i], i < 100 ? 0.0 : double(i - 100 + 1)) << i;
    ASSERT_EQ(lane1[i], double(i + 1)) << i;
  }

  // 100 -> 150 fades over round(0.015 x 44100) = 662 samples.
  const uint32_t change = t;
  in->setLayout({0, 1}, 44100.0, {0, 150});
  run(5);
  for (uint32_t i = change; i < t; ++i) {
    const double early = double(i - 100 + 1), late = double(i - 150 + 1);
    // Only the settled tail and the strict middle of the fade are checked; a margin at each end of
    // the fade is left open.
    if (i >= change + 662) {
      ASSERT_EQ(lane0[i], late) << i;
    } else if (i > change + 20 && i < change + 640) {
      ASSERT_TRUE(lane0[i] < early && lane0[i] > late) << i;
    }
  }

  // A new rate makes new lines: the history is gone.
  const uint32_t fresh = t;
  // After the rate change, lane 0 gives 150 zeros and then the first sample of this block, fresh +
  // 1.
  in->setLayout({0, 1}, 48000.0, {0, 150});
  run(1);
  EXPECT_EQ(lane0[fresh], 0.0);
  EXPECT_EQ(lane0[fresh + 149], 0.0);
  EXPECT_EQ(lane0[fresh + 150], double(fresh + 1));
}

TEST_F(ProcessFlowTest, PrepareRunsInTheFirstBlockAndAfterChangesOnly)
{
  TestLeaf* a = make("a");
  TestLeaf* b = make("b");
  TestLeaf* reader = make("reader");
  GraphInput* in = input(a, {0, 1});
  // Chain in -> a -> b -> reader: a change must be seen by a and then passed on to b.
  a->linkOutput(b, 0, 0);
  b->linkOutput(reader, 0, 0);
  auto block = [&] {
    in->feed(16, [](uint32_t r, uint32_t i) { return double(r * 100 + i); });
    a->process();
    b->process();
    return readLanes(reader);
  };
  auto lanes = block();
  EXPECT_EQ(a->prepares, 1);
  EXPECT_TRUE(a->sawLayoutChanged);
  EXPECT_EQ(b->prepares, 1);
  ASSERT_EQ(lanes.size(), 2u);
  // Nothing scales, so lane 1 sample 3 arrives as 1 * 100 + 3.
  EXPECT_EQ(lanes[1][3], 103.0);
  block();
  EXPECT_EQ(a->prepares, 1);
  EXPECT_EQ(b->prepares, 1);

  in->setLayout({0, 1}, 44100.0); // equal: nothing moves
  // An identical layout leaves the change counter at 0 and triggers no prepare.
  EXPECT_EQ(a->layoutChangeCounter(), 0u);
  block();
  EXPECT_EQ(a->prepares, 1);

  in->setLayout({0, 1}, 48000.0); // the rate alone
  EXPECT_EQ(a->layoutChangeCounter(), 1u);
  block();
  // A rate change alone reprepares a, and b follows at the new rate.
  EXPECT_EQ(a->prepares, 2);
  EXPECT_EQ(a->getSampleRate(), 48000.0);
  EXPECT_EQ(b->prepares, 2);
  EXPECT_EQ(b->getSampleRate(), 48000.0);
}

TEST_F(ProcessFlowTest, ATimerWakesPrepareAfterItsTime)
{
  TestLeaf* a = make("a");
  GraphInput* in = input(a, {0});
  uint8_t flag = 0;
  auto block = [&] {
    in->feed(512, [](uint32_t, uint32_t) { return 0.0; });
    a->process();
  };
  block();
  // 0.01 s is 441 samples at 44100 Hz, less than one 512-sample block. The next block prepares
  // without setting the flag; the block after sets it and prepares again, and then prepares stop.
  a->addTimer(0.01, &flag);
  block();
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(a->prepares, 2);
  block();
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(a->prepares, 3);
  block();
  EXPECT_EQ(a->prepares, 3);
}

// Block lengths and rates at the edges, through owned and passed-on blocks; a
// second source on the reader's lane 0 has no input and publishes nothing,
// so it adds silence rather than a block released before.
TEST_F(ProcessFlowTest, ChainsCarryTheSignalAtEveryRateAndBlockLength)
{
  for (double rate : {22050.0, 44100.0, 96000.0, 384000.0})
    for (uint32_t n : {1u, 512u}) {
      SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(n));
      TestLeaf* a = make("a");
      TestLeaf* b = make("b");
      TestLeaf* c = make("c");
      TestLeaf* idle = make("idle"); // no input link: computes and publishes nothing
      TestLeaf* reader = make("reader");
      // The gains 0.5 and 2.0 cancel, so the reader must see the fed values unchanged: lane r
      // carries (r + 1) * (blk * n + i).
      a->scale = true;
      a->gain = 0.5;
      c->scale = true;
      c->gain = 2.0;
      GraphInput* in = input(a, {0, 1}, rate);
      a->linkOutput(b, 0, 0);
      b->linkOutput(c, 0, 0);
      c->linkOutput(reader, 0, 0);
      // idle has a one-channel output layout with id 0 and a null buffer. Linked into the reader's
      // port 0, it is a second source on lane 0 (sourceCount 2) that must add nothing.
      const zan::CAudioChannelRecord open[1] = {{0, 0, 0, nullptr}};
      idle->setOutputLayout(open, 1, rate);
      idle->linkOutput(reader, 0, 0);
      uint64_t live = 0;
      for (uint32_t blk = 0; blk < 40; ++blk) {
        in->feed(n, [&](uint32_t r, uint32_t i) { return double(r + 1) * double(blk * n + i); });
        // Upstream processes run before downstream ones within each block.
        for (TestLeaf* p : {a, b, idle, c})
          p->process();
        auto lanes = readLanes(reader);
        ASSERT_EQ(lanes.size(), 2u);
        for (uint32_t i = 0; i < n; ++i) {
          ASSERT_EQ(lanes[0][i], double(blk * n + i));
          ASSERT_EQ(lanes[1][i], 2.0 * double(blk * n + i));
        }
        // Block 5 is past the first blocks' setup; the same live count at the end shows steady
        // blocks allocate nothing.
        if (blk == 5)
          live = zan::CMemPool::countLiveBlocks();
      }
      EXPECT_EQ(zan::CMemPool::countLiveBlocks(), live) << "steady blocks take nothing more";
      EXPECT_EQ(a->getSampleRate(), rate);
      EXPECT_EQ(reader->getSampleRate(), rate);
      EXPECT_EQ(reader->port(0).slots[0].sourceCount, 2);
      EXPECT_FALSE(idle->collectInputs());
      // Each rate and length pair starts from an empty graph.
      for (auto& p : processes)
        p->disconnect();
      processes.clear();
      inputs.clear();
    }
}

// A source that published last block and is not run in this one (as a cycle
// leaves a process): its lane reads silence, not the block it released.
TEST_F(ProcessFlowTest, ASourceLeftUnrunReadsAsSilence)
{
  TestLeaf* source = make("source");
  TestLeaf* steady = make("steady");
  TestLeaf* reader = make("reader");
  source->scale = true;
  GraphInput* a = input(source, {0});
  GraphInput* b = input(steady, {0});
  source->linkOutput(reader, 0, 0);
  steady->linkOutput(reader, 0, 0);
  for (int blk = 0; blk < 6; ++blk) {
    const bool run = blk % 2 == 0;
    // Odd blocks neither feed nor run the source.
    if (run)
      a->feed(16, [](uint32_t, uint32_t) { return 100.0; });
    b->feed(16, [](uint32_t, uint32_t) { return 1.0; });
    if (run)
      source->process();
    steady->process();
    auto lanes = readLanes(reader);
    ASSERT_EQ(lanes.size(), 1u);
    EXPECT_EQ(lanes[0][0], run ? 101.0 : 1.0) << "block " << blk;
    // The pool hands the released block out again with other samples.
    double* reuse = static_cast<double*>(pool->alloc(16 * 8));
    // A stale read of the source's released block would now give -7 + 1 instead of 1.
    std::fill(reuse, reuse + 16, -7.0);
    zan::CAudioBufferPool::release(reuse);
  }
}

TEST_F(ProcessFlowTest, UnlinkingDeletesTheLinkAndAnEmptyPortGoes)
{
  TestLeaf* a = make("a");
  TestLeaf* b = make("b");
  GraphInput* in = input(a, {0});
  a->linkOutput(b, 0, 0);
  a->linkOutput(b, 2, 0);
  // Linking port 0 a second time adds a second link, so there are three links into two ports, 0
  // and 2.
  a->linkOutput(b, 0, 0);
  EXPECT_EQ(a->outputLinkCount(), 3);
  EXPECT_EQ(b->portCount(), 2);
  // One unlink removes one of the two port-0 links.
  a->unlinkOutput(b, 0, 0);
  EXPECT_EQ(b->port(0).links.count(), 1);
  a->unlinkOutput(b, 2, 0);
  a->unlinkOutput(b, 7, 0); // none: nothing happens
  EXPECT_EQ(a->outputLinkCount(), 1);
  EXPECT_EQ(b->portCount(), 2);
  in->feed(4, [](uint32_t, uint32_t) { return 1.0; });
  a->process();
  b->process();
  // The emptied port 2 stays until b's layout update runs in process().
  EXPECT_EQ(b->portCount(), 1) << "port 2 goes at the next layout update";
  a->disconnect();
  EXPECT_EQ(a->outputLinkCount(), 0);
  EXPECT_EQ(b->port(0).links.count(), 0);
}

TEST_F(ProcessFlowTest, AContainerForwardsItsInputUntilAChildTakesItsOutput)
{
  TestContainer* box = make<TestContainer>("box");
  TestLeaf* child = make("box.child");
  TestLeaf* reader = make("reader");
  child->scale = true;
  child->gain = 3.0;
  GraphInput* in = input(box, {0, 1});
  // The forward sends box's input 0 into the child's port 0, and the child scales it by 3.
  box->addForward(0, child, 0);
  box->children.push_back(child);
  box->linkOutput(reader, 0, 0); // no output child: its input goes straight on
  auto block = [&] {
    in->feed(8, [](uint32_t r, uint32_t i) { return double(10 * r + i); });
    box->process();
    return readLanes(reader);
  };
  auto lanes = block();
  ASSERT_EQ(lanes.size(), 2u);
  // Lane 1 sample 2 is fed as 10 * 1 + 2 = 12 and reaches the reader through the box unscaled.
  EXPECT_EQ(lanes[1][2], 12.0);

  box->addOutputChild(child);
  // The reader still has a single link after the output child is added.
  EXPECT_EQ(reader->port(0).links.count(), 1);
  // One block is needed for the child's output layout to reach the reader, so only the second
  // block is checked.
  block(); // the child's new output layout reaches the reader
  lanes = block();
  ASSERT_EQ(lanes.size(), 2u);
  // The same sample now comes through the child: 12 * 3 = 36.
  EXPECT_EQ(lanes[1][2], 36.0);

  box->removeOutputChild(child);
  // Removing the output child also drops the child's output links, and the box's input goes
  // straight on again.
  EXPECT_EQ(child->outputLinkCount(), 0);
  lanes = block();
  ASSERT_EQ(lanes.size(), 2u);
  EXPECT_EQ(lanes[1][2], 12.0);

  box->disconnect();
  EXPECT_EQ(reader->port(0).links.count(), 0);
  EXPECT_EQ(child->port(0).links.count(), 0);
  // With every link gone, the reader has no inputs to collect.
  EXPECT_FALSE(reader->collectInputs());
}

} // namespace
} // namespace zantest
