#include "Sources/Audio/Graph/FFTConvStage.h"

#include "Sources/Core/Runtime/Error.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zan {

namespace {

constexpr int32_t kMinSliceBins = 32;

// Products of one spectrum slice with many partitions, handed on in batches.
class CProductBatch
{
public:
  using Kernel = FftStatus (*)(const double*, const double* const*, double* const*, int32_t, int32_t);

  CProductBatch(const double* x, int32_t bins, Kernel kernel) : mX(x), mBins(bins), mKernel(kernel) {}

  void push(const double* part, double* acc)
  {
    mParts[mCount] = part;
    mAccs[mCount] = acc;
    if (++mCount == kBatch)
      flush();
  }

  void flush()
  {
    if (mCount > 0 && mBins > 0)
      (void)mKernel(mX, mParts, mAccs, mCount, mBins);
    mCount = 0;
  }

private:
  static constexpr int32_t kBatch = 16;
  const double* mX;
  int32_t mBins;
  Kernel mKernel;
  const double* mParts[kBatch];
  double* mAccs[kBatch];
  int32_t mCount = 0;
};

} // namespace

CFFTConvStage::~CFFTConvStage()
{
  releaseAll();
}

CFFTConvStage::CNode* CFFTConvStage::newNode()
{
  void* block = CMemPool::allocate(sizeof(CNode));
  if (!block)
    return nullptr;
  double* buffer = static_cast<double*>(mPool->alloc(2 * mBlockSize * int32_t(sizeof(double))));
  if (!buffer) {
    CMemPool::free(block);
    return nullptr;
  }
  return new (block) CNode{nullptr, 0, buffer};
}

void CFFTConvStage::freeNode(CNode* node)
{
  if (!node)
    return;
  CAudioBufferPool::release(node->buffer);
  CMemPool::free(node);
}

void CFFTConvStage::freeList(CNode*& head)
{
  while (CNode* node = head) {
    head = node->next;
    freeNode(node);
  }
}

void CFFTConvStage::releaseAll()
{
  mRunnable = false;
  freeList(mPending);
  mPendingCount = 0;
  mPartitionsPending = false;
  freeList(mActive);
  mActiveCount = 0;
  freeList(mAccumulators);
  mAccumulatorTail = nullptr;
  mAccumulatorCount = 0;
  freeList(mReserve);
  mReserveCount = 0;
  for (CNode** node : {&mFrame, &mSpectrum, &mOutput, &mFinished, &mSpare}) {
    freeNode(*node);
    *node = nullptr;
  }
  if (mDelay)
    CAudioBufferPool::release(mDelay);
  mDelay = nullptr;
}

void CFFTConvStage::fail()
{
  mRunnable = false;
}

CError* CFFTConvStage::init(CAudioBufferPool* pool, int32_t order, int32_t phaseShift, int32_t outputDelay,
                            bool immediate, CFFTSetup* setup)
{
  releaseAll();
  mPool = pool;
  mOrder = order;
  mBlockSize = int32_t(1) << order;
  mBinCount = mBlockSize + 1;
  mSetup = setup;
  mPhaseShift = phaseShift;
  mImmediate = immediate;
  mOutputDelay = outputDelay;
  mDelayPosition = 0;
  mResetPending = true;
  if (!setup || setup->order() != order + 1)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFFTConvStage_init_Setup No FFT setup of order %1 for the stage.",
                         CString::fromInt(order + 1));
  if (outputDelay > 0)
    mDelay = static_cast<double*>(pool->alloc(outputDelay * int32_t(sizeof(double))));
  mFrame = newNode();
  mSpectrum = newNode();
  mOutput = newNode();
  mSpare = newNode();
  if ((outputDelay > 0 && !mDelay) || !mFrame || !mSpectrum || !mOutput || !mSpare) {
    releaseAll();
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFFTConvStage_init_NoMemory Out of memory for a stage of order %1.",
                         CString::fromInt(order));
  }
  return nullptr;
}

