#pragma once
// Terminal processes: a process of the graph that does its work through DSP
// modules, one instance per lane of its port 0 (or one for all lanes). The
// terminal binds the parameters its definition allocates, prepares the
// modules again when they or the layout change, crossfades from an old to a
// newly prepared instance where updates are smooth, runs the modules and
// publishes their buffers.
//
// A module type is three classes: a CAudioModule, a process derived from
// CAudioProcessTerminal<Module>, and a definition whose newProcess makes it.
//
// Before the first block after a reset or a layout change nothing has been
// heard, and changes are made at once, without a fade. A reset ends every
// fade; a change that waited for one is made then.
//
// Threads: everything here runs on the thread that runs the graph's blocks.
// Modules are made only when the layout changes (or no spare exists); a
// smoothly updated terminal keeps one spare instance per record, so a
// crossfade allocates nothing.

#include "Sources/Audio/Graph/AudioProcessBase.h"
#include "Sources/Core/Runtime/Array.h"

#include <cstdint>
#include <new>

namespace zan {

class CAudioParamStorage;
class CAudioProcessTerminalBase;

// The DSP state of one instance. Every field is written by the terminal
// before the module's operations run.
class CAudioModule : public CCheckedObject
{
public:
  static constexpr int32_t kMaxChannels = 16;

  // One output channel of the module.
  struct CStream
  {
    uint32_t id = 0;
    uint32_t group = 0;
    uint32_t latency = 0;
    double* buffer = nullptr; // one reference handed to the terminal
  };

  CAudioModule() = default;
  virtual ~CAudioModule() = default;
  CAudioModule(const CAudioModule&) = delete;
  CAudioModule& operator=(const CAudioModule&) = delete;

  // Once each time the instance is put in service.
  virtual void init() {}
  // Forgets the audio history.
  virtual void reset() {}
  // After init and whenever parameters changed; initialPrepare asks for every
  // parameter.
  virtual void prepare() {}
  // One block of blockLength samples: sets every stream's buffer.
  virtual void process() = 0;
  // Once after creation: regModuleParam for each index used.
  virtual void bindParams() {}

  // Registers parameter index: *param gets the bound storage and change-flag
  // pointer index points at *flag.
  void regParam(int32_t index, const CAudioParamStorage** param, uint8_t* flag);
  // Index value of param for the module's group and element (+ offset);
  // fallback where the storage has no layout.
  double readParam(const CAudioParamStorage* param, double fallback, int32_t elementOffset = 0) const;
  // Channel c's input samples this block (silence when nothing was published).
  const double* inputSamples(uint32_t c) const
  {
    const double* b = inputBuffer(c);
    return b ? b : CAudioProcessBase::silentBlock();
  }
  // Channel c's input buffer with one more reference, or null when silent.
  double* takeInput(uint32_t c) const
  {
    double* b = inputBuffer(c);
    if (b)
      CAudioBufferPool::addRef(b);
    return b;
  }
  // A pool buffer of blockLength samples, or null.
  double* allocBlock() const;
  // What process does for a module that passes its input.
  void passInput()
  {
    for (uint32_t c = 0; c < channelCount; ++c)
      streams[c].buffer = takeInput(c);
  }

  CAudioProcessTerminalBase* owner = nullptr;
  CAudioProcessContext* context = nullptr;
  CAudioBufferPool* pool = nullptr;
  uint32_t groupIndex = 0;
  int32_t channelSlot = -1; // -1: all channels
  uint32_t elementIndex = 0;
  // Per parameter index up to the owner's highest: the module's own flag.
  CArray<uint8_t*, 16> changeFlags;
  uint8_t initialPrepare = 0;
  uint8_t changed = 0;
  // Set by prepare when process would do nothing but hand every channel's
  // input on (takeInput): the terminal then does that without calling it.
  uint8_t passesInput = 0;
  CAudioChannelRecord* laneSources[kMaxChannels] = {};
  uint32_t channelCount = 0;
  CStream streams[kMaxChannels];
  double sampleRate = 44100.0;
  uint32_t inputLatency = 0;
  uint32_t blockLength = 0;

  // Channel c's input buffer this block, no reference taken; null when silent.
  double* inputBuffer(uint32_t c) const
  {
    const CAudioChannelRecord* source = c < channelCount ? laneSources[c] : nullptr;
    return source ? source->buffer : nullptr;
  }
};

class CAudioProcessTerminalBase : public CAudioProcessBase
{
public:
  // "xfade-length" below this many seconds counts as this.
  static constexpr double kMinCrossfadeSeconds = 0.0001;

  struct CBinding
  {
    int32_t index;
    uint32_t mask;
    uint8_t smooth;
    uint8_t allGroups;
    const CAudioParamStorage* param;
    CAudioParam* source; // the parameter behind param, or null for constant values
  };

  // Raised-cosine weights of one channel's fade.
  struct CRamp
  {
    double g;
    double gPrevious;
    double k;
  };

  // out[i] := (0.5 + g) from[i] + (0.5 - g) to[i] over the first min(n,
  // left) samples, g stepping along the ramp (g := k g - gPrevious); the
  // rest of the n samples := to. out may be from or to. g and gPrevious
  // carry the ramp's state in and out; answers the samples faded.
  static uint32_t fadeAlong(double* out, const double* from, const double* to, uint32_t n, uint32_t left, double k,
                            double& g, double& gPrevious);

  struct CModuleRecord
  {
    CAudioModule* current = nullptr;
    CAudioModule* previous = nullptr;
    uint8_t fading = 0;
    uint8_t fadeFinished = 0;
    uint8_t prepareAgain = 0;
    uint32_t delayLeft = 0;
    uint32_t fadeLeft = 0;
    CRamp ramps[CAudioModule::kMaxChannels] = {};
  };

