/*
 * Runs a definition's modules, one per lane of port 0 or one for the whole group, and changes
 * their parameters either at once or by crossfading from the old instance to a freshly prepared
 * one. init binds each parameter allocation of the definition. prepare, after a layout change,
 * rebuilds the module records, prepares every parameter and keeps spare instances; otherwise it
 * raises the change flags of the modules a binding's mask touches and prepares them in place or
 * starts a fade. Timers raise a record's fadeFinished, which a later prepare reads to end that
 * fade or start the change that waited for it. process collects the inputs, runs the run list,
 * mixes fades and the blend to or from the input, and publishes the outputs; the dirty flags set
 * along the way are consumed by rebuildWhatChanged.
 */
#include "Sources/Audio/Graph/AudioProcessTerminal.h"

#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Audio/Params/AudioParamAllocDef.h"
#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zan {

namespace {

// Lets a missing buffer be read as the shared silent block, so fades and blends need no null
// checks per sample.
const double* bufferOrSilence(const double* buffer)
{
  return buffer ? buffer : CAudioProcessBase::silentBlock();
}

// Capacity for n without shrinking what is there.
template <class A>
void ensureCapacity(A& array, int32_t n)
{
  if (array.capacity() < n)
    array.reserve(n);
}

} // namespace

// ---------------------------------------------------------------------------
// CAudioModule

void CAudioModule::regParam(int32_t index, const CAudioParamStorage** param, uint8_t* flag)
{
  // The flag pointer is kept only for an index inside changeFlags, which setupModule sizes to
  // mHighestIndex + 1; the parameter itself is looked up for any index.
  if (index >= 0 && index < changeFlags.count())
    changeFlags[index] = flag;
  owner->regModuleParam(index, param);
}

double CAudioModule::readParam(const CAudioParamStorage* param, double fallback, int32_t elementOffset) const
{
  // An absent or uninitialised storage reads as the fallback.
  if (!param || !param->isInitialised())
    return fallback;
  // The offset shifts this module's element: element 2 with offset -1 reads element 1 of the
  // module's group.
  return CAudioProcessBase::paramValue(param, int32_t(groupIndex), int32_t(elementIndex) + elementOffset);
}

double* CAudioModule::allocBlock() const
{
  // One block of blockLength doubles from the pool; callers here check for a null result.
  return static_cast<double*>(pool->alloc(int32_t(blockLength * sizeof(double))));
}

// ---------------------------------------------------------------------------
// CAudioProcessTerminalBase

CAudioProcessTerminalBase::~CAudioProcessTerminalBase()
{
  // Each record owns both of its instances and the spares are owned by the list; mFading only
  // points into the records.
  for (CModuleRecord* r : mRecords) {
    delete r->current;
    delete r->previous;
  }
  for (CAudioModule* m : mSpares)
    delete m;
}

CError* CAudioProcessTerminalBase::init()
{
  CAudioProcessDefBase* def = getDef();
  // Without a definition nothing is bound and init still succeeds.
  if (!def)
    return nullptr;
  const auto& allocs = def->allocations();
  // Exact size first: the watches write through the addresses of the fields.
  ensureCapacity(mBindings, int32_t(allocs.count()));
  for (auto* n = allocs.first(); n; n = allocs.next(n)) {
    const CAudioParamAllocDef* a = n->value;
    // The mask starts at 0 and param and source at null; bindParamSlot fills them through the
    // addresses taken below.
    mBindings.add({n->key, 0, uint8_t(a->isSmoothUpdate()), uint8_t(a->useAllGroups()), nullptr, nullptr});
    // The highest index sizes every module's changeFlags in setupModule.
    mHighestIndex = std::max(mHighestIndex, n->key);
  }
  // A second pass, so the addresses of the entries are taken only after every entry is added; i
  // follows the same order of allocs as the adds.
  int32_t i = 0;
  for (auto* n = allocs.first(); n; n = allocs.next(n), ++i)
    bindParamSlot(n->value, &mBindings[i].param, &mBindings[i].mask, nullptr, &mBindings[i].source);
  const double seconds = def->getAttrDouble("xfade-length");
  // A value below kMinCrossfadeSeconds is raised to it, so the fade is never shorter than that.
  mCrossfadeSeconds = seconds >= kMinCrossfadeSeconds ? seconds : kMinCrossfadeSeconds;
  return nullptr;
}

