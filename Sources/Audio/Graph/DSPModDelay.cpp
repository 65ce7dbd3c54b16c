#include "Sources/Audio/Graph/DSPModDelay.h"

#include "Sources/Core/Runtime/MemPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zan {

namespace {

constexpr double kDelayPi = 3.14159265358979323846;

} // namespace

// Ring ---------------------------------------------------------------------------

CDSPModDelayBase::~CDSPModDelayBase()
{
  dropTable();
  if (mTableRoom > kInlineBlocks) {
    CMemPool::free(mTable);
    CMemPool::free(mOtherTable);
  }
}

double* CDSPModDelayBase::newBlock()
{
  const uint32_t size = uint32_t(mBlockSize);
  bool zeroed = false;
  double* block = mReserve ? mReserve->take(zeroed)
                           : static_cast<double*>(mPool->alloc(int32_t(size * sizeof(double))));
  if (!block)
    CMemPool::abortOutOfMemory();
  if (!zeroed || mFill != 0.0)
    std::fill(block, block + size, mFill);
  return block;
}

void CDSPModDelayBase::releaseBlock(double* block)
{
  if (mReserve)
    mReserve->putBack(block);
  else
    CAudioBufferPool::release(block);
}

void CDSPModDelayBase::releaseBlocks()
{
  for (int32_t i = 0; i < mBlockCount; ++i)
    if (double* block = mTable[i]) {
      releaseBlock(block);
      mTable[i] = nullptr;
    }
}

void CDSPModDelayBase::dropTable()
{
  releaseBlocks();
  mBlockCount = 0;
  mCapacity = 0;
}

double* CDSPModDelayBase::samplesAt(uint32_t position)
{
  const uint32_t size = uint32_t(mBlockSize);
  double*& block = mTable[(position / size) % uint32_t(mBlockCount)];
  if (!block)
    block = newBlock();
  return block + position % size;
}

void CDSPModDelayBase::reserveBlocks()
{
  for (int32_t i = 0; i < mBlockCount; ++i)
    samplesAt(uint32_t(i) * uint32_t(mBlockSize));
}

void CDSPModDelayBase::reserveTable(int32_t count)
{
  if (count <= mTableRoom)
    return;
  auto* table = static_cast<double**>(CMemPool::allocateOrAbort(uint64_t(count) * sizeof(double*)));
  auto* other = static_cast<double**>(CMemPool::allocateOrAbort(uint64_t(count) * sizeof(double*)));
  std::fill(table, table + count, nullptr);
  std::fill(other, other + count, nullptr);
  std::copy(mTable, mTable + mBlockCount, table);
  if (mTableRoom > kInlineBlocks) {
    CMemPool::free(mTable);
    CMemPool::free(mOtherTable);
  }
  mTable = table;
  mOtherTable = other;
  mTableRoom = count;
}

void CDSPModDelayBase::advanceWrite(int32_t n)
{
  mWriteOffset += uint32_t(n);
  mWritePosition += uint32_t(n);
  if (mWriteOffset == uint32_t(mBlockSize)) {
    mWriteOffset = 0;
    if (++mWriteBlock == uint32_t(mBlockCount)) {
      mWriteBlock = 0;
      mWritePosition = mCapacity;
    }
  }
}

