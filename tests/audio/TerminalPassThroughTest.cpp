// Terminals whose modules pass their input: the input blocks themselves are
// handed on, their reference counts balance block after block (with and
// without a reader), fades between a passing and a scaling instance mix as
// any fade does, and lanes pass or scale each on their own.

#include "Sources/Audio/Graph/AudioProcessTerminal.h"
#include "tests/audio/TerminalTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zantest {
namespace {

// The scale module, passing its input while its level is 1; counts its runs.
class PassScaleModule : public ScaleModule
{
public:
  // Runs after the base has read the level into gain, so passesInput follows this block's level:
  // exactly 1.0 hands the input on, and any other value makes the module scale.
  void prepare() override
  {
    ScaleModule::prepare();
    passesInput = gain == 1.0;
  }
  void process() override
  {
    // Counted before the base scales, so runs() shows whether the terminal called process at all;
    // the first test expects zero while every level is 1.
    ++runs;
    ScaleModule::process();
  }
  int runs = 0;
};

using PassTerminal = zan::CAudioProcessTerminal<PassScaleModule>;

class PassDef : public zan::CAudioProcessDefBase
{
public:
  static zan::CObject* createObject() { return createInPool<PassDef>(); }
  // Each definition of type "test:pass-def" makes a terminal of PassScaleModule instances.
  zan::CAudioProcessBase* newProcess() override { return new PassTerminal; }
};

// The registry reads entries up to the one with an empty name and null functions.
const zan::CCreatorEntry kPassTypes[] = {
    {"test:pass-def", &PassDef::createObject, &zan::CObject::initObjectClass},
    {"", nullptr, nullptr},
};

// Reads the reference count from the pool's header kept with block b; header takes a mutable
// pointer, hence the cast.
uint32_t refs(const double* b)
{
  return zan::CAudioBufferPool::header(const_cast<double*>(b))->refCount;
}

class PassThroughTest : public TerminalWorld
{
protected:
  void SetUp() override
  {
    TerminalWorld::SetUp();
    // registerCreators answers with error text, so an empty first line means the pass type was
    // registered.
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(kPassTypes)), "");
  }

  // Level sits at index 0 with levelDefaults, one value per group separated by ';' as in "1;0.5";
  // latency is fixed at 0 on index 1. Without a reader the terminal's output goes unread.
  void make(const std::string& name, const DefAttrs& attributes, const char* levelDefaults, bool withReader,
            const std::vector<LaneSpec>& lanes, double rate = 44100.0, const DefAttrs& levelAlloc = {})
  {
    zan::CObject* def = definition("test:pass-def", name.c_str(), attributes);
    param(def, 0, "level", levelDefaults, levelAlloc);
    param(def, 1, "latency", "0");
    terminal = static_cast<PassTerminal*>(create(def, ("plugin." + name).c_str()));
    input = terminal->addInputLink(0, 0);
    setLanes(input, lanes, rate);
    out = withReader ? reader(terminal) : nullptr;
  }

  // One block of n samples of 1.0 into every lane. The test holds one more
  // reference on each input block for the block's length, so that after it
  // every count must be back at 1.
  ReadBlock block(uint32_t n)
  {
    // Every sample is 1.0, so each lane's output equals its gain, which the tests compare
    // directly.
    feedLink(input, pool, n, [](uint32_t, uint32_t) { return 1.0; });
    inputs.clear();
    for (uint32_t r = 0; r < input->channelCount(); ++r) {
      inputs.push_back(input->record(r).buffer);
      // The extra reference keeps each input block alive through the reads below, so its identity
      // can be compared with what the reader got.
      zan::CAudioBufferPool::addRef(input->record(r).buffer);
    }
    terminal->process();
    ReadBlock read = out ? readBlock(out) : ReadBlock{};
    for (double* b : inputs) {
      EXPECT_EQ(refs(b), 1u) << "every holder but the test gave its reference back";
      zan::CAudioBufferPool::release(b);
    }
    return read;
  }

  int runs() const
  {
    int n = 0;
    // Sums over the module each record currently holds, so modules of every lane are counted.
    for (int32_t r = 0; r < terminal->recordCount(); ++r)
      n += static_cast<PassScaleModule*>(terminal->record(r).current)->runs;
    return n;
  }

  PassTerminal* terminal = nullptr;
  zan::CAudioProcessLink* input = nullptr;
  TestLeaf* out = nullptr;
  std::vector<double*> inputs;
};

