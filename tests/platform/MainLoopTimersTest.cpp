/*
 * Tests main-loop timers, mostly on a virtual clock that moves only when the test advances it or
 * the loop steps it forward. Ticks records each callback's value and the loop clock's time. The
 * VirtualLoop fixture builds the clock, a loop on it and a recorder, and adds timers in
 * milliseconds. The tests cover deadline order and ties, late drains that keep a timer's phase,
 * and descriptor readability. They also cover removal from inside a callback, refused arguments
 * and saturation at the clock's end, the real clock, how many descriptor calls each kind of work
 * costs, the priority runOne uses, and close hooks run at destruction.
 */
#include "Sources/Platform/MainLoop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <poll.h>
#include <vector>

using zan::CMainLoop;
using zan::CVirtualClock;

namespace {

// Nanoseconds per millisecond; the loop takes all times in nanoseconds.
constexpr int64_t kMs = 1000000;

// A waitMs of 0 only checks; a positive value blocks up to that many milliseconds.
bool readable(int fd, int waitMs = 0)
{
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, waitMs) == 1;
}

// Records (value, loop-clock time) of every call.
struct Ticks
{
  explicit Ticks(CMainLoop* l) : loop(l) {}
  CMainLoop* loop;
  std::vector<std::pair<uint64_t, int64_t>> seen;
  std::vector<pthread_t> threads;
  static void record(void* context, uint64_t value)
  {
    Ticks* t = static_cast<Ticks*>(context);
    // It reads the loop's clock rather than a fixture's, so the real-clock tests can use it too.
    t->seen.emplace_back(value, t->loop->clock().nowNs());
    t->threads.push_back(pthread_self());
  }
  using Seen = std::vector<std::pair<uint64_t, int64_t>>;
};

class VirtualLoop : public ::testing::Test
{
protected:
  // Adds a timer with its first delay and period in milliseconds, and expects success (0) and a
  // nonzero id.
  CMainLoop::CTimerId add(uint64_t value, int64_t firstMs, int64_t periodMs)
  {
    CMainLoop::CTimerId id = 0;
    EXPECT_EQ(loop.addTimer(id, &Ticks::record, &ticks, value, firstMs * kMs, periodMs * kMs), 0);
    EXPECT_NE(id, 0u);
    return id;
  }

  CVirtualClock clock;
  // Members initialise in declaration order, so the clock exists before the loop built on it, and
  // the loop before the recorder that keeps its address.
  CMainLoop loop{&clock};
  Ticks ticks{&loop};
};

TEST_F(VirtualLoop, RunForStepsFromDeadlineToDeadlineSoEveryTickRunsInOrder)
{
  add(1, 100, 100);
  add(2, 50, 150);
  // Timer 1 is due at 100, 200, 300 and 400 ms, and timer 2 at 50, 200 and 350 ms, which gives the
  // merged order below.
  loop.runFor(400 * kMs);
  EXPECT_EQ(ticks.seen, (Ticks::Seen{{2, 50 * kMs},
                                     {1, 100 * kMs},
                                     {1, 200 * kMs}, // a tie: installation order
                                     {2, 200 * kMs},
                                     {1, 300 * kMs},
                                     {2, 350 * kMs},
                                     {1, 400 * kMs}}));
  for (pthread_t t : ticks.threads)
    EXPECT_TRUE(pthread_equal(t, pthread_self()));
  EXPECT_EQ(clock.nowNs(), 400 * kMs);
}

TEST_F(VirtualLoop, ALateDrainRunsATimerOnceAndKeepsItsPhase)
{
  add(1, 100, 100);
  // At 350 ms timer 1 has missed 100, 200 and 300, yet one drain runs it only once.
  clock.advance(350 * kMs);
  EXPECT_EQ(loop.runPending(), 1);
  clock.advance(40 * kMs); // 390: the next deadline is 400, not 450
  EXPECT_EQ(loop.runPending(), 0);
  clock.advance(10 * kMs);
  // The recorded times are when the drains ran (350 and 400), and the second matches the timer's
  // original phase.
  EXPECT_EQ(loop.runPending(), 1);
  EXPECT_EQ(ticks.seen, (Ticks::Seen{{1, 350 * kMs}, {1, 400 * kMs}}));
}