void CDSPModDelayBase::setCapacity(int32_t length)
{
  const int32_t count = blocksFor(std::max(length, mMinimumLength), mBlockSize);
  if (count == mBlockCount)
    return;
  reserveTable(count);
  // By age: the write block goes first and the blocks behind it stay behind
  // it in their order, so every tap reads what it read before. The write
  // block's tail (from the write offset on) holds the oldest ages: growing,
  // they move to a block of their own behind the oldest full one, the new
  // blocks between it and the write block reading as the fill value (ages
  // the ring never held); shrinking drops the oldest blocks, and the tail
  // takes the ages it now stands for from the newest block dropped.
  std::fill(mOtherTable, mOtherTable + count, nullptr);
  const int32_t old = mBlockCount;
  const int32_t grown = count - old;
  const uint32_t offset = mWriteOffset;
  if (old > 0) {
    double* writeBlock = mTable[mWriteBlock];
    mOtherTable[0] = writeBlock;
    for (int32_t k = std::max(1, grown + 1); k < count; ++k)
      mOtherTable[k] = mTable[(mWriteBlock + uint32_t(k - grown)) % uint32_t(old)];
    if (grown > 0 && writeBlock) {
      // The smaller side moves: with the write offset in the block's first
      // half the newest ages go to a fresh write block and the old one stays
      // behind as the tail.
      double* fresh = newBlock();
      if (offset < uint32_t(mBlockSize) - offset) {
        std::copy(writeBlock, writeBlock + offset, fresh);
        std::fill(writeBlock, writeBlock + offset, mFill);
        mOtherTable[0] = fresh;
        mOtherTable[grown] = writeBlock;
      } else {
        std::copy(writeBlock + offset, writeBlock + mBlockSize, fresh + offset);
        std::fill(writeBlock + offset, writeBlock + mBlockSize, mFill);
        mOtherTable[grown] = fresh;
      }
    }
    if (grown < 0 && writeBlock) {
      const double* newestDropped = mTable[(mWriteBlock + uint32_t(-grown)) % uint32_t(old)];
      if (newestDropped)
        std::copy(newestDropped + offset, newestDropped + mBlockSize, writeBlock + offset);
      else
        std::fill(writeBlock + offset, writeBlock + mBlockSize, mFill);
    }
    for (int32_t j = 1; j <= -grown; ++j)
      if (double* block = mTable[(mWriteBlock + uint32_t(j)) % uint32_t(old)])
        releaseBlock(block);
  }
  std::swap(mTable, mOtherTable);
  mBlockCount = count;
  mCapacity = uint32_t(mBlockSize) * uint32_t(count);
  mWriteBlock = 0;
  mWritePosition = mCapacity + mWriteOffset;
  if (grown > 0 && old > 0)
    fadeHistoryEdge(std::max(length, 0), uint32_t(old) * uint32_t(mBlockSize));
}

void CDSPModDelayBase::fadeHistoryEdge(int32_t inUse, uint32_t held)
{
  // Beyond every age in use, up to the oldest held: a raised cosine from the
  // fill value at the oldest. It runs in the block that applies a change, so
  // the cosine comes from the recurrence the taps' fades use (one cosine per
  // call, not per sample) and the ring is walked block by block.
  const int64_t from = std::max<int64_t>(inUse, int64_t(held) - mEdgeFade);
  const int64_t fade = int64_t(held) - from;
  if (fade <= 0)
    return;
  const double k = 2.0 * std::cos(kDelayPi / double(fade));
  double c = 1.0, previous = 0.5 * k; // cos(0) and cos(-pi / fade)
  const uint32_t size = uint32_t(mBlockSize);
  uint32_t position = mWritePosition - held;
  for (int64_t i = 0; i < fade;) {
    const uint32_t offset = position % size;
    const int64_t run = std::min<int64_t>(fade - i, int64_t(size - offset));
    double* block = mTable[(position / size) % uint32_t(mBlockCount)];
    for (int64_t j = 0; j < run; ++j) {
      if (block) {
        double& x = block[offset + uint32_t(j)];
        x = mFill + (0.5 - 0.5 * c) * (x - mFill);
      }
      const double next = k * c - previous;
      previous = c;
      c = next;
    }
    i += run;
    position += uint32_t(run);
  }
}

// Taps and fades -------------------------------------------------------------------

namespace {

void idleTap(CDSPModDelay::CTap& tap, CDSPModDelay* owner)
{
  tap = CDSPModDelay::CTap{};
  tap.owner = owner;
  tap.pendingLength = -1;
  tap.pendingGain = -1.0;
}

} // namespace

CDSPModDelay::CDSPModDelay()
{
  idleTap(mOutput, this);
  idleTap(mFeedback, this);
}

CDSPModDelay::~CDSPModDelay() = default;

void CDSPModDelay::init(CAudioBufferPool* pool, int32_t blockSize, int32_t crossfadeLength, bool prime,
                        int32_t minimumLength)
{
  mPool = pool;
  mBlockSize = std::max(blockSize, 1);
  mCrossfadeLength = std::max(crossfadeLength, 1);
  mPrime = prime;
  mMinimumLength = std::max(minimumLength, 0);
  mEdgeFade = mCrossfadeLength;
  mFill = 0.0;
  mDual = false;
  dropTable();
  mWriteOffset = 0;
  idleTap(mOutput, this);
  idleTap(mFeedback, this);
  mVariant = &CDSPModDelay::processSingle;
  clear();
  updateCapacity();
}

void CDSPModDelay::settleTap(CTap& tap)
{
  if (!tap.fading)
    return;
  tap.fading = false;
  if (tap.pendingLength >= 0)
    tap.length = tap.pendingLength;
  if (tap.pendingGain >= 0.0)
    tap.gain = tap.pendingGain;
  tap.pendingLength = -1;
  tap.pendingGain = -1.0;
}