  CAudioProcessTerminalBase() = default;
  ~CAudioProcessTerminalBase() override;

  [[nodiscard]] CError* init() override;
  void reset() override;
  void prepare() override;
  void process() override;

  // Entering and leaving fade the output from the input to the modules' or
  // back over the crossfade length; a terminal whose modules add latency
  // leaves at once.
  void enterSmoothly() override;
  uint32_t leaveSmoothly() override;

  // A new module for record; null when memory runs out.
  virtual CAudioModule* createModule(CModuleRecord* record) = 0;

  // *param := the storage bound to index. An index the definition does not
  // allocate writes a console line and points *param at the empty storage,
  // which reads as a storage without layout.
  void regModuleParam(int32_t index, const CAudioParamStorage** param);

  // The parameter whose audio values index reads; null where it reads
  // constant values (or the definition does not allocate index).
  CAudioParam* sourceParam(int32_t index) const;

  // For each of n lane sources in `sources`, the lane source of port portIndex
  // with the same lane and group (n = 1: else the last of that group); null
  // where there is none.
  void findPortChannels(CAudioChannelRecord** out, CAudioChannelRecord* const* sources, uint32_t n,
                        int32_t portIndex);

  // State, for modules and tests.
  uint32_t crossfadeLength() const { return mCrossfadeLength; }
  double crossfadeSeconds() const { return mCrossfadeSeconds; }
  int32_t bindingCount() const { return mBindings.count(); }
  const CBinding& binding(int32_t i) const { return mBindings[i]; }
  int32_t recordCount() const { return mRecords.count(); }
  const CModuleRecord& record(int32_t i) const { return mRecords[i]; }
  int32_t spareCount() const { return mSpares.count(); }
  CAudioModule* spare(int32_t i) const { return mSpares[i]; }
  int32_t fadingCount() const { return mFading.count(); }
  // Modules run this block, null-ended.
  CAudioModule* const* runList() const { return mRunList.data(); }

private:
  void rebuildRecords();
  // A module for record: a spare, else a new one; its old current module goes.
  CAudioModule* obtainModule(CModuleRecord* record);
  void setupModule(CAudioModule* module, CModuleRecord* record);
  bool startCrossfade(CModuleRecord* record);
  void endFade(CModuleRecord* record);
  void mixFade(CModuleRecord* record);
  void setAllFlags(CAudioModule* module, uint8_t value);
  // A prepare that takes every parameter, as for an instance put in service.
  void prepareEveryParam(CAudioModule* module);
  // The current instance of a record whose fade a reset ended, given the
  // change that waited for that fade; a stream it moves dirties the layout.
  void prepareAfterReset(CAudioModule* module);
  // Group, slot, rate, latency, channels, lane sources and streams.
  void copyService(CAudioModule* to, const CAudioModule* from);
  void rebuildOutputLayout();
  void rebuildChannelTable();
  void rebuildRunList();
  // What prepare and reset marked dirty, then the pass-all note.
  void rebuildWhatChanged();
  void notePassAll();
  // One block of the modules into the output records.
  void runModules();
  // Output i := its module's input block, no reference of its own.
  void publishInput(uint32_t i)
  {
    setOutputBuffer(i, mTableSources[i] ? mTableSources[i]->buffer : nullptr, false);
  }
  bool mayUpdateSmoothly() const;
  void keepSpares();
  // Output entry i's block through the entering or leaving fade: the module's
  // block b (one reference, given up) and the input mixed into a new block.
  double* blend(uint32_t i, double* b, double& g, double& gPrevious);
  // The ramp of an entering or leaving fade from its start; false without a
  // crossfade length yet.
  bool startBlend();

  CArray<CBinding, 2> mBindings;
  int32_t mHighestIndex = -1;
  COwnedArray<CModuleRecord> mRecords;
  CArray<CAudioModule*, 8> mRunList;
  CArray<CAudioModule*, 8> mSpares;
  CArray<CModuleRecord*, 8> mFading;
  int32_t mModuleCount = 0;
  uint32_t mCrossfadeLength = 0;
  double mCrossfadeSeconds = kMinCrossfadeSeconds;
  CAudioModule::CStream* mChannelTable[CAudioModule::kMaxChannels] = {};
  // Per table entry the module and the input record of its channel.
  CAudioModule* mTableModules[CAudioModule::kMaxChannels] = {};
  const CAudioChannelRecord* mTableSources[CAudioModule::kMaxChannels] = {};
  // No fade, and every module run passes its input.
  uint8_t mPassAll = 0;
  // A block was processed since the last reset or layout change.
  bool mSounding = false;
  // Entering (1) or leaving (-1) a sounding chain, 0 neither; a leave that is
  // done keeps -1 with nothing left, the output its input.
  int8_t mBlend = 0;
  uint8_t mBlendStarted = 0;
  uint32_t mBlendLeft = 0;
  // The fade's raised cosine: the weight of where it comes from is 0.5 + g.
  CRamp mBlendRamp = {};
  uint32_t mTableCount = 0;
  uint8_t mOutputLayoutDirty = 0;
  uint8_t mChannelTableDirty = 0;
  uint8_t mRunListDirty = 0;
};

// The process of a module type: createModule makes a Module.
template <class Module>
class CAudioProcessTerminal : public CAudioProcessTerminalBase
{
public:
  CAudioModule* createModule(CModuleRecord*) override { return new (std::nothrow) Module; }
};

} // namespace zan
