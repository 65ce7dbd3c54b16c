// The diffusor: its generators and seeds, the band-pass design, the spatial
// envelopes, the dry part, the tail trim, the process convolving each
// channel with the impulse it built, and a new impulse faded in without a
// step.

#include "Sources/Audio/Processes/ModDiffusor.h"
#include "tests/audio/TerminalTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

namespace zantest {
namespace {

using Module = zan::CModDiffusorModule;

// |H| of a band-pass at frequency f.
double response(const Module::CBandPass& bp, double f, double fs)
{
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs);
  const std::complex<double> z2 = z1 * z1;
  return std::abs((bp.b0 + bp.b1 * z1 + bp.b2 * z2) / (1.0 - bp.a1 * z1 - bp.a2 * z2));
}

std::unique_ptr<Module::CSettings> oneBand(double f, double time, double drymix)
{
  auto s = std::make_unique<Module::CSettings>();
  s->sampleRate = 44100.0;
  s->bandCount = 1;
  s->type = 2;
  s->seed = 5000;
  s->freqs[0] = f;
  s->times[0] = time;
  s->drymix[0] = drymix;
  return s;
}

TEST(Diffusor, GeneratorsFromTheStoredSeeds)
{
  auto s = oneBand(1000.0, 0.01, 0.0);
  EXPECT_EQ(Module::bandSeed(*s, 0), 10240000);
  double r1[3];
  Module::makeNoise(0, 10240000, r1, 3);
  EXPECT_NEAR(r1[0], -0.005487322807, 5e-13);
  EXPECT_NEAR(r1[1], 0.042125761509, 5e-13);
  EXPECT_NEAR(r1[2], 0.009902715683, 5e-13);

  s->rnd = 1;
  EXPECT_EQ(Module::bandSeed(*s, 0), 81920000);
  double r2[3];
  const double energy = Module::makeNoise(1, 81920000, r2, 3);
  EXPECT_EQ(r2[0], -59283607.0);
  EXPECT_EQ(r2[1], 669505750.0);
  EXPECT_EQ(r2[2], -2446523472.0) << "the 32-bit halves are unsigned";
  EXPECT_EQ(energy, r2[0] * r2[0] + r2[1] * r2[1] + r2[2] * r2[2]);

  // Band i adds i; channelseed shifts a lane by 128 per slot; the sum wraps.
  const struct
  {
    int32_t rnd, seed, band, slot;
    bool channelSeed;
    int32_t expected;
  } cases[] = {
      {0, 5000, 3, 1, false, 10240003},
      {0, 5000, 0, 1, true, 10240128},
      {1, 5000, 2, 1, true, 81920130},
      {1, 9999, 0, 0, true, 163823616},
      {1, 200000, 0, 0, false, int32_t(200000u * 16384u)},
  };
  for (const auto& c : cases) {
    s->rnd = c.rnd;
    s->seed = c.seed;
    s->channelSlot = c.slot;
    s->channelSeed = c.channelSeed;
    EXPECT_EQ(Module::bandSeed(*s, c.band), c.expected) << c.seed << " " << c.band;
  }
}

TEST(Diffusor, BandPassDesign)
{
  const Module::CBandPass bp = Module::designBandPass(1000.0, 44100.0, 1.0, 1.0);
  EXPECT_NEAR(bp.b0, 0.076667, 5e-7);
  EXPECT_NEAR(bp.b1, -0.056072, 5e-7);
  EXPECT_NEAR(bp.b2, -0.020595, 5e-7);
  EXPECT_NEAR(bp.a1, 1.883386, 5e-7);
  EXPECT_NEAR(bp.a2, -0.902656, 5e-7);
  EXPECT_NEAR(response(bp, 1000.0, 44100.0), 1.0, 1e-9);
  EXPECT_NEAR(response(bp, 0.0, 44100.0), 0.0, 1e-12);
  EXPECT_EQ(Module::tailLength(1000.0, 44100.0, 1.0), 177);

  // Gain scales the peak, which stays at f whatever bw.
  const Module::CBandPass loud = Module::designBandPass(1000.0, 44100.0, 1.0, 2.0);
  EXPECT_NEAR(response(loud, 1000.0, 44100.0), 2.0, 1e-9);
  for (double bw : {0.01, 4.0, 7.0})
    EXPECT_NEAR(response(Module::designBandPass(1000.0, 44100.0, bw, 1.0), 1000.0, 44100.0), 1.0, 1e-9) << bw;

  // r = 0.5 is designed at 0.99 r.
  const Module::CBandPass half = Module::designBandPass(11025.0, 44100.0, 1.0, 1.0);
  EXPECT_NEAR(response(half, 0.99 * 11025.0, 44100.0), 1.0, 1e-9);
  EXPECT_GT(std::fabs(response(half, 11025.0, 44100.0) - 1.0), 1e-6);

  // A band whose f * bw is not a positive finite number has no tail.
  for (double f : {0.0, -5.0, double(INFINITY), double(NAN)})
    EXPECT_EQ(Module::tailLength(f, 44100.0, 1.0), -1) << f;
  EXPECT_EQ(Module::tailLength(1000.0, 44100.0, 0.0), -1);
}

TEST(Diffusor, EnvelopesMeetTheirHints)
{
  const int32_t n = 1000;
  std::vector<std::vector<double>> env(Module::kEnvelopeTypes, std::vector<double>(n, 1.0));
  for (int32_t t = 0; t < Module::kEnvelopeTypes; ++t)
    Module::applyEnvelope(t, 1.0, env[t].data(), n);
  // Types 0 and 1 fall to 1/100 and 1/20 at j = n.
  EXPECT_DOUBLE_EQ(env[0][0], 6.24);
  EXPECT_NEAR(env[0][n - 1] * std::pow(100.0, -1.0 / n), 6.24 / 100.0, 1e-12);
  EXPECT_NEAR(env[1][n - 1] * std::pow(20.0, -1.0 / n) / env[1][0], 1.0 / 20.0, 1e-12);
  // Type 3 rises from 0 to 3.22 in the middle and returns to 0.
  EXPECT_EQ(env[3][0], 0.0);
  EXPECT_NEAR(env[3][n / 2], 3.22, 1e-9);
  EXPECT_NEAR(env[3][n - 1], 3.22 * std::sin(M_PI / n), 1e-9);
  for (int32_t j = 0; j < n; ++j)
    EXPECT_LE(env[3][j], 3.22 + 1e-9);
  // The late types peak later; every envelope stays finite and not negative.
  auto peak = [&](int32_t t) { return int32_t(std::max_element(env[t].begin(), env[t].end()) - env[t].begin()); };
  EXPECT_LT(peak(2), peak(3));
  EXPECT_LT(peak(3), peak(4));
  EXPECT_LT(peak(4), peak(5));
  for (const auto& e : env)
    for (double v : e)
      EXPECT_TRUE(std::isfinite(v) && v >= -1e-12);
  // The scale multiplies in; another type leaves the data alone.
  std::vector<double> scaled(n, 2.0);
  Module::applyEnvelope(0, 0.5, scaled.data(), n);
  EXPECT_DOUBLE_EQ(scaled[10], env[0][10]);
  std::vector<double> untouched(n, 2.0);
  Module::applyEnvelope(6, 0.5, untouched.data(), n);
  EXPECT_EQ(untouched, std::vector<double>(n, 2.0));
}

TEST(Diffusor, DrymixOneLeavesTheBandPassResponseAndZeroAddsNoImpulse)
{
  auto s = oneBand(1000.0, 0.01, 1.0);
  const int32_t m = Module::impulseLength(*s);
  EXPECT_EQ(m, 441 + 177);
  std::vector<double> impulse(static_cast<size_t>(m));
  std::vector<double> noise(static_cast<size_t>(m));
  const int32_t length = Module::buildImpulse(*s, impulse.data(), noise.data());
  EXPECT_GT(length, 0);
  EXPECT_LE(length, m);
  const Module::CBandPass bp = Module::designBandPass(1000.0, 44100.0, 1.0, 1.0);
  double w1 = 0, w2 = 0;
  for (int32_t j = 0; j < m; ++j) {
    const double w = (j == 0 ? 1.0 : 0.0) + bp.a1 * w1 + bp.a2 * w2;
    EXPECT_NEAR(impulse[j], bp.b0 * w + bp.b1 * w1 + bp.b2 * w2, 1e-15) << j;
    w2 = w1;
    w1 = w;
  }

  // Drymix 0: the band-pass of the enveloped noise alone, scaled to 0.82.
  s->drymix[0] = 0.0;
  std::vector<double> wet(static_cast<size_t>(m));
  Module::buildImpulse(*s, wet.data(), noise.data());
  std::vector<double> source(441);
  const double energy = Module::makeNoise(0, Module::bandSeed(*s, 0), source.data(), 441);
  Module::applyEnvelope(2, 0.82 / std::sqrt(energy), source.data(), 441);
  w1 = w2 = 0;
  for (int32_t j = 0; j < m; ++j) {
    const double w = (j < 441 ? source[j] : 0.0) + bp.a1 * w1 + bp.a2 * w2;
    EXPECT_NEAR(wet[j], bp.b0 * w + bp.b1 * w1 + bp.b2 * w2, 1e-14) << j;
    w2 = w1;
    w1 = w;
  }
}

TEST(Diffusor, TailTrimAndEmptyImpulses)
{
  // Energy never above the threshold: the full length stays.
  std::vector<double> quiet(1000, 1e-8);
  EXPECT_EQ(Module::trimLength(quiet.data(), 1000, 44100.0), 1000);
  // A burst ending at 100 followed by silence: cut 5 ms (221 samples) after
  // the last sample whose energy the follower sees above -140 dB.
  std::vector<double> burst(20000, 0.0);
  for (int j = 0; j <= 100; ++j)
    burst[j] = 1.0;
  EXPECT_EQ(Module::trimLength(burst.data(), 20000, 44100.0), 100 + 221);
  burst[19990] = 1e-3;
  EXPECT_EQ(Module::trimLength(burst.data(), 20000, 44100.0), 20000) << "never longer than the impulse";

  auto s = oneBand(1000.0, 0.01, 0.0);
  s->bandCount = 0;
  EXPECT_EQ(Module::impulseLength(*s), 0) << "no bands, no taps";
  s->bandCount = 1;
  s->freqs[0] = 0.0;
  EXPECT_EQ(Module::impulseLength(*s), 0) << "a band without a finite tail contributes nothing";
  s->freqs[0] = 1000.0;
  s->times[0] = 0.000001;
  EXPECT_EQ(Module::impulseLength(*s), 0) << "a length rounding to 0 samples contributes nothing";
  // A huge tail is capped.
  s->times[0] = 0.01;
  s->freqs[0] = 1e-6;
  EXPECT_EQ(Module::impulseLength(*s), int32_t(Module::kMaxImpulseSeconds * 44100.0));
}

class DiffusorProcessTest : public TerminalWorld
{
protected:
  zan::CAudioProcessBase* make(const char* name, const char* channelSeed, const char* bandCount = "2")
  {
    zan::CObject* def = definition("audio:modDiffusor", name, {{"xfade-length", "0.015"}});
    const DefAttrs all = {{"use-all-elements", "true"}};
    param(def, 0, "band-count", bandCount, all);
    param(def, 1, "freqs", "500,3000", all);
    param(def, 2, "bw", "1", all);
    param(def, 3, "gain", "1", all);
    param(def, 4, "time", "0.004,0.006", all);
    param(def, 5, "type", "2", all);
    param(def, 6, "seed", "5000", all);
    param(def, 7, "drymix", "0", all);
    param(def, 8, "channelseed", channelSeed, all);
    param(def, 9, "rnd", "0", all);
    return create(def, (std::string("plugin.") + name).c_str());
  }

