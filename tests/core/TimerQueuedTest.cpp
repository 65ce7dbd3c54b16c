#include "tests/core/BridgeTestUtil.h"

#include "Sources/Core/Runtime/TimerQueued.h"

#include <cmath>
#include <limits>
#include <thread>

using zan::CAttrValue;
using zan::CObject;
using zan::CTimerQueued;
using zantest::firstLine;
using zantest::linesOf;
using zantest::Probe;
using zantest::recorder;
using zantest::text;

namespace {

constexpr int64_t kMs = 1000000;
constexpr int64_t kSecond = 1000 * kMs;

// A "core:timer" below the root, heard by a probe below the bridge object,
// on a loop with a virtual clock.
class TimerQueued : public zantest::BridgeWorld
{
protected:
  TimerQueued() : BridgeWorld(true) {}

  void SetUp() override
  {
    BridgeWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"core:timer", &CTimerQueued::createObject, &CTimerQueued::initObjectClass}, {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    listener = probe(ui, "listener");
  }

  CTimerQueued* timer(const char* name)
  {
    CTimerQueued* t = static_cast<CTimerQueued*>(add(root, name, "core:timer"));
    listener->listenObject(name, "tick", "poke");
    return t;
  }

  // Moves the clock on by ns, running every timer and posted call on the way.
  size_t ticksIn(int64_t ns)
  {
    loop.runFor(ns);
    loop.runPending(); // a tick due at the very end posts its call last
    return recorder().take().size();
  }

  Probe* listener = nullptr;
};

struct IntervalCase
{
  const char* attr;
  const char* text; // null: the value is `number` as a double
  double number;
  double interval;   // seconds
  int64_t periodNs; // what the loop must wait between ticks
};

TEST_F(TimerQueued, RatesAndIntervalsGiveTheirPeriods)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const IntervalCase cases[] = {
      {"fps", "0", 0, 1000, 1000 * kSecond},
      {"fps", "-5", 0, 1000, 1000 * kSecond},
      {"fps", "fast", 0, 1000, 1000 * kSecond}, // no number
      {"fps", nullptr, nan, 1000, 1000 * kSecond},
      {"fps", nullptr, -inf, 1000, 1000 * kSecond},
      {"fps", "0.0005", 0, 1000, 1000 * kSecond},
      {"fps", "0.001", 0, 1000, 1000 * kSecond},
      {"fps", "2", 0, 0.5, 500 * kMs},
      {"fps", "2000", 0, 0.001, kMs},
      {"fps", nullptr, inf, 0.001, kMs},
      {"interval", "0.5", 0, 0.5, 500 * kMs},
      {"interval", "0", 0, 0.001, kMs},
      {"interval", "-3", 0, 0.001, kMs},
      {"interval", "never", 0, 0.001, kMs},
      {"interval", nullptr, nan, 0.001, kMs},
      {"interval", "2500", 0, 2500, 2500 * kSecond},
  };
  for (const IntervalCase& c : cases) {
    SCOPED_TRACE(std::string(c.attr) + " " + (c.text ? c.text : std::to_string(c.number)));
    CTimerQueued* t = timer("t");
    EXPECT_FALSE(t->isInstalled()); // nothing until a rate is set
    EXPECT_EQ(t->getInterval(), 0.0);
    CAttrValue value;
    if (c.text)
      value.setText(c.text);
    else
      value.setDouble(c.number);
    EXPECT_EQ(firstLine(t->setAttributeValue(c.attr, value, true)), "");
    EXPECT_DOUBLE_EQ(t->getInterval(), c.interval);
    EXPECT_TRUE(t->isInstalled());
    EXPECT_EQ(loop.timerCount(), 1);
    EXPECT_EQ(ticksIn(c.periodNs - 1), 0u);
    EXPECT_EQ(ticksIn(1), 1u);
    EXPECT_EQ(ticksIn(c.periodNs), 1u);
    CObject::destroyObject(t);
  }
}

