#include "Sources/Core/Runtime/MemPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_set>
#include <vector>

using zan::CMemPool;

namespace {

// Every block handed out is entered here; finding it already present means
// the pool gave one block to two owners.
class LiveSet
{
public:
  bool insert(void* p)
  {
    Shard& s = shard(p);
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.blocks.insert(p).second;
  }
  bool erase(void* p)
  {
    Shard& s = shard(p);
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.blocks.erase(p) == 1;
  }

private:
  struct Shard
  {
    std::mutex mutex;
    std::unordered_set<void*> blocks;
  };
  Shard& shard(void* p) { return mShards[(reinterpret_cast<uintptr_t>(p) >> 4) % kShards]; }
  static constexpr size_t kShards = 64;
  Shard mShards[kShards];
};

struct Held
{
  void* p;
  uint64_t size;
  uint64_t stamp;
};

void stamp(const Held& h)
{
  std::memcpy(h.p, &h.stamp, 8);
  std::memcpy(static_cast<char*>(h.p) + h.size - 8, &h.stamp, 8);
}

bool stampIntact(const Held& h)
{
  uint64_t head, tail;
  std::memcpy(&head, h.p, 8);
  std::memcpy(&tail, static_cast<char*>(h.p) + h.size - 8, 8);
  return head == h.stamp && tail == h.stamp;
}

} // namespace