void CAudioProcessTerminalBase::regModuleParam(int32_t index, const CAudioParamStorage** param)
{
  // The first binding with that index wins.
  for (const CBinding& b : mBindings)
    if (b.index == index) {
      *param = b.param;
      return;
    }
  char line[1024];
  // The log line names the index, and the process's full name when it has one.
  if (getFullName().isEmpty())
    std::snprintf(line, sizeof line, "regModuleParam error %i", int(index));
  else
    std::snprintf(line, sizeof line, "regModuleParam error %i // %s", int(index), getFullName().getNarrow().narrow());
  writeConsole(line, true);
  // Modules read their parameters unchecked: give them a storage that reads
  // as one without layout.
  *param = &gEmptyParamStorage;
}

CAudioParam* CAudioProcessTerminalBase::sourceParam(int32_t index) const
{
  for (const CBinding& b : mBindings)
    if (b.index == index)
      return b.source;
  // Null for an index that has no binding.
  return nullptr;
}

void CAudioProcessTerminalBase::findPortChannels(CAudioChannelRecord** out, CAudioChannelRecord* const* sources,
                                                 uint32_t n, int32_t portIndex)
{
  CAudioProcessPort* p = nullptr;
  // The last port with that index is used; with none, every output stays null.
  for (int32_t i = 0; i < portCount(); ++i)
    if (port(i).index == portIndex)
      p = &port(i);
  for (uint32_t i = 0; i < n; ++i) {
    out[i] = nullptr;
    const CAudioChannelRecord* s = sources[i];
    if (!p || !s)
      continue;
    // For each source, the port slot of the same group and lane is taken. Only when a single
    // source is asked for and no lane matches does it fall back to the last slot of the same
    // group: a source in group 3 lane 1, with slots for group 3 lanes 0 and 2, gets lane 2.
    int32_t sameGroup = -1;
    for (uint32_t k = 0; k < p->laneCount; ++k) {
      const CAudioChannelRecord& slot = p->slots[k].record;
      if (slot.group != s->group)
        continue;
      if (slot.lane() == s->lane()) {
        out[i] = p->laneSources[k];
        break;
      }
      sameGroup = int32_t(k);
    }
    if (!out[i] && n == 1 && sameGroup >= 0)
      out[i] = p->laneSources[sameGroup];
  }
}

bool CAudioProcessTerminalBase::mayUpdateSmoothly() const
{
  // Smooth updates are possible when the definition asks for them or any one binding does.
  if (getDef() && getDef()->isSmoothUpdate())
    return true;
  for (const CBinding& b : mBindings)
    if (b.smooth)
      return true;
  return false;
}

void CAudioProcessTerminalBase::setupModule(CAudioModule* module, CModuleRecord* record)
{
  (void)record;
  module->owner = this;
  module->context = getContext();
  module->pool = getPool();
  module->elementIndex = uint32_t(getElement());
  const int32_t flags = mHighestIndex + 1;
  // The flags list is rebuilt as mHighestIndex + 1 nulls before bindParams, so the regParam calls
  // it makes find a slot for each index.
  ensureCapacity(module->changeFlags, flags);
  module->changeFlags.clear();
  for (int32_t i = 0; i < flags; ++i)
    module->changeFlags.add(nullptr);
  module->bindParams();
}

CAudioModule* CAudioProcessTerminalBase::obtainModule(CModuleRecord* record)
{
  // The most recently retired spare is reused as it is; it was set up when it was made.
  if (!mSpares.isEmpty()) {
    CAudioModule* m = mSpares[mSpares.count() - 1];
    mSpares.removeAt(mSpares.count() - 1);
    return m;
  }
  CAudioModule* m = createModule(record);
  if (!m)
    return nullptr;
  setupModule(m, record);
  // Room for every instance there is, so retiring one never grows the list.
  ++mModuleCount;
  // Counts every instance made; spares reserved for all of them, so adding a retired instance to
  // mSpares never grows the list.
  ensureCapacity(mSpares, mModuleCount);
  return m;
}

