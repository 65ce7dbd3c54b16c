#include "Sources/Audio/Graph/FFTConvStage.h"

#include "Sources/Audio/Graph/PartitionSums.h"
#include "Sources/Core/Runtime/Error.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zan {

namespace {

constexpr int32_t kMinSliceBins = 32;
// Pairs handed to one pass of the sums; longer sums go on from what the
// previous pass stored.
constexpr int32_t kSumBatch = 16;

template <typename Node>
Node* nthStageNode(Node* node, int32_t n)
{
  for (; n > 0; --n)
    node = node->next;
  return node;
}

} // namespace

CFFTConvStage::~CFFTConvStage()
{
  releaseAll();
}

CFFTConvStage::CNode* CFFTConvStage::newNode()
{
  static_assert(sizeof(CNode) <= CAudioBufferPool::kRecordBytes, "a node fits in a pool record");
  // From the owner's pool like the buffer, where it is reused or supplied
  // ahead: another thread may have drained the framework pool's class.
  void* block = mPool->allocRecord();
  if (!block)
    return nullptr;
  double* buffer = static_cast<double*>(mPool->alloc(2 * mBlockSize * int32_t(sizeof(double))));
  if (!buffer) {
    mPool->releaseRecord(block);
    return nullptr;
  }
  return new (block) CNode{nullptr, buffer};
}