TEST(MemPoolStress, EightThreadsNeverShareABlock)
{
  constexpr int kThreads = 8;
  constexpr int kIterations = 20000;
  LiveSet live;
  std::mutex handOverMutex;
  std::deque<Held> handOver; // blocks freed by a thread other than their allocator
  std::atomic<int> duplicates{0};
  std::atomic<int> overwritten{0};
  std::atomic<int> failures{0};

  auto worker = [&](int id) {
    std::mt19937_64 rng(1234 + id);
    std::vector<Held> mine;
    auto release = [&](const Held& h) {
      if (!stampIntact(h))
        overwritten++;
      if (!live.erase(h.p))
        duplicates++;
      CMemPool::free(h.p);
    };
    for (int i = 0; i < kIterations; ++i) {
      uint64_t choice = rng() % 100;
      if (choice < 50 || mine.empty()) {
        // Mostly small classes, sometimes the largest class or a large block.
        uint64_t size = choice < 5 ? 4081 + rng() % 3000 : 16 + rng() % (choice < 10 ? 4065 : 500);
        void* p = CMemPool::allocate(size);
        if (!p) {
          failures++;
          continue;
        }
        if (!live.insert(p))
          duplicates++;
        Held h{p, size, (uint64_t(id) << 32) | uint64_t(i)};
        stamp(h);
        mine.push_back(h);
      } else if (choice < 80) {
        size_t at = rng() % mine.size();
        release(mine[at]);
        mine[at] = mine.back();
        mine.pop_back();
      } else if (choice < 90) {
        std::lock_guard<std::mutex> guard(handOverMutex);
        handOver.push_back(mine.back());
        mine.pop_back();
      } else {
        Held h{};
        {
          std::lock_guard<std::mutex> guard(handOverMutex);
          if (handOver.empty())
            continue;
          h = handOver.front();
          handOver.pop_front();
        }
        release(h);
      }
    }
    for (const Held& h : mine)
      release(h);
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back(worker, t);
  for (auto& t : threads)
    t.join();
  for (const Held& h : handOver) {
    EXPECT_TRUE(stampIntact(h));
    EXPECT_TRUE(live.erase(h.p));
    CMemPool::free(h.p);
  }

  EXPECT_EQ(duplicates.load(), 0);
  EXPECT_EQ(overwritten.load(), 0);
  EXPECT_EQ(failures.load(), 0);
}

// Two threads drain one class at the same moment: one refills, the other
// polls the free list, and no block reaches both.
TEST(MemPoolStress, ConcurrentRefillOfOneClass)
{
  constexpr int kRounds = 200;
  constexpr int kPerThread = 50;
  for (int round = 0; round < kRounds; ++round) {
    zan::CMemPoolClass cls{};
    CMemPool::initSizeClass(cls, 48, 2);
    std::vector<void*> got[2];
    std::atomic<bool> go{false};
    auto drain = [&](int id) {
      while (!go.load())
        ;
      for (int i = 0; i < kPerThread; ++i) {
        void* p = cls.freeList.pop();
        if (!p)
          p = CMemPool::refill(cls);
        got[id].push_back(p);
      }
    };
    std::thread a(drain, 0), b(drain, 1);
    go = true;
    a.join();
    b.join();
    std::unordered_set<void*> all;
    for (auto& v : got)
      for (void* p : v) {
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(all.insert(p).second) << "block handed out twice in round " << round;
      }
    CMemPool::freeChunks(cls);
  }
}

namespace {

// Calls of the system allocator behind the pool while installed.
std::atomic<int> gSystemCalls{0};
void* countingSystemAlloc(std::size_t n)
{
  gSystemCalls.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n);
}

// Every free block of a class, from the shared list and every thread's
// cache, held until the end of the scope: the class starts out dry.
class DryClass
{
public:
  explicit DryClass(uint64_t bytes) : mK(CMemPool::classIndex(bytes))
  {
    for (;;) {
      void* p = CMemPool::sClasses[mK].freeList.pop();
      if (!p)
        p = CMemPool::takeCached(mK);
      if (!p)
        break;
      mHeld.push_back(p);
    }
  }
  // What the shared list holds now (a refill leaves the rest of its chunk
  // there), held too.
  void takeShared()
  {
    while (void* p = CMemPool::sClasses[mK].freeList.pop())
      mHeld.push_back(p);
  }
  ~DryClass()
  {
    for (void* p : mHeld)
      CMemPool::free(p);
  }
  DryClass(const DryClass&) = delete;
  DryClass& operator=(const DryClass&) = delete;

private:
  uint64_t mK;
  std::vector<void*> mHeld;
};

// A thread that takes two blocks, releases them (into its cache) and then
// waits, alive, until told to end.
class KeepingThread
{
public:
  explicit KeepingThread(uint64_t bytes)
  {
    mThread = std::thread([this, bytes] {
      void* a = CMemPool::allocate(bytes);
      void* b = CMemPool::allocate(bytes);
      CMemPool::free(a);
      CMemPool::free(b);
      std::unique_lock<std::mutex> lock(mMutex);
      mReleased = {a, b};
      mChanged.notify_all();
      mChanged.wait(lock, [this] { return mEnd; });
    });
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mReleased.size() == 2; });
  }
  ~KeepingThread() { end(); }

  void end()
  {
    if (!mThread.joinable())
      return;
    {
      std::lock_guard<std::mutex> guard(mMutex);
      mEnd = true;
    }
    mChanged.notify_all();
    mThread.join();
  }
  std::vector<void*> released() const { return mReleased; }

private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<void*> mReleased;
  bool mEnd = false;
  std::thread mThread;
};

} // namespace

// Blocks another thread released wait in its cache, yet a thread whose
// class ran dry takes them before it asks the system: a release on one
// thread never leaves another (the audio thread) short.
TEST(MemPoolThreadCache, BlocksAnotherThreadKeepsAreTakenBeforeTheSystem)
{
  constexpr uint64_t kBytes = 4000;
  DryClass dry(kBytes);
  KeepingThread keeper(kBytes);
  dry.takeShared();
  const uint64_t live = CMemPool::countLiveBlocks();

  auto* saved = CMemPool::sSystemAlloc;
  gSystemCalls = 0;
  CMemPool::sSystemAlloc = &countingSystemAlloc;
  void* first = CMemPool::allocate(kBytes);
  void* second = CMemPool::allocate(kBytes);
  const int callsForCached = gSystemCalls.load();
  const uint64_t liveWithCached = CMemPool::countLiveBlocks();
  void* third = CMemPool::allocate(kBytes); // the class is dry now
  const int callsAfterThird = gSystemCalls.load();
  CMemPool::sSystemAlloc = saved;

  EXPECT_EQ(callsForCached, 0);
  EXPECT_EQ(callsAfterThird, 1);
  // Cached, the two counted as free.
  EXPECT_EQ(liveWithCached, live + 2);
  const std::unordered_set<void*> taken{first, second};
  const std::vector<void*> released = keeper.released();
  EXPECT_EQ(taken, std::unordered_set<void*>(released.begin(), released.end()));
  EXPECT_EQ(taken.count(third), 0u);
  for (void* p : {first, second, third})
    CMemPool::free(p);
}