void CAudioProcessTerminalBase::keepSpares()
{
  // Without smooth updates no instance is ever faded to, so no spares are made.
  if (!mayUpdateSmoothly())
    return;
  // One spare per record: spare i is made like record i's current instance.
  while (mSpares.count() < mRecords.count()) {
    CAudioModule* m = createModule(nullptr);
    if (!m)
      return;
    setupModule(m, nullptr);
    ++mModuleCount;
    ensureCapacity(mSpares, mModuleCount);
    // Prepared once like the record it may replace, so whatever a module
    // takes on its first prepare (a convolver, FFT setups) is in place
    // before a fade puts it in service on the audio thread.
    copyService(m, mRecords[mSpares.count()].current);
    m->init();
    prepareEveryParam(m);
    mSpares.add(m);
  }
}

void CAudioProcessTerminalBase::copyService(CAudioModule* to, const CAudioModule* from)
{
  // Only the service fields are copied, not the parameter state; the new instance gets its values
  // from its own prepare.
  to->groupIndex = from->groupIndex;
  to->channelSlot = from->channelSlot;
  to->sampleRate = from->sampleRate;
  to->inputLatency = from->inputLatency;
  to->channelCount = from->channelCount;
  for (uint32_t c = 0; c < from->channelCount; ++c) {
    to->laneSources[c] = from->laneSources[c];
    to->streams[c] = from->streams[c];
    // The stream description is shared but not the block, so neither instance releases the other's
    // buffer.
    to->streams[c].buffer = nullptr;
  }
}

void CAudioProcessTerminalBase::setAllFlags(CAudioModule* module, uint8_t value)
{
  // Writes through each registered flag whose binding index fits the module's flag list.
  for (const CBinding& b : mBindings)
    if (b.index >= 0 && b.index < module->changeFlags.count())
      if (uint8_t* f = module->changeFlags[b.index])
        *f = value;
}

void CAudioProcessTerminalBase::prepareEveryParam(CAudioModule* module)
{
  // Every flag and initialPrepare raised, so the module takes all its parameters as new; they are
  // lowered again so the next change starts clean.
  setAllFlags(module, 1);
  module->initialPrepare = 1;
  module->changed = 1;
  module->prepare();
  module->initialPrepare = 0;
  module->changed = 0;
  setAllFlags(module, 0);
}

