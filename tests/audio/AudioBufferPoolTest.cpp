#include "Sources/Audio/Graph/AudioBufferPool.h"

#include <gtest/gtest.h>

#include <cstring>

using zan::CAudioBufferPool;

TEST(AudioBufferPool, ListsAndCapacities)
{
  CAudioBufferPool pool;
  struct Case { int32_t bytes; int32_t index; int32_t capacity; };
  for (Case c : {Case{1, 0, 512}, {512, 0, 512}, {513, 1, 1024}, {65536, 127, 65536}, {65537, 128, 66048},
                 {131072, 255, 131072}, {131073, 256, 131073}, {0, 0, 512}}) {
    void* data = pool.alloc(c.bytes);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
    CAudioBufferPool::Header* h = CAudioBufferPool::header(data);
    EXPECT_EQ(h->index, c.index) << c.bytes;
    EXPECT_EQ(h->capacity, c.capacity) << c.bytes;
    EXPECT_EQ(h->refCount, 1u);
    std::memset(data, 0x5A, size_t(h->capacity));
    CAudioBufferPool::release(data);
  }
}

TEST(AudioBufferPool, ReleaseCountsDownThenReusesTheBuffer)
{
  CAudioBufferPool pool;
  void* a = pool.alloc(1000);
  CAudioBufferPool::addRef(a); // three holders share it
  CAudioBufferPool::addRef(a);
  EXPECT_EQ(CAudioBufferPool::header(a)->refCount, 3u);
  CAudioBufferPool::release(a);
  CAudioBufferPool::release(a);
  EXPECT_EQ(CAudioBufferPool::header(a)->refCount, 1u);
  void* other = pool.alloc(1000);
  EXPECT_NE(other, a); // a is still held by the last reader
  CAudioBufferPool::release(a);
  EXPECT_EQ(pool.alloc(600), a); // same list: reused unchanged
  EXPECT_EQ(CAudioBufferPool::header(a)->refCount, 1u);
  CAudioBufferPool::release(a);
  CAudioBufferPool::release(other);
}

TEST(AudioBufferPool, LargeListReusesOnlyWhenBigEnough)
{
  CAudioBufferPool pool;
  void* big = pool.alloc(150000);
  CAudioBufferPool::release(big);
  EXPECT_EQ(pool.alloc(140000), big);
  CAudioBufferPool::release(big);
  void* bigger = pool.alloc(300000);
  EXPECT_EQ(CAudioBufferPool::header(bigger)->capacity, 300000);
  CAudioBufferPool::release(bigger);
  EXPECT_EQ(pool.alloc(250000), bigger);
  CAudioBufferPool::release(bigger);
}

TEST(AudioBufferPool, SuppliedBuffersServeAListOnceItRunsEmpty)
{
  CAudioBufferPool pool;
  EXPECT_EQ(pool.supply(1000, 2), 2);
  EXPECT_EQ(pool.madeCount(1000), 2);
  EXPECT_EQ(pool.madeCount(513), 2) << "the same list";
  EXPECT_EQ(pool.supply(CAudioBufferPool::kListedMax + 1, 1), 0) << "the large list takes no supply";
  EXPECT_EQ(pool.supply(CAudioBufferPool::kListedMax, 1), 1) << "the last listed size does";
  EXPECT_EQ(pool.madeCount(CAudioBufferPool::kListedMax), 1);
  void* a = pool.alloc(1000);
  void* b = pool.alloc(600);
  for (void* data : {a, b}) {
    CAudioBufferPool::Header* h = CAudioBufferPool::header(data);
    EXPECT_EQ(h->index, 1);
    EXPECT_EQ(h->capacity, 1024);
    EXPECT_EQ(h->refCount, 1u);
  }
  EXPECT_EQ(pool.madeCount(1000), 2) << "both were supplied";
  void* c = pool.alloc(1000);
  EXPECT_EQ(pool.madeCount(1000), 3) << "then the system";
  // Released supplied buffers join the pool's own list.
  CAudioBufferPool::release(a);
  EXPECT_EQ(pool.alloc(1000), a);
  for (void* data : {a, b, c})
    CAudioBufferPool::release(data);
}

TEST(AudioBufferPool, RecordsComeFromTheSupplyThenTheSystemAndStayWithThePool)
{
  CAudioBufferPool pool;
  EXPECT_EQ(pool.supplyRecords(2), 2);
  EXPECT_EQ(pool.madeRecordCount(), 2);
  void* a = pool.allocRecord();
  void* b = pool.allocRecord();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(pool.madeRecordCount(), 2) << "both were supplied";
  void* c = pool.allocRecord();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(pool.madeRecordCount(), 3) << "then the system";
  std::memset(c, 0x5A, CAudioBufferPool::kRecordBytes);
  pool.releaseRecord(c);
  EXPECT_EQ(pool.allocRecord(), c) << "a record given back serves the next";
  EXPECT_EQ(pool.madeRecordCount(), 3);
  for (void* record : {a, b, c})
    pool.releaseRecord(record);
}
