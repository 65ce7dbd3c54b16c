// The block contract of CAudioProcessBase: input collection with layout
// update, latency alignment, combining and forwards; prepare when needed;
// publishing and releasing the blocks.

#include "Sources/Audio/Graph/AudioProcessBase.h"

#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace zan {

namespace {

// What a lane reads when its source published nothing this block.
const double kSilence[CAudioProcessBase::kMaxBlockLength] = {};

// Sources that are missing or unpublished read as the shared silent block, so callers never get
// null.
const double* recordSamplesOrSilence(const CAudioChannelRecord* record)
{
  return record && record->buffer ? record->buffer : kSilence;
}

// out := the combination of n sources (2 to 4), unscaled.
void combineInto(double* out, const double* const* in, int32_t n, uint32_t mode, uint32_t length)
{
  // Max takes the largest sample across the n sources. The sums below are unrolled per count, and
  // the default case reads exactly four.
  if (mode == CAudioProcessDefBase::kComboMax) {
    for (uint32_t i = 0; i < length; ++i) {
      double m = in[0][i];
      for (int32_t s = 1; s < n; ++s)
        m = std::max(m, in[s][i]);
      out[i] = m;
    }
    return;
  }
  switch (n) {
  case 2:
    for (uint32_t i = 0; i < length; ++i)
      out[i] = in[0][i] + in[1][i];
    break;
  case 3:
    for (uint32_t i = 0; i < length; ++i)
      out[i] = in[0][i] + in[1][i] + in[2][i];
    break;
  default:
    for (uint32_t i = 0; i < length; ++i)
      out[i] = in[0][i] + in[1][i] + in[2][i] + in[3][i];
    break;
  }
}

} // namespace

const double* CAudioProcessBase::silentBlock()
{
  return kSilence;
}

// A block of the current block length from this process's pool; the callers below handle a null
// result.
double* CAudioProcessBase::allocBlock()
{
  return static_cast<double*>(mPool->alloc(int32_t(mBlockLength * sizeof(double))));
}

// Searches by port index, not by array position; an unknown port or a lane at or past laneCount
// reads silence.
const double* CAudioProcessBase::inputLane(int32_t portIndex, int32_t k)
{
  for (int32_t i = 0; i < mPorts.count(); ++i) {
    CAudioProcessPort& p = mPorts[i];
    if (p.index == portIndex)
      return k >= 0 && uint32_t(k) < p.laneCount ? recordSamplesOrSilence(p.laneSources[k]) : kSilence;
  }
  return kSilence;
}

// Starts a block: the length comes from the first input link, a pending layout change rebuilds the
// lanes and forces a prepare, and then the queued input work runs. A false result means there is
// nothing to compute.
bool CAudioProcessBase::collectAllInputs()
{
  if (mInputLinks.isEmpty()) {
    mBlockLength = 0;
    return false;
  }
  mBlockLength = mInputLinks[0]->blockLength;
  assert(mBlockLength <= uint32_t(kMaxBlockLength));
  if (mBlockLength == 0) {
    // The first source never published: nothing to compute this block.
    releaseInputs();
    return false;
  }
  // updateLayout runs only when the counter was raised; if it reports no change, pending parameter
  // changes still get an ordinary prepare.
  if (mLayoutChangeCounter > 0 && updateLayout()) {
    mLayoutChanged = true;
    mPrepareForced = true;
    prepareIfNeeded();
  } else if (mParamsChanged) {
    prepareIfNeeded();
  }
  // The latency delays run before combining and forwards, so those read aligned buffers.
  if (mInputWork)
    runInputWork();
  return true;
}

void CAudioProcessBase::noteInputWork()
{
  // Set when any of the three input-work lists has entries; collectAllInputs checks it once per
  // block.
  mInputWork = !mCompList.isEmpty() || mCombineHead || !mForwardList.isEmpty() ? 1 : 0;
}

void CAudioProcessBase::runInputWork()
{
  for (int32_t i = 0; i < mCompList.count(); ++i)
    runLatencyComp(mCompList[i]);
  for (CAudioLaneSlot* slot = mCombineHead; slot; slot = slot->nextCombine)
    combine(slot);
  for (int32_t i = 0; i < mForwardList.count(); ++i) {
    const CAudioProcessForward& f = mForwardList[i];
    const CAudioProcessPort& p = *mForwardPorts[i];
    for (uint32_t k = 0; k < p.laneCount; ++k) {
      const CAudioChannelRecord* s = p.laneSources[k];
      // The forward link's record of the same lane takes the source buffer; lanes that the link
      // lacks are skipped.
      CAudioChannelRecord* r = f.link->recordOfId(s->lane());
      if (r)
        shareBuffer(*r, s->buffer);
    }
    // The forward link sees this block's length as if this process had published it.
    f.link->blockLength = mBlockLength;
  }
}