void CAudioProcessTerminalBase::rebuildRecords()
{
  CAudioProcessPort& in = *getPort(0);
  // Per-lane mode unless the definition is terminal-whole: each open lane of port 0 gets a
  // one-channel module.
  if (!getDef() || !getDef()->isTerminalWhole()) {
    // slotOfLane maps a lane to its slot in port 0 (-1: none); open marks lanes with no module
    // yet.
    int32_t slotOfLane[CAudioProcessPort::kMaxLanes];
    bool open[CAudioProcessPort::kMaxLanes] = {};
    std::fill(slotOfLane, slotOfLane + CAudioProcessPort::kMaxLanes, -1);
    for (uint32_t k = 0; k < in.laneCount; ++k) {
      const int32_t lane = in.slots[k].record.lane();
      slotOfLane[lane] = int32_t(k);
      open[lane] = true;
    }
    // A module whose lane is still on the port stays and takes the lane's group; any other goes to
    // the spares. Lanes {0, 2} with modules on lanes 0 and 1: lane 1's module is retired, lane 0's
    // kept.
    for (int32_t i = 0; i < mRecords.count();) {
      CAudioModule* m = mRecords[i].current;
      const int32_t lane = m->channelSlot;
      if (lane >= 0 && lane < CAudioProcessPort::kMaxLanes && open[lane]) {
        m->groupIndex = in.slots[slotOfLane[lane]].record.group;
        open[lane] = false;
        ++i;
        continue;
      }
      mSpares.add(m);
      mRecords[i].current = nullptr;
      mRecords.removeAt(i);
    }
    // Each lane still open gets a new record; one that gets no instance is dropped again.
    for (int32_t lane = 0; lane < CAudioProcessPort::kMaxLanes; ++lane) {
      if (!open[lane])
        continue;
      CModuleRecord* r = mRecords.addNew();
      CAudioModule* m = obtainModule(r);
      if (!m) {
        mRecords.removeAt(mRecords.count() - 1);
        continue;
      }
      r->current = m;
      m->groupIndex = in.slots[slotOfLane[lane]].record.group;
      m->channelSlot = lane;
      // 2 defers init until the sample rate and streams below are filled in.
      m->initialPrepare = 2; // marks "new" until init below
    }
    for (CModuleRecord* r : mRecords) {
      CAudioModule* m = r->current;
      m->laneSources[0] = in.laneSources[slotOfLane[m->channelSlot]];
      m->channelCount = 1;
    }
  } else {
    // Whole mode keeps a single record, made once, whose module takes every lane of port 0 as a
    // channel.
    if (mRecords.isEmpty()) {
      CModuleRecord* r = mRecords.addNew();
      CAudioModule* m = obtainModule(r);
      if (m) {
        r->current = m;
        m->groupIndex = uint32_t(getGroup());
        m->channelSlot = -1;
        m->initialPrepare = 2;
      } else {
        mRecords.removeAt(0);
      }
    }
    if (!mRecords.isEmpty()) {
      CAudioModule* m = mRecords[0].current;
      m->channelCount = in.laneCount;
      for (uint32_t k = 0; k < in.laneCount; ++k)
        m->laneSources[k] = in.laneSources[k];
    }
  }
  for (CModuleRecord* r : mRecords) {
    CAudioModule* m = r->current;
    m->sampleRate = getSampleRate();
    m->inputLatency = uint32_t(getInputLatency());
    for (uint32_t c = 0; c < m->channelCount; ++c) {
      const CAudioChannelRecord* s = m->laneSources[c];
      CAudioModule::CStream& st = m->streams[c];
      // Each stream is named by its source's lane and group and starts at the input latency.
      st.id = uint32_t(s->lane());
      st.group = s->group;
      st.latency = uint32_t(getInputLatency());
    }
    // Only instances made in this rebuild are initialised; kept ones keep their state.
    if (m->initialPrepare == 2) {
      m->initialPrepare = 0;
      m->init();
    }
  }
  // The block's lists never grow: a run entry per instance a record may
  // hold, every record fading at once.
  ensureCapacity(mRunList, 2 * mRecords.count() + 1);
  ensureCapacity(mFading, mRecords.count());
  // One timer per record, as each may fade at once.
  reserveTimers(mRecords.count());
  // The run list is rebuilt by the next rebuildWhatChanged.
  mRunListDirty = 1;
}

bool CAudioProcessTerminalBase::startCrossfade(CModuleRecord* record)
{
  CAudioModule* old = record->current;
  // An instance kept from the fade just ended goes back to the spares first, so a waiting change
  // can reuse it.
  if (record->previous) {
    mSpares.add(record->previous);
    record->previous = nullptr;
  }
  CAudioModule* m = obtainModule(record);
  if (!m) {
    // No instance to fade to: the old one takes the change at once. Only a
    // new change gets here, its flags set: one that waited for a fade gets
    // the instance that fade retired above.
    old->prepare();
    record->fading = 0;
    return false;
  }
  record->current = m;
  record->previous = old;
  mChannelTableDirty = 1;
  mRunListDirty = 1;

  // The new instance takes the old one's service fields, then every current parameter value
  // through a full prepare.
  copyService(m, old);
  m->init();
  prepareEveryParam(m);

  // A fade needs the same channels: a different channel count, lane or group switches to the new
  // instance at once and rebuilds the output layout; a latency change alone still fades but
  // rebuilds the layout.
  bool fade = m->channelCount == old->channelCount;
  if (!fade)
    mOutputLayoutDirty = 1;
  for (uint32_t c = 0; fade && c < m->channelCount; ++c) {
    const CAudioModule::CStream& a = old->streams[c];
    const CAudioModule::CStream& b = m->streams[c];
    if (a.latency != b.latency)
      mOutputLayoutDirty = 1;
    if (a.id != b.id || a.group != b.group) {
      fade = false;
      mOutputLayoutDirty = 1;
    }
  }
  if (!fade) {
    mSpares.add(old);
    record->previous = nullptr;
    record->fading = 0;
    return false;
  }
  // Ramp g(n) = 0.5 cos(n pi / length) by the recurrence g' = k g - gPrevious: with length 4, g
  // runs 0.5, 0.354, 0, -0.354, so the old instance's weight 0.5 + g goes 1, 0.854, 0.5, 0.146.
  const uint32_t length = std::max<uint32_t>(mCrossfadeLength, 1);
  const double x = M_PI / double(length);
  uint32_t latest = 0;
  for (uint32_t c = 0; c < m->channelCount; ++c) {
    record->ramps[c] = {0.5, 0.5 * std::cos(x), 2.0 * std::cos(x)};
    latest = std::max(latest, m->streams[c].latency);
  }
  // The fade waits until the slowest stream's extra latency has passed, so it starts where the new
  // output does.
  record->delayLeft = latest > m->inputLatency ? latest - m->inputLatency : 0;
  record->fadeLeft = length;
  record->fading = 1;
  record->fadeFinished = 0;
  record->prepareAgain = 0;
  // The timer raises fadeFinished after the delay and the fade, in seconds at the sample rate.
  addTimer(double(record->delayLeft + length) / getSampleRate(), &record->fadeFinished);
  return true;
}

