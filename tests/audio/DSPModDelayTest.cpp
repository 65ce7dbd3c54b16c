#include "Sources/Audio/Graph/DSPModDelay.h"

#include "tests/fft/FftReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using zan::test::randomDoubles;
using zan::CAudioBufferPool;
using zan::CDSPModDelay;

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kFade = 64;

// Weight of the old signal at sample j of a fade; the new one gets the rest.
double oldWeight(int32_t j)
{
  return 0.5 + 0.5 * std::cos(kPi * j / kFade);
}

// Reads the ring by age, for the capacity cases.
class RingView : public CDSPModDelay
{
public:
  double at(uint32_t age) { return *samplesAt(mWritePosition - age); }
};

struct Event
{
  int32_t time;
  std::function<void(CDSPModDelay&)> act;
};

// A script of changes over a noise input and the output each sample must
// have; y holds the expected outputs before t.
struct Case
{
  const char* name;
  bool prime;
  std::vector<Event> events;
  std::function<double(int32_t t, const std::vector<double>& x, const std::vector<double>& y)> expect;
};

auto setDelay(int32_t length)
{
  return [length](CDSPModDelay& d) { d.setDelay(length); };
}

auto setFeedback(int32_t length, double gain)
{
  return [length, gain](CDSPModDelay& d) { d.setFeedback(length, gain); };
}

double at(const std::vector<double>& v, int32_t t, double before = 0.0)
{
  return t < 0 ? before : v[size_t(t)];
}

// Fade from old to now starting at t0, of the signal s.
double faded(const std::vector<double>& s, int32_t t, int32_t t0, int32_t old, int32_t now)
{
  const double w = oldWeight(t - t0);
  return (1 - w) * at(s, t - now) + w * at(s, t - old);
}

const std::vector<Case>& cases()
{
  static const std::vector<Case> table = {
      {"length 0 passes the input through", false, {}, [](int32_t t, auto& x, auto&) { return x[size_t(t)]; }},
      {"cleared taps read zero", false, {{0, setDelay(10)}},
       [](int32_t t, auto& x, auto&) { return at(x, t - 10); }},
      {"prime fills with the first sample", true, {{0, setDelay(10)}},
       [](int32_t t, auto& x, auto&) { return at(x, t - 10, x[0]); }},
      {"clear forgets, prime takes the next sample", true, {{0, setDelay(10)}, {300, [](CDSPModDelay& d) { d.clear(); }}},
       [](int32_t t, auto& x, auto&) { return t < 300 ? at(x, t - 10, x[0]) : t < 310 ? x[300] : x[size_t(t - 10)]; }},
      {"a change while playing fades over L samples", false, {{0, setDelay(10)}, {300, setDelay(30)}},
       [](int32_t t, auto& x, auto&) {
         if (t < 300)
           return at(x, t - 10);
         return t < 300 + kFade ? faded(x, t, 300, 10, 30) : x[size_t(t - 30)];
       }},
      {"a change during a fade is queued", false, {{0, setDelay(10)}, {300, setDelay(30)}, {310, setDelay(50)}},
       [](int32_t t, auto& x, auto&) {
         if (t < 300)
           return at(x, t - 10);
         if (t < 300 + kFade)
           return faded(x, t, 300, 10, 30);
         return t < 300 + 2 * kFade ? faded(x, t, 300 + kFade, 30, 50) : x[size_t(t - 50)];
       }},
      {"asking for the target drops the queue", false,
       {{0, setDelay(10)}, {300, setDelay(30)}, {310, setDelay(50)}, {320, setDelay(30)}},
       [](int32_t t, auto& x, auto&) {
         if (t < 300)
           return at(x, t - 10);
         return t < 300 + kFade ? faded(x, t, 300, 10, 30) : x[size_t(t - 30)];
       }},
      {"a change while cleared acts at once", false,
       {{0, setDelay(10)}, {300, [](CDSPModDelay& d) { d.clear(); d.setDelay(40); }}},
       [](int32_t t, auto& x, auto&) { return t < 300 ? at(x, t - 10) : t < 340 ? 0.0 : x[size_t(t - 40)]; }},
      {"a short feedback tap feeds back within the chunk", false, {{0, setFeedback(32, 0.75)}},
       [](int32_t t, auto& x, auto& y) { return x[size_t(t)] + 0.75 * at(y, t - 32); }},
      {"a feedback fade mixes both lengths and gains", false,
       {{0, setFeedback(40, 0.5)}, {300, setFeedback(20, 0.25)}},
       [](int32_t t, auto& x, auto& y) {
         if (t < 300 || t >= 300 + kFade)
           return x[size_t(t)] + (t < 300 ? 0.5 * at(y, t - 40) : 0.25 * y[size_t(t - 20)]);
         const double w = oldWeight(t - 300);
         return x[size_t(t)] + (1 - w) * 0.25 * y[size_t(t - 20)] + w * 0.5 * y[size_t(t - 40)];
       }},
      {"both taps fade at once", false,
       {{0, [](CDSPModDelay& d) { d.setFeedback(40, 0.5); d.setDelay(5); }},
        {300, [](CDSPModDelay& d) { d.setFeedback(60, 0.5); d.setDelay(25); }}},
       [](int32_t t, auto& x, auto& y) {
         // y is the output; the ring holds r = x + feedback, reconstructed here.
         static std::vector<double> r;
         if (t == 0)
           r.clear();
         double fb;
         if (t < 300 || t >= 300 + kFade)
           fb = 0.5 * at(r, t - (t < 300 ? 40 : 60));
         else
           fb = 0.5 * faded(r, t, 300, 40, 60);
         r.push_back(x[size_t(t)] + fb);
         (void)y;
         if (t < 300)
           return at(r, t - 5);
         return t < 300 + kFade ? faded(r, t, 300, 5, 25) : r[size_t(t - 25)];
       }},
  };
  return table;
}

