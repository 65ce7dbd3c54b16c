#pragma once
// The delay line of double-precision audio: a ring of pooled blocks read at an
// output tap and, optionally, a feedback tap. Tap lengths (whole samples)
// change while audio runs by a raised-cosine crossfade of L samples from the
// old to the new length; a change asked for during a fade is queued and starts
// when the fade ends. What is written into the ring goes through two virtual
// hooks, so a derived line can filter its feedback path.
//
// Audio thread only: nothing locks. Blocks come from the owner's buffer pool
// (or from a block reserve the owner gives the line) when the ring first
// touches them and stay while the ring keeps its size, so steady-state
// processing takes nothing from the system. The ring has no failure path:
// running out of memory for a block or the block table is fatal, as in the
// containers.

#include "Sources/Audio/Graph/AudioBufferPool.h"
#include "Sources/Audio/Graph/DelayBlockReserve.h"
#include "Sources/Core/Runtime/CheckedObject.h"

#include <cstdint>

namespace zan {

// The block ring. Positions run from the capacity up to twice the capacity, so
// the write position minus any length up to the capacity stays positive.
class CDSPModDelayBase : public CCheckedObject
{
public:
  static constexpr int32_t kInlineBlocks = 8;
  // Chunks never exceed this, and the ring keeps this much beyond the longest
  // length, so a chunk never reads what it is overwriting.
  static constexpr int32_t kMaxChunk = 256;

  virtual ~CDSPModDelayBase();
  CDSPModDelayBase(const CDSPModDelayBase&) = delete;
  CDSPModDelayBase& operator=(const CDSPModDelayBase&) = delete;

  // Blocks of blockSize samples a ring needs for a longest length.
  static int32_t blocksFor(int32_t length, int32_t blockSize)
  {
    return int32_t((int64_t(length) + blockSize + kMaxChunk - 1) / blockSize);
  }

  // Resizes the ring to hold max(length, minimum length) + 256 samples in
  // whole blocks, keeping the history by age: a ring that grows reads the
  // fill value only at ages it never held, one that shrinks drops its oldest
  // blocks, so a line resized while it sounds goes on as it was. length is
  // the longest in use. Growing, the oldest ages held beyond it fade in from
  // the fill value over the edge fade: a tap that comes to read past them
  // meets no step where the history begins.
  void setCapacity(int32_t length);

  // Takes every block the ring does not hold yet from the pool (filled with
  // the fill value), so processing meets no empty entry: the owner reserves
  // the ring where it may allocate.
  void reserveBlocks();
  // Room in the block table for count blocks, so rings up to that size are
  // re-mapped without allocating. Where the line may allocate.
  void reserveTable(int32_t count);
  // Blocks from now on come from reserve (its block length must be the
  // line's) and go back to it; null: the pool. Only while the ring holds no
  // block.
  void useReserve(CDelayBlockReserve* reserve) { mReserve = reserve; }

  int32_t blockSize() const { return mBlockSize; }
  int32_t blockCount() const { return mBlockCount; }
  int32_t minimumLength() const { return mMinimumLength; }
  uint32_t capacity() const { return mCapacity; }
  uint32_t writeOffset() const { return mWriteOffset; }
  double fillValue() const { return mFill; }

protected:
  CDSPModDelayBase() = default;

  // Every entry empty (each position reads the fill value); the count stays.
  void releaseBlocks();
  // Releases the blocks: count and capacity 0; the table's room stays.
  void dropTable();
  // A block for the ring, filled with the fill value, and its way back.
  double* newBlock();
  void releaseBlock(double* block);

  // The sample at position inside its block, the block taken from the pool and
  // filled with the fill value when the ring first touches it.
  double* samplesAt(uint32_t position);
  // Samples from position to the end of its block.
  int32_t leftInBlock(uint32_t position) const { return mBlockSize - int32_t(position % uint32_t(mBlockSize)); }
  // Moves the write position on by n samples (n never crosses a block).
  void advanceWrite(int32_t n);
  // After growing: the ages past inUse up to held, the oldest the ring held,
  // fade in from the fill value (over mEdgeFade samples at most).
  void fadeHistoryEdge(int32_t inUse, uint32_t held);

