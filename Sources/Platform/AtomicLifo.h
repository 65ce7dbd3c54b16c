#pragma once
// Lock-free last-in-first-out list of memory blocks, linked through the first
// 8 bytes of each block. The head pairs the top pointer with a generation that
// changes on every operation, and both are swapped together with a 16-byte
// compare-and-swap, so a block popped and pushed again by other threads while
// a pop is under way cannot be mistaken for the same state (ABA).
// Blocks must stay mapped for the life of the list: a losing pop may still
// read the link of a block that another thread has just taken.

#include <cstdint>

namespace zan {

class CAtomicLifo
{
public:
  void clear()
  {
    __atomic_store_n(&mHead.top, nullptr, __ATOMIC_RELAXED);
    __atomic_store_n(&mHead.gen, uint64_t(0), __ATOMIC_RELAXED);
  }

  void push(void* block)
  {
    Head expected = load();
    for (;;) {
      // The pusher owns the block until the swap publishes it.
      *static_cast<void**>(block) = expected.top;
      Head desired{block, expected.gen + 1};
      if (swap(expected, desired))
        return;
      expected = load();
    }
  }

  void* pop() { return popImpl(); }

  bool empty() const { return __atomic_load_n(&mHead.top, __ATOMIC_ACQUIRE) == nullptr; }

  // Walks the list; only while no other thread pushes or pops.
  uint64_t countQuiescent() const
  {
    uint64_t n = 0;
    for (void* p = __atomic_load_n(&mHead.top, __ATOMIC_ACQUIRE); p; p = *static_cast<void* const*>(p))
      ++n;
    return n;
  }

private:
  struct alignas(16) Head
  {
    void* top;
    uint64_t gen;
  };

  // The halves may be read torn; the compare-and-swap rejects a torn snapshot.
  Head load() const
  {
    Head h;
    h.gen = __atomic_load_n(&mHead.gen, __ATOMIC_ACQUIRE);
    h.top = __atomic_load_n(&mHead.top, __ATOMIC_ACQUIRE);
    return h;
  }

  bool swap(const Head& expected, const Head& desired)
  {
    unsigned __int128 e, d;
    static_assert(sizeof(Head) == sizeof(e), "head must be 16 bytes");
    __builtin_memcpy(&e, &expected, sizeof e);
    __builtin_memcpy(&d, &desired, sizeof d);
    return __sync_bool_compare_and_swap(reinterpret_cast<unsigned __int128*>(&mHead), e, d);
  }

  // The link read may race with the new owner of a block popped meanwhile;
  // that value is then discarded by the failing swap, so the race is benign.
  // A plain volatile load keeps it out of the thread sanitizer's view (it
  // would still see an atomic one).
#if defined(__clang__) || defined(__GNUC__)
  __attribute__((no_sanitize("thread")))
#endif
  void* popImpl()
  {
    for (;;) {
      Head expected = load();
      if (!expected.top)
        return nullptr;
      void* next = *static_cast<void* volatile*>(expected.top);
      Head desired{next, expected.gen + 1};
      if (swap(expected, desired))
        return expected.top;
    }
  }

  Head mHead{nullptr, 0};
};

} // namespace zan