  // The response of both lanes to a unit impulse, over n samples.
  std::vector<std::vector<double>> respond(zan::CAudioProcessBase* d, uint32_t n)
  {
    zan::CAudioProcessLink* in = d->addInputLink(0, 0);
    setLanes(in, {{0}, {1}}, 44100.0);
    TestLeaf* out = reader(d);
    std::vector<std::vector<double>> heard(2);
    for (uint32_t done = 0; done < n; done += 64) {
      feedLink(in, pool, 64, [done](uint32_t, uint32_t i) { return done + i == 0 ? 1.0 : 0.0; });
      d->process();
      const ReadBlock r = readBlock(out);
      for (int ch = 0; ch < 2; ++ch)
        heard[ch].insert(heard[ch].end(), r.lanes[ch].begin(), r.lanes[ch].end());
    }
    return heard;
  }
};

TEST_F(DiffusorProcessTest, EachChannelHearsItsImpulseAndChannelSeedSetsThemApart)
{
  const auto same = respond(make("same", "0"), 1024);
  const auto apart = respond(make("apart", "1"), 1024);
  auto settings = oneBand(500.0, 0.004, 0.0);
  settings->bandCount = 2;
  settings->freqs[1] = 3000.0;
  settings->times[1] = 0.006;
  settings->drymix[1] = 0.0;
  const int32_t m = Module::impulseLength(*settings);
  std::vector<double> impulse(static_cast<size_t>(m)), noise(static_cast<size_t>(m));
  const int32_t length = Module::buildImpulse(*settings, impulse.data(), noise.data());
  for (int32_t j = 0; j < 1024; ++j) {
    const double expected = j < length ? impulse[j] : 0.0;
    EXPECT_NEAR(same[0][j], expected, 1e-12) << j;
    EXPECT_NEAR(same[1][j], expected, 1e-12) << j;
  }
  for (int32_t j = 0; j < 1024; ++j)
    EXPECT_NEAR(apart[0][j], same[0][j], 1e-12) << j << ": slot 0 is not shifted";
  settings->channelSeed = true;
  settings->channelSlot = 1;
  std::vector<double> shifted(static_cast<size_t>(m));
  const int32_t shiftedLength = Module::buildImpulse(*settings, shifted.data(), noise.data());
  for (int32_t j = 0; j < 1024; ++j)
    EXPECT_NEAR(apart[1][j], j < shiftedLength ? shifted[j] : 0.0, 1e-12) << j;
  EXPECT_NE(apart[1], apart[0]);
}

// The impulse of the test's two bands at a seed.
std::vector<double> twoBandImpulse(int32_t seed)
{
  auto settings = oneBand(500.0, 0.004, 0.0);
  settings->bandCount = 2;
  settings->freqs[1] = 3000.0;
  settings->times[1] = 0.006;
  settings->drymix[1] = 0.0;
  settings->seed = seed;
  const int32_t m = Module::impulseLength(*settings);
  std::vector<double> impulse(static_cast<size_t>(m)), noise(static_cast<size_t>(m));
  impulse.resize(static_cast<size_t>(Module::buildImpulse(*settings, impulse.data(), noise.data())));
  return impulse;
}

// x convolved with h at sample t.
double convolved(const std::vector<double>& x, const std::vector<double>& h, size_t t)
{
  long double sum = 0.0L;
  for (size_t k = 0; k < h.size() && k <= t; ++k)
    sum += static_cast<long double>(h[k]) * x[t - k];
  return static_cast<double>(sum);
}

// A new impulse while the diffusor sounds: the output stays the old
// convolution while a second convolver's history fills to the new
// impulse's length, then fades to the new convolution (of the whole input,
// as if the impulse had always been there) along the raised cosine, and is
// the new one from then on. A change during that follows when it is done;
// after a reset, a change is at once.
TEST_F(DiffusorProcessTest, ANewImpulseFadesInOnceItsConvolutionIsWhole)
{
  constexpr uint32_t kBlock = 64;
  constexpr size_t kFrames = 96 * kBlock;
  zan::CAudioProcessBase* d = make("chg", "0");
  zan::CAudioProcessLink* in = d->addInputLink(0, 0);
  setLanes(in, {{0}, {1}}, 44100.0);
  TestLeaf* out = reader(d);
  std::vector<double> x(kFrames);
  uint32_t state = 7;
  for (double& v : x) {
    state = state * 1664525u + 1013904223u;
    v = double(state >> 8) / 8388608.0 - 1.0;
  }
  std::vector<double> heard;
  auto run = [&](size_t blocks) {
    for (size_t b = 0; b < blocks; ++b) {
      const size_t at = heard.size();
      feedLink(in, pool, kBlock, [&](uint32_t, uint32_t i) { return x[at + i]; });
      d->process();
      const ReadBlock r = readBlock(out);
      for (uint32_t i = 0; i < kBlock; ++i)
        ASSERT_NEAR(r.lanes[1][i], r.lanes[0][i], 1e-12) << "both channels fade alike";
      heard.insert(heard.end(), r.lanes[0].begin(), r.lanes[0].end());
    }
  };
  const std::vector<double> first = twoBandImpulse(5000);
  const std::vector<double> second = twoBandImpulse(1234);
  const std::vector<double> third = twoBandImpulse(77);
  ASSERT_NE(first, second);
  run(8);
  const size_t changed = heard.size();
  setParam("plugin.chg.seed", 1234.0);
  run(2);
  setParam("plugin.chg.seed", 77.0); // while the first change runs
  run(70);

  const int L = 662; // 0.015 s at 44.1 kHz
  const size_t fadeFrom = changed + second.size() - 1;
  const size_t secondFrom = fadeFrom + L;
  // The waiting change starts with the block after the first one's fade.
  const size_t thirdFrom = (secondFrom + kBlock - 1) / kBlock * kBlock;
  const size_t thirdFade = thirdFrom + third.size() - 1;
  ASSERT_LT(thirdFade + L, heard.size());
  for (size_t t = 0; t < heard.size(); t += 7) {
    double expected;
    if (t < fadeFrom) {
      expected = convolved(x, first, t);
    } else if (t < secondFrom) {
      const double w = 0.5 + 0.5 * std::cos(M_PI * double(t - fadeFrom) / L);
      expected = w * convolved(x, first, t) + (1.0 - w) * convolved(x, second, t);
    } else if (t < thirdFade) {
      expected = convolved(x, second, t);
    } else if (t < thirdFade + L) {
      const double w = 0.5 + 0.5 * std::cos(M_PI * double(t - thirdFade) / L);
      expected = w * convolved(x, second, t) + (1.0 - w) * convolved(x, third, t);
    } else {
      expected = convolved(x, third, t);
    }
    ASSERT_NEAR(heard[t], expected, 1e-12) << "sample " << t << ", " << (t < changed ? "before" : "after")
                                           << " the change";
  }

  // After a reset the next impulse is there at once.
  d->reset();
  heard.clear();
  setParam("plugin.chg.seed", 5000.0);
  run(4);
  for (size_t t = 0; t < heard.size(); t += 5)
    ASSERT_NEAR(heard[t], convolved(x, first, t), 1e-12) << "sample " << t << " after the reset";
}

TEST_F(DiffusorProcessTest, NoBandsGiveSilence)
{
  const auto heard = respond(make("none", "0", "0"), 256);
  EXPECT_EQ(heard[0], std::vector<double>(256, 0.0));
}

} // namespace
} // namespace zantest

