#pragma once
// Watches the pool's system allocator: readers of outside bytes must not hand
// it the sizes their input claims.

#include "Sources/Core/Runtime/MemPool.h"

#include <cstddef>

namespace zantest {

// The largest block asked of the system while it lives: records claiming
// huge counts must not reach the allocator with them.
class LargestAllocation
{
public:
  LargestAllocation() : mSaved(zan::CMemPool::sSystemAlloc)
  {
    sLargest = 0;
    sNext = mSaved;
    zan::CMemPool::sSystemAlloc = &record;
  }
  ~LargestAllocation() { zan::CMemPool::sSystemAlloc = mSaved; }
  size_t largest() const { return sLargest; }

private:
  static void* record(size_t n)
  {
    if (n > sLargest)
      sLargest = n;
    return sNext(n);
  }
  static inline size_t sLargest = 0;
  static inline void* (*sNext)(size_t) = nullptr;
  void* (*mSaved)(size_t);
};

} // namespace zantest