TEST(DSPModDelay, ScriptedChangesInEveryChunking)
{
  constexpr int32_t kLength = 1200;
  const std::vector<double> x = randomDoubles(size_t(kLength), 7);
  for (const Case& c : cases()) {
    std::vector<double> expected;
    for (int32_t t = 0; t < kLength; ++t)
      expected.push_back(c.expect(t, x, expected));
    for (int32_t blockSize : {37, 4096}) {
      for (int32_t step : {1, 7, 100, 512}) {
        SCOPED_TRACE(std::string(c.name) + ", ring blocks of " + std::to_string(blockSize) + ", calls of " +
                     std::to_string(step));
        CAudioBufferPool pool;
        CDSPModDelay delay;
        // The minimum length keeps the ring from resizing, which would move
        // the history the old taps read.
        delay.init(&pool, blockSize, kFade, c.prime, 100);
        std::vector<double> out(size_t(kLength), -99.0);
        size_t next = 0;
        for (int32_t t = 0; t < kLength;) {
          while (next < c.events.size() && c.events[next].time == t)
            c.events[next++].act(delay);
          int32_t n = std::min(step, kLength - t);
          if (next < c.events.size())
            n = std::min(n, c.events[next].time - t);
          delay.process(x.data() + t, out.data() + t, n);
          t += n;
        }
        int32_t bad = 0;
        for (int32_t t = 0; t < kLength && bad < 5; ++t)
          if (std::fabs(out[size_t(t)] - expected[size_t(t)]) > 1e-12) {
            ADD_FAILURE() << "t = " << t << ": " << out[size_t(t)] << " instead of " << expected[size_t(t)];
            ++bad;
          }
      }
    }
  }
}

