// The reverberation module: the line set-up arithmetic at two rates, both
// ramp types, operators that come and go along fades, gain changes along a
// raised cosine, the damping fade and its queue, the first arrivals through
// the cross-mix and the loop filter, and the rings reserved for automation.

#include "Sources/Audio/Processes/ModBrReverb.h"
#include "tests/audio/ReverbTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace zantest {
namespace {

class ReverbTest : public GraphWorld
{
protected:
  zan::CModBrReverb* reverb() { return static_cast<zan::CModBrReverb*>(graph.get()); }

  std::string make(const std::map<std::string, std::string>& values = {}, double rate = 44100.0)
  {
    zan::CObject* def = reverbDef(root, ("rev" + std::to_string(mCount++)).c_str(), values);
    EXPECT_EQ(initTree(def), "");
    return build(def, "plugin.rev", {0, 1}, rate);
  }

  void set(const char* name, double v)
  {
    collector->findParam((std::string("plugin.rev.") + name).c_str())->setValue(0, nullptr, nullptr, v);
    runSubBlock();
  }

  // n samples of silence in blocks of at most 512; the last block's lanes.
  std::vector<std::vector<double>> silence(uint32_t n)
  {
    std::vector<std::vector<double>> lanes;
    for (uint32_t done = 0; done < n;) {
      const uint32_t m = std::min(512u, n - done);
      lanes = block(m, [](uint32_t, uint32_t) { return 0.0; });
      done += m;
    }
    return lanes;
  }

  int mCount = 0;
};

TEST_F(ReverbTest, LineSetUpAtTheRatesOfTheProduct)
{
  ASSERT_EQ(make(), "");
  silence(64);
  zan::CModBrReverb& r = *reverb();
  ASSERT_EQ(r.operatorCount(), 12);
  ASSERT_EQ(r.lineCount(), 24);
  const struct
  {
    int32_t line;
    int32_t delay;
    int32_t loop;
    double feedback;
  } lines[] = {
      {0, 2205, 3087, 0.879023}, {1, 2216, 3087, 0.879023}, {2, 2392, 3271, 0.872308}, {3, 2380, 3271, 0.872308},
      {22, 5133, 5827, 0.783946}, {23, 5107, 5827, 0.783946},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l.line);
    EXPECT_EQ(r.line(l.line).outputTap().length, l.delay);
    EXPECT_EQ(r.line(l.line).feedbackTap().length, l.loop);
    EXPECT_NEAR(r.line(l.line).feedbackTap().gain, l.feedback, 5e-7);
  }
  EXPECT_NEAR(r.line(0).outputGain, 0.154497, 5e-7);
  EXPECT_NEAR(r.line(23).outputGain, 0.099369, 5e-7);
  for (int32_t j = 1; j < 24; ++j)
    EXPECT_LT(r.line(j).outputGain, r.line(j - 1).outputGain);
  EXPECT_DOUBLE_EQ(r.crossGain(), 0.1);

  const struct
  {
    double rate;
    int32_t block, lengthFade, dampingFade;
  } rates[] = {{44100.0, 2000, 441, 662}, {48000.0, 2177, 480, 720}};
  for (const auto& c : rates) {
    SCOPED_TRACE(c.rate);
    input->setLayout({0, 1}, c.rate);
    silence(64);
    EXPECT_EQ(r.line(5).blockSize(), c.block);
    EXPECT_EQ(r.line(5).crossfadeLength(), c.lengthFade);
    EXPECT_EQ(r.line(5).damping.fadeLength, c.dampingFade);
  }
}

TEST_F(ReverbTest, RampTypeOneReversesTheDelays)
{
  ASSERT_EQ(make({{"ramp-type", "1"}, {"width", "0"}}), "");
  silence(64);
  zan::CModBrReverb& r = *reverb();
  const double p = 0.05, dr = 2.5;
  EXPECT_EQ(r.line(0).outputTap().length, int32_t(std::lround(p * std::pow(dr, 11.0 / 12.0) * 44100.0)));
  EXPECT_EQ(r.line(22).outputTap().length, 2205);
  EXPECT_EQ(r.line(1).outputTap().length, r.line(0).outputTap().length) << "no width: both sides alike";
  EXPECT_EQ(r.line(0).feedbackTap().length, 3087) << "loops do not reverse";
}

