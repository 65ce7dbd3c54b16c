#include "Sources/Audio/Graph/AudioBufferPool.h"

#include <gtest/gtest.h>

#include <cstring>

using zan::CAudioBufferPool;

TEST(AudioBufferPool, ListsAndCapacities)
{
  CAudioBufferPool pool;
  struct Case { int32_t bytes; int32_t index; int32_t capacity; };
  for (Case c : {Case{1, 0, 512}, {512, 0, 512}, {513, 1, 1024}, {65536, 127, 65536}, {65537, 128, 65537}, {0, 0, 512}}) {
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
  void* big = pool.alloc(100000);
  CAudioBufferPool::release(big);
  EXPECT_EQ(pool.alloc(90000), big);
  CAudioBufferPool::release(big);
  void* bigger = pool.alloc(200000);
  EXPECT_EQ(CAudioBufferPool::header(bigger)->capacity, 200000);
  CAudioBufferPool::release(bigger);
  EXPECT_EQ(pool.alloc(150000), bigger);
  CAudioBufferPool::release(bigger);
}