TEST(DSPModDelay, FadeStartsWithTheOldSignalAloneAndEndsAfterLSamples)
{
  CAudioBufferPool pool;
  CDSPModDelay delay;
  delay.init(&pool, 4096, kFade, false, 0);
  delay.setDelay(3);
  std::vector<double> x(400);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = double(i + 1);
  std::vector<double> out(x.size());
  delay.process(x.data(), out.data(), 200);
  delay.setDelay(9);
  EXPECT_TRUE(delay.outputTap().fading);
  delay.setDelay(20);
  EXPECT_EQ(delay.outputTap().pendingLength, 20);
  delay.setDelay(9); // the target: nothing is left queued
  EXPECT_EQ(delay.outputTap().pendingLength, -1);
  delay.process(x.data() + 200, out.data() + 200, 200);
  EXPECT_EQ(out[200], x[197]); // exactly: weight 1 on the old tap
  EXPECT_NE(out[201], x[198]);
  EXPECT_EQ(out[200 + kFade], x[200 + kFade - 9]);
  EXPECT_FALSE(delay.outputTap().fading);
}

TEST(DSPModDelay, InitFillsAndSizesTheRing)
{
  CAudioBufferPool pool;
  RingView delay;
  delay.init(&pool, 2000, 10, false, 0);
  struct Sizing { int32_t longest; int32_t blocks; };
  for (Sizing s : {Sizing{0, 1}, {1000, 1}, {1744, 1}, {1745, 2}, {3000, 2}, {3745, 3}}) {
    delay.setCapacity(s.longest);
    EXPECT_EQ(delay.blockCount(), s.blocks) << s.longest;
    EXPECT_EQ(delay.capacity(), uint32_t(2000 * s.blocks)) << s.longest;
  }
  delay.setCapacity(0);
  delay.init(&pool, 2000, 10, false, 3000); // the minimum length counts too
  EXPECT_EQ(delay.blockCount(), 2);
}

// A ring resized while it sounds keeps its history by age: growing, every
// age it held reads as before and the ages it never held read the fill
// value; shrinking, every age the smaller ring holds reads as before. The
// write block's tail (the oldest ages) moves with them. Growing past the
// lengths in use, the oldest ages fade in from the fill value over the
// crossfade length (10 here), so a tap that later reaches past them meets
// no step.
TEST(DSPModDelay, ResizingKeepsTheHistoryByAge)
{
  constexpr uint32_t kEdge = 10;
  CAudioBufferPool pool;
  RingView delay;
  delay.init(&pool, 2000, int32_t(kEdge), true, 3000);
  ASSERT_EQ(delay.blockCount(), 2);
  std::vector<double> x(4500);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = double(i + 1); // the value says when it was written
  std::vector<double> out(x.size());
  delay.process(x.data(), out.data(), 4500);
  ASSERT_EQ(delay.writeOffset(), 500u);
  const double fill = 1.0; // primed with x[0]
  auto written = [](uint32_t age) { return double(4500 - age + 1); };

  struct Step
  {
    int32_t minimum;  // the minimum length set
    int32_t blocks;   // the ring then
    uint32_t kept;    // ages 1 .. kept read as before
  };
  for (const Step& step : {Step{5000, 3, 4000 - kEdge}, Step{9000, 5, 4000 - kEdge}, Step{3000, 2, 4000 - kEdge},
                           Step{0, 1, 2000}}) {
    SCOPED_TRACE(step.minimum);
    delay.setMinimumLength(step.minimum);
    ASSERT_EQ(delay.blockCount(), step.blocks);
    for (uint32_t age = 1; age <= step.kept; ++age)
      ASSERT_EQ(delay.at(age), written(age)) << age;
    if (step.kept == 4000 - kEdge) {
      for (uint32_t age = 4000 - kEdge + 1; age <= 4000; ++age) {
        const double w = 0.5 - 0.5 * std::cos(kPi * double(4000 - age) / kEdge);
        ASSERT_NEAR(delay.at(age), fill + w * (written(age) - fill), 1e-9) << age << ": the history's edge fades in";
      }
    }
    for (uint32_t age = 4001; age <= delay.capacity(); ++age)
      ASSERT_EQ(delay.at(age), fill) << age << ": never held, the fill value";
  }
}

