#pragma once
// One uniformly partitioned stage of the block convolver: blocks of B = 2^b
// samples, transforms of 2B points, B + 1 bins. A frame's spectrum is
// multiplied with the partitions in slices while the next frame's samples
// arrive and is played from the output boundary after that, so the stage adds
// its share 2.5 B samples late, plus its output delay D. A stage of small blocks
// may instead be immediate: each frame is multiplied and transformed back at
// its own boundary, so the stage adds its share B samples late; that spreads
// nothing, but small transforms need no spreading. New partitions wait
// for the next frame boundary; the frames in flight keep the old ones, so a
// new impulse takes over without a gap.
//
// Audio thread. All buffers come from the owner's pool and all nodes from the
// framework pool: init and setPartitions take what the processing will need,
// so process allocates nothing. A stage whose setup or buffers failed is not
// run until it is loaded again.

#include "Sources/Audio/Graph/AudioBufferPool.h"
#include "Sources/Audio/Graph/FFTSetup.h"
#include "Sources/Core/Runtime/MemPool.h"

#include <cstdint>

namespace zan {

class CError;

class CFFTConvStage : public CZanMemAllocator
{
public:
  // Nodes init takes (frame, spectrum, output, spare), each of 2B doubles.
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
    uint32_t binsSet; // accumulators: bins already holding a product
    double* buffer;   // 2B doubles
  };

  // A node with its buffer; null when either is out of memory.
  CNode* newNode();
  static void freeNode(CNode* node);
  static void freeList(CNode*& head);
  void releaseAll();
  void fail();

  void deferredReset();
  // The frame's transform; the next frame keeps its block. False on failure.
  bool transformFrame();
  // The head accumulator, out of the list; the spare joins at the tail.
  CNode* takeFinished();
  void applyPartitions();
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
  CNode* mPending = nullptr;
  int32_t mPendingCount = 0;

  int32_t mOutputDelay = 0;
  int32_t mDelayPosition = 0;
  double* mDelay = nullptr;

  CNode* mFrame = nullptr;
  CNode* mSpectrum = nullptr;
  CNode* mOutput = nullptr;
  CNode* mFinished = nullptr; // between a frame boundary and the next output boundary
  CNode* mSpare = nullptr;    // between an output boundary and the next frame boundary

  int32_t mMissing = 0;  // r: samples the current frame still needs
  int32_t mOutLeft = 0;  // o: samples left in the output frame
  int32_t mBinsDone = 0;

  CNode* mAccumulators = nullptr; // head: the next to be played
  CNode* mAccumulatorTail = nullptr;
  int32_t mAccumulatorCount = 0;
  CNode* mReserve = nullptr; // accumulators waiting for more partitions
  int32_t mReserveCount = 0;

  CNode* mActive = nullptr; // transformed partitions H_0, H_1, ...
  int32_t mActiveCount = 0;
};

} // namespace zan
