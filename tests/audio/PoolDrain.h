#pragma once
// Holds every free block of classes of the framework pool (the shared lists
// and the threads' caches), as a thread making changes flat out can between
// two blocks of the audio thread; gives them back when it goes. Whatever then
// takes a block of a drained class goes to the system, which the real-time
// probe counts.

#include "Sources/Core/Runtime/MemPool.h"

#include <cstdint>
#include <vector>

namespace zantest {

class PoolClassDrain
{
public:
  // The class of blocks of this many bytes.
  explicit PoolClassDrain(uint64_t bytes)
      : mFirst(int(zan::CMemPool::classIndex(bytes))), mLast(int(zan::CMemPool::classIndex(bytes)))
  {
    mBlocks.reserve(1 << 16);
  }
  // Every class.
  PoolClassDrain() : mFirst(0), mLast(zan::CMemPool::kClassCount - 1) { mBlocks.reserve(1 << 16); }
  ~PoolClassDrain() { giveBack(); }
  PoolClassDrain(const PoolClassDrain&) = delete;
  PoolClassDrain& operator=(const PoolClassDrain&) = delete;

  // Takes what the classes hold now; room is left for a few thousand more,
  // so draining again while a probe watches takes nothing from the system.
  void drain()
  {
    for (int k = mFirst; k <= mLast; ++k)
      for (;;) {
        void* block = zan::CMemPool::sClasses[k].freeList.pop();
        if (!block)
          block = zan::CMemPool::takeCached(uint64_t(k));
        if (!block)
          break;
        mBlocks.push_back(block);
      }
    mBlocks.reserve(mBlocks.size() + 4096);
  }
  void giveBack()
  {
    for (void* block : mBlocks)
      zan::CMemPool::free(block);
    mBlocks.clear();
  }

private:
  int mFirst, mLast;
  std::vector<void*> mBlocks;
};

} // namespace zantest
