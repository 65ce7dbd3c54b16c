// Terminal processes over the scale module of TerminalTestUtil.h: crossfade
// length and weights, the
// delayed fade, changes during a fade (one of them made by a reset), changes
// when no instance can be made, records per lane or whole, group
// masks, spares, an index the definition does not allocate, input links
// changed without a change of layout, and stacked copies that come and go
// while the stack sounds.

#include "Sources/Audio/Graph/AudioProcessStack.h"
#include "Sources/Audio/Graph/AudioProcessTerminal.h"
#include "Sources/Core/Runtime/Console.h"
#include "tests/audio/TerminalTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zantest {
namespace {

// Weight of the old instance at sample i of an L-sample fade.
double oldWeight(int i, int L)
{
  return i >= L ? 0.0 : 0.5 + 0.5 * std::cos(M_PI * i / L);
}

class TerminalTest : public TerminalWorld
{
protected:
  void SetUp() override
  {
    TerminalWorld::SetUp();
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(kScaleTypes)), "");
    ScaleModule::created = 0;
    ScaleModule::createLimit = -1;
  }

  // "plugin.t" with level (index 0) and latency (index 1) parameters.
  ScaleTerminal* make(const DefAttrs& attributes, const char* levelDefaults = "1", DefAttrs levelAlloc = {},
                     const std::string& name = "t")
  {
    zan::CObject* def = definition("test:scale-def", name.c_str(), attributes);
    param(def, 0, "level", levelDefaults, levelAlloc);
    param(def, 1, "latency", "0");
    terminal = static_cast<ScaleTerminal*>(create(def, ("plugin." + name).c_str()));
    return terminal;
  }

  void open(const std::vector<LaneSpec>& lanes, double rate)
  {
    input = terminal->addInputLink(0, 0);
    setLanes(input, lanes, rate);
    out = reader(terminal);
  }

  // One block of n samples of 1.0; the reader's lanes.
  ReadBlock block(uint32_t n)
  {
    feedLink(input, pool, n, [](uint32_t, uint32_t) { return 1.0; });
    terminal->process();
    return readBlock(out);
  }

  ScaleModule* module(int32_t r) { return static_cast<ScaleModule*>(terminal->record(r).current); }

  ScaleTerminal* terminal = nullptr;
  zan::CAudioProcessLink* input = nullptr;
  TestLeaf* out = nullptr;
};

TEST_F(TerminalTest, CrossfadeLengthComesFromXfadeLengthWithAFloor)
{
  const struct
  {
    DefAttrs attributes;
    double rate;
    uint32_t length;
  } cases[] = {
      {{}, 44100.0, 4},                           // absent: 0.0001 s, 4.41 rounded
      {{{"xfade-length", "0"}}, 44100.0, 4},
      {{{"xfade-length", "0.015"}}, 44100.0, 662}, // 661.5 rounds away from zero
      {{{"xfade-length", "0.015"}}, 48000.0, 720},
  };
  int n = 0;
  for (const auto& c : cases) {
    zan::CObject* def = definition("test:scale-def", ("t" + std::to_string(n++)).c_str(), c.attributes);
    auto* t = static_cast<ScaleTerminal*>(create(def, "plugin.t"));
    zan::CAudioProcessLink* link = t->addInputLink(0, 0);
    setLanes(link, {{0}}, c.rate);
    feedLink(link, pool, 8, [](uint32_t, uint32_t) { return 0.0; });
    t->process();
    EXPECT_EQ(t->crossfadeLength(), c.length) << c.rate;
  }
}

