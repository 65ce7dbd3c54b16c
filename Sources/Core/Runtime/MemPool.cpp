#include "Sources/Core/Runtime/MemPool.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace zan {

CMemPoolClass CMemPool::sClasses[CMemPool::kClassCount];
void* (*CMemPool::sSystemAlloc)(std::size_t) = &::malloc;
pthread_key_t CMemPool::sCacheKey;
std::atomic<bool> CMemPool::sCacheKeyMade{false};

namespace {

constexpr uint64_t kChunkOverhead = 24;
// Byte 8 of a chunk holds its position in the class's chunk sequence (capped
// at 255, long after the sizes stop growing); the first block's class byte
// lies at offset 9 or later whatever the chunk's alignment.
constexpr uint64_t kChunkOrdinalOffset = 8;

// Blocks in the chunk at that position: the sizes refill steps through.
uint64_t chunkBlocks(const CMemPoolClass& cls, uint8_t ordinal)
{
  uint64_t count = 4;
  for (uint8_t i = 0; i < ordinal && count < cls.maxCount; ++i)
    count += (count * 10) / 16;
  return count;
}
constexpr uint64_t kLargeOverhead = 25;

inline char* alignDown16(char* p)
{
  return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(15));
}

bool gSetUp = false;
constexpr pthread_key_t kFirstLevelKeys = 32;

// Static, so that claiming one takes nothing from the system (the audio
// thread's first release may come late), and zero, so that the pages of
// caches no thread claims stay untouched.
CMemPoolThreadCache gThreadCaches[CMemPool::kThreadCaches];
// Caches ever claimed: the first this many are the ones worth searching.
std::atomic<uint32_t> gCachesUsed{0};

// The pool comes up before every other initialiser of whatever links it, so
// its teardown, registered here, runs after theirs.
__attribute__((constructor(101))) void setupPoolFirst()
{
  CMemPool::setup();
}

} // namespace

void CMemPool::setup()
{
  if (gSetUp)
    return;
  gSetUp = true;
  for (CMemPoolClass& cls : sClasses) {
    cls.lock.clear();
    cls.chunks = nullptr;
    cls.freeList.clear();
  }
  for (int k = 0; k < kClassCount; ++k)
    initSizeClass(sClasses[k], uint64_t(k + 1) * 16, k);
  // Without a key every thread works on the shared lists. The C library
  // keeps the values of its first 32 keys in the thread itself; a later key
  // takes memory at a thread's first set, which the audio thread must not.
  bool made = pthread_key_create(&sCacheKey, &releaseThreadCache) == 0;
  if (made && sCacheKey >= kFirstLevelKeys) {
    pthread_key_delete(sCacheKey);
    made = false;
  }
  sCacheKeyMade.store(made, std::memory_order_release);
  std::atexit(&CMemPool::teardownAtExit);
}

void CMemPool::teardownAtExit()
{
  // Threads still running lose their caches (no exit of theirs may call into
  // a pool that is gone, or a module that was unloaded): what the caches
  // held goes with the chunks.
  if (sCacheKeyMade.exchange(false))
    pthread_key_delete(sCacheKey);
  for (CMemPoolThreadCache& cache : gThreadCaches)
    for (auto& pair : cache.slots)
      for (std::atomic<void*>& slot : pair)
        slot.store(nullptr, std::memory_order_relaxed);
  for (int k = kClassCount - 1; k >= 0; --k)
    freeChunks(sClasses[k]);
}

CMemPoolThreadCache* CMemPool::claimThreadCache()
{
  if (!sCacheKeyMade.load(std::memory_order_acquire))
    return nullptr;
  for (uint32_t i = 0; i < uint32_t(kThreadCaches); ++i) {
    CMemPoolThreadCache& cache = gThreadCaches[i];
    if (cache.claimed.load(std::memory_order_relaxed) != 0 ||
        cache.claimed.exchange(1, std::memory_order_acquire) != 0)
      continue;
    if (pthread_setspecific(sCacheKey, &cache) != 0) {
      cache.claimed.store(0, std::memory_order_release);
      return nullptr;
    }
    uint32_t used = gCachesUsed.load(std::memory_order_relaxed);
    while (used < i + 1 && !gCachesUsed.compare_exchange_weak(used, i + 1, std::memory_order_release))
      ;
    return &cache;
  }
  return nullptr;
}

void CMemPool::releaseThreadCache(void* p)
{
  auto* cache = static_cast<CMemPoolThreadCache*>(p);
  for (uint64_t k = 0; k < uint64_t(kClassCount); ++k)
    while (void* block = cache->take(k))
      sClasses[k].freeList.push(block); // still poisoned past the link
  cache->claimed.store(0, std::memory_order_release);
}

void* CMemPool::takeCached(uint64_t k)
{
  const uint32_t used = gCachesUsed.load(std::memory_order_acquire);
  for (uint32_t i = 0; i < used; ++i)
    if (void* p = gThreadCaches[i].take(k)) {
      unpoison(p, (k + 1) * 16);
      return p;
    }
  return nullptr;
}

void* CMemPool::allocateSlow(uint64_t k)
{
  if (void* p = takeCached(k))
    return p;
  return refill(sClasses[k]);
}

