#pragma once
// The other thread of the real-time cases: it makes changes while the test's
// thread plays the audio thread. Every loop on either side ends by a count or
// by a deadline that fails the test, never by the other thread's speed: on a
// loaded machine either thread may be starved for seconds.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace zantest {

// A wall-clock bound for a wait on another thread.
class RealtimeDeadline
{
public:
  explicit RealtimeDeadline(std::chrono::seconds within) : mEnd(std::chrono::steady_clock::now() + within) {}
  bool passed() const { return std::chrono::steady_clock::now() >= mEnd; }

private:
  std::chrono::steady_clock::time_point mEnd;
};

// Long enough for a starved thread on a loaded two-core machine, short of
// the test command's time-out.
constexpr std::chrono::seconds kRealtimeWaitBound{60};

// Calls change(i) for i = 1 to maxChanges on a thread of its own, until
// stop(), yielding after each unless flatOut (a yield on a shared core can
// cost a whole time slice of the other thread per change). change returns false when it has nothing to
// change yet (say, it waits for the next block): it is asked again after a
// yield, for at most kRealtimeWaitBound per change, past which the test
// fails. The destructor stops and joins, so a failed assertion may leave the
// test.
class RealtimeProducer
{
public:
  RealtimeProducer(int maxChanges, std::function<bool(int)> change, bool flatOut = false)
      : mChange(std::move(change)), mFlatOut(flatOut), mThread([this, maxChanges] { run(maxChanges); })
  {
  }
  ~RealtimeProducer() { stop(); }
  RealtimeProducer(const RealtimeProducer&) = delete;
  RealtimeProducer& operator=(const RealtimeProducer&) = delete;

  // The changes made so far.
  int produced() const { return mProduced.load(std::memory_order_acquire); }
  // It made its last change, or gave up.
  bool ended() const { return mEnded.load(std::memory_order_acquire); }

  void stop()
  {
    mStop.store(true, std::memory_order_relaxed);
    if (mThread.joinable())
      mThread.join();
  }

  // Calls step() until the producer made count changes in all; past the
  // deadline (or when the producer ended first) fails the test with what
  // and returns false.
  [[nodiscard]] bool stepUntilProduced(int count, const std::function<void()>& step, const char* what)
  {
    const RealtimeDeadline deadline(kRealtimeWaitBound);
    while (produced() < count) {
      if (ended() && produced() < count) {
        ADD_FAILURE() << what << ": the producer ended after " << produced() << " of " << count << " changes";
        return false;
      }
      if (deadline.passed()) {
        ADD_FAILURE() << what << ": the producer made " << produced() << " of " << count << " changes in "
                      << kRealtimeWaitBound.count() << " s";
        return false;
      }
      step();
    }
    return true;
  }

private:
  void run(int maxChanges)
  {
    RealtimeDeadline deadline(kRealtimeWaitBound);
    for (int i = 1; i <= maxChanges && !mStop.load(std::memory_order_relaxed);) {
      if (mChange(i)) {
        mProduced.store(i, std::memory_order_release);
        ++i;
        deadline = RealtimeDeadline(kRealtimeWaitBound);
        if (mFlatOut)
          continue;
      } else if (deadline.passed()) {
        ADD_FAILURE() << "the producer waited for its next change for " << kRealtimeWaitBound.count() << " s";
        break;
      }
      std::this_thread::yield();
    }
    mEnded.store(true, std::memory_order_release);
  }

  std::function<bool(int)> mChange;
  bool mFlatOut;
  std::atomic<bool> mStop{false};
  std::atomic<bool> mEnded{false};
  std::atomic<int> mProduced{0};
  std::thread mThread;
};

} // namespace zantest