TEST_F(TerminalTest, SmoothChangeFadesFromTheOldInstanceToTheNewAndRetiresIt)
{
  const int L = 8;
  make({{"xfade-length", "0.001"}, {"is-smooth-update", "true"}});
  open({{0}}, 8000.0);
  EXPECT_EQ(block(4).lanes, (std::vector<std::vector<double>>{{1, 1, 1, 1}}));
  ASSERT_EQ(terminal->crossfadeLength(), uint32_t(L));
  ASSERT_EQ(terminal->recordCount(), 1);
  ASSERT_EQ(terminal->spareCount(), 1) << "a smooth terminal keeps a spare per record";
  ScaleModule* first = module(0);
  const int createdBefore = ScaleModule::created;

  setParam("plugin.t.level", 0.0);
  std::vector<double> heard;
  int processed = 0;
  int retiredAfter = -1;
  for (int b = 0; b < 8; ++b) {
    const ReadBlock r = block(4);
    heard.insert(heard.end(), r.lanes[0].begin(), r.lanes[0].end());
    processed += 4;
    if (retiredAfter < 0 && terminal->fadingCount() == 0)
      retiredAfter = processed - 4; // samples before this block's prepare
  }
  for (int i = 0; i < int(heard.size()); ++i)
    EXPECT_NEAR(heard[i], oldWeight(i, L), 1e-12) << i;
  EXPECT_EQ(heard[0], 1.0) << "the first mixed sample is the old instance alone";
  EXPECT_NEAR(heard[L / 2], 0.5, 1e-12);
  EXPECT_EQ(ScaleModule::created, createdBefore) << "the fade took the spare";
  EXPECT_GE(retiredAfter, L);
  EXPECT_LE(retiredAfter, L + 8);
  EXPECT_NE(module(0), first);
  EXPECT_EQ(terminal->spareCount(), 1);
  EXPECT_EQ(terminal->spare(0), first) << "the old instance is a spare again";
  EXPECT_EQ(terminal->runList()[0], module(0));
  EXPECT_EQ(terminal->runList()[1], nullptr);
  EXPECT_EQ(module(0)->sawInitial, 1) << "a new instance takes every parameter";
}

TEST_F(TerminalTest, ANewInstanceWithMoreLatencyIsHeardAfterItsDelay)
{
  const int L = 8;
  const int d = 3;
  make({{"xfade-length", "0.001"}, {"is-smooth-update", "true"}});
  open({{0}}, 8000.0);
  block(4);
  collector->findParam("plugin.t.latency")->setValue(0, nullptr, nullptr, double(d));
  setParam("plugin.t.level", 0.0);
  std::vector<double> heard;
  for (int b = 0; b < 5; ++b) {
    const ReadBlock r = block(4);
    heard.insert(heard.end(), r.lanes[0].begin(), r.lanes[0].end());
  }
  for (int i = 0; i < int(heard.size()); ++i)
    EXPECT_NEAR(heard[i], i < d ? 1.0 : oldWeight(i - d, L), 1e-12) << i;
  EXPECT_EQ(out->port(0).slots[0].record.latency, uint32_t(d)) << "the new latency is published";
}

TEST_F(TerminalTest, AChangeDuringAFadeWaitsForItsEnd)
{
  const int L = 8;
  make({{"xfade-length", "0.001"}, {"is-smooth-update", "true"}});
  open({{0}}, 8000.0);
  block(4);
  setParam("plugin.t.level", 0.0);
  std::vector<double> heard;
  const ReadBlock first = block(4);
  heard.insert(heard.end(), first.lanes[0].begin(), first.lanes[0].end());
  setParam("plugin.t.level", 0.5);
  int secondStart = -1;
  for (int b = 0; b < 10; ++b) {
    const ScaleModule* before = module(0);
    const ReadBlock r = block(4);
    if (secondStart < 0 && module(0) != before)
      secondStart = int(heard.size());
    heard.insert(heard.end(), r.lanes[0].begin(), r.lanes[0].end());
  }
  ASSERT_GE(secondStart, L) << "the second fade starts once the first is retired";
  for (int i = 0; i < secondStart; ++i)
    EXPECT_NEAR(heard[i], oldWeight(i, L), 1e-12) << i << ": the first fade runs out undisturbed";
  for (int i = secondStart; i < int(heard.size()); ++i)
    EXPECT_NEAR(heard[i], 0.5 * (1.0 - oldWeight(i - secondStart, L)), 1e-12) << i;
  EXPECT_EQ(ScaleModule::created, 2) << "both fades ran on the one spare";
}

