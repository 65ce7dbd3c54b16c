#pragma once
// The process object of the audio graph: input ports fed by links from other
// processes, output links into their ports, channel layouts pushed along the
// links, and the per-block contract every process follows: collectInputs
// (layout update, latency alignment, combining, forwards), prepare when
// needed, compute into pooled buffers, publishOutputs, releaseInputs. Also
// the parameter binding of a process: value holders and change masks, audio
// watches, remappings and parameter filters.
//
// Threads: made and linked where the plug-in initialises, or by a container's
// prepare; every block operation, and every link change while processing,
// runs on the one thread that runs the graph's blocks. Nothing here locks;
// buffer reference counts are plain counters. Per-block lists are arrays
// ended by null, rebuilt only after a change counter moved.

#include "Sources/Audio/Graph/AudioBufferPool.h"
#include "Sources/Audio/Graph/DSPModDelay.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <cassert>
#include <cstdint>

namespace zan {

class CAudioBufferPoolSet;
class CAudioEnv;
class CAudioParam;
class CAudioParamAllocDef;
class CAudioParamCollector;
class CAudioParamFilter;
class CAudioParamFilterDef;
class CAudioParamInfo;
class CAudioParamStorage;
class CAudioProcessBase;
class CAudioProcessDefBase;
class CAudioVizCollector;
struct CAudioParamWatch;

// The storage of every slot bound to nothing: it never gets a layout, so it
// reads 0.0.
extern const CAudioParamStorage gEmptyParamStorage;

// What all processes of one plug-in instance share.
struct CAudioProcessContext
{
  CAudioEnv* env = nullptr;
  CAudioBufferPoolSet* poolSet = nullptr;
  CAudioParamCollector* collector = nullptr;
  CAudioVizCollector* vizCollector = nullptr; // none yet
};

// One channel of a layout: id (lane = id & 15, channel set = id >> 4), the
// parameter group applying to it, its lag behind the graph input, and in
// links and lane slots the block holding its samples (null: silence).
struct CAudioChannelRecord
{
  int32_t id = -1;
  uint32_t group = 0;
  uint32_t latency = 0;
  double* buffer = nullptr;

  int32_t lane() const { return id & 15; }
  int32_t set() const { return id >> 4; }
};

// Delays one record of a link to the process's input latency.
struct CAudioLatencyComp
{
  int32_t lane = -1;
  uint32_t group = 0;
  CAudioChannelRecord* record = nullptr;
  CDSPModDelay delay;
};

// An input link, owned by the destination's port.
class CAudioProcessLink : public CCheckedObject
{
public:
  static constexpr int32_t kMaxChannels = 32;

  CAudioProcessLink(int32_t set, uint32_t* changeCounter) : mSet(set), mChangeCounter(changeCounter) {}
  ~CAudioProcessLink();
  CAudioProcessLink(const CAudioProcessLink&) = delete;
  CAudioProcessLink& operator=(const CAudioProcessLink&) = delete;

  // count records (id, group, latency); a layout equal to the stored one
  // changes nothing, any other raises the destination's change counter.
  void setLayout(const CAudioChannelRecord* records, uint32_t count, double rate);

  int32_t set() const { return mSet; }
  double rate() const { return mRate; }
  uint32_t channelCount() const { return mCount; }
  CAudioChannelRecord& record(uint32_t i) { return mRecords[i]; }
  // The record of channel id, or null when the layout has none.
  CAudioChannelRecord* recordOfId(int32_t id) const
  {
    return id >= 0 && id < kMaxChannels ? mById[id] : nullptr;
  }
  uint32_t blockLength = 0;

  // Gives back every record's buffer.
  void releaseBuffers()
  {
    for (CAudioChannelRecord *r = mRecords, *end = mRecords + mCount; r != end; ++r)
      if (double* b = r->buffer) {
        r->buffer = nullptr;
        CAudioBufferPool::release(b);
      }
  }

private:
  friend class CAudioProcessBase;

