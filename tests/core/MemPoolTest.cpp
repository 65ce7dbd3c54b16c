/*
 * Tests the pool's size classes, chunk growth, block layout and fallbacks. The pool marks every
 * block with its class index in the byte just before it, and `classByte` reads that byte back.
 * `LocalClass` builds a private class record, so refills can be counted without touching the
 * global classes in `CMemPool::sClasses`. Sizes above 4080 bytes are large blocks with class byte
 * 255. `sSystemAlloc` is swapped to watch or fail the system allocator, and is always restored
 * before the test goes on.
 */
#include "Sources/Core/Runtime/MemPool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using zan::CMemPool;
using zan::CMemPoolClass;

namespace {

// Works only on pointers the pool handed out, since it reads one byte in front of the block.
uint8_t classByte(const void* p)
{
  return static_cast<const uint8_t*>(p)[-1];
}

// A class record of our own, so chunk growth can be watched without the
// global classes' history getting in the way.
struct LocalClass
{
  CMemPoolClass cls{};
  LocalClass(uint64_t size, int index) { CMemPool::initSizeClass(cls, size, index); }
  // Gives the chunks back to the system, so each case starts from a fresh record.
  ~LocalClass() { CMemPool::freeChunks(cls); }

  // Blocks the next refill carves: the one returned plus those queued.
  uint64_t refillCount()
  {
    // A refill returns one block and queues the rest of its chunk on the free list. Draining that
    // list counts the whole chunk, e.g. 4 for a new class.
    void* first = CMemPool::refill(cls);
    EXPECT_NE(first, nullptr);
    uint64_t n = 1;
    while (void* p = cls.freeList.pop()) {
      EXPECT_EQ(classByte(p), cls.index);
      ++n;
    }
    return n;
  }
};

} // namespace

TEST(MemPool, SizeClassOfRequest)
{
  struct Case { uint64_t request; uint64_t index; };
  // Classes step by 16 bytes: 17 through 32 share class 1, 0 joins 16 in class 0, and 4081 is the
  // first large request.
  for (Case c : {Case{0, 0}, {1, 0}, {16, 0}, {17, 1}, {32, 1}, {33, 2}, {4079, 254}, {4080, 254}, {4081, 255}})
    EXPECT_EQ(CMemPool::classIndex(c.request), c.index) << c.request;

  for (uint64_t n : {0ull, 16ull, 17ull, 100ull, 4080ull}) {
    void* p = CMemPool::allocate(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(classByte(p), CMemPool::classIndex(n));
    EXPECT_GE(CMemPool::blockSize(p), n);
    std::memset(p, 0xAB, CMemPool::blockSize(p));
    CMemPool::free(p);
  }
  void* large = CMemPool::allocate(4081);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(classByte(large), 255);
  // A large block reports the exact size asked for, not a rounded one.
  EXPECT_EQ(CMemPool::blockSize(large), 4081u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % 16, 0u);
  std::memset(large, 0xCD, 4081);
  CMemPool::free(large);
}

TEST(MemPool, SizeClassRecords)
{
  struct Case { int k; uint64_t stride; uint64_t maxCount; };
  // The stride is the block size plus 16 (class 13: 224 + 16 = 240). `maxCount` falls as strides
  // pass 256, 512 and 1024 bytes.
  for (Case c : {Case{0, 32, 512}, {13, 240, 512}, {14, 256, 256}, {29, 496, 256},
                 {30, 512, 64}, {61, 1008, 64}, {62, 1024, 48}, {254, 4096, 48}}) {
    const CMemPoolClass& cls = CMemPool::sClasses[c.k];
    EXPECT_EQ(cls.stride, c.stride) << c.k;
    EXPECT_EQ(cls.maxCount, c.maxCount) << c.k;
    EXPECT_EQ(cls.index, uint32_t(c.k));
  }
}

TEST(MemPool, ChunkGrowthByClassCap)
{
  struct Case { uint64_t size; int index; std::vector<uint64_t> counts; };
  const std::vector<Case> cases = {
    {16, 0, {4, 6, 9, 14, 22, 35, 56, 91, 147, 238, 386, 627, 627}},
    {240, 14, {4, 6, 9, 14, 22, 35, 56, 91, 147, 238, 386, 386}},
    {496, 30, {4, 6, 9, 14, 22, 35, 56, 91, 91}},
    {4080, 254, {4, 6, 9, 14, 22, 35, 56, 56}},
  };
  // Each refill carves more blocks than the one before, until a ceiling that depends on the class.
  // The repeated final count shows growth has stopped.
  for (const Case& c : cases) {
    LocalClass local(c.size, c.index);
    std::vector<uint64_t> seen;
    for (size_t i = 0; i < c.counts.size(); ++i)
      seen.push_back(local.refillCount());
    EXPECT_EQ(seen, c.counts) << "block size " << c.size;
  }
}

TEST(MemPool, FirstChunkHoldsFourBlocksAndTheFifthAllocationMakesSix)
{
  LocalClass local(64, 3);
  void* first = CMemPool::refill(local.cls);
  std::vector<void*> blocks{first};
  for (int i = 0; i < 3; ++i)
    blocks.push_back(local.cls.freeList.pop());
  EXPECT_TRUE(local.cls.freeList.empty());
  // One stride apart: the first block, then the queued ones last-in-first-out.
  EXPECT_EQ(static_cast<char*>(blocks[3]) - static_cast<char*>(blocks[0]), 80);
  // Queued blocks come off in falling address order. The last one popped sits one stride (64 + 16
  // = 80) after the block the refill returned.
  for (size_t i = 2; i < blocks.size(); ++i)
    EXPECT_EQ(static_cast<char*>(blocks[i - 1]) - static_cast<char*>(blocks[i]), 80);
  EXPECT_EQ(local.cls.nextCount, 6u);
  EXPECT_EQ(local.refillCount(), 6u);
}

TEST(MemPool, ReleasedBlocksComeBackLastInFirstOut)
{
  void* a = CMemPool::allocate(3000);
  void* b = CMemPool::allocate(3000);
  ASSERT_NE(a, b);
  CMemPool::free(a);
  CMemPool::free(b);
  // `b` was freed last, so it is handed out first.
  EXPECT_EQ(CMemPool::allocate(3000), b);
  EXPECT_EQ(CMemPool::allocate(3000), a);
  CMemPool::free(a);
  CMemPool::free(b);
}

TEST(MemPool, Reallocation)
{
  auto filled = [](uint64_t n) {
    void* p = CMemPool::allocate(n);
    for (uint64_t i = 0; i < n; ++i)
      static_cast<uint8_t*>(p)[i] = uint8_t(i * 7 + 1);
    return p;
  };
  auto keeps = [](void* p, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i)
      if (static_cast<uint8_t*>(p)[i] != uint8_t(i * 7 + 1))
        return false;
    return true;
  };

  struct Case { uint64_t from; uint64_t to; bool same; uint8_t classAfter; };
  // Only an unchanged size keeps the block. 32 to 20 still moves, though both are class 1. 5000 to
  // 100 lands in class 6, since 100 falls in 97..112.
  for (Case c : {Case{32, 32, true, 1}, {32, 20, false, 1}, {32, 40, false, 2},
                 {5000, 5000, true, 255}, {5000, 100, false, 6}, {100, 6000, false, 255}}) {
    void* p = filled(c.from);
    void* q = CMemPool::reallocate(p, c.to);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q == p, c.same) << c.from << " -> " << c.to;
    EXPECT_EQ(classByte(q), c.classAfter) << c.from << " -> " << c.to;
    EXPECT_TRUE(keeps(q, c.from < c.to ? c.from : c.to)) << c.from << " -> " << c.to;
    CMemPool::free(q);
  }

  // A null pointer makes `reallocate` act as `allocate`.
  void* fresh = CMemPool::reallocate(nullptr, 48);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(classByte(fresh), 2);
  CMemPool::free(fresh);
}