// No instance can be made (memory exhausted): a smooth change must still
// reach the instance heard. Without a spare the sounding instance takes it at
// once, its state kept; with the one spare fading in, a change that waits for
// that fade's end must be played once it ends, not lost.
TEST_F(TerminalTest, WithNoInstanceToMakeTheNewestValuePlays)
{
  const struct
  {
    const char* name;
    int instances; // creation fails past this many
    bool changeDuringFade;
    uint8_t initial; // the last prepare of the instance heard
  } cases[] = {
      {"nospare", 1, false, 0},
      {"waiting", 2, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScaleModule::created = 0;
    ScaleModule::createLimit = c.instances;
    make({{"xfade-length", "0.001"}, {"is-smooth-update", "true"}}, "1", {}, c.name);
    open({{0}}, 8000.0);
    block(4);
    const std::string level = std::string("plugin.") + c.name + ".level";
    ASSERT_EQ(terminal->spareCount(), c.instances - 1);
    if (c.changeDuringFade) {
      setParam(level.c_str(), 0.0);
      block(4);
      ASSERT_EQ(terminal->fadingCount(), 1);
      ASSERT_EQ(terminal->spareCount(), 0) << "the one spare is fading in";
    }
    setParam(level.c_str(), 0.5);
    ReadBlock last = block(4);
    if (!c.changeDuringFade) {
      EXPECT_EQ(last.lanes[0], std::vector<double>(4, 0.5)) << "made at once";
    }
    for (int b = 0; b < 12; ++b)
      last = block(4);
    EXPECT_EQ(last.lanes[0], std::vector<double>(4, 0.5)) << "the newest value plays";
    EXPECT_EQ(terminal->fadingCount(), 0);
    EXPECT_EQ(module(0)->gain, 0.5);
    EXPECT_EQ(module(0)->sawLevelChanged, 1);
    EXPECT_EQ(module(0)->sawInitial, c.initial);
    EXPECT_EQ(ScaleModule::created, c.instances);
  }
  ScaleModule::createLimit = -1;
}

TEST_F(TerminalTest, RecordsPerLaneOrWholeAndRemovedLanesBecomeSpares)
{
  make({});
  open({{0, 0}, {1, 0}}, 44100.0);
  block(8);
  ASSERT_EQ(terminal->recordCount(), 2);
  EXPECT_EQ(module(0)->channelSlot, 0);
  EXPECT_EQ(module(1)->channelSlot, 1);
  EXPECT_EQ(module(1)->channelCount, 1u);
  EXPECT_EQ(terminal->spareCount(), 0) << "no spares without smooth updates";
  ScaleModule* right = module(1);

  setLanes(input, {{0, 0}}, 44100.0);
  const ReadBlock mono = block(8);
  EXPECT_EQ(mono.ids, (std::vector<int32_t>{0}));
  ASSERT_EQ(terminal->recordCount(), 1);
  ASSERT_EQ(terminal->spareCount(), 1);
  EXPECT_EQ(terminal->spare(0), right);

  setLanes(input, {{0, 0}, {1, 0}}, 44100.0);
  const ReadBlock stereo = block(8);
  EXPECT_EQ(stereo.ids, (std::vector<int32_t>{0, 1}));
  ASSERT_EQ(terminal->recordCount(), 2);
  EXPECT_EQ(module(1), right) << "the lane's old instance is reused";
  EXPECT_EQ(right->inits, 2) << "put in service again";
  EXPECT_EQ(ScaleModule::created, 2);
}

TEST_F(TerminalTest, WholeModeRunsOneInstanceOverEveryLane)
{
  make({{"is-terminal-whole", "true"}});
  open({{0, 0}, {1, 0}}, 44100.0);
  const ReadBlock r = block(8);
  ASSERT_EQ(terminal->recordCount(), 1);
  EXPECT_EQ(module(0)->channelSlot, -1);
  EXPECT_EQ(module(0)->channelCount, 2u);
  EXPECT_EQ(r.ids, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(r.lanes, (std::vector<std::vector<double>>(2, std::vector<double>(8, 1.0))));
}

TEST_F(TerminalTest, AChangeReachesTheModulesOfItsGroupOrAllWithUseAllGroups)
{
  for (bool allGroups : {false, true}) {
    SCOPED_TRACE(allGroups ? "all groups" : "own group");
    DefAttrs alloc;
    if (allGroups)
      alloc.emplace_back("use-all-groups", "true");
    const std::string name = allGroups ? "all" : "own";
    make({}, "1;1", alloc, name);
    open({{0, 0}, {1, 1}}, 44100.0);
    block(8);
    const int before0 = module(0)->prepares;
    const int before1 = module(1)->prepares;
    // Without "use-all-groups" the process watches its own group (0) only,
    // and only the module of that group takes the change.
    const uint32_t changed = allGroups ? 1 : 0;
    setParam(("plugin." + name + ".level").c_str(), 0.5, changed);
    const ReadBlock r = block(8);
    EXPECT_EQ(module(0)->prepares - before0, 1) << "group 0's module, or every module";
    EXPECT_EQ(module(1)->prepares - before1, allGroups ? 1 : 0);
    ScaleModule* hit = module(int32_t(changed));
    EXPECT_EQ(hit->sawLevelChanged, 1);
    EXPECT_EQ(hit->sawInitial, 0);
    EXPECT_EQ(r.lanes[changed][0], 0.5) << "the group's own value";
    EXPECT_EQ(r.lanes[1 - changed][0], 1.0);
  }
}

TEST_F(TerminalTest, AnIndexTheDefinitionDoesNotAllocateReadsAsNoLayout)
{
  ConsoleCapture console;
  zan::CObject* def = definition("test:scale-def", "t");
  param(def, 0, "level", "0.25");
  terminal = static_cast<ScaleTerminal*>(create(def, "plugin.t"));
  open({{0}}, 44100.0);
  const ReadBlock r = block(4);
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], "regModuleParam error 1 // plugin.t");
  EXPECT_EQ(module(0)->latency, &zan::gEmptyParamStorage);
  EXPECT_EQ(r.lanes[0][0], 0.25);
  EXPECT_EQ(out->port(0).slots[0].record.latency, 0u);
}