TEST_F(VirtualLoop, TheDescriptorBecomesReadableWhenTheClockReachesADeadline)
{
  add(1, 100, 100);
  EXPECT_FALSE(readable(loop.getFd()));
  clock.advance(99 * kMs);
  EXPECT_FALSE(readable(loop.getFd()));
  // Readability follows the virtual clock: it starts exactly when the clock reaches 100 ms.
  clock.advance(1 * kMs);
  EXPECT_TRUE(readable(loop.getFd()));
  EXPECT_EQ(loop.runPending(), 1);
  EXPECT_FALSE(readable(loop.getFd()));
}

struct SelfRemover
{
  explicit SelfRemover(CMainLoop* l) : loop(l) {}
  CMainLoop* loop;
  CMainLoop::CTimerId id = 0;
  CMainLoop::CTimerId added = 0;
  int runs = 0;
  int addedRuns = 0;
  static void run(void* context, uint64_t)
  {
    SelfRemover* self = static_cast<SelfRemover*>(context);
    if (++self->runs == 1) { // a timer due at once, added during the drain
      EXPECT_EQ(self->loop->addTimer(self->added, &SelfRemover::other, self, 0, 0, 1000 * kMs), 0);
    }
    // On its third run the timer removes itself from inside its own callback.
    if (self->runs == 3) {
      EXPECT_TRUE(self->loop->removeTimer(self->id));
    }
  }
  // Counts the runs of the timer that run added.
  static void other(void* context, uint64_t) { ++static_cast<SelfRemover*>(context)->addedRuns; }
};

TEST_F(VirtualLoop, RemovedTimersStopAndTimersAddedWhileDrainingWaitForTheNextRound)
{
  SelfRemover r{&loop};
  ASSERT_EQ(loop.addTimer(r.id, &SelfRemover::run, &r, 0, 10 * kMs, 10 * kMs), 0);
  clock.advance(10 * kMs);
  // This first tick adds the other timer, which is due at once but does not run in this drain.
  EXPECT_EQ(loop.runPending(), 1);
  EXPECT_EQ(r.addedRuns, 0);
  // Only the added timer runs here: the self-remover's next deadline, 20 ms, has not been reached.
  EXPECT_EQ(loop.runPending(), 1);
  EXPECT_EQ(r.addedRuns, 1);
  loop.runFor(100 * kMs);
  EXPECT_EQ(r.runs, 3); // removed itself on its third tick
  // Removing an id that is already gone returns false.
  EXPECT_FALSE(loop.removeTimer(r.id));
  EXPECT_EQ(loop.timerCount(), 1);
  EXPECT_TRUE(loop.removeTimer(r.added));
  EXPECT_EQ(loop.timerCount(), 0);
  EXPECT_FALSE(readable(loop.getFd()));
}

TEST_F(VirtualLoop, RefusedTimersAndTimesBeyondTheLongestDelay)
{
  CMainLoop::CTimerId id = 99;
  // A zero period is refused with EINVAL and resets id to 0; the null callback below is refused
  // too.
  EXPECT_EQ(loop.addTimer(id, &Ticks::record, &ticks, 0, 0, 0), EINVAL);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(loop.addTimer(id, nullptr, nullptr, 0, 0, kMs), EINVAL);
  EXPECT_EQ(loop.timerCount(), 0);
  // Periods and delays near the end of the clock saturate instead of wrapping.
  ASSERT_EQ(loop.addTimer(id, &Ticks::record, &ticks, 5, INT64_MAX, INT64_MAX), 0);
  // A first delay of INT64_MAX is clamped to kMaxTimerNs, so the timer becomes due exactly then.
  clock.advance(CMainLoop::kMaxTimerNs - 1);
  EXPECT_EQ(loop.runPending(), 0);
  clock.advance(1);
  EXPECT_EQ(loop.runPending(), 1);
  // The virtual clock saturates at INT64_MAX instead of wrapping.
  clock.advance(INT64_MAX);
  EXPECT_EQ(clock.nowNs(), INT64_MAX);
  // At the clock's end the deadline stays due: once per drain, never a hang.
  EXPECT_EQ(loop.runPending(), 1);
  EXPECT_EQ(loop.runPending(), 1);
}