// Operators added while the module sounds start at their lengths at once
// and take their input in; the others fade to their new lengths and gains.
// Operators taken away fade their output to silence over the length
// crossfade (441 samples at 44.1 kHz) and only then become spares; one that
// comes back meanwhile is kept. After a reset, changes are at once.
TEST_F(ReverbTest, OperatorsComeAndGoAlongFades)
{
  ASSERT_EQ(make(), "");
  silence(64);
  set("op-count", 13);
  silence(16);
  zan::CModBrReverb& r = *reverb();
  ASSERT_EQ(r.lineCount(), 26);
  // Operator 0's lengths do not depend on the count.
  EXPECT_FALSE(r.line(0).feedbackTap().fading);
  for (int32_t j = 2; j < 24; ++j)
    EXPECT_TRUE(r.line(j).feedbackTap().fading && r.line(j).outputTap().fading) << "line " << j;
  for (int32_t j = 0; j < 24; ++j)
    EXPECT_EQ(r.line(j).gainRamp.left, 441 - 16) << "line " << j << " fades to the new normalisation";
  for (int32_t j : {24, 25}) {
    EXPECT_FALSE(r.line(j).outputTap().fading);
    EXPECT_FALSE(r.line(j).feedbackTap().fading);
    EXPECT_GT(r.line(j).outputTap().length, r.line(22).outputTap().length);
    EXPECT_EQ(r.line(j).inputRamp.left, 441 - 16) << "line " << j << " takes its input in";
    EXPECT_EQ(r.line(j).gainRamp.left, 0) << "line " << j << " has its gain at once";
  }
  silence(441);

  set("op-count", 12);
  silence(16);
  EXPECT_EQ(r.lineCount(), 26) << "the lines taken away are still heard";
  EXPECT_EQ(r.line(24).outputGain, 0.0);
  EXPECT_GT(r.line(24).currentGain(), 0.0);
  silence(441);
  EXPECT_EQ(r.lineCount(), 24);
  EXPECT_EQ(r.spareLineCount() % 2, 0);

  set("op-count", 11);
  silence(16);
  zan::CModBrReverbDelay* leaving = &r.line(22);
  set("op-count", 12);
  silence(16);
  EXPECT_EQ(&r.line(22), leaving) << "a line that comes back before it is gone is kept";
  EXPECT_GT(r.line(22).outputGain, 0.0);
  silence(512);
  EXPECT_EQ(r.lineCount(), 24);

  set("op-count", 0.2);
  silence(512);
  EXPECT_EQ(r.lineCount(), 2) << "at least one operator";

  r.reset();
  set("op-count", 13);
  silence(16);
  EXPECT_EQ(r.lineCount(), 26);
  for (int32_t j = 0; j < 26; ++j) {
    EXPECT_EQ(r.line(j).gainRamp.left, 0) << "after a reset, at once: line " << j;
    EXPECT_EQ(r.line(j).inputRamp.left, 0) << "after a reset, at once: line " << j;
  }
}

// A change of the output gains while the lines sound fades along the length
// crossfade's raised cosine: with the makeup gain changed at t0, every
// sample is the output with the old gains and the one with the new gains,
// weighted as the cosine goes (the lines themselves do not change).
TEST_F(ReverbTest, AGainChangeFadesAlongARaisedCosine)
{
  constexpr uint32_t kBlock = 256;
  constexpr uint32_t kBlocks = 12;
  constexpr uint32_t kChange = 6 * kBlock;
  constexpr int L = 441;
  auto run = [&](double from, double to) {
    EXPECT_EQ(make(), "");
    set("makeup-gain", from);
    std::vector<double> heard;
    uint32_t seed = 3;
    for (uint32_t b = 0; b < kBlocks; ++b) {
      if (b * kBlock == kChange)
        set("makeup-gain", to);
      const auto lanes = block(kBlock, [&seed](uint32_t, uint32_t) {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / 8388608.0 - 1.0;
      });
      for (uint32_t i = 0; i < kBlock; ++i)
        heard.push_back(lanes[0][i] + 3.0 * lanes[1][i]);
    }
    return heard;
  };
  const std::vector<double> before = run(1.0, 1.0);
  const std::vector<double> after = run(2.0, 2.0);
  const std::vector<double> changed = run(1.0, 2.0);
  double loudest = 0.0;
  for (double v : before)
    loudest = std::max(loudest, std::fabs(v));
  ASSERT_GT(loudest, 0.0);
  for (uint32_t t = 0; t < changed.size(); ++t) {
    double expected = before[t];
    if (t >= kChange + L) {
      expected = after[t];
    } else if (t >= kChange) {
      const double w = 0.5 + 0.5 * std::cos(M_PI * double(t - kChange) / L);
      expected = w * before[t] + (1.0 - w) * after[t];
    }
    ASSERT_NEAR(changed[t], expected, loudest * 1e-12) << "sample " << t;
  }
}