TEST_F(TerminalTest, ResetEndsTheFadeAndResetsTheModules)
{
  make({{"xfade-length", "0.01"}, {"is-smooth-update", "true"}});
  open({{0}}, 8000.0);
  block(4);
  setParam("plugin.t.level", 0.0);
  block(4);
  ASSERT_EQ(terminal->fadingCount(), 1);
  terminal->reset();
  EXPECT_EQ(terminal->fadingCount(), 0);
  EXPECT_EQ(terminal->timerCount(), 0);
  EXPECT_EQ(module(0)->resets, 1);
  EXPECT_EQ(terminal->runList()[1], nullptr);
  EXPECT_EQ(block(4).lanes[0], (std::vector<double>(4, 0.0))) << "the new instance alone";

  // Nothing sounded since the reset: the next change is at once.
  terminal->reset();
  setParam("plugin.t.level", 0.5);
  EXPECT_EQ(block(4).lanes[0], (std::vector<double>(4, 0.5)));
  EXPECT_EQ(terminal->fadingCount(), 0);

  // A change that waits for a fade's end is made by the reset that ends the
  // fade early: the instance heard next holds the last values, its latency
  // published, with no fade and no instance made.
  setParam("plugin.t.level", 0.0);
  block(4);
  collector->findParam("plugin.t.latency")->setValue(0, nullptr, nullptr, 3.0);
  setParam("plugin.t.level", 0.25);
  block(4);
  ASSERT_EQ(terminal->fadingCount(), 1);
  ASSERT_EQ(terminal->record(0).prepareAgain, 1) << "the second change waits for the fade";
  const int created = ScaleModule::created;
  terminal->reset();
  EXPECT_EQ(terminal->fadingCount(), 0);
  EXPECT_EQ(terminal->runList()[1], nullptr);
  EXPECT_EQ(block(4).lanes[0], (std::vector<double>(4, 0.25)));
  EXPECT_EQ(out->port(0).slots[0].record.latency, 3u);
  EXPECT_EQ(terminal->fadingCount(), 0);
  EXPECT_EQ(ScaleModule::created, created);
}

