/*
 * Tests that a main loop queues calls posted from any thread and runs them only when its own
 * thread drains the queue, in posting order, and that its one descriptor is readable exactly while
 * something is queued. Calls posted during a drain wait for the next drain. runUntil wakes for
 * posts from other threads. With a virtual clock, runFor and runUntil move time instead of
 * waiting. A loop can be bound to another thread, and destroying it discards calls that never ran.
 */
#include "Sources/Platform/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <poll.h>
#include <thread>
#include <vector>

using zan::CMainLoop;
using zan::CVirtualClock;

namespace {

// A zero timeout makes poll report only whether fd is readable right now, without blocking.
bool readable(int fd)
{
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

// Callback context that stores each value and the thread it ran on, so tests can check both the
// order and that calls ran on the loop thread.
struct Log
{
  std::vector<uint64_t> values;
  std::vector<pthread_t> threads;
  static void record(void* context, uint64_t value)
  {
    Log* log = static_cast<Log*>(context);
    log->values.push_back(value);
    log->threads.push_back(pthread_self());
  }
};

TEST(MainLoop, PostedCallsRunInOrderOnTheLoopThreadAndTheDescriptorFollowsTheQueue)
{
  CMainLoop loop;
  ASSERT_TRUE(loop.isValid());
  EXPECT_EQ(CMainLoop::current(), &loop);
  EXPECT_TRUE(loop.isLoopThread());
  Log log;
  EXPECT_FALSE(readable(loop.getFd()));
  // The worker is not the loop thread, so current() is null there and its posts only queue.
  std::thread worker([&] {
    EXPECT_EQ(CMainLoop::current(), nullptr);
    EXPECT_FALSE(loop.isLoopThread());
    for (uint64_t i = 1; i <= 3; ++i)
      EXPECT_TRUE(loop.post(&Log::record, &log, i));
  });
  worker.join();
  EXPECT_TRUE(readable(loop.getFd()));
  EXPECT_TRUE(log.values.empty()); // nothing runs until the loop drains
  // runPending returns how many calls it ran.
  EXPECT_EQ(loop.runPending(), 3);
  EXPECT_EQ(log.values, (std::vector<uint64_t>{1, 2, 3}));
  for (pthread_t t : log.threads)
    EXPECT_TRUE(pthread_equal(t, pthread_self()));
  EXPECT_FALSE(readable(loop.getFd()));
  EXPECT_EQ(loop.runPending(), 0);
}

struct Reposter
{
  CMainLoop* loop;
  int runs = 0;
  static void run(void* context, uint64_t)
  {
    Reposter* self = static_cast<Reposter*>(context);
    // Each run posts itself again until the third run, so each drain runs exactly one call: the
    // post made during a drain waits for the next one.
    if (++self->runs < 3)
      self->loop->post(&Reposter::run, self, 0);
  }
};

TEST(MainLoop, CallsPostedWhileDrainingWaitForTheNextRound)
{
  CMainLoop loop;
  Reposter r{&loop};
  loop.post(&Reposter::run, &r, 0);
  EXPECT_EQ(loop.runPending(), 1);
  EXPECT_EQ(r.runs, 1);
  EXPECT_TRUE(readable(loop.getFd()));
  EXPECT_EQ(loop.runPending(), 1);
  EXPECT_EQ(loop.runPending(), 1);
  // The third run did not post again, so the fourth drain finds nothing.
  EXPECT_EQ(loop.runPending(), 0);
  EXPECT_EQ(r.runs, 3);
}

TEST(MainLoop, RunUntilWakesForCallsFromOtherThreads)
{
  CMainLoop loop;
  std::atomic<int> seen{0};
  auto count = [](void* context, uint64_t value) { static_cast<std::atomic<int>*>(context)->fetch_add(int(value)); };
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i)
      loop.post(count, &seen, 1);
  });
  // Timeouts are in nanoseconds: 20 s here, 2 ms below.
  const bool done = loop.runUntil([](void* c) { return static_cast<std::atomic<int>*>(c)->load() == 100; }, &seen,
                                  int64_t(20) * 1000000000);
  worker.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(seen.load(), 100);
  // Nothing comes: a short real wait ends with false.
  EXPECT_FALSE(loop.runUntil([](void*) { return false; }, nullptr, 2000000));
}

// Drains read the eventfd only when a post wrote it: posts racing drains
// from another thread must neither hide a call nor leave the descriptor
// readable with nothing queued (a host would then spin on it).
TEST(MainLoop, PostsRacingDrainsLeaveTheDescriptorQuietOnceAllRan)
{
  CMainLoop loop;
  constexpr int kPosts = 20000;
  std::atomic<int> seen{0};
  auto count = [](void* context, uint64_t) { static_cast<std::atomic<int>*>(context)->fetch_add(1); };
  std::thread worker([&] {
    for (int i = 0; i < kPosts; ++i)
      loop.post(count, &seen, 0);
  });
  // Drains on this thread race the worker's posts until every call has run.
  while (seen.load() < kPosts)
    loop.runPending();
  worker.join();
  EXPECT_EQ(loop.runPending(), 0);
  EXPECT_FALSE(readable(loop.getFd()));
  EXPECT_TRUE(loop.post(count, &seen, 0));
  EXPECT_TRUE(readable(loop.getFd()));
  EXPECT_EQ(loop.runPending(), 1);
  EXPECT_FALSE(readable(loop.getFd()));
}

TEST(MainLoop, AVirtualClockNeverWaitsAndMovesOnlyByTheLoop)
{
  CVirtualClock clock;
  CMainLoop loop(&clock);
  Log log;
  loop.post(&Log::record, &log, 7);
  // On a virtual clock runFor returns at once, with the clock moved by the full hour.
  loop.runFor(int64_t(3600) * 1000000000); // an hour, at once
  EXPECT_EQ(log.values, (std::vector<uint64_t>{7}));
  EXPECT_EQ(clock.nowNs(), int64_t(3600) * 1000000000);
  EXPECT_FALSE(loop.runUntil([](void*) { return false; }, nullptr, 5));
  EXPECT_EQ(clock.nowNs(), int64_t(3600) * 1000000000 + 5);
}

TEST(MainLoop, ALoopCanBeHandedToAnotherThreadAndDropsWhatIsLeftWhenDestroyed)
{
  Log log;
  {
    CMainLoop loop;
    loop.post(&Log::record, &log, 1);
    std::thread host([&] {
      // Binding moves loop ownership to the host thread, so after the join the main thread is no
      // longer the loop thread.
      loop.bindToCurrentThread();
      EXPECT_TRUE(loop.isLoopThread());
      EXPECT_EQ(CMainLoop::current(), &loop);
    });
    host.join();
    EXPECT_FALSE(loop.isLoopThread());
  }
  // The queued call never ran: destroying the loop discarded it.
  EXPECT_TRUE(log.values.empty());
}

} // namespace