  CAudioBufferPool* mPool = nullptr;
  CDelayBlockReserve* mReserve = nullptr;
  int32_t mBlockSize = 1;
  double mFill = 0.0;
  int32_t mMinimumLength = 0;
  // Samples over which the oldest history fades in when the ring grows (0:
  // none); the delay line's crossfade length.
  int32_t mEdgeFade = 0;
  int32_t mBlockCount = 0;
  // The table and a second one of the same room the ring is re-mapped into.
  int32_t mTableRoom = kInlineBlocks;
  double** mTable = mInlineTable;
  double** mOtherTable = mOtherInlineTable;
  double* mInlineTable[kInlineBlocks] = {};
  double* mOtherInlineTable[kInlineBlocks] = {};
  uint32_t mCapacity = 0;
  uint32_t mWriteBlock = 0;
  uint32_t mWriteOffset = 0;
  uint32_t mWritePosition = 0;
};

class CDSPModDelay : public CDSPModDelayBase
{
public:
  // One read position. The gains belong to the feedback tap only; a negative
  // queued gain means none is queued.
  struct CTap
  {
    CDSPModDelay* owner;
    int32_t length;         // during a fade: the target
    int32_t previousLength; // faded out
    int32_t pendingLength;  // -1: none queued
    double gain;
    double previousGain;
    double pendingGain;
    bool fading;
    double c, cPrevious, k; // the fade's cosine recurrence
    int32_t remaining;      // samples left in the running fade
  };

  CDSPModDelay();
  ~CDSPModDelay() override;

  // Block size and crossfade length are at least 1. With prime set, the first
  // sample processed after a clear becomes the fill value. Leaves the line
  // cleared with an output tap of length 0 and no feedback tap.
  void init(CAudioBufferPool* pool, int32_t blockSize, int32_t crossfadeLength, bool prime, int32_t minimumLength);

  // Forgets the signal (every position reads the fill value) and ends running
  // fades at their targets, queued values included. Until the next process,
  // tap changes act at once instead of fading.
  void clear();

  // Output tap length (at least 0).
  void setDelay(int32_t length);
  // Feedback tap length and gain; the first call adds the tap (at gain 0.5,
  // from which it then fades to gain unless cleared).
  void setFeedback(int32_t length, double gain);

  // n samples from in to out; in and out may be the same array.
  void process(const double* in, double* out, int32_t n);

  // The ring sized for every length in use, fading ones included.
  void updateCapacity();
  // A new minimum length (at least 0), then updateCapacity.
  void setMinimumLength(int32_t length);

  const CTap& outputTap() const { return mOutput; }
  const CTap& feedbackTap() const { return mFeedback; }
  bool isDual() const { return mDual; }
  bool isCleared() const { return mCleared; }
  int32_t crossfadeLength() const { return mCrossfadeLength; }

protected:
  // Writes the ring while the feedback tap is steady: dst[i] = in[i] + gain *
  // fb[i]. fb and dst point into the ring; with a feedback length below n, fb
  // reaches into dst, so samples go in increasing order.
  virtual void mixFeedback(const double* in, const double* fb, double* dst, int32_t n, double gain);
  // Adds the input to the feedback already written while the feedback tap
  // fades: dst[i] += in[i].
  virtual void mixInput(const double* in, double* dst, int32_t n);

private:
  // Each variant processes one chunk of at most n samples and returns its size.
  using CVariant = int32_t (CDSPModDelay::*)(const double* in, double* out, int32_t n);
  int32_t processSingle(const double* in, double* out, int32_t n);
  int32_t processSingleFade(const double* in, double* out, int32_t n);
  int32_t processDual(const double* in, double* out, int32_t n);
  int32_t processDualFade(const double* in, double* out, int32_t n);

  void selectVariant();
  // The four steps shared by both setters.
  void changeTap(CTap& tap, int32_t length, double gain);
  void startFade(CTap& tap);
  void advanceFade(CTap& tap, int32_t n);
  void settleTap(CTap& tap);

  // The chunk limit of a tap read at length (the rest of its block).
  int32_t limitRead(int32_t chunk, int32_t length) const;
  int32_t limitTap(int32_t chunk, const CTap& tap) const;
  int32_t firstLimit(int32_t n) const;
  // out[i] = (0.5 - c_j) * scaleNew * now[i] + (0.5 + c_j) * scaleOld * old[i].
  static void crossfade(CTap& tap, const double* now, const double* old, double* out, int32_t n, double scaleNew,
                        double scaleOld);

  int32_t mCrossfadeLength = 1;
  bool mPrime = false;
  bool mCleared = false;
  bool mDual = false;
  CVariant mVariant = &CDSPModDelay::processSingle;
  CTap mOutput;
  CTap mFeedback;
};

} // namespace zan