// A thread that ends hands its cached blocks to the shared list, and its
// cache to the next thread: more threads than caches, one after another,
// each get one.
TEST(MemPoolThreadCache, EndingThreadsHandBlocksAndCachesOn)
{
  constexpr uint64_t kBytes = 3900;
  DryClass dry(kBytes);
  std::vector<void*> released;
  {
    KeepingThread keeper(kBytes);
    released = keeper.released();
  }
  // On the shared list (beside the rest of the chunk the thread's refill
  // left there), none in a cache.
  std::unordered_set<void*> listed;
  while (void* p = CMemPool::sClasses[CMemPool::classIndex(kBytes)].freeList.pop())
    listed.insert(p);
  for (void* p : released)
    EXPECT_EQ(listed.count(p), 1u);
  EXPECT_EQ(CMemPool::takeCached(CMemPool::classIndex(kBytes)), nullptr);
  for (void* p : listed)
    CMemPool::free(p);

  int withoutCache = 0;
  for (int t = 0; t < CMemPool::kThreadCaches + 8; ++t)
    std::thread([&] {
      CMemPool::free(CMemPool::allocate(64));
      if (!CMemPool::threadCache())
        ++withoutCache;
    }).join();
  EXPECT_EQ(withoutCache, 0);
}

// Owners allocate and release one class from their caches while thieves
// empty those caches: no block ever has two holders.
TEST(MemPoolThreadCache, ThievesAndOwnersNeverShareABlock)
{
  constexpr uint64_t kBytes = 200;
  constexpr int kOwners = 4;
  constexpr int kThieves = 2;
  constexpr int kRounds = 20000;
  LiveSet live;
  std::atomic<int> duplicates{0};
  std::atomic<int> overwritten{0};
  std::atomic<bool> ownersDone{false};
  auto take = [&](void* p, uint64_t stampValue, std::vector<Held>& into) {
    if (!p)
      return;
    if (!live.insert(p))
      duplicates++;
    Held h{p, kBytes, stampValue};
    stamp(h);
    into.push_back(h);
  };
  auto give = [&](const Held& h) {
    if (!stampIntact(h))
      overwritten++;
    if (!live.erase(h.p))
      duplicates++;
    CMemPool::free(h.p);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kOwners; ++t)
    threads.emplace_back([&, t] {
      std::vector<Held> mine;
      for (int i = 0; i < kRounds; ++i) {
        const int n = 1 + i % 3;
        for (int j = 0; j < n; ++j)
          take(CMemPool::allocate(kBytes), (uint64_t(t) << 32) | uint64_t(i * 4 + j), mine);
        for (const Held& h : mine)
          give(h);
        mine.clear();
      }
    });
  for (int t = 0; t < kThieves; ++t)
    threads.emplace_back([&, t] {
      std::vector<Held> stolen;
      for (uint64_t i = 0; !ownersDone.load(std::memory_order_relaxed); ++i) {
        take(CMemPool::takeCached(CMemPool::classIndex(kBytes)), (uint64_t(100 + t) << 32) | i, stolen);
        if (stolen.size() >= 4) {
          for (const Held& h : stolen)
            give(h);
          stolen.clear();
        }
      }
      for (const Held& h : stolen)
        give(h);
    });
  for (int t = 0; t < kOwners; ++t)
    threads[size_t(t)].join();
  ownersDone = true;
  for (size_t t = kOwners; t < threads.size(); ++t)
    threads[t].join();
  EXPECT_EQ(duplicates.load(), 0);
  EXPECT_EQ(overwritten.load(), 0);
}