TEST_F(PassThroughTest, PassingModulesHandOnTheInputBlocksAndTheirReferencesBalance)
{
  const struct
  {
    const char* name;
    bool whole;
    bool withReader;
  } cases[] = {
      {"lanes-read", false, true},
      {"lanes-unread", false, false},
      {"whole-read", true, true},
      {"whole-unread", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DefAttrs attributes;
    if (c.whole)
      attributes.emplace_back("is-terminal-whole", "true");
    // Two lanes, ids 0 and 1, both in group 0 with level 1, so both modules pass their input.
    make(c.name, attributes, "1", c.withReader, {{0}, {1}});
    for (int b = 0; b < 3; ++b) {
      const ReadBlock r = block(8);
      if (!c.withReader)
        continue;
      ASSERT_EQ(r.buffers.size(), 2u);
      EXPECT_EQ(r.buffers[0], inputs[0]) << "the input block itself";
      EXPECT_EQ(r.buffers[1], inputs[1]);
      EXPECT_EQ(r.ids, (std::vector<int32_t>{0, 1}));
    }
    EXPECT_EQ(runs(), 0) << "a module passing its input is not run";
    // Scaling again: the modules run and publish blocks of their own.
    setParam(("plugin." + std::string(c.name) + ".level").c_str(), 0.5);
    const ReadBlock r = block(8);
    EXPECT_GT(runs(), 0);
    if (c.withReader) {
      EXPECT_NE(r.buffers[0], inputs[0]);
      EXPECT_EQ(r.lanes[1], std::vector<double>(8, 0.5));
    }
  }
}

TEST_F(PassThroughTest, FadesBetweenAPassingAndAScalingInstanceMixTheInput)
{
  const int L = 8;
  const struct
  {
    const char* name;
    const char* from;
    double to;
  } cases[] = {
      {"into-scaling", "1", 0.5},
      {"into-passing", "0.5", 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fade of 0.001 s at 8000 Hz lasts 8 samples, the L above; smooth updates make the level
    // change fade between two instances.
    make(c.name, {{"xfade-length", "0.001"}, {"is-smooth-update", "true"}}, c.from, true, {{0}}, 8000.0);
    block(4);
    const double from = std::atof(c.from);
    setParam(("plugin." + std::string(c.name) + ".level").c_str(), c.to);
    std::vector<double> heard;
    for (int b = 0; b < 6; ++b) {
      const ReadBlock r = block(4);
      heard.insert(heard.end(), r.lanes[0].begin(), r.lanes[0].end());
    }
    for (int i = 0; i < int(heard.size()); ++i) {
      // For example i = 0 gives w = 1 (the old level alone), i = 4 gives w = 0.5, and from i = 8
      // on only the new level is heard.
      const double w = i >= L ? 0.0 : 0.5 + 0.5 * std::cos(M_PI * i / L);
      EXPECT_NEAR(heard[i], w * from + (1.0 - w) * c.to, 1e-12) << i;
    }
    ASSERT_EQ(terminal->fadingCount(), 0) << "the fade is over";
    const ReadBlock after = block(4);
    // Only the case ending at level 1.0 hands on the input block itself.
    EXPECT_EQ(after.buffers[0] == inputs[0], c.to == 1.0) << "the input block itself once passing alone";
  }
}

TEST_F(PassThroughTest, LanesPassOrScaleEachOnTheirOwn)
{
  // "1;0.5" gives group 0 level 1 and group 1 level 0.5; the lanes are id 0 in group 0 and id 1 in
  // group 1.
  make("t", {}, "1;0.5", true, {{0, 0}, {1, 1}}, 44100.0, {{"use-all-groups", "true"}});
  ReadBlock r = block(8);
  EXPECT_EQ(r.buffers[0], inputs[0]) << "group 0 passes";
  EXPECT_NE(r.buffers[1], inputs[1]);
  EXPECT_EQ(r.lanes[1], std::vector<double>(8, 0.5));

  // Raising group 1 to 1 makes its lane pass as well, without touching group 0.
  setParam("plugin.t.level", 1.0, 1);
  r = block(8);
  EXPECT_EQ(r.buffers, (std::vector<const double*>{inputs[0], inputs[1]})) << "both pass";

  // Group 0 now scales by 0.25 while group 1 keeps passing.
  setParam("plugin.t.level", 0.25, 0);
  r = block(8);
  EXPECT_NE(r.buffers[0], inputs[0]);
  EXPECT_EQ(r.lanes[0], std::vector<double>(8, 0.25));
  EXPECT_EQ(r.buffers[1], inputs[1]) << "group 1 passes";
}

} // namespace
} // namespace zantest