TEST_F(TimerQueued, EveryTickOfASpanReachesTheListener)
{
  set(timer("t"), "fps", "4");
  EXPECT_EQ(ticksIn(kSecond), 4u);
  EXPECT_EQ(ticksIn(10 * kSecond), 40u);
}

TEST_F(TimerQueued, AnEqualIntervalKeepsThePhaseAndANewOneRestartsIt)
{
  CTimerQueued* t = timer("t");
  set(t, "fps", "2"); // ticks at 500, 1000, ...
  EXPECT_EQ(ticksIn(700 * kMs), 1u);
  set(t, "interval", "0.5"); // the same period: the tick at 1000 stays
  set(t, "fps", "2");
  EXPECT_EQ(loop.timerCount(), 1);
  EXPECT_EQ(ticksIn(300 * kMs), 1u);

  // At 1100 a new period starts from now: ticks at 1350, 1600.
  EXPECT_EQ(ticksIn(100 * kMs), 0u);
  set(t, "interval", "0.25");
  EXPECT_EQ(loop.timerCount(), 1); // the old timer went
  EXPECT_EQ(ticksIn(249 * kMs), 0u);
  EXPECT_EQ(ticksIn(1 * kMs), 1u);
  EXPECT_EQ(ticksIn(250 * kMs), 1u);
}

TEST_F(TimerQueued, TicksArePostedEvenToAListenerOnTheLoopThread)
{
  CTimerQueued* t = timer("t");
  set(t, "interval", "0.25");
  clock.advance(250 * kMs);
  EXPECT_EQ(loop.runPending(), 1); // the timer: it only posts
  EXPECT_EQ(recorder().count(), 0u);
  EXPECT_EQ(loop.runPending(), 1); // the bridged call
  const auto calls = recorder().take();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].listener, "ui.listener");
  EXPECT_EQ(calls[0].proc, "poke");
  EXPECT_TRUE(pthread_equal(calls[0].thread, loop.getLoopThread()));
}

TEST_F(TimerQueued, DetachingOrDestroyingStopsTheTicks)
{
  CTimerQueued* a = timer("a");
  CTimerQueued* b = timer("b");
  set(a, "fps", "10");
  set(b, "fps", "10");
  EXPECT_EQ(ticksIn(kSecond), 20u);

  a->detachListeners();
  EXPECT_FALSE(a->isInstalled());
  EXPECT_EQ(loop.timerCount(), 1);
  CObject::destroyObject(b);
  EXPECT_EQ(loop.timerCount(), 0);
  EXPECT_EQ(ticksIn(kSecond), 0u); // under ASan: no call reaches the freed timer

}

TEST_F(TimerQueued, IsHighPrecisionIsAcceptedAndChangesNothing)
{
  CTimerQueued* t = timer("t");
  set(t, "is-high-precision", "1");
  EXPECT_FALSE(t->isInstalled());
  set(t, "fps", "5");
  set(t, "is-high-precision", "0");
  EXPECT_EQ(ticksIn(kSecond), 5u);
}

TEST_F(TimerQueued, AThreadWithoutALoopGetsAReportAndNoTimer)
{
  CTimerQueued* t = timer("t");
  std::vector<std::string> lines;
  std::thread worker([&] {
    zan::CError* report = t->setAttribute("fps", "2", true);
    ASSERT_NE(report, nullptr);
    lines = linesOf(report);
    zan::CError::destroy(report);
  });
  worker.join();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Timer creation error 6."); // ENXIO
  EXPECT_NE(lines[1].find("TimerQueued.cpp"), std::string::npos);
  EXPECT_NE(lines[1].find("// t"), std::string::npos);
  EXPECT_FALSE(t->isInstalled());
  EXPECT_EQ(loop.timerCount(), 0);
  EXPECT_EQ(ticksIn(kSecond), 0u);

  // On the loop thread the same rate installs it (it is not taken as unchanged).
  set(t, "fps", "2");
  EXPECT_TRUE(t->isInstalled());
  EXPECT_EQ(ticksIn(kSecond), 2u);
}

} // namespace