void CAudioProcessTerminalBase::endFade(CModuleRecord* record)
{
  // The old instance goes back to the spares and the run list drops it on the next rebuild.
  record->fading = 0;
  record->fadeFinished = 0;
  record->prepareAgain = 0;
  if (record->previous) {
    mSpares.add(record->previous);
    record->previous = nullptr;
  }
  mRunListDirty = 1;
}

void CAudioProcessTerminalBase::prepare()
{
  // Without a layout change only parameter masks are handled.
  if (!isLayoutChanged()) {
    bool any = false;
    // A fade needs something heard: before the first block after a reset
    // a change is made at once.
    const bool sounding = mSounding;
    bool smooth = getDef() && getDef()->isSmoothUpdate();
    for (const CBinding& b : mBindings) {
      if (b.mask == 0)
        continue;
      any = true;
      smooth = smooth || b.smooth;
      // A grouped parameter's mask has a bit per group (group index mod 32: group 33 tests bit 1);
      // an ungrouped one uses bit 1 only. allGroups bindings reach every module.
      const bool grouped = b.param && b.param->isInitialised() && !b.param->getLayout().singleGroup;
      for (CModuleRecord* r : mRecords) {
        CAudioModule* m = r->current;
        const uint32_t bit = grouped ? 1u << (m->groupIndex % 32) : 1u;
        if (!b.allGroups && !(b.mask & bit))
          continue;
        if (b.index >= 0 && b.index < m->changeFlags.count())
          if (uint8_t* f = m->changeFlags[b.index])
            *f = 1;
        m->changed = 1;
      }
    }
    if (any) {
      for (CModuleRecord* r : mRecords) {
        CAudioModule* m = r->current;
        if (!m->changed)
          continue;
        // Without smooth updates, or before anything sounded, the change is prepared in place.
        if (!smooth || !sounding) {
          m->prepare();
          m->initialPrepare = 0;
          m->changed = 0;
        } else if (r->fading) {
          r->prepareAgain = 1;
          m->changed = 0;
        } else if (startCrossfade(r)) {
          mFading.add(r);
        }
      }
      // Flags of both instances are lowered, so a change already taken is not seen again.
      for (CModuleRecord* r : mRecords) {
        setAllFlags(r->current, 0);
        r->current->changed = 0;
        if (r->previous) {
          setAllFlags(r->previous, 0);
          r->previous->changed = 0;
        }
      }
    }
  } else {
    // A layout change cuts every fade short and drops the run's timers.
    for (CModuleRecord* r : mFading)
      endFade(r);
    mFading.clear();
    // A fade from or to the input needs the layout it began with; an
    // entering one that began is done, a leaving one has left.
    if (mBlendStarted) {
      if (mBlend > 0)
        mBlend = 0;
      mBlendLeft = 0;
    }
    rebuildRecords();
    mSounding = false;
    mOutputLayoutDirty = 1;
    clearTimers();
    // The fade length in samples: 0.01 s at 48000 Hz is 480.
    mCrossfadeLength = uint32_t(roundHalfAwayToInt64(getSampleRate() * mCrossfadeSeconds));
    for (CModuleRecord* r : mRecords)
      prepareEveryParam(r->current);
    keepSpares();
  }

  // Records whose timer fired either end their fade or, with a change waiting, fade again from the
  // instance they faded to.
  for (int32_t i = 0; i < mFading.count();) {
    CModuleRecord* r = mFading[i];
    if (!r->fadeFinished) {
      ++i;
      continue;
    }
    if (!r->prepareAgain) {
      endFade(r);
      mFading.removeAt(i);
      continue;
    }
    r->fadeFinished = 0;
    r->prepareAgain = 0;
    if (startCrossfade(r)) {
      ++i;
    } else {
      mFading.removeAt(i);
      mRunListDirty = 1;
    }
  }

  rebuildWhatChanged();
}