void CMemPool::initSizeClass(CMemPoolClass& cls, uint64_t size, int32_t index)
{
  cls.index = uint32_t(index);
  cls.nextCount = 4;
  cls.stride = (size <= 16 ? 16 : (size & ~uint64_t(15))) + 16;
  if (cls.stride < 256)
    cls.maxCount = 512;
  else if (cls.stride < 512)
    cls.maxCount = 256;
  else if (cls.stride < 1024)
    cls.maxCount = 64;
  else
    cls.maxCount = 48;
}

void CMemPool::freeChunks(CMemPoolClass& cls)
{
  void* chunk = cls.chunks;
  while (chunk) {
    void* previous = *static_cast<void**>(chunk);
    std::free(chunk);
    chunk = previous;
  }
  cls.chunks = nullptr;
  cls.freeList.clear();
}

void* CMemPool::refill(CMemPoolClass& cls)
{
  unsigned spins = 0;
  while (!cls.lock.tryLock()) {
    if (void* p = cls.freeList.pop()) {
      unpoison(p, cls.stride - 16);
      return p;
    }
    backOff(spins);
  }
  CUnfairLockGuard lock(cls.lock, std::adopt_lock);

  uint64_t count = cls.nextCount;
  char* chunk = static_cast<char*>(sSystemAlloc(cls.stride * count + kChunkOverhead));
  if (!chunk)
    return nullptr;
  const char* previous = static_cast<const char*>(cls.chunks);
  const uint8_t ordinal = previous ? uint8_t(previous[kChunkOrdinalOffset]) : 0;
  chunk[kChunkOrdinalOffset] = char(previous && ordinal < 255 ? ordinal + 1 : ordinal);
  *reinterpret_cast<void**>(chunk) = cls.chunks;
  cls.chunks = chunk;

  const uint8_t k = uint8_t(cls.index);
  char* first = alignDown16(chunk + kChunkOverhead + 1);
  first[-1] = char(k);
  char* block = first;
  for (uint64_t i = 1; i < count; ++i) {
    block += cls.stride;
    block[-1] = char(k);
    poisonFree(block, cls.stride - 16);
    cls.freeList.push(block);
  }

  if (cls.nextCount < cls.maxCount)
    cls.nextCount += (cls.nextCount * 10) / 16;
  return first;
}

uint64_t CMemPool::countLiveBlocks()
{
  uint64_t live = 0;
  for (CMemPoolClass& cls : sClasses) {
    for (char* chunk = static_cast<char*>(cls.chunks); chunk; chunk = *reinterpret_cast<char**>(chunk)) {
      live += chunkBlocks(cls, uint8_t(chunk[kChunkOrdinalOffset]));
    }
    live -= cls.freeList.countQuiescent();
  }
  const uint32_t used = gCachesUsed.load(std::memory_order_acquire);
  for (uint32_t i = 0; i < used; ++i)
    for (const auto& pair : gThreadCaches[i].slots)
      for (const std::atomic<void*>& slot : pair)
        live -= slot.load(std::memory_order_relaxed) ? 1 : 0;
  return live;
}

void* CMemPool::formatLargeBlock(void* raw, uint64_t n)
{
  unsigned char* bytes = static_cast<unsigned char*>(raw);
  for (int i = 0; i < 16; ++i)
    bytes[i] = static_cast<unsigned char>(i);
  char* user = alignDown16(static_cast<char*>(raw) + kLargeOverhead);
  std::memcpy(user - 9, &n, sizeof n);
  user[-1] = char(kLargeMarker);
  return user;
}

void* CMemPool::largeBlockStart(void* user)
{
  unsigned char* u = static_cast<unsigned char*>(user);
  return u - 10 - u[-10];
}

void* CMemPool::allocateLarge(uint64_t n)
{
  if (n > UINT64_MAX - kLargeOverhead)
    return nullptr;
  void* raw = sSystemAlloc(n + kLargeOverhead);
  if (!raw)
    return nullptr;
  return formatLargeBlock(raw, n);
}

void CMemPool::releaseLarge(void* p)
{
  std::free(largeBlockStart(p));
}

uint64_t CMemPool::blockSize(const void* p)
{
  const unsigned char* u = static_cast<const unsigned char*>(p);
  if (u[-1] == kLargeMarker) {
    uint64_t n;
    std::memcpy(&n, u - 9, sizeof n);
    return n;
  }
  return (uint64_t(u[-1]) + 1) * 16;
}

void* CMemPool::reallocate(void* p, uint64_t n)
{
  if (!p)
    return allocate(n);
  uint64_t usable = blockSize(p);
  if (usable == n)
    return p;
  void* moved = allocate(n);
  if (!moved)
    return nullptr; // p stays valid, as with realloc
  std::memcpy(moved, p, usable < n ? usable : n);
  free(p);
  return moved;
}

void* zlibAlloc(void*, unsigned items, unsigned size)
{
  // 64-bit product: a 32-bit one wraps and hands zlib a block too small.
  return CMemPool::allocate(uint64_t(items) * uint64_t(size));
}

void zlibFree(void*, void* p)
{
  if (p)
    CMemPool::free(p);
}

void CMemPool::abortOutOfMemory()
{
  std::abort(); // nothing in the framework throws; running out is fatal
}

void* CZanMemAllocator::operator new(std::size_t n)
{
  return CMemPool::allocateOrAbort(n);
}

void CZanMemAllocator::operator delete(void* p) noexcept
{
  if (p)
    CMemPool::free(p);
}

} // namespace zan