// Between blocks the terminal's input link goes and another of the very
// same layout comes, from the same source re-linked or from a second one
// linked first, or a second link joins the first: lane ids and groups stay,
// yet the modules must read the new link (or the sum), not the old record
// (freed, or no longer written).
TEST_F(TerminalTest, ALinkChangeKeepingTheLayoutReachesTheModules)
{
  enum Change { Relink, Replace, Join };
  const struct
  {
    Change change;
    const char* name;
    double (*after)(double base); // lane 0 after the change, before the level
  } changes[] = {
      {Relink, "re-linked", [](double base) { return base; }},
      {Replace, "other source", [](double base) { return base + 10; }},
      {Join, "second link joins", [](double base) { return 2 * base + 10; }},
  };
  for (const char* whole : {"false", "true"})
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string("whole ") + whole + ", " + c.name);
      make({{"is-terminal-whole", whole}}, "0.5", {}, std::string("t") + whole + c.name);
      TestLeaf* sources[2];
      GraphInput graph[2];
      for (int i = 0; i < 2; ++i) {
        sources[i] = new TestLeaf;
        processes.emplace_back(sources[i]);
        graph[i].open(sources[i], pool, {0, 1}, 44100.0);
      }
      sources[0]->linkOutput(terminal, 0, 0);
      out = reader(terminal);
      // Both sources run every block, so the second has its output layout;
      // lane r of source i carries base + r + 10 i.
      auto run = [&](double base) {
        for (int i = 0; i < 2; ++i) {
          graph[i].feed(4, [base, i](uint32_t r, uint32_t) { return base + r + 10 * i; });
          sources[i]->process();
        }
        terminal->process();
        return readBlock(out).lanes;
      };
      const auto halved = [](double lane0, double lane1) {
        return std::vector<std::vector<double>>{std::vector<double>(4, 0.5 * lane0),
                                                std::vector<double>(4, 0.5 * lane1)};
      };
      EXPECT_EQ(run(2.0), halved(2.0, 3.0));
      if (c.change == Relink) {
        sources[0]->unlinkOutput(terminal, 0, 0);
        sources[0]->linkOutput(terminal, 0, 0);
      } else {
        sources[1]->linkOutput(terminal, 0, 0);
        if (c.change == Replace)
          sources[0]->unlinkOutput(terminal, 0, 0);
      }
      const double step = c.change == Join ? 2.0 : 1.0; // lane 1 minus lane 0
      for (const double base : {4.0, 6.0})
        EXPECT_EQ(run(base), halved(c.after(base), c.after(base) + step));
    }
}

