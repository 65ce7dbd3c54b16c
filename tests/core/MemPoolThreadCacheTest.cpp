// The per-thread caches in front of the shared lists: what a thread keeps,
// what it hands on when a cache overflows or the thread ends, and threads
// that find every cache taken. Each case works on a class nothing else in the
// program uses while it runs, with the other threads parked.

#include "Sources/Core/Runtime/MemPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using zan::CMemPool;

namespace {

// 256-byte blocks: a cache keeps up to 8 of them.
constexpr uint64_t kSize = 256;
constexpr uint32_t kLimit = CMemPool::cacheLimit(int(CMemPool::classIndex(kSize)));
static_assert(kLimit == 8, "the cases below count on eight");

std::vector<void*> allocateMany(size_t n)
{
  std::vector<void*> blocks;
  for (size_t i = 0; i < n; ++i)
    blocks.push_back(CMemPool::allocate(kSize));
  return blocks;
}

std::set<void*> asSet(const std::vector<void*>& blocks)
{
  return std::set<void*>(blocks.begin(), blocks.end());
}

// A thread that runs one step at a time when told, so a case can interleave
// two threads' pool calls exactly.
class Stepper
{
public:
  Stepper()
    : mThread([this] { loop(); })
  {
  }
  ~Stepper()
  {
    run(nullptr);
    mThread.join();
  }

  // Runs step on the thread and waits for it; null ends the thread.
  void run(std::function<void()> step)
  {
    std::unique_lock<std::mutex> lock(mMutex);
    mStep = std::move(step);
    mEnd = !mStep;
    mPending = true;
    mChanged.notify_all();
    mChanged.wait(lock, [this] { return !mPending; });
  }

private:
  void loop()
  {
    for (;;) {
      std::function<void()> step;
      {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this] { return mPending; });
        if (mEnd) {
          mPending = false;
          mChanged.notify_all();
          return;
        }
        step = std::move(mStep);
      }
      step();
      std::lock_guard<std::mutex> lock(mMutex);
      mPending = false;
      mChanged.notify_all();
    }
  }

  std::mutex mMutex;
  std::condition_variable mChanged;
  std::function<void()> mStep;
  bool mPending = false;
  bool mEnd = false;
  std::thread mThread;
};

} // namespace

TEST(MemPoolThreadCache, ReleasedBlocksAreCountedFreeWhileCached)
{
  Stepper thread;
  std::vector<void*> blocks;
  uint64_t before = 0, held = 0, after = 0;
  thread.run([&] {
    before = CMemPool::countLiveBlocks();
    blocks = allocateMany(kLimit);
    held = CMemPool::countLiveBlocks();
    for (void* p : blocks)
      CMemPool::free(p);
    after = CMemPool::countLiveBlocks();
  });
  EXPECT_EQ(held, before + kLimit);
  EXPECT_EQ(after, before);
}

// The blocks a thread still caches stay its own; those its cache gave away
// are the next another thread receives, and the first thread gets its own
// back newest first.
TEST(MemPoolThreadCache, AnOverflowingCacheHandsItsOlderBlocksToOtherThreads)
{
  Stepper releaser, taker;
  constexpr size_t kCount = 3 * kLimit;
  std::vector<void*> released;
  releaser.run([&] {
    released = allocateMany(kCount);
    for (void* p : released)
      CMemPool::free(p);
  });
  // A ninth cached block spills the five oldest: at the 9th, 14th, 19th and
  // 24th release. The cache keeps the last four.
  constexpr size_t handedOn = 20, kept = kCount - handedOn;
  std::vector<void*> taken;
  taker.run([&] { taken = allocateMany(handedOn); });
  EXPECT_EQ(asSet(taken), asSet(std::vector<void*>(released.begin(), released.begin() + handedOn)));

  std::vector<void*> back;
  releaser.run([&] { back = allocateMany(kept); });
  std::vector<void*> newestFirst(released.rbegin(), released.rbegin() + kept);
  EXPECT_EQ(back, newestFirst);

  taker.run([&] {
    for (void* p : taken)
      CMemPool::free(p);
  });
  releaser.run([&] {
    for (void* p : back)
      CMemPool::free(p);
  });
}

TEST(MemPoolThreadCache, AThreadsCachedBlocksGoBackToTheSharedListsWhenItEnds)
{
  const uint64_t before = CMemPool::countLiveBlocks();
  std::vector<void*> released;
  std::thread([&] {
    released = allocateMany(kLimit);
    for (void* p : released)
      CMemPool::free(p);
  }).join();
  EXPECT_EQ(CMemPool::countLiveBlocks(), before);

  // Another thread without a cache of its own draws them from the shared list.
  std::vector<void*> taken;
  Stepper taker;
  taker.run([&] { taken = allocateMany(kLimit); });
  EXPECT_EQ(asSet(taken), asSet(released));
  taker.run([&] {
    for (void* p : taken)
      CMemPool::free(p);
  });
}

// More threads at once than there are caches: the ones without a cache work
// on the shared lists, nothing is handed out twice, and nothing is lost.
TEST(MemPoolThreadCache, ThreadsBeyondTheCachesWorkOnTheSharedLists)
{
  constexpr int kThreads = CMemPool::kThreadCaches + 4;
  const uint64_t before = CMemPool::countLiveBlocks();
  std::mutex mutex;
  std::condition_variable allIn;
  int arrived = 0;
  std::vector<std::vector<void*>> held(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread claims a cache (or fails to) by a release before any ends.
      CMemPool::free(CMemPool::allocate(kSize));
      {
        std::unique_lock<std::mutex> lock(mutex);
        ++arrived;
        allIn.notify_all();
        allIn.wait(lock, [&] { return arrived == kThreads; });
      }
      for (int round = 0; round < 20; ++round) {
        std::vector<void*> blocks = allocateMany(kLimit + 3);
        for (void* p : blocks)
          CMemPool::free(p);
      }
      std::lock_guard<std::mutex> lock(mutex);
      held[size_t(t)] = allocateMany(2);
    });
  for (std::thread& t : threads)
    t.join();
  std::set<void*> all;
  size_t count = 0;
  for (const auto& blocks : held) {
    count += blocks.size();
    all.insert(blocks.begin(), blocks.end());
  }
  EXPECT_EQ(all.size(), count) << "a block was handed to two threads";
  EXPECT_EQ(CMemPool::countLiveBlocks(), before + count);
  for (void* p : all)
    CMemPool::free(p);
  EXPECT_EQ(CMemPool::countLiveBlocks(), before);
}
