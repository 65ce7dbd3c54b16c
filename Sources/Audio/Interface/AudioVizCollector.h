#pragma once
// "audio:viz-collector": the audio-side end of an instance's visualisation
// channel. It keeps one record per source (a named producer of packets in
// the audio processing), counts the displays listening to each, switches a
// source through its parameter "<source>-enable", queues the packets the
// sources post and writes them into the answer to a request.
//
// With the attribute "export-slot-param" set it also exports: each of the
// eight channel groups may own one slot of the process-wide slot manager,
// chosen by that parameter, where the group's packets wait for the user
// interfaces of other instances; and requests read the slots that this
// instance's user interfaces listen to (AudioVizCollectorExport.cpp).
//
// Threads:
// - main thread (the interface base): getSource, enableSource,
//   disableSource, listenSlot, unlistenSlot, writeVizData,
//   writeExportSlotNames;
// - the wrapper, audio thread, once per host call before its first
//   sub-block: under the environment's spin lock takePendingEnables and
//   takeExportConfigChanged, then (unlocked) processBlock, then
//   destroyEnableChanges;
// - producing processes, audio thread: postData;
// - the host thread that stops processing: clearData.
// Locks: the environment's spin lock (pending enables, clock, display rate,
// the export configuration flag), mSourceSpin (sources), mQueueSpin (own
// queues), mListenSpin (slot listen changes), each held for a pointer swap,
// one lookup or one append; mRequestMutex serialises the reading of export
// slots by requests. The lock of an enable parameter is taken on the audio
// thread only when a source switches, with no spin lock held.
//
// As an update notifier the collector notifies key 0 after a request saw
// the visible names of the export slots change.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Other/Interface/AudioVizSlotManager.h"
#include "Sources/Platform/UnfairLock.h"

#include <cstdint>
#include <pthread.h>

namespace zan {

class CAudioEnv;
class CAudioParam;
class CAudioParamCollector;
class CAudioParamDef;
class CAudioVizData;
class COutputStream;
class CWriteSeqBuffer;

class CAudioVizCollector : public CObject, public CUpdateNotifier
{
public:
  // Channel groups a collector exports (and packet groups it accepts).
  static constexpr int32_t kGroupCount = 8;
  // Packets an own queue keeps between two requests: the oldest goes first.
  static constexpr int32_t kMaxQueued = 1024;

  // One record per source name; records live as long as the collector, so
  // their addresses serve as keys.
  struct CSource
  {
    CAudioVizCollector* owner = nullptr;
    // Every listener registration, own and through export slots.
    int32_t count = 0;
    // The registrations through export slots, and per channel group.
    int32_t slotCount = 0;
    int32_t groupCounts[kGroupCount] = {};
    const CString* name = nullptr; // the map key
  };

  struct CEnableChange
  {
    CSource* source;
    int32_t change;
  };
  // Enable changes not yet applied; a pool record.
  using CEnableChanges = CArray<CEnableChange, 4>;

  CAudioVizCollector();
  ~CAudioVizCollector() override;

  static CObject* createObject();
  // Finds the enable definition "audio.param-enable-viz" in the shared data
  // and resolves the required "env" and "param-collector"; then sets up
  // the export side when "export-slot-param" names a parameter.
  [[nodiscard]] CError* init() override;
  // Detaches the export parameters' listeners and releases the held slots.
  void detachListeners() override;

  // Main thread ------------------------------------------------------------

  // Finds or makes the record of a source; valid while the collector lives.
  CSource* getSource(const CString& name);
  // One listener more or less, applied at the next fed block.
  void enableSource(CSource* source);
  void disableSource(CSource* source);
  // The body of "viz-data" after its name: f64 time, one block per source
  // with queued packets (u32 count, name, packet records in posting order),
  // a block of one per packet read from an export slot, u32 0. The queues
  // are emptied whatever happens.
  [[nodiscard]] CError* writeVizData(COutputStream& stream, double displayRate);
  // A display of this instance listens to an export slot (0 to 47; other
  // indexes are ignored), or stops listening.
  void listenSlot(int32_t slot, const CString& name);
  void unlistenSlot(int32_t slot, const CString& name);
  // The payload of "export-slot-names"; u32 0 without export.
  [[nodiscard]] CError* writeExportSlotNames(COutputStream& stream);

  // The wrapper -------------------------------------------------------------

  // Under the environment's spin lock: the pending enables (null when none)
  // and the export configuration flag, each left cleared.
  CEnableChanges* takePendingEnables();
  bool takeExportConfigChanged();
  // Frees what takePendingEnables handed out; null is fine.
  static void destroyEnableChanges(CEnableChanges* changes);
  // Audio thread, once per host call after the clock is set: the export
  // step, then the enable changes in order.
  void processBlock(const CEnableChanges* changes, bool exportConfigChanged);
  // Processing stops: every queued packet goes, own and in held slots;
  // sources and counts stay.
  void clearData();

  // Producing processes, audio thread --------------------------------------

  // Takes over a packet with one reference. A packet of a group outside 0
  // to 7, or one nobody listens to, is deleted at once.
  void postData(CSource* source, CAudioVizData* packet);

