#pragma once
// Process-wide small-block allocator: 255 size classes of 16 … 4080 bytes with
// lock-free free lists; larger blocks come from the system with a marker byte.
// In front of the shared lists each thread keeps the last two blocks of each
// class it released, so a thread that allocates what it released touches no
// line another thread writes. Those blocks stay within every thread's reach:
// before a class goes to the system, allocate takes them from the caches.

#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Platform/AtomicLifo.h"
#include "Sources/Platform/UnfairLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZAN_POOL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAN_POOL_POISON 1
#endif
#endif

#ifdef ZAN_POOL_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace zan {

struct CMemPoolClass
{
  CUnfairLock lock{"memory pool refill spin lock"}; // taken only by refill
  uint64_t maxCount;      // chunk growth stops at this block count
  uint64_t stride;        // usable size + 16
  uint64_t nextCount;     // blocks in the next chunk
  void* chunks;           // newest chunk; chunks link through their first 8 bytes
  CAtomicLifo freeList;
  uint32_t index;
};

// One thread's cache: per class two slots of blocks it released. Only the
// owning thread fills a slot (it stores only into an empty one); any thread
// may empty one with an exchange, so a block is taken by exactly one.
struct alignas(64) CMemPoolThreadCache
{
  static constexpr int kClasses = 255;
  static constexpr int kSlots = 2;

  // Any thread: the newest block of the class, or null.
  void* take(uint64_t k)
  {
    for (int i = kSlots - 1; i >= 0; --i) {
      std::atomic<void*>& slot = slots[k][i];
      if (slot.load(std::memory_order_relaxed))
        if (void* p = slot.exchange(nullptr, std::memory_order_acquire))
          return p;
    }
    return nullptr;
  }
  // Owner: false when both slots are full.
  bool put(uint64_t k, void* p)
  {
    for (std::atomic<void*>& slot : slots[k])
      if (!slot.load(std::memory_order_relaxed)) {
        slot.store(p, std::memory_order_release);
        return true;
      }
    return false;
  }

  std::atomic<void*> slots[kClasses][kSlots];
  std::atomic<uint32_t> claimed;
};

class CMemPool
{
public:
  static constexpr int kClassCount = 255;
  static constexpr uint64_t kMaxClassSize = 4080;
  static constexpr uint8_t kLargeMarker = 255;

  static CMemPoolClass sClasses[kClassCount];

  // The system allocator behind chunks and large blocks; replaceable so that
  // running out of memory can be exercised.
  static void* (*sSystemAlloc)(std::size_t);

  static_assert(CMemPoolThreadCache::kClasses == kClassCount, "a thread cache has slots for every class");
  static constexpr int kThreadCaches = 64;

  static constexpr uint64_t classIndex(uint64_t n) { return n == 0 ? 0 : (n + 15) / 16 - 1; }

  // Null only when the system allocator fails (or n is beyond any allocation).
  static void* allocate(uint64_t n)
  {
    uint64_t k = classIndex(n);
    if (k >= kClassCount)
      return allocateLarge(n);
    void* p = nullptr;
    if (CMemPoolThreadCache* cache = threadCache())
      p = cache->take(k);
    if (!p)
      p = sClasses[k].freeList.pop();
    if (!p)
      return allocateSlow(k);
    unpoison(p, (k + 1) * 16);
    return p;
  }

  static void free(void* p)
  {
    uint8_t k = static_cast<uint8_t*>(p)[-1];
    if (k == kLargeMarker) {
      releaseLarge(p);
      return;
    }
    poisonFree(p, (uint64_t(k) + 1) * 16);
    CMemPoolThreadCache* cache = threadCache();
    if (!cache)
      cache = claimThreadCache();
    if (cache && cache->put(k, p))
      return;
    sClasses[k].freeList.push(p);
  }

  // A block of class k taken from some thread's cache, ready for use as
  // allocate hands blocks out, or null.
  static void* takeCached(uint64_t k);

  // Containers and strings have no failure path: running out of memory
  // there is fatal, as in the allocator mixin.
  static void* allocateOrAbort(uint64_t n)
  {
    void* p = allocate(n);
    if (!p)
      abortOutOfMemory();
    return p;
  }
  static void* reallocateOrAbort(void* p, uint64_t n)
  {
    void* moved = reallocate(p, n);
    if (!moved)
      abortOutOfMemory();
    return moved;
  }
  [[noreturn]] static void abortOutOfMemory();

  static void* refill(CMemPoolClass& cls);
  static void* allocateLarge(uint64_t n);

  // The calling thread's cache: null before its first release, and for a
  // thread that found every cache claimed (it works on the shared lists).
  static CMemPoolThreadCache* threadCache()
  {
    if (!sCacheKeyMade.load(std::memory_order_relaxed))
      return nullptr;
    return static_cast<CMemPoolThreadCache*>(pthread_getspecific(sCacheKey));
  }
  static void* reallocate(void* p, uint64_t n);

  // Blocks of the size classes handed out and not yet released; only while
  // no other thread uses the pool (tests counting what a subsystem frees).
  static uint64_t countLiveBlocks();

  // Usable bytes of a block the pool handed out.
  static uint64_t blockSize(const void* p);

  static void initSizeClass(CMemPoolClass& cls, uint64_t size, int32_t index);
  static void freeChunks(CMemPoolClass& cls);

  // Clears and initialises every class and registers the teardown at exit;
  // later calls do nothing. Runs before any other initialiser of the module.
  static void setup();

  // Large-block layout, separate from the system allocator so that every
  // alignment of the raw block can be checked.
  static void* formatLargeBlock(void* raw, uint64_t n);
  static void* largeBlockStart(void* user);

private:
  static void releaseLarge(void* p);
  // The shared list was empty: a block from a thread's cache, else a refill.
  static void* allocateSlow(uint64_t k);
  static CMemPoolThreadCache* claimThreadCache();
  // At a thread's exit: its cached blocks back onto the shared lists.
  static void releaseThreadCache(void* cache);
  static void teardownAtExit();

  static pthread_key_t sCacheKey;
  static std::atomic<bool> sCacheKeyMade;

  static void unpoison(void* p, uint64_t size)
  {
#ifdef ZAN_POOL_POISON
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
  }

  // Everything but the link is off limits while the block is free.
  static void poisonFree(void* p, uint64_t size)
  {
#ifdef ZAN_POOL_POISON
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(p) + 8, size - 8);
#else
    (void)p;
    (void)size;
#endif
  }
};

// Allocation callbacks handed to zlib.
void* zlibAlloc(void* opaque, unsigned items, unsigned size);
void zlibFree(void* opaque, void* p);

// Mixin giving a class the pool's allocation and release.
class CZanMemAllocator : public CCheckedObject
{
public:
  static void* operator new(std::size_t n);
  static void operator delete(void* p) noexcept;
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}
};

} // namespace zan
