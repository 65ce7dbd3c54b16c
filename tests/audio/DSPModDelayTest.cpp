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

TEST(DSPModDelay, GrowingKeepsTheWriteBlockAndInsertsFillBehindIt)
{
  CAudioBufferPool pool;
  RingView delay;
  delay.init(&pool, 2000, 10, true, 0);
  std::vector<double> x(2500);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = double(i + 1); // the value says when it was written
  std::vector<double> out(x.size());
  delay.process(x.data(), out.data(), 2500);
  ASSERT_EQ(delay.blockCount(), 1);
  ASSERT_EQ(delay.writeOffset(), 500u);
  delay.setCapacity(3000);
  ASSERT_EQ(delay.blockCount(), 2);
  for (uint32_t age = 1; age <= 500; ++age)
    ASSERT_EQ(delay.at(age), double(2500 - age + 1)) << age;
  for (uint32_t age = 501; age <= 2500; ++age)
    ASSERT_EQ(delay.at(age), 1.0) << age; // the fill value, primed with x[0]
  EXPECT_EQ(delay.at(3500), double(2500 - 1500 + 1));

  // Shrinking back drops the block just behind the write block.
  delay.setCapacity(0);
  EXPECT_EQ(delay.blockCount(), 1);
  EXPECT_EQ(delay.at(1), 2500.0);
}

TEST(DSPModDelay, FadeEndShrinksTheRingToWhatIsStillInUse)
{
  CAudioBufferPool pool;
  CDSPModDelay delay;
  delay.init(&pool, 256, 16, false, 0);
  delay.setDelay(1000);
  EXPECT_EQ(delay.blockCount(), 5);
  std::vector<double> x(600, 0.5), out(600);
  delay.process(x.data(), out.data(), 300);
  delay.setDelay(10);
  EXPECT_EQ(delay.blockCount(), 5); // the old length is read during the fade
  delay.process(x.data(), out.data(), 16);
  EXPECT_FALSE(delay.outputTap().fading);
  EXPECT_EQ(delay.blockCount(), 2);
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