// A stack of scale terminals (level 2, so k copies give 2^k) whose copy
// count changes while it sounds: a new copy's output fades in from its input
// over the crossfade length, the copies a smaller count leaves out fade to
// their inputs and go after it, and a count change meanwhile waits. Before
// anything sounded, and for copies that add latency, copies come and go at
// once.
TEST_F(TerminalTest, StackedCopiesComeAndGoAlongTheCrossfade)
{
  const int L = 8; // 0.001 s at 8 kHz
  zan::CAudioParam* count = floatParam("plugin.s.count", "1");
  zan::CObject* def =
      definition("test:scale-def", "s", {{"xfade-length", "0.001"}, {"is-stacked", "true"}, {"stack-param", "count"}});
  param(def, 0, "level", "2");
  param(def, 1, "latency", "0", {}, {{"is-single-element", "true"}});
  auto* stack = static_cast<zan::CAudioProcessStack*>(create(def, "plugin.s"));
  ASSERT_NE(stack, nullptr);
  input = stack->addInputLink(0, 0);
  setLanes(input, {{0}}, 8000.0);
  out = reader(stack);
  auto run = [&](int blocks) {
    std::vector<double> heard;
    for (int b = 0; b < blocks; ++b) {
      feedLink(input, pool, 4, [](uint32_t, uint32_t) { return 1.0; });
      stack->process();
      const ReadBlock r = readBlock(out);
      heard.insert(heard.end(), r.lanes[0].begin(), r.lanes[0].end());
    }
    return heard;
  };
  auto copies = [&] { return stack->groupRecord(0).copies.count(); };
  auto setCount = [&](double n) {
    count->setValue(0, nullptr, nullptr, n);
    runSubBlock();
  };
  // From `from` to `to` along the raised cosine, then `to`.
  auto faded = [&](double from, double to, int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
      v.push_back(oldWeight(i, L) * from + (1.0 - oldWeight(i, L)) * to);
    return v;
  };
  auto expectNear = [](const std::vector<double>& heard, const std::vector<double>& expected, const char* what) {
    ASSERT_EQ(heard.size(), expected.size()) << what;
    for (size_t i = 0; i < heard.size(); ++i)
      EXPECT_NEAR(heard[i], expected[i], 1e-12) << what << ", sample " << i;
  };

  // The first layout makes its copies at once.
  EXPECT_EQ(run(1), std::vector<double>(4, 2.0));

  setCount(2);
  expectNear(run(4), faded(2.0, 4.0, 16), "a copy comes");
  EXPECT_EQ(copies(), 2);

  setCount(1);
  expectNear(run(3), faded(4.0, 2.0, 12), "a copy goes");
  run(2);
  EXPECT_EQ(copies(), 1) << "taken out once its fade is done";
  EXPECT_EQ(run(1), std::vector<double>(4, 2.0));

  // 2 -> 1 -> 3: the second change waits for the copy leaving.
  setCount(2);
  run(4);
  setCount(1);
  const std::vector<double> leaving = run(1);
  setCount(3);
  std::vector<double> heard = leaving;
  const std::vector<double> rest = run(8);
  heard.insert(heard.end(), rest.begin(), rest.end());
  size_t bottom = 0;
  while (bottom < heard.size() && heard[bottom] != 2.0)
    ++bottom;
  ASSERT_LT(bottom, heard.size()) << "the leaving copy is heard out to the input";
  for (size_t i = 1; i < heard.size(); ++i)
    EXPECT_LE(std::fabs(heard[i] - heard[i - 1]), 8.0 * M_PI / (2 * L)) << "no step at sample " << i;
  EXPECT_EQ(heard.back(), 8.0);
  EXPECT_EQ(copies(), 3);

  // Copies that add latency cannot stand for their input: they go at once.
  setParam("plugin.s.latency", 2.0);
  run(2);
  setCount(1);
  run(1);
  EXPECT_EQ(copies(), 1);

  // After a reset nothing sounds: the next change is at once.
  setParam("plugin.s.latency", 0.0);
  run(2);
  stack->reset();
  setCount(2);
  EXPECT_EQ(copies(), 1);
  EXPECT_EQ(run(1), std::vector<double>(4, 4.0));
}

} // namespace
} // namespace zantest
