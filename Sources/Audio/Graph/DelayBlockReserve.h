#pragma once
// Equal blocks of samples for delay-line rings, made and zeroed off the audio
// thread and handed to it without a lock, so lines that grow while audio runs
// take nothing from the system.
//
// Two sides. The preparing side (any thread but the audio thread; its calls
// are serialised by mMutex) keeps the reserve stocked: stockFor(n) sees that
// the blocks the audio side holds plus the clean ones waiting reach n, and
// frees what the audio side gave back. The audio side (the thread that runs
// the lines; one at a time) takes blocks, puts blocks it no longer uses in
// its own stash, and gives back, in settle(), stash blocks beyond the keep
// count. Hand-over goes through two lock-free lists and three counters: the
// audio side lowers the clean count before it raises its holding, and gives
// a block back only while its holding stays at or above the keep count, so a
// stockFor that reads the holding and then the clean count never leaves the
// audio side short of n. The keep count only falls when the preparing side
// says the audio side has applied everything stocked for before (stockFor's
// settled): a need stocked earlier may still be on its way to the audio
// side, and blocks given back meanwhile would leave it short.
//
// Blocks are pool blocks of the framework (CMemPool); the last owner frees
// them, so no block taken here may reach a buffer pool.

#include "Sources/Platform/AtomicLifo.h"
#include "Sources/Platform/LockNames.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zan {

class CDelayBlockReserve
{
public:
  CDelayBlockReserve() = default;
  // Frees every block it knows of (the audio side's stash included): the
  // lines using it are gone by then.
  ~CDelayBlockReserve();
  CDelayBlockReserve(const CDelayBlockReserve&) = delete;
  CDelayBlockReserve& operator=(const CDelayBlockReserve&) = delete;

  // Preparing side ---------------------------------------------------------

  // The block length in samples. A new length drops every clean, returned
  // and stashed block; only while the audio side holds no other block and
  // runs nothing (a layout change).
  void setBlockSamples(int32_t samples);
  int32_t blockSamples() const { return mBlockSamples.load(std::memory_order_acquire); }
  // Frees the blocks the audio side gave back, then makes and zeroes enough
  // clean ones that its holding and the clean ones reach count. The audio
  // side keeps count blocks from now on when settled (it applied every need
  // stocked for before), else at least as many as it kept so far. Returns how
  // many it made.
  int32_t stockFor(int32_t count, bool settled);
  // Frees the blocks the audio side gave back.
  void reclaim();

  // Audio side -------------------------------------------------------------

  // A block: from the stash (zeroed false: it holds old samples), else a clean
  // one (zeroed true), else one taken from the system (the reserve fell short:
  // zeroed false; counted in misses()). Null only when memory runs out.
  double* take(bool& zeroed);
  // A block no longer in use, into the stash.
  void putBack(double* block);
  // Stash blocks beyond the keep count go back to the preparing side.
  void settle();

  // Counts, for the owner's statistics and tests.
  int32_t held() const { return mHeld.load(std::memory_order_acquire); }
  int32_t cleanCount() const { return mClean.load(std::memory_order_acquire); }
  int32_t keepCount() const { return mKeep.load(std::memory_order_acquire); }
  int32_t stashCount() const { return mStashCount; }
  int32_t misses() const { return mMisses.load(std::memory_order_relaxed); }

private:
  double* newBlock() const;
  static void freeAll(CAtomicLifo& list);

  CNamedMutex mMutex{"delay block reserve mutex"}; // the preparing side's calls
  std::atomic<int32_t> mBlockSamples{0};
  CAtomicLifo mCleanList;
  CAtomicLifo mReturned;
  std::atomic<int32_t> mClean{0};
  std::atomic<int32_t> mHeld{0}; // in the lines and the stash
  std::atomic<int32_t> mKeep{0};
  std::atomic<int32_t> mMisses{0};
  // Audio side only: blocks linked through their first sample.
  void* mStash = nullptr;
  int32_t mStashCount = 0;
};

} // namespace zan