TEST_F(ReverbTest, DampingChangesDuringAFadeAreQueuedTheLatestWinning)
{
  ASSERT_EQ(make(), "");
  silence(64);
  zan::CModBrReverbDelay& line = reverb()->line(3);
  const auto pair = [](double hi) { return zan::CModBrReverbDelay::coef(hi, 44100.0); };
  EXPECT_EQ(line.damping.remaining, 0) << "first coefficients at once";
  EXPECT_EQ(line.damping.aHi, pair(20000.0));

  set("damp-hi", 8000);
  silence(16);
  EXPECT_EQ(line.damping.remaining, 662 - 16);
  EXPECT_EQ(line.damping.to.hi, pair(8000.0));
  set("damp-hi", 6000);
  silence(16);
  set("damp-hi", 4000);
  silence(16);
  EXPECT_TRUE(line.damping.pending);
  EXPECT_EQ(line.damping.pendingPair.hi, pair(4000.0));
  EXPECT_EQ(line.damping.to.hi, pair(8000.0));
  EXPECT_EQ(line.damping.remaining, 662 - 48);

  silence(662 - 48 + 10);
  EXPECT_FALSE(line.damping.pending);
  EXPECT_EQ(line.damping.from.hi, pair(8000.0));
  EXPECT_EQ(line.damping.to.hi, pair(4000.0));
  EXPECT_EQ(line.damping.remaining, 662 - 10);
  silence(700);
  EXPECT_EQ(line.damping.remaining, 0);
  EXPECT_EQ(line.damping.aHi, pair(4000.0));

  set("damp-lo", 100);
  silence(8);
  reverb()->reset();
  EXPECT_EQ(line.damping.remaining, 0) << "reset settles the fade";
  EXPECT_EQ(line.damping.aLo, zan::CModBrReverbDelay::coef(100.0, 44100.0));
}

TEST_F(ReverbTest, FirstArrivalsFollowTheDelaysTheCrossMixAndTheLoopFilter)
{
  ASSERT_EQ(make(), "");
  std::vector<double> out0, out1;
  for (uint32_t start = 0; start < 2560; start += 512) {
    const auto lanes = block(512, [&](uint32_t r, uint32_t i) { return r == 0 && start + i == 0 ? 1.0 : 0.0; });
    out0.insert(out0.end(), lanes[0].begin(), lanes[0].end());
    out1.insert(out1.end(), lanes[1].begin(), lanes[1].end());
  }
  zan::CModBrReverb& r = *reverb();
  for (int i = 0; i < 2205; ++i)
    ASSERT_EQ(out0[i], 0.0) << i;
  for (int i = 0; i < 2216; ++i)
    ASSERT_EQ(out1[i], 0.0) << i;
  const zan::CModBrReverbDelay::CDamping& d = r.line(0).damping;
  // The impulse through the band-pass's first step, read at the output delay.
  const double first = d.aHi * (1.0 - d.aLo);
  EXPECT_DOUBLE_EQ(out0[2205], r.line(0).outputGain * first);
  EXPECT_DOUBLE_EQ(out1[2216], r.line(1).outputGain * 0.1 * first) << "the left input reaches odd lines times X";
}

