#include "Sources/Audio/Graph/DelayBlockReserve.h"

#include "Sources/Core/Runtime/MemPool.h"

#include <algorithm>
#include <cstring>

namespace zan {

CDelayBlockReserve::~CDelayBlockReserve()
{
  freeAll(mCleanList);
  freeAll(mReturned);
  while (void* block = mStash) {
    mStash = *static_cast<void**>(block);
    CMemPool::free(block);
  }
}

void CDelayBlockReserve::freeAll(CAtomicLifo& list)
{
  while (void* block = list.pop())
    CMemPool::free(block);
}

double* CDelayBlockReserve::newBlock() const
{
  const uint64_t bytes = uint64_t(mBlockSamples.load(std::memory_order_relaxed)) * sizeof(double);
  return static_cast<double*>(CMemPool::allocate(bytes < sizeof(void*) ? sizeof(void*) : bytes));
}

void CDelayBlockReserve::setBlockSamples(int32_t samples)
{
  std::lock_guard<std::mutex> guard(mMutex);
  if (samples == mBlockSamples.load(std::memory_order_relaxed))
    return;
  freeAll(mCleanList);
  freeAll(mReturned);
  while (void* block = mStash) {
    mStash = *static_cast<void**>(block);
    CMemPool::free(block);
  }
  mHeld.fetch_sub(mStashCount);
  mStashCount = 0;
  mClean.store(0);
  mBlockSamples.store(samples, std::memory_order_release);
}

void CDelayBlockReserve::reclaim()
{
  std::lock_guard<std::mutex> guard(mMutex);
  freeAll(mReturned);
}

int32_t CDelayBlockReserve::stockFor(int32_t count, bool settled)
{
  std::lock_guard<std::mutex> guard(mMutex);
  // Keep first: a block given back after this reads the new count.
  mKeep.store(settled ? count : std::max(count, mKeep.load()));
  freeAll(mReturned);
  const int32_t have = mHeld.load() + mClean.load();
  const size_t bytes = size_t(mBlockSamples.load(std::memory_order_relaxed)) * sizeof(double);
  int32_t made = 0;
  for (; made < count - have; ++made) {
    double* block = newBlock();
    if (!block)
      break;
    std::memset(block, 0, bytes);
    mCleanList.push(block);
    mClean.fetch_add(1);
  }
  return made;
}

double* CDelayBlockReserve::take(bool& zeroed)
{
  if (void* block = mStash) {
    mStash = *static_cast<void**>(block);
    --mStashCount;
    zeroed = false;
    return static_cast<double*>(block);
  }
  // The clean count falls before the holding rises (see the header).
  int32_t clean = mClean.load();
  while (clean > 0 && !mClean.compare_exchange_weak(clean, clean - 1)) {
  }
  if (clean > 0) {
    // Pushed before counted: the list holds the block. Its first sample
    // carried the list's link.
    auto* block = static_cast<double*>(mCleanList.pop());
    block[0] = 0.0;
    mHeld.fetch_add(1);
    zeroed = true;
    return block;
  }
  double* block = newBlock();
  if (block) {
    mHeld.fetch_add(1);
    mMisses.fetch_add(1, std::memory_order_relaxed);
  }
  zeroed = false;
  return block;
}

void CDelayBlockReserve::putBack(double* block)
{
  *reinterpret_cast<void**>(block) = mStash;
  mStash = block;
  ++mStashCount;
}

void CDelayBlockReserve::settle()
{
  while (mStash) {
    // Lowered first and checked against the keep count afterwards: a stockFor
    // that read the holding before this sees the new keep count here.
    const int32_t held = mHeld.fetch_sub(1) - 1;
    if (held < mKeep.load()) {
      mHeld.fetch_add(1);
      return;
    }
    void* block = mStash;
    mStash = *static_cast<void**>(block);
    --mStashCount;
    mReturned.push(block);
  }
}

} // namespace zan