// Rebuilds the port lanes from the current links. It drops unused ports other than port 0, takes
// the sample rate from the first link and the input latency as the largest record latency, and
// gives each lane a slot fed by one source directly or by a combine of several. Returns true when
// anything a prepare depends on moved.
bool CAudioProcessBase::updateLayout()
{
  mLayoutChangeCounter = 0;
  const double oldRate = mSampleRate;
  const int32_t oldLatency = mInputLatency;
  mInputLatency = 0;
  mCombineHead = nullptr;
  mCombineStack.clear();
  bool changed = false;
  bool firstLink = true;
  // i advances only when the port is kept, since removeAt shifts the next port into position i.
  for (int32_t i = 0; i < mPorts.count();) {
    CAudioProcessPort& p = mPorts[i];
    if (p.index != 0 && p.links.isEmpty() && p.forwards.isEmpty()) {
      mPorts.removeAt(i);
      changed = true;
      continue;
    }
    for (int32_t l = 0; l < p.links.count(); ++l) {
      CAudioProcessLink& link = p.links[l];
      if (firstLink) {
        mSampleRate = link.rate();
        firstLink = false;
      }
      // Records whose set differs from the link's are ignored here and in the lane pass below.
      for (uint32_t r = 0; r < link.channelCount(); ++r)
        if (link.record(r).set() == link.set())
          mInputLatency = std::max(mInputLatency, int32_t(link.record(r).latency));
    }
    uint32_t used = 0;
    // Lanes are packed: slot used takes the next lane that has any source, so lanes 0 and 2 fill
    // slots 0 and 1.
    for (int32_t lane = 0; lane < CAudioProcessPort::kMaxLanes; ++lane) {
      CAudioChannelRecord* first = nullptr;
      int32_t count = 0;
      // The lane's sources are pushed onto the shared combine stack; a combined slot remembers
      // where its run begins.
      const int32_t stackStart = mCombineStack.count();
      for (int32_t l = 0; l < p.links.count(); ++l) {
        CAudioProcessLink& link = p.links[l];
        for (uint32_t r = 0; r < link.channelCount(); ++r) {
          CAudioChannelRecord& rec = link.record(r);
          if (rec.set() != link.set() || rec.lane() != lane)
            continue;
          if (!first)
            first = &rec;
          mCombineStack.add(&rec);
          ++count;
        }
      }
      if (count == 0)
        continue;
      CAudioLaneSlot& slot = p.slots[used];
      // A slot is identified by its lane id and its first source's group; a change bumps the port
      // counter so the port's forward layout is pushed.
      if (slot.record.id != lane || slot.record.group != first->group) {
        slot.record.id = lane;
        slot.record.group = first->group;
        ++p.changeCounter;
        changed = true;
      }
      slot.sourceCount = count;
      slot.port = p.index;
      CAudioChannelRecord* source = &slot.record;
      // A single source is read directly, so its entry, which is the last one on the stack, is
      // popped again.
      if (count == 1) {
        mCombineStack.removeAt(stackStart);
        source = first;
      } else {
        // Slots are linked at the head, so combine visits them in reverse order of discovery.
        slot.firstSource = stackStart;
        slot.nextCombine = mCombineHead;
        mCombineHead = &slot;
      }
      // A link replaced by one of the same layout, or a second joining the
      // first: whatever kept the old source (a terminal's modules) must
      // take the new one, as after a new layout.
      if (p.laneSources[used] != source) {
        p.laneSources[used] = source;
        changed = true;
      }
      ++used;
    }
    // When the lane count changed, the slots past used are cleared.
    if (used != p.laneCount) {
      for (uint32_t k = used; k < uint32_t(CAudioProcessPort::kMaxLanes); ++k) {
        p.slots[k].record.id = -1;
        p.laneSources[k] = nullptr;
      }
      ++p.changeCounter;
      changed = true;
      p.laneCount = used;
    }
    ++i;
  }
  // Every lane reports the aligned latency, because the compensation below delays early records up
  // to it.
  for (int32_t i = 0; i < mPorts.count(); ++i)
    for (uint32_t k = 0; k < mPorts[i].laneCount; ++k)
      mPorts[i].slots[k].record.latency = uint32_t(mInputLatency);
  const bool rateChanged = mSampleRate != oldRate;
  const bool latencyChanged = mInputLatency != oldLatency;
  bool pushed = false;
  for (int32_t i = 0; i < mPorts.count(); ++i) {
    CAudioProcessPort& p = mPorts[i];
    // A port's forward layout is pushed when its lanes changed, or for every port when the rate or
    // latency moved.
    if (rateChanged || latencyChanged || p.changeCounter > 0) {
      p.changeCounter = 0;
      pushForwardLayout(p);
      pushed = true;
    }
  }
  if (pushed)
    rebuildForwards();
  // A rate change rebuilds every delay line, since the fade length depends on the rate.
  rebuildLatencyComp(rateChanged);
  return changed || rateChanged || latencyChanged;
}