TEST_F(ReverbTest, RingsHoldTheLongestReachableLengthsFromTheStart)
{
  ASSERT_EQ(make({{"width", "0"}}), "");
  silence(64);
  zan::CModBrReverb& r = *reverb();
  std::vector<int32_t> blocks;
  for (int32_t j = 0; j < r.lineCount(); ++j)
    blocks.push_back(r.line(j).blockCount());
  // Pre-delay, space and width at the top of their ranges.
  set("pre-delay", 0.15);
  set("space", 0.15);
  set("width", 1.0);
  silence(4096);
  for (int32_t j = 0; j < r.lineCount(); ++j) {
    EXPECT_EQ(r.line(j).blockCount(), blocks[size_t(j)]) << "line " << j;
    EXPECT_GE(int64_t(r.line(j).capacity()), int64_t(r.line(j).outputTap().length) + 256);
    EXPECT_GE(int64_t(r.line(j).capacity()), int64_t(r.line(j).feedbackTap().length) + 256);
  }
}

// The module with every line run by its own processing, or with its lines
// side by side in 128-bit vectors only.
class LineByLineReverb : public zan::CModBrReverb
{
public:
  LineByLineReverb() { mLinesSideBySide = false; }
};

class NarrowReverb : public zan::CModBrReverb
{
public:
  NarrowReverb() { mWideVectors = false; }
};

// At most 256-bit vectors, in groups of eight lines.
class MidReverb : public zan::CModBrReverb
{
public:
  MidReverb() { mVectors512 = false; }
};

// A second module from the definition of the one the fixture built, fed and
// read on its own.
template <class Module>
struct Twin
{
  Twin(zan::CObject* def, zan::CAudioProcessContext& context, zan::CAudioBufferPool* pool, double rate = 44100.0)
  {
    module.configure("plugin.rev", dynamic_cast<zan::CAudioProcessDefBase*>(def), &context, 0, false, 0, pool);
    module.bindParams();
    in.open(&module, pool, {0, 1}, rate);
    reader.configure("reader", nullptr, &context, 0, false, 0, pool);
    module.linkOutput(&reader, 0, 0);
  }
  ~Twin() { module.disconnect(); }

  template <class F>
  std::vector<std::vector<double>> block(uint32_t n, F value)
  {
    in.feed(n, value);
    module.process();
    return readLanes(&reader);
  }

  Module module;
  GraphInput in;
  TestLeaf reader;
};

TEST_F(ReverbTest, LinesRunSideBySideGiveTheSameSamplesAsLineByLine)
{
  ASSERT_EQ(make({{"op-count", "11"}}), ""); // 22 lines: groups of 8, 8 and 6
  Twin<LineByLineReverb> serial(root->findChild("rev0"), context, pool);

  uint32_t at = 0;
  auto value = [&](uint32_t r, uint32_t i) {
    const uint32_t k = at + i;
    return k % 3001 == 0 ? 1.0 - double(r) : std::sin(double(k) * (0.013 + 0.007 * r)) * 0.01;
  };
  const uint32_t sizes[] = {512, 1, 77, 256, 300, 512, 13};
  for (int round = 0; round < 60; ++round) {
    if (round == 10)
      set("pre-delay", 0.09); // lengths fade: groups run line by line meanwhile
    if (round == 20)
      set("damp-hi", 3000);
    if (round == 30)
      set("op-count", 12);
    if (round == 40)
      set("space", 0.02);
    const uint32_t n = sizes[round % 7];
    const auto expected = serial.block(n, value);
    const auto lanes = block(n, value);
    at += n;
    ASSERT_EQ(lanes, expected) << "round " << round;
  }
}

// The steady lines written plainly: one contiguous ring per line, each
// sample's loop value with the line's own operations, the taps summed into
// their output in line order. Any other order of the sums or of a line's
// operations shows in the last bits of some sample.
class PlainReverb
{
public:
  explicit PlainReverb(zan::CModBrReverb& r) : cross(r.crossGain())
  {
    for (int32_t j = 0; j < r.lineCount(); ++j) {
      const zan::CModBrReverbDelay& d = r.line(j);
      Line l;
      l.delay = d.outputTap().length;
      l.loop = d.feedbackTap().length;
      l.feedback = d.feedbackTap().gain;
      l.aHi = d.damping.aHi;
      l.aLo = d.damping.aLo;
      l.gain = d.outputGain;
      l.ring.assign(size_t(std::max(l.delay, l.loop) + 1), 0.0);
      lines.push_back(l);
    }
  }