  int32_t mSet;
  uint32_t* mChangeCounter;
  double mRate = 1.0;
  uint32_t mCount = 0;
  CAudioChannelRecord mRecords[kMaxChannels];
  CAudioChannelRecord* mById[kMaxChannels] = {};
  COwnedArray<CAudioLatencyComp> mComps;
};

// A lane of a port: its record's id is the lane (-1: free); buffer holds the
// combined signal when several sources meet.
struct CAudioLaneSlot
{
  CAudioChannelRecord record;
  int32_t sourceCount = 0;
  CAudioLaneSlot* nextCombine = nullptr;
  int32_t port = 0;
  int32_t firstSource = 0; // into the combine stack
};

struct CAudioProcessForward
{
  CAudioProcessBase* destination;
  uint32_t destinationPort;
  CAudioProcessLink* link;
};

class CAudioProcessPort : public CCheckedObject
{
public:
  static constexpr int32_t kMaxLanes = 16;

  explicit CAudioProcessPort(int32_t index) : index(index) {}
  ~CAudioProcessPort() = default;
  CAudioProcessPort(const CAudioProcessPort&) = delete;
  CAudioProcessPort& operator=(const CAudioProcessPort&) = delete;

  int32_t index;
  COwnedArray<CAudioProcessLink> links;
  CArray<CAudioProcessForward, 2> forwards;
  // Slot k's signal this block: the single source's link record, or the slot.
  CAudioChannelRecord* laneSources[kMaxLanes] = {};
  CAudioLaneSlot slots[kMaxLanes];
  uint32_t laneCount = 0;
  uint32_t changeCounter = 0;
};

class CAudioProcessBase : public CCheckedObject
{
public:
  static constexpr int32_t kMaxOutputLinks = 16;
  static constexpr int32_t kMaxBlockLength = 512;
  // The latency compensators' crossfade, in seconds.
  static constexpr double kCompFadeSeconds = 0.015;

  CAudioProcessBase();
  virtual ~CAudioProcessBase();
  CAudioProcessBase(const CAudioProcessBase&) = delete;
  CAudioProcessBase& operator=(const CAudioProcessBase&) = delete;

  // Once after creation.
  [[nodiscard]] virtual CError* init() { return nullptr; }
  // Forgets the audio history; the base clears the latency compensators.
  virtual void reset();
  // Recomputes what depends on the layout, the rate or parameter values;
  // run by prepareIfNeeded only.
  virtual void prepare() {}
  // One block.
  virtual void process() {}
  // Every output link and forward removed: the step before deletion.
  virtual void disconnect();
  // Binds the process's parameter slots.
  virtual void bindParams() {}
  // A process put into a chain that already sounds (a stack's new copy):
  // where it can, its output starts as its input and fades to its own.
  // Called before its first block.
  virtual void enterSmoothly() {}
  // A process about to be taken out of a chain that sounds: where it can,
  // its output fades to its input. Answers the samples that takes, after
  // which the process passes its input as it is; 0: it goes at once.
  virtual uint32_t leaveSmoothly() { return 0; }

  // Configuration by CAudioProcessDefBase::createProcess.
  void configure(const CString& fullName, CAudioProcessDefBase* def, CAudioProcessContext* context, int32_t group,
                 bool copy, int32_t element, CAudioBufferPool* pool);

  // Ports and links -----------------------------------------------------------

  // The port of that index, appended when missing.
  CAudioProcessPort* getPort(int32_t index);
  // A new link of channel set `set` into port; the layout comes later.
  CAudioProcessLink* addInputLink(int32_t port, int32_t set);
  void linkOutput(CAudioProcessBase* dest, int32_t port, int32_t set);
  void unlinkOutput(CAudioProcessBase* dest, int32_t port, int32_t set);
  void addForward(int32_t port, CAudioProcessBase* dest, int32_t destPort);
  void removeForward(int32_t port, CAudioProcessBase* dest, int32_t destPort);
  void addOutputChild(CAudioProcessBase* child);
  void removeOutputChild(CAudioProcessBase* child);
  // Deletes link from this process's port portIndex; the layout change
  // counter rises and the input link list is rebuilt.
  void deleteInputLink(int32_t portIndex, CAudioProcessLink* link);
  // The signal record of the first lane slot of port with that lane and
  // group, or null.
  CAudioChannelRecord* findInputChannel(int32_t port, int32_t lane, uint32_t group);