void CDSPModDelay::clear()
{
  releaseBlocks();
  mWriteBlock = 0;
  mWriteOffset = 0;
  mWritePosition = mCapacity;
  mCleared = true;
  settleTap(mOutput);
  if (mDual)
    settleTap(mFeedback);
  selectVariant();
  updateCapacity();
}

void CDSPModDelay::selectVariant()
{
  if (mDual)
    mVariant = mOutput.fading || mFeedback.fading ? &CDSPModDelay::processDualFade : &CDSPModDelay::processDual;
  else
    mVariant = mOutput.fading ? &CDSPModDelay::processSingleFade : &CDSPModDelay::processSingle;
}

void CDSPModDelay::startFade(CTap& tap)
{
  const double step = kDelayPi / mCrossfadeLength;
  tap.remaining = mCrossfadeLength;
  tap.c = 0.5;
  tap.cPrevious = 0.5 * std::sin(kDelayPi / 2 - step);
  tap.k = 2 * std::cos(step);
}

void CDSPModDelay::changeTap(CTap& tap, int32_t length, double gain)
{
  if (tap.fading) {
    tap.pendingLength = length == tap.length ? -1 : length;
    tap.pendingGain = gain == tap.gain ? -1.0 : gain;
    return;
  }
  if (length == tap.length && gain == tap.gain)
    return;
  if (mCleared) {
    tap.length = length;
    tap.gain = gain;
    updateCapacity();
    return;
  }
  tap.previousLength = tap.length;
  tap.length = length;
  tap.previousGain = tap.gain;
  tap.gain = gain;
  tap.pendingLength = -1;
  tap.pendingGain = -1.0;
  tap.fading = true;
  startFade(tap);
  selectVariant();
  updateCapacity();
}

void CDSPModDelay::setDelay(int32_t length)
{
  // The output tap has no gain: its gain stays at its idle value.
  changeTap(mOutput, std::max(length, 0), mOutput.gain);
}

void CDSPModDelay::setFeedback(int32_t length, double gain)
{
  length = std::max(length, 0);
  if (!mDual) {
    idleTap(mFeedback, this);
    mFeedback.length = length;
    mFeedback.gain = 0.5;
    mDual = true;
    selectVariant();
    updateCapacity();
  }
  changeTap(mFeedback, length, gain);
}

void CDSPModDelay::advanceFade(CTap& tap, int32_t n)
{
  if (n < tap.remaining) {
    tap.remaining -= n;
    return;
  }
  if (tap.pendingLength >= 0) {
    tap.previousLength = tap.length;
    tap.length = tap.pendingLength;
    tap.pendingLength = -1;
  } else if (tap.pendingGain >= 0.0) {
    tap.previousLength = tap.length;
  } else {
    tap.fading = false;
    selectVariant();
    updateCapacity(); // the ring may shrink
    return;
  }
  tap.previousGain = tap.gain;
  if (tap.pendingGain >= 0.0) {
    tap.gain = tap.pendingGain;
    tap.pendingGain = -1.0;
  }
  startFade(tap);
  updateCapacity();
}

void CDSPModDelay::updateCapacity()
{
  int32_t longest = mOutput.length;
  if (mOutput.fading)
    longest = std::max(longest, mOutput.previousLength);
  if (mDual) {
    longest = std::max(longest, mFeedback.length);
    if (mFeedback.fading)
      longest = std::max(longest, mFeedback.previousLength);
  }
  setCapacity(longest);
}

void CDSPModDelay::setMinimumLength(int32_t length)
{
  mMinimumLength = std::max(length, 0);
  updateCapacity();
}

// Processing -----------------------------------------------------------------------

void CDSPModDelay::process(const double* in, double* out, int32_t n)
{
  if (mCleared) {
    if (mPrime && n > 0)
      mFill = in[0];
    mCleared = false;
  }
  while (n > 0) {
    const int32_t done = (this->*mVariant)(in, out, n);
    in += done;
    out += done;
    n -= done;
  }
}

int32_t CDSPModDelay::firstLimit(int32_t n) const
{
  return std::min({n, mBlockSize - int32_t(mWriteOffset), kMaxChunk});
}

int32_t CDSPModDelay::limitRead(int32_t chunk, int32_t length) const
{
  return std::min(chunk, leftInBlock(mWritePosition - uint32_t(length)));
}

int32_t CDSPModDelay::limitTap(int32_t chunk, const CTap& tap) const
{
  chunk = limitRead(chunk, tap.length);
  if (tap.fading)
    chunk = std::min(limitRead(chunk, tap.previousLength), tap.remaining);
  return chunk;
}