void CAudioProcessTerminalBase::rebuildWhatChanged()
{
  // The output layout rebuild includes the channel table, so both flags are cleared.
  if (mOutputLayoutDirty) {
    mOutputLayoutDirty = 0;
    mChannelTableDirty = 0;
    rebuildOutputLayout();
  } else if (mChannelTableDirty) {
    mChannelTableDirty = 0;
    rebuildChannelTable();
  }
  if (mRunListDirty) {
    mRunListDirty = 0;
    rebuildRunList();
  }
  notePassAll();
}

void CAudioProcessTerminalBase::notePassAll()
{
  // Modules prepare, and fades start and end, only within prepare and reset.
  mPassAll = 0;
  // Pass-all only with no fade and at least one module ahead of the null end of the run list,
  // every one of which passes its input.
  if (!mFading.isEmpty() || mRunList.count() <= 1)
    return;
  for (CAudioModule* const* m = mRunList.data(); *m; ++m)
    if (!(*m)->passesInput)
      return;
  mPassAll = 1;
}

void CAudioProcessTerminalBase::rebuildChannelTable()
{
  mTableCount = 0;
  for (CModuleRecord* r : mRecords)
    for (uint32_t c = 0; c < r->current->channelCount && mTableCount < uint32_t(CAudioModule::kMaxChannels); ++c) {
      mChannelTable[mTableCount] = &r->current->streams[c];
      mTableModules[mTableCount] = r->current;
      mTableSources[mTableCount++] = r->current->laneSources[c];
    }
}

void CAudioProcessTerminalBase::rebuildOutputLayout()
{
  rebuildChannelTable();
  CAudioChannelRecord records[CAudioModule::kMaxChannels];
  for (uint32_t i = 0; i < mTableCount; ++i) {
    const CAudioModule::CStream& s = *mChannelTable[i];
    records[i].id = int32_t(s.id);
    records[i].group = s.group;
    records[i].latency = s.latency;
  }
  setOutputLayout(records, mTableCount, getSampleRate());
}

void CAudioProcessTerminalBase::rebuildRunList()
{
  // Current instance, then the old one while a fade runs; the null at the end lets the block's
  // loops stop without a count.
  mRunList.clear();
  for (CModuleRecord* r : mRecords) {
    mRunList.add(r->current);
    if (r->fading && r->previous)
      mRunList.add(r->previous);
  }
  mRunList.add(nullptr);
}

uint32_t CAudioProcessTerminalBase::fadeAlong(double* out, const double* from, const double* to, uint32_t n,
                                              uint32_t left, double k, double& g, double& gPrevious)
{
  uint32_t i = 0;
  // Fades at most min(n, left) samples, advancing the ramp by that many; the rest of the block is
  // a copy of to. Returns the samples faded.
  for (; i < n && i < left; ++i) {
    out[i] = (0.5 + g) * from[i] + (0.5 - g) * to[i];
    const double next = k * g - gPrevious;
    gPrevious = g;
    g = next;
  }
  if (out != to && i < n)
    std::memcpy(out + i, to + i, (n - i) * sizeof(double));
  return i;
}