namespace zantest {
namespace {

// A change of the seed from another thread's point of view: the impulse for
// the new settings is built where the change is made, before the change
// reaches the blocks, and the blocks load that very impulse.
TEST_F(DiffusorProcessTest, AChangeLoadsTheImpulseBuiltWhereItWasMade)
{
  zan::CAudioProcessBase* d = make("ahead", "1");
  zan::CAudioProcessLink* in = d->addInputLink(0, 0);
  setLanes(in, {{0}, {1}}, 44100.0);
  TestLeaf* out = reader(d);
  auto block = [&](std::function<double(uint32_t, uint32_t)> value) {
    runSubBlock();
    feedLink(in, pool, 64, value);
    d->process();
    return readBlock(out);
  };
  block([](uint32_t, uint32_t) { return 0.0; });
  auto* terminal = dynamic_cast<zan::CAudioProcessTerminalBase*>(d);
  ASSERT_NE(terminal, nullptr);
  ASSERT_EQ(terminal->recordCount(), 2);

  collector->findParam("plugin.ahead.seed")->setValue(0, nullptr, nullptr, 1234.0);
  block([](uint32_t, uint32_t) { return 0.0; });
  for (int32_t r = 0; r < 2; ++r) {
    auto* module = dynamic_cast<Module*>(terminal->record(r).current);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->impulsesTaken(), 1) << "record " << r;
    EXPECT_EQ(module->impulsesBuiltHere(), 1) << "only the first, at set-up";
  }

