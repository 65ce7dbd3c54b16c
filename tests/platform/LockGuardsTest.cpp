#include "Sources/Platform/UnfairLock.h"
#include "Sources/Platform/WakeSignal.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using zan::CUnfairLock;
using zan::CUnfairLockGuard;
using zan::CWakeSignal;

namespace {

// A lost wake-up would leave one side waiting for ever (the test's time-out).
TEST(WakeSignal, KeptBeforeTheWaitAndNeverLostInAPingPong)
{
  CWakeSignal early;
  early.signal();
  early.signal();
  early.wait(); // returns at once: the signals were kept, as one

  constexpr int kRounds = 2000;
  CWakeSignal ping, pong;
  int turns = 0; // handed back and forth, so only one side touches it at a time
  std::thread partner([&] {
    for (int i = 0; i < kRounds; ++i) {
      ping.wait();
      ++turns;
      pong.signal();
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    ping.signal();
    pong.wait();
    ++turns;
  }
  partner.join();
  EXPECT_EQ(turns, 2 * kRounds);
}

TEST(UnfairLockGuard, ExcludesOtherHoldersAndReleasesAtScopeEnd)
{
  CUnfairLock lock;
  long counter = 0; // plain on purpose: the thread sanitizer sees any unguarded access
  constexpr int kThreads = 4;
  constexpr int kIncrements = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kIncrements; ++i) {
        CUnfairLockGuard guard(lock);
        ++counter;
      }
    });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(counter, long(kThreads) * kIncrements);

  {
    CUnfairLockGuard guard(lock);
    EXPECT_FALSE(lock.tryLock());
  }
  ASSERT_TRUE(lock.tryLock());
  {
    CUnfairLockGuard adopted(lock, std::adopt_lock);
  }
  EXPECT_TRUE(lock.tryLock()); // the adopting guard released the lock it took over
  lock.unlock();
}

} // namespace