TEST(MainLoopRealClock, ATimerWakesTheOneDescriptorAndTicksOnTheLoopThread)
{
  CMainLoop loop;
  Ticks ticks{&loop};
  CMainLoop::CTimerId id = 0;
  const int64_t start = loop.clock().nowNs();
  constexpr int64_t kPeriod = 100 * kMs;
  ASSERT_EQ(loop.addTimer(id, &Ticks::record, &ticks, 1, 5 * kMs, kPeriod), 0);
  // The check applies only if under 5 ms has passed, since a slow machine may already be past the
  // deadline.
  const bool atOnce = readable(loop.getFd());
  if (loop.clock().nowNs() - start < 5 * kMs) {
    EXPECT_FALSE(atOnce);
  }
  ASSERT_TRUE(readable(loop.getFd(), 2000)); // bounded, due after 5 ms
  EXPECT_GE(loop.clock().nowNs() - start, 5 * kMs);
  EXPECT_EQ(loop.runPending(), 1);
  ASSERT_EQ(ticks.seen.size(), 1u);
  EXPECT_TRUE(pthread_equal(ticks.threads[0], pthread_self()));
  // Quiet until the next tick is due; a busy machine may already be past it.
  const bool early = readable(loop.getFd());
  if (loop.clock().nowNs() - start < 5 * kMs + kPeriod) {
    EXPECT_FALSE(early);
  }
  // runUntil waits on the same descriptor.
  EXPECT_TRUE(loop.runUntil([](void* c) { return static_cast<Ticks*>(c)->seen.size() >= 3; }, &ticks,
                            int64_t(2000) * kMs));
  EXPECT_TRUE(loop.removeTimer(id));
  // With no timer left, a 20 ms wait sees nothing.
  EXPECT_FALSE(readable(loop.getFd(), 20));
  EXPECT_EQ(loop.runPending(), 0);
  EXPECT_EQ(ticks.seen.size(), 3u);
}

// What an idle editor's loop costs: a drain with nothing to do touches no
// descriptor, a post is one write and one read, and a tick one re-arming;
// the expiry it leaves unread never keeps the descriptor readable.
TEST(MainLoopRealClock, OnlyWhatIsDueTouchesTheDescriptors)
{
  CMainLoop loop;
  Ticks ticks{&loop};
  auto nothing = [](void*, uint64_t) {};
  CMainLoop::CTimerId far = 0;
  // The timer is an hour away, so it keeps something armed but never fires during the test.
  ASSERT_EQ(loop.addTimer(far, nothing, nullptr, 0, 3600 * int64_t(1000) * kMs, kMs), 0);
  uint64_t calls = loop.descriptorCalls();
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(loop.runPending(), 0);
  // Fifty empty drains leave the count unchanged.
  EXPECT_EQ(loop.descriptorCalls(), calls);

  loop.post(&Ticks::record, &ticks, 1);
  loop.post(&Ticks::record, &ticks, 2);
  EXPECT_EQ(loop.runPending(), 2);
  EXPECT_EQ(loop.runPending(), 0);
  // Two posts and one drain add two calls in all.
  EXPECT_EQ(loop.descriptorCalls(), calls + 2);
  EXPECT_FALSE(readable(loop.getFd()));

  CMainLoop::CTimerId id = 0;
  // With an hour's period, the next deadline after this tick is far away.
  ASSERT_EQ(loop.addTimer(id, &Ticks::record, &ticks, 3, 5 * kMs, 3600 * int64_t(1000) * kMs), 0);
  ASSERT_TRUE(readable(loop.getFd(), 2000));
  calls = loop.descriptorCalls();
  EXPECT_EQ(loop.runPending(), 1);
  // The tick costs exactly one call, and the descriptor is still quiet afterwards.
  EXPECT_EQ(loop.descriptorCalls(), calls + 1);
  EXPECT_FALSE(readable(loop.getFd()));
  EXPECT_EQ(loop.runPending(), 0);
  EXPECT_EQ(loop.descriptorCalls(), calls + 1);
  ASSERT_EQ(ticks.seen.size(), 3u);
  EXPECT_EQ(ticks.seen[2].first, 3u);

  // Removing the earliest timer moves the arming to the next one.
  EXPECT_TRUE(loop.removeTimer(id));
  EXPECT_TRUE(loop.removeTimer(far));
  EXPECT_FALSE(readable(loop.getFd(), 20));
}

