#include "Sources/Core/Runtime/MemPool.h"

#include <gtest/gtest.h>

#include <atomic>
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