void CAudioProcessTerminalBase::mixFade(CModuleRecord* record)
{
  CAudioModule* m = record->current;
  CAudioModule* old = record->previous;
  const uint32_t n = getBlockLength();
  uint32_t delayLeft = record->delayLeft;
  uint32_t fadeLeft = record->fadeLeft;
  // Every channel starts from the record's counters, so all take the same steps; the last
  // channel's counters are stored.
  for (uint32_t c = 0; c < m->channelCount; ++c) {
    double*& newBuffer = m->streams[c].buffer;
    double*& oldBuffer = old->streams[c].buffer;
    delayLeft = record->delayLeft;
    fadeLeft = record->fadeLeft;
    if (delayLeft == 0 && fadeLeft == 0) {
      // The new instance alone: its buffer goes on as it is.
      if (oldBuffer)
        CAudioBufferPool::release(oldBuffer);
      oldBuffer = nullptr;
      continue;
    }
    double* out = allocBlock();
    const double* a = bufferOrSilence(oldBuffer);
    const double* b = bufferOrSilence(newBuffer);
    CRamp& ramp = record->ramps[c];
    // Delay samples keep the old output: with blocks of 64 and delayLeft 100, one block is all
    // old, the next has 36 old samples and then 28 faded ones.
    const uint32_t delay = std::min(n, delayLeft);
    delayLeft -= delay;
    if (out) {
      std::memcpy(out, a, delay * sizeof(double));
      fadeLeft -= fadeAlong(out + delay, a + delay, b + delay, n - delay, fadeLeft, ramp.k, ramp.g, ramp.gPrevious);
    } else {
      // Without a block the ramp still moves on, as the other channels' do.
      double scratch[kMaxBlockLength];
      fadeLeft -= fadeAlong(scratch, a + delay, b + delay, std::min<uint32_t>(n - delay, kMaxBlockLength), fadeLeft,
                            ramp.k, ramp.g, ramp.gPrevious);
    }
    if (oldBuffer)
      CAudioBufferPool::release(oldBuffer);
    oldBuffer = nullptr;
    if (out) {
      if (newBuffer)
        CAudioBufferPool::release(newBuffer);
      newBuffer = out;
    }
  }
  record->delayLeft = delayLeft;
  record->fadeLeft = fadeLeft;
}

void CAudioProcessTerminalBase::enterSmoothly()
{
  // The blend from the input starts on the next block that runs the modules.
  mBlend = 1;
  mBlendStarted = 0;
}

uint32_t CAudioProcessTerminalBase::leaveSmoothly()
{
  // Only where an output channel can stand for its input: no latency added.
  if (mTableCount == 0 || mCrossfadeLength == 0)
    return 0;
  for (uint32_t i = 0; i < mTableCount; ++i)
    if (!mTableSources[i] || mChannelTable[i]->latency != uint32_t(getInputLatency()))
      return 0;
  if (mBlend > 0 && !mBlendStarted) {
    // It never sounded: nothing to fade.
    mBlend = 0;
    return 0;
  }
  if (mBlend > 0 && mBlendLeft > 0) {
    // Half way into the input's fade out: the way back starts where the
    // weights are, on the mirrored ramp (cos(pi - x) = -cos x).
    CRamp& r = mBlendRamp;
    const double next = r.k * r.g - r.gPrevious;
    r.g = -r.g;
    r.gPrevious = -next;
    // The way back takes what the entering fade had covered: with 480 samples and 180 left, 300.
    mBlendLeft = mCrossfadeLength - mBlendLeft;
    mBlend = -1;
    return mBlendLeft;
  }
  if (mBlend < 0)
    return mBlendLeft;
  mBlend = -1;
  mBlendStarted = 0;
  return mCrossfadeLength;
}

bool CAudioProcessTerminalBase::startBlend()
{
  // With no fade length the blend is cut and the output switches at once.
  if (mCrossfadeLength == 0)
    return false;
  const double x = M_PI / double(mCrossfadeLength);
  mBlendRamp = {0.5, 0.5 * std::cos(x), 2.0 * std::cos(x)};
  mBlendLeft = mCrossfadeLength;
  mBlendStarted = 1;
  return true;
}

double* CAudioProcessTerminalBase::blend(uint32_t i, double* b, double& g, double& gPrevious)
{
  const uint32_t n = getBlockLength();
  const double* in = bufferOrSilence(mTableSources[i] ? mTableSources[i]->buffer : nullptr);
  const double* own = bufferOrSilence(b);
  double* out = allocBlock();
  // Without a block the channel keeps its own output for this block.
  if (!out)
    return b;
  // Entering: from the input to the module's output; leaving: back.
  fadeAlong(out, mBlend > 0 ? in : own, mBlend > 0 ? own : in, n, mBlendLeft, mBlendRamp.k, g, gPrevious);
  if (b)
    CAudioBufferPool::release(b);
  return out;
}