// Keeps one delay per record that arrives earlier than mInputLatency, held in the link's mComps in
// record order and reused across layouts where possible.
void CAudioProcessBase::rebuildLatencyComp(bool force)
{
  mCompList.clear();
  // The fade length in samples: for instance, 48000 Hz and 0.01 s give 480.
  const int32_t fade = int32_t(roundHalfAway(mSampleRate * kCompFadeSeconds));
  const bool prime = mDef && mDef->isCompInput();
  for (int32_t i = 0; i < mPorts.count(); ++i) {
    CAudioProcessPort& p = mPorts[i];
    for (int32_t l = 0; l < p.links.count(); ++l) {
      CAudioProcessLink& link = p.links[l];
      int32_t used = 0;
      for (uint32_t r = 0; r < link.channelCount(); ++r) {
        CAudioChannelRecord& rec = link.record(r);
        if (rec.set() != link.set() || int32_t(rec.latency) >= mInputLatency)
          continue;
        CAudioLatencyComp* comp;
        // A new entry, or any entry when forced, starts with an empty history.
        if (used >= link.mComps.count() || force) {
          comp = used < link.mComps.count() ? &link.mComps[used] : link.mComps.addNew();
          // A new line: the history goes.
          comp->delay.init(mPool, 1024, fade, prime, fade);
        } else {
          comp = &link.mComps[used];
          // A reused entry keeps its history only while it serves the same lane and group.
          if (comp->lane != rec.lane() || comp->group != rec.group)
            comp->delay.clear();
        }
        comp->lane = rec.lane();
        comp->group = rec.group;
        comp->record = &rec;
        // The delay is the shortfall: a record at 64 samples with mInputLatency at 256 is delayed
        // by 192.
        comp->delay.setDelay(mInputLatency - int32_t(rec.latency));
        mCompList.add(comp);
        ++used;
      }
      // Entries past the last used record are removed from the end.
      while (link.mComps.count() > used)
        link.mComps.removeAt(link.mComps.count() - 1);
    }
  }
  noteInputWork();
}

void CAudioProcessBase::runLatencyComp(CAudioLatencyComp* comp)
{
  CAudioChannelRecord& rec = *comp->record;
  const int32_t n = int32_t(mBlockLength);
  double* b = rec.buffer;
  // A block held only by this record is delayed in place; a shared block is left to its other
  // holders and replaced with a new delayed copy.
  if (b && CAudioBufferPool::header(b)->refCount == 1) {
    comp->delay.process(b, b, n);
    return;
  }
  double* out = allocBlock();
  // If no block is available, the record keeps its undelayed buffer for this block.
  if (!out)
    return;
  // A missing input is delayed as silence, so the line still advances.
  comp->delay.process(b ? b : kSilence, out, n);
  if (b)
    CAudioBufferPool::release(b);
  rec.buffer = out;
}