void CFFTConvStage::freeNode(CNode* node)
{
  if (!node)
    return;
  CAudioBufferPool::release(node->buffer);
  mPool->releaseRecord(node);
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
  freeList(mHistory);
  mHistoryTail = nullptr;
  mHistoryCount = 0;
  freeList(mReserve);
  mReserveCount = 0;
  freeList(mCarries);
  mCarryCount = 0;
  for (CNode** node : {&mFrame, &mOutput, &mSum, &mFinished, &mSpare}) {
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
  mOutput = newNode();
  mSpare = newNode();
  // An immediate stage makes each output spectrum where it is played from.
  if (!immediate)
    mSum = newNode();
  if ((outputDelay > 0 && !mDelay) || !mFrame || !mOutput || !mSpare || (!immediate && !mSum)) {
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
  // The swap at the frame boundary must not allocate: the spectrum nodes it
  // may add are made now.
  while (mHistoryCount + mReserveCount < count) {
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
  for (int32_t i = 0; i < count; ++i) {
    CNode* node = newNode();
    if (!node) {
      fail();
      freeList(mPending);
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFFTConvStage_setPartitions_NoMemory Out of memory for the partitions of a stage of order %1.",
                           CString::fromInt(mOrder));
    }
    // Each partition goes in front: the list ends with H_0.
    node->next = mPending;
    mPending = node;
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

void CFFTConvStage::sumBins(double* dst, const double* start, const CNode* const* x, const CNode* const* h,
                            int32_t count, int32_t from, int32_t to) const
{
  const int32_t size = mBlockSize;
  // Bin 0 and bin B are real, at elements 0 and 1; the bins between are
  // complex pairs from element 2.
  for (int32_t bin : {0, size}) {
    if (bin < from || bin >= to)
      continue;
    const int32_t e = bin == 0 ? 0 : 1;
    int32_t t = 0;
    double sum;
    if (start) {
      sum = start[e];
    } else {
      sum = x[0]->buffer[e] * h[0]->buffer[e];
      t = 1;
    }
    for (; t < count; ++t)
      sum = sum + x[t]->buffer[e] * h[t]->buffer[e];
    dst[e] = sum;
  }
  const int32_t cplxFrom = std::max(from, 1);
  const int32_t cplxCount = std::min(to, size) - cplxFrom;
  if (cplxCount <= 0)
    return;
  const double* xs[kSumBatch];
  const double* hs[kSumBatch];
  for (int32_t t = 0; t < count; ++t) {
    xs[t] = x[t]->buffer + 2 * cplxFrom;
    hs[t] = h[t]->buffer + 2 * cplxFrom;
  }
  sumPartitionProducts(dst + 2 * cplxFrom, start ? start + 2 * cplxFrom : nullptr, xs, hs, count, cplxCount);
}

void CFFTConvStage::sumOutput(double* dst, int32_t from, int32_t to) const
{
  const int64_t m = mNewest;
  const int32_t count = mActiveCount;
  // Frames before the active partitions' first are in the carry, if any.
  const int64_t oldest = m - count + 1;
  const int64_t first = std::max({mActiveFrom, mValidFrom, oldest});
  const double* start = nullptr;
  if (mCarries && mCarryFrom == m)
    start = mCarries->buffer;
  int32_t t = int32_t(first - oldest);
  const CNode* x = nthStageNode(mHistory, t);
  const CNode* h = nthStageNode(mActive, t);
  // Oldest first, as the terms' order decides the bits.
  while (t < count) {
    const CNode* xs[kSumBatch];
    const CNode* hs[kSumBatch];
    int32_t n = 0;
    for (; n < kSumBatch && t < count; ++n, ++t, x = x->next, h = h->next) {
      xs[n] = x;
      hs[n] = h;
    }
    sumBins(dst, start, xs, hs, n, from, to);
    start = dst;
  }
}

void CFFTConvStage::dropPastCarries()
{
  while (mCarries && mCarryFrom < mNewest) {
    CNode* node = mCarries;
    mCarries = node->next;
    freeNode(node);
    --mCarryCount;
    ++mCarryFrom;
  }
}

void CFFTConvStage::carryOldShares()
{
  // Output m = k + q still takes the old partitions' products of frames
  // before k, the newest, and what an earlier swap carried for it. Each sum
  // goes to the node of H_q, which only sums for outputs before it read.
  const int64_t k = mNewest;
  const int32_t oldCount = mActiveCount;
  const int64_t oldest = k - oldCount + 1; // the first spectrum's frame
  const int64_t firstOld = std::max(mActiveFrom, mValidFrom);
  CNode* carry = mCarries; // output mCarryFrom (>= k) first
  int64_t carryFor = mCarryFrom;
  int32_t made = 0;
  for (int32_t q = 0; q < mPendingCount && q < oldCount - 1; ++q) {
    const int64_t m = k + q;
    const int64_t from = std::max(firstOld, m - oldCount + 1);
    const double* start = carry && carryFor == m ? carry->buffer : nullptr;
    if (from > k - 1 && !start)
      break;
    double* dst = nthStageNode(mActive, oldCount - 1 - q)->buffer;
    const int32_t last = oldCount - 2; // frame k - 1
    int32_t t = int32_t(std::max<int64_t>(from, oldest) - oldest);
    if (t > last) {
      // Nothing but the earlier carry.
      std::copy(start, start + 2 * mBlockSize, dst);
    } else {
      const CNode* x = nthStageNode(mHistory, t);
      const CNode* h = nthStageNode(mActive, t - q);
      while (t <= last) {
        const CNode* xs[kSumBatch];
        const CNode* hs[kSumBatch];
        int32_t n = 0;
        for (; n < kSumBatch && t <= last; ++n, ++t, x = x->next, h = h->next) {
          xs[n] = x;
          hs[n] = h;
        }
        sumBins(dst, start, xs, hs, n, 0, mBinCount);
        start = dst;
      }
    }
    if (carry && carryFor == m) {
      carry = carry->next;
      ++carryFor;
    }
    ++made;
  }
  // The new carries, in the order of their outputs; the rest of the old
  // partitions and carries go.
  CNode* carries = nullptr;
  CNode* node = mActive;
  for (int32_t s = 0; node; ++s) {
    CNode* next = node->next;
    if (oldCount - 1 - s < made) {
      node->next = carries;
      carries = node;
    } else {
      freeNode(node);
    }
    node = next;
  }
  mActive = nullptr;
  mActiveCount = 0;
  freeList(mCarries);
  mCarries = carries;
  mCarryCount = made;
  mCarryFrom = k;
}

void CFFTConvStage::applyPartitions()
{
  if (!mPartitionsPending)
    return;
  carryOldShares();
  mActive = mPending;
  mActiveCount = mPendingCount;
  mActiveFrom = mNewest;
  mPending = nullptr;
  mPendingCount = 0;
  mPartitionsPending = false;
  // The spectra follow the partition count: spare nodes join as the oldest
  // (frames before the swap, which the new partitions never meet); the oldest
  // leave.
  while (mHistoryCount < mActiveCount) {
    CNode* node = mReserve; // setPartitions made enough
    mReserve = node->next;
    --mReserveCount;
    node->next = mHistory;
    mHistory = node;
    if (!mHistoryTail)
      mHistoryTail = node;
    ++mHistoryCount;
  }
  while (mHistoryCount > mActiveCount) {
    CNode* node = mHistory;
    mHistory = node->next;
    --mHistoryCount;
    node->next = mReserve;
    mReserve = node;
    ++mReserveCount;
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
  std::fill(mOutput->buffer + (size - mOutLeft), mOutput->buffer + size, 0.0);
  // Nothing before the reset counts: no carries, no old shares to carry.
  freeList(mCarries);
  mCarryCount = 0;
  mValidFrom = mNewest + 1;
  applyPartitions();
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
    // The frame before the first is silence: its spectrum is zero and its
    // products start the sums of the first outputs.
    std::fill(mHistoryTail->buffer, mHistoryTail->buffer + 2 * size, 0.0);
    mValidFrom = mNewest;
  }
  mActiveFrom = mValidFrom;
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
  sumOutput(mSum->buffer, from, target);
  mBinsDone = target;
}

bool CFFTConvStage::transformFrame()
{
  // The oldest spectrum is no longer needed: its node becomes the next
  // frame, whose second half is this block.
  CNode* next = mHistory;
  CNode* frame = mFrame;
  std::memcpy(next->buffer + mBlockSize, frame->buffer, size_t(mBlockSize) * sizeof(double));
  if (fftFwdReal(frame->buffer, frame->buffer, mSetup->fftSpec(), mSetup->work()) != kFftOk) {
    fail();
    return false;
  }
  mHistory = next->next;
  next->next = nullptr;
  frame->next = nullptr;
  if (mHistory)
    mHistoryTail->next = frame;
  else
    mHistory = frame;
  mHistoryTail = frame;
  mFrame = next;
  ++mNewest;
  dropPastCarries();
  return true;
}

void CFFTConvStage::frameBoundary()
{
  if (!transformFrame())
    return;
  // The output spectrum made during this frame is whole.
  mFinished = mSum;
  mSum = mSpare;
  mSpare = nullptr;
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
  CNode* finished = mSpare;
  sumOutput(finished->buffer, 0, mBinCount);
  if (fftInvReal(finished->buffer, finished->buffer, mSetup->fftSpec(), mSetup->work()) != kFftOk) {
    fail();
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
