#pragma once
// The host-independent half of one plug-in instance. A host adapter embeds
// it: init builds the instance's object tree from the "plugin" template,
// finds the collectors, registry and interface objects in it, reads the
// product's identity and switches from "project", makes the main graph and
// the output stage and links them; finishInit then joins the interface base
// and the registry. The adapter supplies the host side (edits, gestures,
// program changes).
//
// Threads: construction, init, finishInit, the window-size model and
// destruction on the host thread that creates and releases the instance.
// The channel counts and the sample rate are written and read under the
// audio environment's spin lock.

#include "Sources/Audio/Graph/AudioProcessBase.h"
#include "Sources/Audio/Interface/AudioInterfaceDataProvider.h"
#include "Sources/Audio/Params/AudioExtParamHostBridge.h"
#include "Sources/Audio/Params/AudioRoutingInfoProvider.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/MokHash.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <atomic>
#include <pthread.h>

namespace zan {

class CAudioBufferPool;
class CAudioBufferPoolSet;
class CAudioCCTable;
class CAudioEnv;
class CAudioExtParamList;
class CAudioInterfaceBase;
class CAudioParam;
class CAudioParamCollector;
class CAudioParamRegistry;
class CAudioProcessLink;
class CAudioVizCollector;
class CError;
class CInputStream;
class CModOutput;
class CObject;
class COutputStream;

class CAudioWrapper : public CAudioExtParamHostBridge,
                      public CAudioInterfaceDataProvider,
                      public CAudioRoutingInfoProvider
{
public:
  // Listens to the parameter registry: a program change that did not come
  // from this wrapper reaches onProgramChanged once the wrapper is connected,
  // delivered as a host notification.
  class CProgramChangeListener : public COwnedUpdateListener<CAudioWrapper>
  {
  public:
    explicit CProgramChangeListener(CAudioWrapper* owner) : COwnedUpdateListener<CAudioWrapper>(owner) {}
    void onUpdate(const CUpdate* update) override;
  };

  // Follows the window-size parameter while the editor may be resized.
  class CWinSizeParamListener : public COwnedUpdateListener<CAudioWrapper>
  {
  public:
    explicit CWinSizeParamListener(CAudioWrapper* owner) : COwnedUpdateListener<CAudioWrapper>(owner) {}
    void onUpdate(const CUpdate* update) override;
  };

  // Cannot fail.
  CAudioWrapper();
  ~CAudioWrapper() override;
  CAudioWrapper(const CAudioWrapper&) = delete;
  CAudioWrapper& operator=(const CAudioWrapper&) = delete;

  // Builds the instance; a retry after a failure first lets go of what the
  // failed attempt built. Not called again once it succeeded.
  [[nodiscard]] virtual CError* init();
  // Right after a successful init: data provider of the interface base,
  // program listener, parameters bound; then connected.
  void finishInit();

  // Steps of init.
  [[nodiscard]] CError* acquirePluginCode();
  [[nodiscard]] CError* parseVersion();
  // The oversampling mode for real time or offline work, written to the
  // host-oversampling-mode parameter when it changed.
  void updateOversampling(bool offline);

  // The host's sample rate and processing mode. The rate goes to the audio
  // environment under its spin lock and marks the layout changed; a rate
  // that is not finite or outside kMinSampleRate to kMaxSampleRate is
  // ignored (every module divides by it; sample counts made from it must fit
  // 32 bits).
  void setSampleRate(double rate);
  void setOffline(bool offline);
  // The host asked for the latency: host-latency-change goes back to 0.
  void acknowledgeLatencyChange();

  // Block processing (AudioWrapperProcess.cpp) -------------------------------

  // One timed host change. Kind 1 sets host parameter index to the
  // normalised value; kind 0 goes to applyKind0Change; others are skipped.
  struct CChangeRecord
  {
    uint32_t offset;
    uint32_t kind;
    int32_t index;
    double value;
  };

  static constexpr uint32_t kMaxSubBlock = 512;
  static constexpr uint32_t kMaxInputSlots = 32;
  static constexpr uint32_t kMaxOutputChannels = 16;
  static constexpr int32_t kChangesPerHostParam = 32;
  static constexpr double kMinSampleRate = 1000.0;
  // Far above any host's rate.
  static constexpr double kMaxSampleRate = 10.0e6;

  // Host threads. Each switch does nothing when processing is already in
  // that state; both run the one-sample flush pass, and starting stocks the
  // buffer pools after it.
  void startProcessing();
  void stopProcessing();
  void resetProcessing();
  // A changed layout (channel counts or rate) reaches the main graph's input.
  void updateChannelLayout();
  // Audio thread: one host block, cut into sub-blocks of at most
  // kMaxSubBlock samples at the change records' offsets. inputs and
  // outputs are channel pointer arrays in the wrapper's formats; a null
  // array reads as null channels. The records are dropped afterwards.
  void processBlock(const void* const* inputs, void* const* outputs, int32_t sampleCount);
  // At the start of the first sub-block and of each that begins with an
  // applied record: the visualisation hand-over and the parameter queue.
  void updateBlockState(bool first, uint32_t length);
  // Sort order of the records: by offset; a stable sort keeps arrival
  // order among equal offsets.
  static bool compareChanges(const CChangeRecord& a, const CChangeRecord& b) { return a.offset < b.offset; }
  // Room for kChangesPerHostParam records per host parameter, so the audio
  // thread never grows the array. Host thread, before processing.
  void reserveChanges();
  // Audio thread: false (the record dropped) when the reserved room is full.
  bool queueChange(const CChangeRecord& record);
  // A call that runs no block: every queued record applied now, in offset
  // order, as the audio thread applies them.
  void applyQueuedChanges();
  virtual void setLatencyChanged();
  virtual void applyKind0Change(const CChangeRecord&) {}
  // The ext parameter of that index takes the value; other indexes do
  // nothing. The host adapter may route it elsewhere.
  virtual void setParamValue(const CChangeRecord& record);
  // Host setters. A tempo that is not finite changes nothing.
  void setHostTempo(double tempo);
  void setHostTrackName(const CString& name);

  // Host sample conversion: channel slots firstChannel.. of the input link
  // from the host's buffers at sample position; the output stage's lanes
  // back to the host. Audio thread.
  void readInputs(const void* const* buffers, uint32_t length, uint32_t position, bool interleaved, bool is64,
                  uint32_t firstChannel, uint32_t channelCount);
  void writeOutputs(CModOutput* stage, void* const* outputs, uint32_t length, uint32_t position);
  // Samples the tail lasts at the environment's rate (rounded, u32 range);
  // the latency acknowledges a pending change first.
  uint32_t tailSamples();
  uint32_t latencySamples();

  // Host side, supplied by the adapter; called on the host thread with no
  // framework lock held.
  virtual void onProgramChanged() = 0;
  void programChanged() override;
  void beginEdit(uint32_t hostIndex) override = 0;
  void endEdit(uint32_t hostIndex) override = 0;

  // CAudioInterfaceDataProvider.
  uint32_t getInternalChannelCount() override { return internalChannelCount; }
  uint32_t getGroupCount() override { return groupCount; }
  uint32_t getInputChannelCount() override;
  uint32_t getOutputChannelCount() override;
  uint32_t getSidechainChannelCount() override;
  double getSampleRate() override;
  // The interface base calls them holding its mutex, and beginParamEdit
  // also the parameter's lock, which automation takes on the audio thread:
  // so both go into the collector's host batch and reach the host in order
  // with the element's performEdit, once no update is open.
  void beginParamEdit(CAudioParam* param, uint32_t group, uint32_t element) override;
  void endParamEdit(CAudioParam* param, uint32_t group, uint32_t element) override;
  // The channel labels into in-channel-names as one undo step "Channel
  // label import"; nothing while there are no labels or they are there
  // already (AudioWrapperRouting.cpp, main thread).
  void importChannelLabels() override;

  // CAudioRoutingInfoProvider: the unforced routing update under the
  // wrapper mutex, after a registry applied a state.
  void updateRoutingInfo(CAudioParamUndoData* undoData, CAudioParamChangeList* batch) override;

  // Channel labels and routing (AudioWrapperRouting.cpp). A default
  // routing layout of the io-params parameters is re-fitted to the labels;
  // a user's own layout is never touched. force marks the routing dirty,
  // which unforced updates wait for. The caller holds the wrapper mutex
  // (or is the audio thread with processing set up, see below).
  void updateRoutingLabels(bool force, CAudioParamUndoData* undoData, CAudioParamChangeList* batch);
  // Audio thread, after a layout change: the forced update only when the
  // wrapper mutex is free at once; otherwise routingDirty alone is set.
  void updateRoutingLabelsTry();
  // Host thread: the accepted bus channel counts become the wrapper's,
  // so the priming pass lays out what the first block brings.
  void storeChannelCounts(uint32_t inputs, uint32_t outputs, uint32_t sidechain);

  // Host state (AudioWrapperState.cpp): the current program's preset as
  // one "aprs" zlib block; setState applies one such block as an undoable
  // preset activation, or changes nothing and reports.
  [[nodiscard]] CError* getState(COutputStream& out);
  [[nodiscard]] CError* setState(CInputStream& in);

  // Window-size model (main thread). Sizes are scaled pixels.
  void initWindowSize();
  bool updateWindowSize();
  bool getMinWindowSize(int32_t& width, int32_t& height);
  void setWindowSizeParam(int32_t width, int32_t height);
  // Asks the host to give the editor the stored size; false: it cannot.
  virtual bool requestWindowResize() { return false; }

  // Fields, in the order the instance is built.
  CObject* rootObject = nullptr;
  CObject* projectObject = nullptr;
  CObject* pluginObject = nullptr;
  CAudioExtParamList* extParamList = nullptr;
  CAudioParamRegistry* paramRegistry = nullptr;
  uint32_t pluginCode = 0;
  uint32_t internalChannelCount = 0;
  uint32_t groupCount = 0;
  int32_t versionMajor = 0;
  int32_t versionMinor = 0;
  int32_t versionPatch = 0;
  double tailSeconds = 0.0;
  bool useSidechain = false;
  bool isVizAlwaysActive = false;
  bool isSymmetricIo = false;
  CAudioProcessLink* inputLink = nullptr;
  uint32_t inputChannelCount = 0;
  uint32_t outputChannelCount = 0;
  bool layoutChanged = false;
  uint32_t sidechainChannelCount = 0;
  pthread_mutex_t mutex;
  bool connected = false;
  CAudioEnv* audioEnv = nullptr;
  CAudioInterfaceBase* interfaceBase = nullptr;
  CAudioBufferPoolSet* bufferPoolSet = nullptr;
  CAudioProcessContext processContext;
  CAudioBufferPool* bufferPool = nullptr;
  CString pluginName;
  CString vendorName;
  CString mainProcessName;
  CAudioProcessBase* modMain = nullptr;
  CString outputProcessName;
  CAudioProcessBase* modOutputProcess = nullptr;
  CModOutput* modOutput = nullptr;
  CAudioCCTable* ccTable = nullptr;
  // Framework parameter -> editMarkKey(element, group) -> host index: both
  // in full, as the interface base's gesture marks keep them.
  CMap<CAudioParam*, CMap<uint64_t, uint32_t>> paramEditMap;
  bool latencyAcknowledged = false;
  int32_t autoOversamplingRtMode = 0;
  int32_t oversamplingMode = 0;
  double hostTempo = 0.0;
  bool hostRecording = false;
  bool useHostBpm = false;
  bool useHostRecording = false;
  bool offline = false;
  CAudioParam* hostOversamplingModeParam = nullptr;
  CAudioParam* hostOfflineParam = nullptr;
  CAudioParam* hostLatencyChangeParam = nullptr;
  CAudioParam* hostBpmParam = nullptr;
  CAudioParam* hostRecParam = nullptr;
  CAudioParam* hostTrackNameParam = nullptr;
  CAudioParam* bypassEnableParam = nullptr;
  CAudioParam* mainWindowSizeParam = nullptr;
  double uiScale = 1.0;
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
  bool useWindowResizing = false;
  bool useRouting = false;
  bool useMidSide = false;
  CMokHash noiseState{0, 0, 0};
  bool useDenorm = false;
  CAudioParam* sidechainParam = nullptr;
  CAudioParam* sidechainMuteParam = nullptr;
  CAudioParam* inChannelNamesParam = nullptr;
  CAudioParam* groupNamesParam = nullptr;
  CAudioParam* inRoutingParam = nullptr;
  CAudioParam* groupingParam = nullptr;
  CAudioParam* outRoutingParam = nullptr;
  CAudioParam* msPairsParam = nullptr;
  // Guarded by mutex: the speaker names of the accepted arrangements.
  CStringArray inputChannelLabels;
  CStringArray sidechainChannelLabels;
  bool labelsKnown = false;
  // Set by the first forced routing update (also on the audio thread).
  std::atomic<bool> routingDirty{false};
  CWinSizeParamListener* winSizeListener = nullptr;
  CProgramChangeListener programChangeListener;
  // Block processing: the records of the current host block (arrival order
  // until sorted), the scratch of the stable sort, the next record to apply
  // and the sub-block's position within the host block.
  CArray<CChangeRecord, 2> changes;
  CArray<CChangeRecord, 2> changeScratch;
  // The collector holds blocks for the copies of the records (once).
  bool recordsStocked = false;
  int32_t changeApplyIndex = 0;
  uint32_t blockPosition = 0;
  bool inputIs64 = false;
  bool inputInterleaved = false;
  bool sidechainIs64 = false;
  bool sidechainInterleaved = false;
  bool outputIs64 = false;
  bool outputInterleaved = false;
  const void* const* sidechainBuffers = nullptr;

private:
  void sortChanges();
  // Applies the record at changeApplyIndex and moves past it.
  void applyChange(const CChangeRecord& record);
  void advanceTime(uint32_t length);
  // Lets go of everything init builds, in the destructor's order; a failed
  // init leaves the wrapper as it was constructed.
  void releaseInstance();
  [[nodiscard]] CError* buildInstance();
  // The host parameter bound to that component of param; -1 for none.
  int32_t findHostIndex(CAudioParam* param, uint32_t group, uint32_t element);
  // The editor size from the window-size parameter at the stored scale.
  void computeWindowSize(int32_t& width, int32_t& height);
  void unlinkListeners();
};

} // namespace zan