void CAudioProcessBase::combine(CAudioLaneSlot* slot)
{
  // The sources are folded four at a time. With m=6, sources 5, 4 and 3 are held, source 2
  // completes a fold into partial P, and P, 1 and 0 are combined at the end. Sum and max fold
  // safely this way; avg sums and then scales by 1/m.
  const uint32_t mode = mDef ? mDef->inputComboMode() : CAudioProcessDefBase::kComboSum;
  const int32_t m = slot->sourceCount;
  const double* held[4];
  int32_t h = 0;
  double* partial = nullptr; // held[0] while set
  // From the top of the stack: the slot's sources in reverse order.
  for (int32_t s = slot->firstSource + m - 1; s >= slot->firstSource; --s) {
    const double* in = recordSamplesOrSilence(mCombineStack[s]);
    if (h < 3) {
      held[h++] = in;
      continue;
    }
    held[3] = in;
    double* out = allocBlock();
    if (out)
      combineInto(out, held, 4, mode, mBlockLength);
    if (partial)
      CAudioBufferPool::release(partial);
    partial = out;
    // After a failed allocation, the fold continues from silence.
    held[0] = out ? out : kSilence;
    h = 1;
  }
  double* result = partial;
  // A fresh block is needed unless a lone partial already holds the sum or max. Avg always scales
  // a copy, and without a partial the held input is copied because it belongs to its link.
  if (h > 1 || mode == CAudioProcessDefBase::kComboAvg || !partial) {
    result = allocBlock();
    if (result) {
      if (h > 1)
        combineInto(result, held, h, mode, mBlockLength);
      else
        std::memcpy(result, held[0], mBlockLength * sizeof(double));
      if (mode == CAudioProcessDefBase::kComboAvg) {
        const double scale = 1.0 / double(m);
        for (uint32_t i = 0; i < mBlockLength; ++i)
          result[i] *= scale;
      }
    }
    if (partial)
      CAudioBufferPool::release(partial);
  }
  // The record stays null if allocation failed; releaseCombined releases only the buffers that are
  // set.
  slot->record.buffer = result;
}

void CAudioProcessBase::prepareIfNeeded()
{
  // A forced prepare marks every watched and unbound group mask as fully changed, so prepare
  // re-reads all of them. Unbound masks are cleared again after a forced prepare, and watch masks
  // after every prepare.
  if (mPrepareForced) {
    for (CAudioParamWatch* w : mWatches)
      *w->groupMask = ~0u;
    for (uint32_t* mask : mUnboundMasks)
      *mask = ~0u;
  }
  // Due timers raise their flag and are dropped; the others count down by this block's duration. A
  // 0.01 s timer at 48000 Hz with 256-sample blocks fires on the third call.
  for (int32_t i = 0; i < mTimers.count();) {
    CTimer& t = mTimers[i];
    if (t.secondsLeft <= 0.0) {
      *t.flag = 1;
      mTimers.removeAt(i);
      continue;
    }
    t.secondsLeft -= double(mBlockLength) / mSampleRate;
    ++i;
  }
  prepare();
  if (mPrepareForced) {
    mPrepareForced = false;
    for (uint32_t* mask : mUnboundMasks)
      *mask = 0;
  }
  for (CAudioParamWatch* w : mWatches)
    *w->groupMask = 0;
  mLayoutChanged = false;
  // Pending timers keep mParamsChanged set, so prepareIfNeeded runs again next block.
  mParamsChanged = mTimers.isEmpty() ? 0 : 1;
}

void CAudioProcessBase::addTimer(double seconds, uint8_t* flag)
{
  mTimers.add({seconds, flag});
  // The next block then runs prepareIfNeeded, which starts the countdown.
  mParamsChanged = 1;
}

// Hands each output block to every output link record with the same id, releasing what those
// records held, and then sets every link's block length.
void CAudioProcessBase::publishToLinks()
{
  // Locals: the compiler cannot keep members in registers across the
  // reference-count stores.
  const int32_t links = mOutputs.count();
  CAudioProcessLink* const* table = mOutputTable;
  for (uint32_t c = 0; c < mOutCount; ++c) {
    CAudioChannelRecord& out = mOutRecords[c];
    double* b = out.buffer;
    if (!b)
      continue;
    out.buffer = nullptr;
    const int32_t id = out.id;
    uint32_t handed = 0;
    for (int32_t j = 0; j < links; ++j) {
      CAudioChannelRecord* r = table[j]->recordOfId(id);
      if (!r)
        continue;
      if (r->buffer)
        CAudioBufferPool::release(r->buffer);
      r->buffer = b;
      ++handed;
    }
    // Every destination record holds one reference; an owned block came
    // with one already.
    if (mOutOwned[c]) {
      if (handed == 0)
        CAudioBufferPool::release(b);
      else
        CAudioBufferPool::header(b)->refCount += handed - 1;
    } else {
      // A borrowed block gets one new reference per record: three takers add three.
      CAudioBufferPool::header(b)->refCount += handed;
    }
  }
  const uint32_t length = mBlockLength;
  for (int32_t j = 0; j < links; ++j)
    table[j]->blockLength = length;
}

// Frees this block's combined buffers; single sources are read directly from their links and are
// left alone.
void CAudioProcessBase::releaseCombined()
{
  for (CAudioLaneSlot* slot = mCombineHead; slot; slot = slot->nextCombine)
    if (slot->record.buffer) {
      CAudioBufferPool::release(slot->record.buffer);
      slot->record.buffer = nullptr;
    }
}

} // namespace zan