void CAudioProcessTerminalBase::runModules()
{
  const uint32_t n = getBlockLength();
  // Outside fades a module passing its input is not run: its output
  // channels publish the input blocks themselves, without a reference of
  // their own, which is what takeInput and the owned publish add up to.
  const bool steady = mFading.isEmpty();
  // The null end of the run list stops the loop.
  for (CAudioModule* const* m = mRunList.data(); *m; ++m) {
    CAudioModule* module = *m;
    module->blockLength = n;
    if (!module->passesInput)
      module->process();
    else if (!steady)
      module->passInput();
  }
  for (CModuleRecord* r : mFading)
    mixFade(r);
  // A blend asked for by enterSmoothly or leaveSmoothly starts on this block.
  if (mBlend != 0 && !mBlendStarted && !startBlend())
    mBlend = 0;
  // Every channel fades along the same ramp.
  double g = mBlendRamp.g;
  double gPrevious = mBlendRamp.gPrevious;
  for (uint32_t i = 0; i < mTableCount; ++i) {
    // A finished leave: the channel publishes its input and its own buffer goes back to the pool.
    const bool left = mBlend < 0 && mBlendLeft == 0;
    if ((steady && mTableModules[i]->passesInput) || left) {
      if (left && mChannelTable[i]->buffer)
        CAudioBufferPool::release(mChannelTable[i]->buffer);
      mChannelTable[i]->buffer = nullptr;
      publishInput(i);
      continue;
    }
    double* b = mChannelTable[i]->buffer;
    mChannelTable[i]->buffer = nullptr;
    if (mBlend != 0) {
      // Each channel restarts from the saved ramp so all follow the same weights; the ramp reached
      // is saved after the loop.
      g = mBlendRamp.g;
      gPrevious = mBlendRamp.gPrevious;
      b = blend(i, b, g, gPrevious);
    }
    setOutputBuffer(i, b, true);
  }
  if (mBlend == 0 || mBlendLeft == 0)
    return;
  mBlendRamp.g = g;
  mBlendRamp.gPrevious = gPrevious;
  // A finished entering blend ends it; a finished leaving one keeps mBlend at -1 so every channel
  // keeps publishing its input.
  mBlendLeft -= std::min(mBlendLeft, n);
  if (mBlendLeft == 0 && mBlend > 0)
    mBlend = 0;
}

void CAudioProcessTerminalBase::process()
{
  if (!collectInputs())
    return;
  mSounding = true;
  if (mPassAll && mBlend == 0) {
    for (uint32_t i = 0; i < mTableCount; ++i)
      publishInput(i);
  } else if (mRunList.count() > 1) {
    runModules();
  } else {
    releaseInputs();
    return;
  }
  publishOutputs();
  releaseInputs();
}

void CAudioProcessTerminalBase::reset()
{
  CAudioProcessBase::reset();
  // Nothing sounds after a reset: an entering fade is done, a leaving one
  // has left.
  if (mBlend > 0)
    mBlend = 0;
  // With mBlendLeft 0 and mBlendStarted set, runModules neither restarts a blend nor fades: a
  // leaving one publishes the inputs.
  mBlendLeft = 0;
  mBlendStarted = 1;
  mSounding = false;
  clearTimers();
  for (CModuleRecord* r : mRecords)
    r->current->reset();
  for (CModuleRecord* r : mFading) {
    const bool waiting = r->prepareAgain;
    endFade(r);
    // The current instance holds the target of the fade cut short; the
    // change that waited for that fade's end is newer, and with nothing
    // heard it is made at once.
    if (waiting)
      prepareAfterReset(r->current);
  }
  mFading.clear();
  mRunListDirty = 1;
  rebuildWhatChanged();
}

void CAudioProcessTerminalBase::prepareAfterReset(CAudioModule* module)
{
  // The streams before the prepare; any change of lane, group or latency after it rebuilds the
  // output layout.
  CAudioModule::CStream before[CAudioModule::kMaxChannels];
  std::copy(module->streams, module->streams + module->channelCount, before);
  prepareEveryParam(module);
  for (uint32_t c = 0; c < module->channelCount; ++c) {
    const CAudioModule::CStream& s = module->streams[c];
    if (s.id != before[c].id || s.group != before[c].group || s.latency != before[c].latency)
      mOutputLayoutDirty = 1;
  }
}

} // namespace zan