CError* CFFTConvStage::setPartitions(int32_t count, const double* data, int32_t remaining, double scale)
{
  freeList(mPending);
  mPendingCount = 0;
  mPartitionsPending = false;
  if (!mFrame || count < 1) {
    fail();
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFFTConvStage_setPartitions_NotReady Stage of order %1 cannot take %2 partitions.",
                         CString::fromInt(mOrder), CString::fromInt(count));
  }
  const int32_t size = mBlockSize;
  // The swap at the frame boundary must not allocate: the accumulators it may
  // add are made now.
  while (mAccumulatorCount + mReserveCount < count) {
    CNode* node = newNode();
    if (!node) {
      fail();
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFFTConvStage_setPartitions_NoMemory Out of memory for the partitions of a stage of order %1.",
                           CString::fromInt(mOrder));
    }
    node->next = mReserve;
    mReserve = node;
    ++mReserveCount;
  }
  const double factor = mSetup->factor() * scale;
  CNode* tail = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    CNode* node = newNode();
    if (!node) {
      fail();
      freeList(mPending);
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFFTConvStage_setPartitions_NoMemory Out of memory for the partitions of a stage of order %1.",
                           CString::fromInt(mOrder));
    }
    (tail ? tail->next : mPending) = node;
    tail = node;
    double* buffer = node->buffer;
    const int32_t taken = std::max(0, std::min(remaining, size));
    for (int32_t k = 0; k < taken; ++k)
      buffer[k] = data[k] * factor;
    std::fill(buffer + taken, buffer + 2 * size, 0.0);
    const FftStatus status = fftFwdReal(buffer, buffer, mSetup->fftSpec(), mSetup->work());
    if (status != kFftOk) {
      fail();
      freeList(mPending);
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFFTConvStage_setPartitions_Fft Transform of a partition failed (status %1).",
                           CString::fromInt(status));
    }
    data += taken;
    remaining -= taken;
  }
  mPendingCount = count;
  mPartitionsPending = true;
  if (!mRunnable) {
    // Whatever ran before the failure is stale.
    mRunnable = true;
    mResetPending = true;
  }
  return nullptr;
}

void CFFTConvStage::applyPartitions()
{
  if (!mPartitionsPending)
    return;
  freeList(mActive);
  mActive = mPending;
  mActiveCount = mPendingCount;
  mPending = nullptr;
  mPendingCount = 0;
  mPartitionsPending = false;
  if (mAccumulatorCount > mActiveCount) {
    // The accumulators played last go.
    CNode* last = mAccumulators;
    for (int32_t i = 1; i < mActiveCount; ++i)
      last = last->next;
    CNode* cut = last->next;
    last->next = nullptr;
    mAccumulatorTail = last;
    while (cut) {
      CNode* next = cut->next;
      cut->next = mReserve;
      mReserve = cut;
      ++mReserveCount;
      cut = next;
    }
    mAccumulatorCount = mActiveCount;
  }
  while (mAccumulatorCount < mActiveCount) {
    CNode* node = mReserve; // setPartitions made enough
    mReserve = node->next;
    --mReserveCount;
    node->next = nullptr;
    node->binsSet = 0;
    (mAccumulatorTail ? mAccumulatorTail->next : mAccumulators) = node;
    mAccumulatorTail = node;
    ++mAccumulatorCount;
  }
}

void CFFTConvStage::deferredReset()
{
  const int32_t size = mBlockSize;
  const int32_t shift = mPhaseShift;
  mMissing = size - shift;
  // An immediate stage plays each frame from its boundary on.
  mOutLeft = mImmediate ? size - shift : size / 2 - shift;
  mBinsDone = 0;
  if (mDelay)
    std::fill(mDelay, mDelay + mOutputDelay, 0.0);
  mDelayPosition = 0;
  std::fill(mFrame->buffer, mFrame->buffer + shift, 0.0);
  std::fill(mFrame->buffer + size, mFrame->buffer + 2 * size, 0.0);
  std::fill(mSpectrum->buffer, mSpectrum->buffer + 2 * size, 0.0);
  std::fill(mOutput->buffer + (size - mOutLeft), mOutput->buffer + size, 0.0);
  if (mImmediate) {
    // Between its boundaries an immediate stage keeps the spare node.
    if (!mSpare) {
      mSpare = mFinished;
      mFinished = nullptr;
    }
  } else {
    if (!mFinished) {
      mFinished = mSpare;
      mSpare = nullptr;
    }
    std::fill(mFinished->buffer, mFinished->buffer + 2 * size, 0.0);
  }
  applyPartitions();
  for (CNode* node = mAccumulators; node; node = node->next)
    node->binsSet = 0;
  mResetPending = false;
}

void CFFTConvStage::accumulate(int32_t samples)
{
  const int32_t target = int32_t((int64_t(samples) * mBinCount) >> mOrder);
  const int32_t from = mBinsDone;
  // Slices of a few bins would cost more in calls than in products: they
  // wait until the slice is worth a call or the frame is complete.
  if (target - from < kMinSliceBins && target < mBinCount)
    return;
  const int32_t size = mBlockSize;
  const double* x = mSpectrum->buffer;
  // Bin 0 and bin B are real; the bins between are complex pairs from element 2.
  const int32_t cplxFrom = std::max(from, 1);
  const int32_t cplxCount = std::min(target, size) - cplxFrom;
  const bool withDc = from == 0;
  const bool withNyquist = target == mBinCount;
  // The complex bins go in batches, one pass over the spectrum each: first
  // products set an accumulator, later ones add to it.
  CProductBatch sets(x + 2 * cplxFrom, cplxCount, vecCplxMulMany);
  CProductBatch adds(x + 2 * cplxFrom, cplxCount, vecCplxMulAddMany);
  CNode* a = mAccumulators;
  for (CNode* h = mActive; h && a; h = h->next, a = a->next) {
    double* acc = a->buffer;
    const double* part = h->buffer;
    const bool first = a->binsSet < uint32_t(target);
    if (withDc)
      acc[0] = first ? x[0] * part[0] : acc[0] + x[0] * part[0];
    if (withNyquist)
      acc[1] = first ? x[1] * part[1] : acc[1] + x[1] * part[1];
    a->binsSet = std::max(a->binsSet, uint32_t(target));
    (first ? sets : adds).push(part + 2 * cplxFrom, acc + 2 * cplxFrom);
  }
  sets.flush();
  adds.flush();
  mBinsDone = target;
}