  void run(double left, double right, double& out0, double& out1)
  {
    const double a = left + cross * right;
    const double b = right + cross * left;
    for (size_t j = 0; j < lines.size(); ++j) {
      Line& l = lines[j];
      const size_t size = l.ring.size();
      const double x = (j % 2 == 0 ? a : b) + l.feedback * l.ring[(at + size - size_t(l.loop) % size) % size];
      l.lp1 = l.lp1 + l.aHi * (x - l.lp1);
      l.lp2 = l.lp2 + l.aLo * (l.lp1 - l.lp2);
      l.ring[at % size] = l.lp1 - l.lp2;
      const double tap = l.ring[(at + size - size_t(l.delay) % size) % size];
      double& out = j % 2 == 0 ? out0 : out1;
      out = j < 2 ? l.gain * tap : out + l.gain * tap;
    }
    ++at;
  }

private:
  struct Line
  {
    int32_t delay, loop;
    double feedback, aHi, aLo, gain, lp1 = 0.0, lp2 = 0.0;
    std::vector<double> ring;
  };
  double cross;
  std::vector<Line> lines;
  size_t at = 0;
};

TEST_F(ReverbTest, SteadyLinesMatchThePlainLoopToTheBit)
{
  // 24 lines in groups of eight; 22 lines end in a group of six, a wide
  // stereo image and a short time making every line's sum count; loops and
  // delays shorter than a chunk, so chunks read what they write.
  const struct
  {
    std::map<std::string, std::string> values;
    double rate;
  } cases[] = {
      {{}, 44100.0},
      {{{"op-count", "11"}, {"width", "1"}, {"time", "0.3"}, {"cross-gain", "0.6"}}, 44100.0},
      {{{"op-count", "3"}, {"space", "0.01"}, {"pre-delay", "0.01"}, {"len-ramp", "1.1"}}, 22050.0},
  };
  for (const auto& [values, rate] : cases) {
    SCOPED_TRACE(testing::Message() << values.size() << " values at " << rate);
    ASSERT_EQ(make(values, rate), "");
    // The same lines in 128-bit vectors, whatever the processor.
    Twin<NarrowReverb> narrow(root->findChild(("rev" + std::to_string(mCount - 1)).c_str()), context, pool, rate);
    silence(1); // lines set up, nothing fed yet
    narrow.block(1, [](uint32_t, uint32_t) { return 0.0; });
    PlainReverb plain(*reverb());
    uint32_t at = 0;
    auto value = [&](uint32_t r, uint32_t i) {
      const uint32_t k = at + i;
      return k % 4099 == 7 ? 0.9 - 1.7 * double(r) : std::sin(double(k) * (0.011 + 0.017 * r)) * 0.03;
    };
    // Odd sizes move chunk and ring-block edges through every position.
    const uint32_t sizes[] = {512, 1, 77, 256, 300, 3, 255, 13};
    for (int round = 0; at < 20000; ++round) {
      const uint32_t n = sizes[round % 8];
      const auto lanes = block(n, value);
      const auto narrowLanes = narrow.block(n, value);
      for (uint32_t i = 0; i < n; ++i) {
        double out0 = 0.0, out1 = 0.0;
        plain.run(value(0, i), value(1, i), out0, out1);
        ASSERT_EQ(lanes[0][i], out0) << "sample " << at + i;
        ASSERT_EQ(lanes[1][i], out1) << "sample " << at + i;
        ASSERT_EQ(narrowLanes[0][i], out0) << "128-bit, sample " << at + i;
        ASSERT_EQ(narrowLanes[1][i], out1) << "128-bit, sample " << at + i;
      }
      at += n;
    }
  }
}