  // Output layout: a leaf's prepare sets it; pushed to every output link.
  void setOutputLayout(const CAudioChannelRecord* records, uint32_t count, double rate);
  // Output channel i's block: owned (taken from the pool) or passed on.
  void setOutputBuffer(uint32_t i, double* buffer, bool owned)
  {
    mOutRecords[i].buffer = buffer;
    mOutOwned[i] = owned;
  }

  // Block operations ------------------------------------------------------------

  // to takes a reference on buffer (null: silence), giving back the one it
  // held: how a block is passed on without a copy.
  static void shareBuffer(CAudioChannelRecord& to, double* buffer)
  {
    if (to.buffer)
      CAudioBufferPool::release(to.buffer);
    to.buffer = buffer;
    if (buffer)
      CAudioBufferPool::addRef(buffer);
  }

  // The three steps below run for every process every block: the usual case
  // is inline, the rest out of line.

  // Step 1 of the contract. False for a process without input links, which
  // computes and publishes nothing.
  bool collectInputs()
  {
    // The usual block: the layout known, nothing to prepare, align, combine
    // or forward.
    if (!mInputLinks.isEmpty() && (mLayoutChangeCounter | mParamsChanged | mInputWork) == 0) {
      const uint32_t n = mInputLinks[0]->blockLength;
      if (n != 0 && n <= uint32_t(kMaxBlockLength)) {
        mBlockLength = n;
        return true;
      }
    }
    return collectAllInputs();
  }
  // Hands every output record's buffer to every output link.
  void publishOutputs()
  {
    assert(mLeaf);
    if (!mOutputs.isEmpty()) {
      publishToLinks();
      return;
    }
    // Nobody reads them: owned blocks go back.
    for (uint32_t c = 0; c < mOutCount; ++c)
      if (double* b = mOutRecords[c].buffer) {
        mOutRecords[c].buffer = nullptr;
        if (mOutOwned[c])
          CAudioBufferPool::release(b);
      }
  }
  // Releases every input buffer; records and slots keep none afterwards.
  void releaseInputs()
  {
    if (mCombineHead)
      releaseCombined();
    for (CAudioProcessLink* link : mInputLinks)
      link->releaseBuffers();
  }
  // Input lane k of port: its samples this block, silence when its source
  // published nothing.
  const double* inputLane(int32_t port, int32_t k);
  // A pool buffer of the current block length; null when memory runs out.
  double* allocBlock();

  // Parameter binding -----------------------------------------------------------

  // The definition's allocation of slot index, bound; a missing index leaves
  // the outputs as they were. info, when given, receives the description of
  // what the slot reads (null where none), param the parameter (null where
  // the slot reads a definition's constant values).
  void bindParam(int32_t index, const CAudioParamStorage** value, uint32_t* mask,
                 const CAudioParamInfo** info = nullptr, CAudioParam** param = nullptr);
  void bindParamSlot(const CAudioParamAllocDef* entry, const CAudioParamStorage** value, uint32_t* mask,
                     const CAudioParamInfo** info = nullptr, CAudioParam** param = nullptr);
  void bindParamByName(const CString& name, const CAudioParamStorage** value, uint32_t* mask, bool allGroups,
                       bool allElements);
  [[nodiscard]] CError* attachParamFilter(CAudioParamFilterDef* def, const CString& suffix);
  // The definition's remappings, resolved against the full name, registered
  // with the collector.
  void registerRemaps();
  // (group, element) of a holder: group 0 of a single-group storage,
  // element 0 of a single-element one, then the reading rule.
  static double paramValue(const CAudioParamStorage* holder, int32_t group, int32_t element);
  // Wakes prepare after seconds; *flag := 1 then.
  void addTimer(double seconds, uint8_t* flag);
  // Drops every pending timer; their flags stay as they are.
  void clearTimers() { mTimers.clear(); }
  int32_t timerCount() const { return mTimers.count(); }
  // Room for n timers, so adding them allocates nothing.
  void reserveTimers(int32_t n)
  {
    if (mTimers.capacity() < n)
      mTimers.reserve(n);
  }
  // kMaxBlockLength zeros: what a source that published nothing reads as.
  static const double* silentBlock();

  // State --------------------------------------------------------------------------