  // The impulse now loaded is the one the new seed makes, lane by lane.
  d->reset();
  std::vector<std::vector<double>> heard(2);
  for (uint32_t done = 0; done < 1024; done += 64) {
    const ReadBlock r = block([done](uint32_t, uint32_t i) { return done + i == 0 ? 1.0 : 0.0; });
    for (int ch = 0; ch < 2; ++ch)
      heard[ch].insert(heard[ch].end(), r.lanes[ch].begin(), r.lanes[ch].end());
  }
  auto settings = oneBand(500.0, 0.004, 0.0);
  settings->bandCount = 2;
  settings->freqs[1] = 3000.0;
  settings->times[1] = 0.006;
  settings->seed = 1234;
  settings->channelSeed = true;
  for (int32_t lane = 0; lane < 2; ++lane) {
    settings->channelSlot = lane;
    const int32_t m = Module::impulseLength(*settings);
    std::vector<double> impulse(static_cast<size_t>(m)), noise(static_cast<size_t>(m));
    const int32_t length = Module::buildImpulse(*settings, impulse.data(), noise.data());
    for (int32_t j = 0; j < 1024; ++j)
      ASSERT_NEAR(heard[size_t(lane)][size_t(j)], j < length ? impulse[size_t(j)] : 0.0, 1e-12)
          << "lane " << lane << ", sample " << j;
  }
}

} // namespace
} // namespace zantest