// Resizing at any write offset, growing and shrinking by any number of
// blocks, never disturbs a tap: the output is the input delayed, sample for
// sample.
TEST(DSPModDelay, ResizesAtAnyOffsetLeaveTheTapsAlone)
{
  CAudioBufferPool pool;
  CDSPModDelay delay;
  delay.init(&pool, 100, 8, false, 0);
  delay.setDelay(150);
  delay.setFeedback(130, 0.5);
  uint32_t seed = 9;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  std::vector<double> x(20000), y(20000, 0.0), loop(20000, 0.0);
  for (double& v : x)
    v = double(next(1000)) - 500.0;
  std::vector<double> out(x.size());
  size_t done = 0;
  while (done < x.size()) {
    const size_t n = std::min<size_t>(x.size() - done, 1 + next(300));
    delay.process(x.data() + done, out.data() + done, int32_t(n));
    done += n;
    delay.setMinimumLength(int32_t(next(1200)));
  }
  // The model: loop[t] = x[t] + 0.5 loop[t - 130], out[t] = loop[t - 150].
  for (size_t t = 0; t < x.size(); ++t) {
    loop[t] = x[t] + (t >= 130 ? 0.5 * loop[t - 130] : 0.0);
    y[t] = t >= 150 ? loop[t - 150] : 0.0;
    ASSERT_EQ(out[t], y[t]) << t;
  }
}

// Length changes that fade while the ring is resized, at its fade ends
// inside calls and between calls: the output follows a model of an endless
// ring, operation for operation. (The minimum lengths stay beyond the taps,
// so no tap reaches the oldest ages a growing ring fades in.)
TEST(DSPModDelay, FadesAndResizesTogetherFollowTheEndlessRing)
{
  constexpr int32_t L = 8;
  CAudioBufferPool pool;
  CDSPModDelay delay;
  delay.init(&pool, 100, L, false, 0);
  uint32_t seed = 5;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  constexpr size_t kFrames = 30000;
  std::vector<double> x(kFrames), loop(kFrames, 0.0), expected(kFrames, 0.0), out(kFrames);
  for (double& v : x)
    v = double(next(1000)) - 500.0;
  // The model's taps: length, previous length, gain, previous gain, fade.
  struct Tap
  {
    int32_t length = 0, previous = 0;
    double gain = 0.5, previousGain = 0.5;
    int32_t left = 0;
    double c = 0, cPrevious = 0, k = 0;
    void start()
    {
      c = 0.5;
      cPrevious = 0.5 * std::sin(kPi / 2 - kPi / L);
      k = 2.0 * std::cos(kPi / L);
      left = L;
    }
    double step()
    {
      const double now = c;
      c = k * c - cPrevious;
      cPrevious = now;
      --left;
      return now;
    }
  } out0, fb0;
  auto at = [&](const std::vector<double>& v, int64_t t) { return t >= 0 ? v[size_t(t)] : 0.0; };
  delay.setDelay(150);
  delay.setFeedback(130, 0.5);
  out0.length = 150;
  fb0.length = 130;
  size_t done = 0;
  while (done < kFrames) {
    const size_t n = std::min<size_t>(kFrames - done, 1 + next(300));
    delay.process(x.data() + done, out.data() + done, int32_t(n));
    for (size_t t = done; t < done + n; ++t) {
      const int64_t s = int64_t(t);
      if (fb0.left > 0) {
        const double c = fb0.step();
        loop[t] = (0.5 - c) * fb0.gain * at(loop, s - fb0.length) + (0.5 + c) * fb0.previousGain * at(loop, s - fb0.previous);
        loop[t] = loop[t] + x[t];
      } else {
        loop[t] = x[t] + fb0.gain * at(loop, s - fb0.length);
      }
      if (out0.left > 0) {
        const double c = out0.step();
        expected[t] = (0.5 - c) * 1.0 * at(loop, s - out0.length) + (0.5 + c) * 1.0 * at(loop, s - out0.previous);
      } else {
        expected[t] = at(loop, s - out0.length);
      }
    }
    done += n;
    delay.setMinimumLength(1000 + int32_t(next(1200)));
    if (!delay.outputTap().fading && next(2) == 0) {
      const int32_t length = 20 + int32_t(next(900));
      delay.setDelay(length);
      if (length != out0.length) {
        out0.previous = out0.length;
        out0.length = length;
        out0.start();
      }
    }
    if (!delay.feedbackTap().fading && next(2) == 0) {
      const int32_t length = 20 + int32_t(next(900));
      const double gain = 0.1 * double(1 + next(7));
      delay.setFeedback(length, gain);
      if (length != fb0.length || gain != fb0.gain) {
        fb0.previous = fb0.length;
        fb0.previousGain = fb0.gain;
        fb0.length = length;
        fb0.gain = gain;
        fb0.start();
      }
    }
    delay.setMinimumLength(1000 + int32_t(next(1200)));
  }
  for (size_t t = 0; t < kFrames; ++t)
    ASSERT_EQ(out[t], expected[t]) << t;
}