  bool isLeaf() const { return mLeaf; }
  const CString& getFullName() const { return mFullName; }
  CAudioProcessDefBase* getDef() const { return mDef; }
  CAudioProcessContext* getContext() const { return mContext; }
  int32_t getGroup() const { return mGroup; }
  int32_t getElement() const { return mElement; }
  bool isCopy() const { return mCopy; }
  CAudioBufferPool* getPool() const { return mPool; }
  double getSampleRate() const { return mSampleRate; }
  int32_t getInputLatency() const { return mInputLatency; }
  bool isLayoutChanged() const { return mLayoutChanged; }
  uint32_t getBlockLength() const { return mBlockLength; }
  int32_t portCount() const { return mPorts.count(); }
  CAudioProcessPort& port(int32_t i) { return mPorts[i]; }
  int32_t outputLinkCount() const { return mOutputs.count(); }
  int32_t outputChildCount() const { return mOutputChildren.count(); }
  uint32_t layoutChangeCounter() const { return mLayoutChangeCounter; }
  CAudioChannelRecord& outputRecord(uint32_t i) { return mOutRecords[i]; }
  uint32_t outputChannelCount() const { return mOutCount; }
  int32_t remapNameCount() const { return mRemapNames.count(); }
  int32_t filterCount() const { return mFilters.count(); }
  CAudioParamFilter* filter(int32_t i) const { return mFilters[i]; }
  // The latency compensators in use, in list order.
  int32_t compensatorCount() const { return mCompList.count(); }
  CAudioLatencyComp* compensator(int32_t i) const { return mCompList[i]; }

protected:
  bool mLeaf = true;
  uint8_t mParamsChanged = 0;

private:
  struct COutputLink
  {
    CAudioProcessBase* destination;
    int32_t port;
    int32_t set;
  };
  struct CTimer
  {
    double secondsLeft;
    uint8_t* flag;
  };

  bool updateLayout();
  void rebuildLatencyComp(bool force);
  bool collectAllInputs();
  // The work of collectInputs beyond the layout: latency alignment,
  // combining, forwards; mInputWork says whether there is any.
  void noteInputWork();
  void runInputWork();
  void publishToLinks();
  void releaseCombined();
  void runLatencyComp(CAudioLatencyComp* comp);
  void prepareIfNeeded();
  void combine(CAudioLaneSlot* slot);
  void pushForwardLayout(CAudioProcessPort& port);
  void rebuildInputLinks();
  void rebuildForwards();
  void releaseBinding();

  CAudioBufferPoolSet* mPoolSet = nullptr;
  CAudioBufferPool* mPool = nullptr;
  CString mFullName;
  CAudioProcessDefBase* mDef = nullptr;
  CAudioProcessContext* mContext = nullptr;
  int32_t mGroup = 0;
  bool mCopy = false;
  int32_t mElement = 0;
  COwnedArray<CAudioProcessPort> mPorts;
  double mSampleRate = 1.0;
  int32_t mInputLatency = 0;
  bool mLayoutChanged = false;
  uint32_t mBlockLength = 0;
  CArray<CAudioProcessBase*, 2> mOutputChildren;
  CAudioProcessLink* mOutputTable[kMaxOutputLinks] = {};
  CArray<COutputLink, 4> mOutputs;
  double mOutRate = 44100.0;
  CAudioChannelRecord mOutRecords[CAudioProcessLink::kMaxChannels];
  uint32_t mOutCount = 0;
  bool mOutOwned[CAudioProcessLink::kMaxChannels] = {};
  uint32_t mLayoutChangeCounter = 1;
  CArray<CAudioProcessLink*, 8> mInputLinks;
  CArray<CAudioChannelRecord*, 8> mCombineStack;
  CAudioLaneSlot* mCombineHead = nullptr;
  CArray<CAudioProcessForward, 8> mForwardList;
  CArray<CAudioProcessPort*, 8> mForwardPorts;
  CArray<CAudioLatencyComp*, 8> mCompList;
  uint8_t mInputWork = 0;
  // Binding state.
  CArray<CAudioParamWatch*, 8> mWatches;
  CArray<uint32_t*, 8> mUnboundMasks;
  CStringArray mRemapNames;
  CArray<CAudioParamFilter*, 2> mFilters;
  bool mPrepareForced = false;
  CArray<CTimer, 2> mTimers;
};

} // namespace zan