  // For tests and the wrapper.
  CAudioEnv* getEnv() const { return mEnv; }
  bool isExporting() const { return mSlotManager != nullptr; }
  uint32_t getCollectorId() const { return mCollectorId; }
  // Audio thread: the slot a group holds, null when none.
  CAudioVizSlotManager::CSlot* getHeldSlot(int32_t group) const { return mSlots[group]; }
  int32_t getSlotIndex(int32_t group) const { return mSlotIndex[group]; }

private:
  class CExportSlotParamListener;
  class CNameParamListener;

  // Oldest packet at the head; packets chain through releaseLink, which is
  // free while a packet sits in an own queue (own packets are never shared).
  struct COwnQueue
  {
    CAudioVizData* head = nullptr;
    CAudioVizData* tail = nullptr;
    int32_t count = 0;
  };
  using COwnQueues = CMap<CSource*, COwnQueue>;

  struct CSlotChange
  {
    uint32_t slot;
    int32_t change;
  };
  using CSlotChanges = CMap<CString, CArray<CSlotChange, 8>>;
  using CSlotListens = CMap<CString, CArray<CSlotChange, 8>>;

  // Destroys a record made in a pool block; null is fine.
  template <class T>
  static void destroyRecord(T* record)
  {
    if (!record)
      return;
    record->~T();
    CMemPool::free(record);
  }

  // Audio thread: adds change to the counts (and to the group's with group
  // 0 or more), switching the enable parameter when the source turns on or
  // off; a source turning off loses its own queue.
  void changeSourceCount(CSource* source, int32_t change, int32_t group);
  void switchSource(CSource* source, bool on);
  void changeEnables(CSource* source, int32_t change);
  [[nodiscard]] CError* writeSourcePackets(COutputStream& stream, const CSource& source, const COwnQueue& queue,
                                           CWriteSeqBuffer& scratch);
  static void destroyOwnQueues(COwnQueues* queues);
  static void releaseChain(CAudioVizData* head);

  // Export side (AudioVizCollectorExport.cpp).
  [[nodiscard]] CError* setupExport();
  void updateExportSlotNames();
  void markExportConfigChanged();
  void exportStep(bool configChanged);
  void refreshSlots();
  // True when the packet went to the slot itself and nothing is left.
  bool handOff(CSource* source, CAudioVizData* packet);
  // Writes the packets read from the slots; true when the visible slot
  // names changed since the last request.
  bool readExportSlots(COutputStream& stream, CWriteSeqBuffer& scratch);
  void mergeSlotListenChanges();
  void clearExportSlots();
  void detachExport();
  void destroyExportListeners();
  // The slot index each group's export-slot value selects (-1: none).
  void readSlotIndexes(int32_t indexes[kGroupCount]);
  // One export parameter's values into the names' copy, then the names
  // published from the copy. Runs under that parameter's lock (its
  // listener) or none; takes no other parameter's lock.
  void exportParamChanged(int32_t which);
  // The names from the copy; the caller holds mExportNamesMutex.
  void publishExportSlotNames();
  void changeSlotListen(int32_t slot, const CString& name, int32_t change);
  double blockStartTime();

  // Core.
  CAudioParamDef* mEnableDef = nullptr;
  CAudioEnv* mEnv = nullptr;
  CAudioParamCollector* mParams = nullptr;
  CEnableChanges* mPendingEnables = nullptr; // under mEnv->lock
  CMap<CString, CSource> mSources;            // under mSourceSpin
  COwnQueues* mOwnQueues = nullptr;           // under mQueueSpin
  CUnfairLock mSourceSpin{"visualisation source spin lock"};
  CUnfairLock mQueueSpin{"visualisation queue spin lock"};

  // Export.
  CAudioVizSlotManager* mSlotManager = nullptr;
  uint32_t mCollectorId = 0;
  int32_t mSlotIndex[kGroupCount];
  CAudioVizSlotManager::CSlot* mSlots[kGroupCount] = {};
  int32_t mActiveSlots = 0;
  uint32_t mNamesSeenByRequests = 0xFFFFFFFFu;
  uint32_t mNamesSeenByAudio = 0;
  bool mExportConfigChanged = true; // under mEnv->lock
  bool mSlotsToRetry = false;
  CSlotChanges* mSlotChanges = nullptr; // under mListenSpin
  CSlotListens mSlotListens;            // under mRequestMutex
  pthread_mutex_t mRequestMutex;
  CUnfairLock mListenSpin{"visualisation listen spin lock"};
  // The export-slot parameter, the group names, instance name, host track
  // name and the two option parameters.
  CAudioParam* mExportParams[6] = {};
  CUpdateListener* mExportListeners[6] = {};
  // What the names are made of, each part copied by its own parameter's
  // listener: a leaf lock below the parameter mutexes, held while the
  // names are published so the last copy is the last published.
  struct CExportNameParts
  {
    int32_t slots[kGroupCount];
    int64_t options[2][kGroupCount];
    CString instance;
    CString track;
    CString groups[kGroupCount];
  };
  pthread_mutex_t mExportNamesMutex;
  CExportNameParts mNameParts{};
};

} // namespace zan