bool CFFTConvStage::transformFrame()
{
  // The spectrum's buffer is free by now and becomes the next frame, whose
  // second half is this block.
  double* frame = mFrame->buffer;
  std::memcpy(mSpectrum->buffer + mBlockSize, frame, size_t(mBlockSize) * sizeof(double));
  if (fftFwdReal(frame, frame, mSetup->fftSpec(), mSetup->work()) != kFftOk) {
    fail();
    return false;
  }
  std::swap(mFrame, mSpectrum);
  return true;
}

CFFTConvStage::CNode* CFFTConvStage::takeFinished()
{
  CNode* finished = mAccumulators;
  mAccumulators = finished->next;
  finished->next = nullptr;
  CNode* spare = mSpare;
  mSpare = nullptr;
  spare->binsSet = 0;
  spare->next = nullptr;
  if (mAccumulators)
    mAccumulatorTail->next = spare;
  else
    mAccumulators = spare;
  mAccumulatorTail = spare;
  return finished;
}

void CFFTConvStage::frameBoundary()
{
  if (!transformFrame())
    return;
  // The head accumulator now holds a whole output spectrum.
  mFinished = takeFinished();
  applyPartitions();
  mMissing = mBlockSize;
  mBinsDone = 0;
}

void CFFTConvStage::outputBoundary()
{
  double* spectrum = mFinished->buffer;
  if (fftInvReal(spectrum, spectrum, mSetup->fftSpec(), mSetup->work()) != kFftOk) {
    fail();
    return;
  }
  mSpare = mOutput;
  mOutput = mFinished;
  mFinished = nullptr;
  mOutLeft = mBlockSize;
}

void CFFTConvStage::immediateBoundary()
{
  if (!transformFrame())
    return;
  // As in a spread stage, a spectrum made after the swap meets the new
  // partitions.
  applyPartitions();
  mBinsDone = 0;
  accumulate(mBlockSize);
  // The head accumulator is complete: it is played next, and the node played
  // until now takes its place at the tail.
  CNode* finished = takeFinished();
  if (fftInvReal(finished->buffer, finished->buffer, mSetup->fftSpec(), mSetup->work()) != kFftOk) {
    fail();
    mSpare = finished;
    return;
  }
  mSpare = mOutput;
  mOutput = finished;
  mMissing = mBlockSize;
  mOutLeft = mBlockSize;
  mBinsDone = 0;
}

void CFFTConvStage::process(const double* in, double* out, int32_t n)
{
  if (!mRunnable)
    return;
  if (mResetPending)
    deferredReset();
  const int32_t size = mBlockSize;
  while (n > 0 && mRunnable) {
    const int32_t chunk = std::min({n, mMissing, mOutLeft});
    const int32_t p = size - mMissing;
    // Current block in the first half, the previous one in the second: the
    // first half of the circular convolution is the valid one.
    std::memcpy(mFrame->buffer + p, in, size_t(chunk) * sizeof(double));
    const double* played = mOutput->buffer + (size - mOutLeft);
    if (mOutputDelay == 0) {
      for (int32_t i = 0; i < chunk; ++i)
        out[i] += played[i];
    } else {
      for (int32_t i = 0; i < chunk;) {
        const int32_t run = std::min(chunk - i, mOutputDelay - mDelayPosition);
        double* delayed = mDelay + mDelayPosition;
        for (int32_t j = 0; j < run; ++j) {
          out[i + j] += delayed[j];
          delayed[j] = played[i + j];
        }
        i += run;
        mDelayPosition += run;
        if (mDelayPosition == mOutputDelay)
          mDelayPosition = 0;
      }
    }
    if (mImmediate) {
      // Frame and output boundaries coincide.
      if (chunk == mMissing) {
        immediateBoundary();
      } else {
        mMissing -= chunk;
        mOutLeft -= chunk;
      }
      in += chunk;
      out += chunk;
      n -= chunk;
      continue;
    }
    accumulate(p + chunk);
    // Output boundaries lie B/2 after frame boundaries: never both in one chunk.
    if (chunk == mMissing)
      frameBoundary();
    else
      mMissing -= chunk;
    if (chunk == mOutLeft)
      outputBoundary();
    else
      mOutLeft -= chunk;
    in += chunk;
    out += chunk;
    n -= chunk;
  }
}

} // namespace zan