// The widest vectors the processor has (512-bit ones run sixteen lines a
// group) against 256- and 128-bit ones, through fades and operator changes:
// line counts leave last groups of 6, 8 and 14 lines, so every mix of vector
// widths in a group runs.
TEST_F(ReverbTest, EveryVectorWidthGivesTheSameSamples)
{
  for (const char* operators : {"11", "12", "15"}) {
    SCOPED_TRACE(operators);
    ASSERT_EQ(make({{"op-count", operators}, {"width", "1"}, {"time", "0.4"}}), "");
    zan::CObject* def = root->findChild(("rev" + std::to_string(mCount - 1)).c_str());
    Twin<MidReverb> mid(def, context, pool);
    Twin<NarrowReverb> narrow(def, context, pool);
    uint32_t at = 0;
    auto value = [&](uint32_t r, uint32_t i) {
      const uint32_t k = at + i;
      return k % 2999 == 5 ? 0.8 - 1.5 * double(r) : std::sin(double(k) * (0.012 + 0.009 * r)) * 0.02;
    };
    const uint32_t sizes[] = {512, 3, 77, 256, 300, 1, 255, 32};
    for (int round = 0; round < 48; ++round) {
      if (round == 12)
        set("space", 0.03); // loops fade: groups run line by line meanwhile
      if (round == 24)
        set("op-count", std::atoi(operators) + 1);
      if (round == 36)
        set("damp-lo", 300);
      const uint32_t n = sizes[round % 8];
      const auto lanes = block(n, value);
      const auto midLanes = mid.block(n, value);
      const auto narrowLanes = narrow.block(n, value);
      at += n;
      ASSERT_EQ(lanes, midLanes) << "256-bit, round " << round;
      ASSERT_EQ(lanes, narrowLanes) << "128-bit, round " << round;
    }
  }
}

// Changes while a sine sounds, each at a block boundary after the lines
// settled, and again 0.6 s later: no sample of the output bends much more
// sharply than the steady output does (its largest second difference stays
// within three times the steady one). A step of a gain, of the cross-mix or
// of a line coming or going, or history lost when a ring is resized, bends it
// by twenty times that and more.
TEST_F(ReverbTest, ChangesWhileASineSoundsMakeNoStep)
{
  struct Change
  {
    const char* name;
    double value;
  };
  struct Case
  {
    const char* what;
    std::vector<Change> first, second;
  };
  const Case cases[] = {
      {"cross gain up and down", {{"cross-gain", 0.5}}, {{"cross-gain", 0.05}}},
      {"makeup and volume ramp", {{"makeup-gain", 2.0}}, {{"vol-ramp", 0.2}}},
      {"operators up, then down", {{"op-count", 20}}, {{"op-count", 6}}},
      {"ramp type and operators", {{"ramp-type", 1}, {"op-count", 16}}, {{"ramp-type", 0}, {"op-count", 24}}},
      {"rings grow, then shrink", {{"delay-ramp", 5}, {"len-ramp", 5}, {"op-count", 20}},
       {{"delay-ramp", 1.2}, {"len-ramp", 1.2}, {"op-count", 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(make({}, 48000.0), "");
    for (const ReverbParam& p : kReverbParams)
      set(p.name, std::atof(p.value));
    std::vector<double> lanes[2];
    uint64_t t = 0;
    auto run = [&](int blocks) {
      for (int b = 0; b < blocks; ++b) {
        const auto got = block(256, [&t](uint32_t, uint32_t i) {
          return 0.25 * std::sin(2 * M_PI * 440.0 * double(t + i) / 48000.0);
        });
        t += 256;
        for (int l = 0; l < 2; ++l)
          lanes[l].insert(lanes[l].end(), got[size_t(l)].begin(), got[size_t(l)].end());
      }
    };
    // The largest second difference of either lane from sample `from` on.
    auto bend = [&](size_t from, size_t to) {
      double most = 0.0;
      for (const auto& lane : lanes)
        for (size_t i = from + 2; i < to; ++i)
          most = std::max(most, std::fabs(lane[i] - 2 * lane[i - 1] + lane[i - 2]));
      return most;
    };
    run(300);
    const double steady = bend(lanes[0].size() - 48000, lanes[0].size());
    for (const auto* changes : {&c.first, &c.second}) {
      for (const Change& change : *changes)
        set(change.name, change.value);
      const size_t at = lanes[0].size();
      run(113);
      const double most = bend(at - 2, lanes[0].size());
      EXPECT_LE(most, 3.0 * steady) << "after " << changes->front().name;
    }
  }
}

} // namespace
} // namespace zantest
