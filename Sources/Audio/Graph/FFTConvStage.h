#pragma once
// One uniformly partitioned stage of the block convolver: blocks of B = 2^b
// samples, transforms of 2B points, B + 1 bins. The stage keeps the spectra of
// the last P frames; the output spectrum of frame m, the sum of the spectra of
// frames m - j times partitions j, is made in slices while the next frame's
// samples arrive and is played from the output boundary after that, so the
// stage adds its share 2.5 B samples late, plus its output delay D. A stage of
// small blocks may instead be immediate: each frame's output spectrum is made
// and transformed back at its own boundary, so the stage adds its share B
// samples late; that spreads nothing, but small transforms need no spreading.
// New partitions wait for the next frame boundary; the frames before it keep
// the old ones (their share of the outputs still to come is summed at the
// swap), so a new impulse takes over without a gap.
//
// Audio thread. All buffers and the nodes that chain them come from the
// owner's pool and go back there: init and setPartitions take what the
// processing will need, so process allocates nothing. A stage whose setup or
// buffers failed is not run until it is loaded again.

#include "Sources/Audio/Graph/AudioBufferPool.h"
#include "Sources/Audio/Graph/FFTSetup.h"
#include "Sources/Core/Runtime/MemPool.h"

#include <cstdint>

namespace zan {

class CError;

class CFFTConvStage : public CZanMemAllocator
{
public:
  // Nodes init takes at most (frame, output, spare, output spectrum in the
  // making), each of 2B doubles; the spectra of the frames come with the
  // partitions.
  static constexpr int32_t kFrameNodes = 4;

  CFFTConvStage() = default;
  ~CFFTConvStage();
  CFFTConvStage(const CFFTConvStage&) = delete;
  CFFTConvStage& operator=(const CFFTConvStage&) = delete;

  // Order b, phase shift P (0 <= P < B/2: moves the frame boundaries, not the
  // output), output delay D, immediate or spread; setup is the owner's, of
  // order b + 1, and must outlive the stage. The first process runs the
  // deferred reset.
  [[nodiscard]] CError* init(CAudioBufferPool* pool, int32_t order, int32_t phaseShift, int32_t outputDelay,
                             bool immediate, CFFTSetup* setup);

  // The next count partitions of B samples from data (remaining samples left
  // in the impulse; zeros past them), scaled by scale; they replace the active
  // ones at the next frame boundary (or the deferred reset).
  [[nodiscard]] CError* setPartitions(int32_t count, const double* data, int32_t remaining, double scale);

  // Adds the stage's contribution for n samples to out (in and out must not
  // overlap).
  void process(const double* in, double* out, int32_t n);

  // Gives back every buffer and node; the stage does not run until it is
  // set up again.
  void release() { releaseAll(); }

  // Clears the stage's signal at the start of its next process.
  void requestReset() { mResetPending = true; }

  bool isRunnable() const { return mRunnable; }
  int32_t order() const { return mOrder; }
  int32_t blockSize() const { return mBlockSize; }
  int32_t phaseShift() const { return mPhaseShift; }
  int32_t outputDelay() const { return mOutputDelay; }
  bool isImmediate() const { return mImmediate; }
  // Samples from the start of a frame until its part is played, D aside.
  int32_t latency() const { return mImmediate ? mBlockSize : 5 * mBlockSize / 2; }
  // The partitions that are (or, when new ones wait, will be) in use.
  int32_t partitionCount() const { return mPartitionsPending ? mPendingCount : mActiveCount; }

private:
  struct CNode
  {
    CNode* next;
    double* buffer; // 2B doubles
  };

  // A node with its buffer; null when either is out of memory.
  CNode* newNode();
  void freeNode(CNode* node);
  void freeList(CNode*& head);
  void releaseAll();
  void fail();

  void deferredReset();
  // The frame's transform, which becomes the newest spectrum; the oldest
  // spectrum's node takes the next frame, which keeps this block. False on
  // failure.
  bool transformFrame();
  // Sums of outputs before the newest frame are no longer needed.
  void dropPastCarries();
  // The new partitions in place from the newest frame on; the old ones' share
  // of the outputs to come is summed first.
  void applyPartitions();
  void carryOldShares();
  // Bins [from, to) of the newest frame's output spectrum into dst.
  void sumOutput(double* dst, int32_t from, int32_t to) const;
  // Bins [from, to) of dst = start + the products of count pairs, in order.
  void sumBins(double* dst, const double* start, const CNode* const* x, const CNode* const* h, int32_t count,
               int32_t from, int32_t to) const;
  void accumulate(int32_t samples);
  void frameBoundary();
  void outputBoundary();
  void immediateBoundary();

  bool mResetPending = false;
  bool mRunnable = false;
  CAudioBufferPool* mPool = nullptr;
  int32_t mOrder = 0;
  int32_t mBlockSize = 0;
  int32_t mBinCount = 0;
  CFFTSetup* mSetup = nullptr;
  int32_t mPhaseShift = 0;
  bool mImmediate = false;

  bool mPartitionsPending = false;
  CNode* mPending = nullptr; // H_{n-1} first, H_0 last
  int32_t mPendingCount = 0;

  int32_t mOutputDelay = 0;
  int32_t mDelayPosition = 0;
  double* mDelay = nullptr;

  CNode* mFrame = nullptr;
  CNode* mOutput = nullptr;
  CNode* mSum = nullptr;      // spread: the newest frame's output spectrum in the making
  CNode* mFinished = nullptr; // between a frame boundary and the next output boundary
  CNode* mSpare = nullptr;    // between an output boundary and the next frame boundary

  int32_t mMissing = 0;  // r: samples the current frame still needs
  int32_t mOutLeft = 0;  // o: samples left in the output frame
  int32_t mBinsDone = 0;

  // Frame numbers: the newest spectrum's, the first since the reset and the
  // first that meets the active partitions.
  int64_t mNewest = 0;
  int64_t mValidFrom = 0;
  int64_t mActiveFrom = 0;

  // Spectra of frames mNewest - P + 1 … mNewest, oldest first; P is the active
  // partition count.
  CNode* mHistory = nullptr;
  CNode* mHistoryTail = nullptr;
  int32_t mHistoryCount = 0;
  CNode* mReserve = nullptr; // spectrum nodes waiting for more partitions
  int32_t mReserveCount = 0;

  // The old partitions' share of outputs mCarryFrom, mCarryFrom + 1, …
  CNode* mCarries = nullptr;
  int32_t mCarryCount = 0;
  int64_t mCarryFrom = 0;

  CNode* mActive = nullptr; // transformed partitions H_{P-1}, …, H_0: the oldest spectrum's first
  int32_t mActiveCount = 0;
};

} // namespace zan