void CDSPModDelay::crossfade(CTap& tap, const double* now, const double* old, double* out, int32_t n,
                             double scaleNew, double scaleOld)
{
  double c = tap.c, cPrevious = tap.cPrevious;
  const double k = tap.k;
  for (int32_t i = 0; i < n; ++i) {
    out[i] = (0.5 - c) * scaleNew * now[i] + (0.5 + c) * scaleOld * old[i];
    const double next = k * c - cPrevious;
    cPrevious = c;
    c = next;
  }
  tap.c = c;
  tap.cPrevious = cPrevious;
}

int32_t CDSPModDelay::processSingle(const double* in, double* out, int32_t n)
{
  const int32_t chunk = limitRead(firstLimit(n), mOutput.length);
  double* dst = samplesAt(mWritePosition);
  const double* tap = samplesAt(mWritePosition - uint32_t(mOutput.length));
  std::memmove(dst, in, size_t(chunk) * sizeof(double));
  // Written first: a tap shorter than the chunk reads this chunk's samples.
  std::memmove(out, tap, size_t(chunk) * sizeof(double));
  advanceWrite(chunk);
  return chunk;
}

int32_t CDSPModDelay::processSingleFade(const double* in, double* out, int32_t n)
{
  const int32_t chunk = limitTap(firstLimit(n), mOutput);
  double* dst = samplesAt(mWritePosition);
  const double* now = samplesAt(mWritePosition - uint32_t(mOutput.length));
  const double* old = samplesAt(mWritePosition - uint32_t(mOutput.previousLength));
  std::memmove(dst, in, size_t(chunk) * sizeof(double));
  crossfade(mOutput, now, old, out, chunk, 1.0, 1.0);
  // The write position moves past the chunk first: the end of the fade may
  // resize the ring, which keeps the history by age from where writing is.
  advanceWrite(chunk);
  advanceFade(mOutput, chunk);
  return chunk;
}

int32_t CDSPModDelay::processDual(const double* in, double* out, int32_t n)
{
  int32_t chunk = limitRead(firstLimit(n), mOutput.length);
  chunk = limitRead(chunk, mFeedback.length);
  double* dst = samplesAt(mWritePosition);
  const double* fb = samplesAt(mWritePosition - uint32_t(mFeedback.length));
  const double* tap = samplesAt(mWritePosition - uint32_t(mOutput.length));
  mixFeedback(in, fb, dst, chunk, mFeedback.gain);
  std::memmove(out, tap, size_t(chunk) * sizeof(double));
  advanceWrite(chunk);
  return chunk;
}

int32_t CDSPModDelay::processDualFade(const double* in, double* out, int32_t n)
{
  int32_t chunk = limitTap(firstLimit(n), mOutput);
  chunk = limitTap(chunk, mFeedback);
  if (mFeedback.fading) {
    // The input joins the faded feedback only after the whole chunk, so the
    // chunk must not reach the samples it writes.
    const int32_t shortest = std::min(mFeedback.length, mFeedback.previousLength);
    if (shortest > 0)
      chunk = std::min(chunk, shortest);
  }
  double* dst = samplesAt(mWritePosition);
  const double* fbNow = samplesAt(mWritePosition - uint32_t(mFeedback.length));
  const double* tapNow = samplesAt(mWritePosition - uint32_t(mOutput.length));
  if (mFeedback.fading) {
    const double* fbOld = samplesAt(mWritePosition - uint32_t(mFeedback.previousLength));
    crossfade(mFeedback, fbNow, fbOld, dst, chunk, mFeedback.gain, mFeedback.previousGain);
    mixInput(in, dst, chunk);
  } else {
    mixFeedback(in, fbNow, dst, chunk, mFeedback.gain);
  }
  if (mOutput.fading) {
    const double* tapOld = samplesAt(mWritePosition - uint32_t(mOutput.previousLength));
    crossfade(mOutput, tapNow, tapOld, out, chunk, 1.0, 1.0);
  } else {
    std::memmove(out, tapNow, size_t(chunk) * sizeof(double));
  }
  // Both fades move on only after both parts and after the write position:
  // the end of one may resize the ring, which releases blocks the other part
  // reads and keeps the history by age from where writing is.
  advanceWrite(chunk);
  if (mFeedback.fading)
    advanceFade(mFeedback, chunk);
  if (mOutput.fading)
    advanceFade(mOutput, chunk);
  return chunk;
}

void CDSPModDelay::mixFeedback(const double* in, const double* fb, double* dst, int32_t n, double gain)
{
  for (int32_t i = 0; i < n; ++i)
    dst[i] = in[i] + gain * fb[i];
}

void CDSPModDelay::mixInput(const double* in, double* dst, int32_t n)
{
  for (int32_t i = 0; i < n; ++i)
    dst[i] += in[i];
}

} // namespace zan