TEST(MemPool, LargeBlockStartFoundForEveryAlignment)
{
  alignas(16) unsigned char buffer[64 + 16];
  // Every start offset within 16 bytes must yield an aligned user pointer, at least 10 bytes past
  // the raw start. `largeBlockStart` must lead back to the raw start. The size above 32 bits
  // checks that the header keeps all 64 bits.
  for (int offset = 0; offset < 16; ++offset) {
    void* raw = buffer + offset;
    void* user = CMemPool::formatLargeBlock(raw, 0x123456789ull);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(user) % 16, 0u) << offset;
    EXPECT_GE(static_cast<unsigned char*>(user), buffer + offset + 10) << offset;
    EXPECT_EQ(classByte(user), 255) << offset;
    EXPECT_EQ(CMemPool::blockSize(user), 0x123456789ull) << offset;
    EXPECT_EQ(CMemPool::largeBlockStart(user), raw) << offset;
  }
}

TEST(MemPool, ZlibCallbacks)
{
  // Zero items still gives a usable class 0 block rather than null.
  void* empty = zan::zlibAlloc(nullptr, 0, 100);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(classByte(empty), 0);
  zan::zlibFree(nullptr, empty);
  zan::zlibFree(nullptr, nullptr);

  // 65536 × 65537 wraps to 65536 in 32 bits; the block must be the full size.
  void* big = zan::zlibAlloc(nullptr, 0x10000u, 0x10001u);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(CMemPool::blockSize(big), 0x100010000ull);
  zan::zlibFree(nullptr, big);
}

namespace {
void* failingAlloc(std::size_t)
{
  return nullptr;
}
} // namespace

TEST(MemPool, SystemAllocatorFailureGivesNull)
{
  // The requested size plus the header would overflow, so the call must fail instead of asking for
  // a wrapped small size.
  EXPECT_EQ(CMemPool::allocateLarge(UINT64_MAX - 10), nullptr);

  auto* saved = CMemPool::sSystemAlloc;
  CMemPool::sSystemAlloc = failingAlloc;
  LocalClass local(128, 7);
  EXPECT_EQ(CMemPool::refill(local.cls), nullptr);
  EXPECT_EQ(CMemPool::allocate(10000), nullptr);
  // A failed refill adds no chunk to the class.
  EXPECT_EQ(local.cls.chunks, nullptr);
  CMemPool::sSystemAlloc = saved;

  // The lock was let go: the next refill works.
  EXPECT_EQ(local.refillCount(), 4u);
}

TEST(MemPool, MixinAllocatesFromThePool)
{
  struct Thing : zan::CZanMemAllocator
  {
    virtual ~Thing() = default;
    char payload[200];
  };
  Thing* t = new Thing;
  // Deriving from `CZanMemAllocator` sends `new` and `delete` through the pool, in the class
  // chosen by the object's size.
  EXPECT_EQ(classByte(t), CMemPool::classIndex(sizeof(Thing)));
  delete t;
}