TEST_F(VirtualLoop, RunOneTakesTheOldestCallThenTheMostOverdueTimer)
{
  // Timer 1 is first due at 30 ms and timer 2 at 20 ms.
  add(1, 30, 100);
  add(2, 20, 100);
  loop.post(&Ticks::record, &ticks, 7);
  loop.post(&Ticks::record, &ticks, 8);
  // Posted calls come before timers, oldest first.
  EXPECT_TRUE(loop.runOne(0));
  EXPECT_TRUE(loop.runOne(0));
  // The earliest deadline is 20 ms, so a 10 ms wait runs nothing and leaves the clock at 0.
  EXPECT_FALSE(loop.runOne(10 * kMs)); // nothing due within the wait
  EXPECT_EQ(clock.nowNs(), 0);
  EXPECT_TRUE(loop.runOne(20 * kMs)); // the clock jumps to the deadline
  EXPECT_EQ(clock.nowNs(), 20 * kMs);
  clock.advance(40 * kMs);
  // At 60 ms only timer 1, due since 30 ms, is due; timer 2's next deadline is 120 ms.
  EXPECT_TRUE(loop.runOne(0));
  EXPECT_EQ(ticks.seen, (Ticks::Seen{{7, 0}, {8, 0}, {2, 20 * kMs}, {1, 60 * kMs}}));
  EXPECT_FALSE(readable(loop.getFd())) << "nothing left that is due";
}

} // namespace

namespace {

struct HookLog
{
  std::vector<int> ran;
};

void hookOne(void* context)
{
  static_cast<HookLog*>(context)->ran.push_back(1);
}

void hookTwo(void* context)
{
  static_cast<HookLog*>(context)->ran.push_back(2);
}

} // namespace

// Close hooks run once when the loop is destroyed, in the order they were added. Removal matches
// both function and context, removing a pair that is not there does nothing, and a null hook never
// runs.
TEST(MainLoopCloseHooks, RunOnceAtDestructionExceptThoseRemoved)
{
  HookLog log;
  HookLog other;
  {
    CVirtualClock clock;
    CMainLoop loop(&clock);
    loop.addCloseHook(&hookTwo, &log);
    loop.addCloseHook(&hookOne, &log);
    loop.addCloseHook(&hookOne, &other);
    loop.removeCloseHook(&hookOne, &other);
    loop.removeCloseHook(&hookTwo, &other); // not there: nothing
    loop.addCloseHook(nullptr, &other);
    EXPECT_EQ(loop.runPending(), 0);
    EXPECT_TRUE(log.ran.empty());
  }
  // The hooks ran in the order they were added: hookTwo, then hookOne.
  EXPECT_EQ(log.ran, (std::vector<int>{2, 1}));
  EXPECT_TRUE(other.ran.empty());
}