// The ring shrinks at the end of a fade, inside a call: what that call
// wrote just before is kept, and the new length reads it.
TEST(DSPModDelay, FadeEndShrinksTheRingToWhatIsStillInUse)
{
  CAudioBufferPool pool;
  CDSPModDelay delay;
  delay.init(&pool, 256, 16, false, 0);
  delay.setDelay(1000);
  EXPECT_EQ(delay.blockCount(), 5);
  std::vector<double> x(1000), out(1000);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = double(i + 1);
  delay.process(x.data(), out.data(), 300);
  delay.setDelay(10);
  EXPECT_EQ(delay.blockCount(), 5); // the old length is read during the fade
  delay.process(x.data() + 300, out.data() + 300, 40);
  EXPECT_FALSE(delay.outputTap().fading);
  EXPECT_EQ(delay.blockCount(), 2);
  delay.process(x.data() + 340, out.data() + 340, 660);
  for (size_t t = 316; t < x.size(); ++t)
    ASSERT_EQ(out[t], x[t - 10]) << t;
}

TEST(DSPModDelay, ClearSettlesFadesAtTheirQueuedTargets)
{
  CAudioBufferPool pool;
  CDSPModDelay delay;
  delay.init(&pool, 512, 32, false, 0);
  delay.setDelay(10);
  delay.setFeedback(20, 0.3);
  std::vector<double> x(100, 1.0), out(100);
  delay.process(x.data(), out.data(), 100);
  delay.setDelay(40);
  delay.setDelay(60);
  delay.setFeedback(30, 0.2);
  delay.setFeedback(50, 0.1);
  ASSERT_TRUE(delay.outputTap().fading);
  delay.clear();
  EXPECT_FALSE(delay.outputTap().fading);
  EXPECT_FALSE(delay.feedbackTap().fading);
  EXPECT_EQ(delay.outputTap().length, 60);
  EXPECT_EQ(delay.feedbackTap().length, 50);
  EXPECT_EQ(delay.feedbackTap().gain, 0.1);
  EXPECT_EQ(delay.outputTap().pendingLength, -1);
  EXPECT_TRUE(delay.isCleared());
}

// A derived line filters what it feeds back through the hooks.
class HalvingDelay : public CDSPModDelay
{
protected:
  void mixFeedback(const double* in, const double* fb, double* dst, int32_t n, double gain) override
  {
    for (int32_t i = 0; i < n; ++i)
      dst[i] = in[i] + 0.5 * gain * fb[i];
  }
};

TEST(DSPModDelay, FeedbackGoesThroughTheVirtualHook)
{
  CAudioBufferPool pool;
  HalvingDelay delay;
  delay.init(&pool, 512, 32, false, 0);
  delay.setFeedback(4, 0.5);
  std::vector<double> x(16, 0.0), out(16);
  x[0] = 1.0;
  delay.process(x.data(), out.data(), 16);
  EXPECT_EQ(out[4], 0.25);
  EXPECT_EQ(out[8], 0.0625);
}

} // namespace
