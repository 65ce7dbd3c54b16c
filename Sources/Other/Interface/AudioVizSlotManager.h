#pragma once
// The process-wide table of 48 visualisation export slots, through which
// the instances of one process show each other's visualisation data. A
// slot has at most one owner (the collector exporting into it), the
// listener counts per source name, the queues of packets waiting for their
// readers, and the names under which collectors offer it; the first name
// claim of a slot is its visible name. Collectors hold all the logic; the
// manager guards the shared state:
// - the manager mutex: generation and every slot's names;
// - a slot's dataMutex: owner, queues, their entries and the reference
//   counts of their packets; never held while the manager mutex is taken;
// - a slot's listenMutex: pendingListeners.
// `listeners` is touched only by the owning collector's audio thread.
// Every mutex is recursive. Slot indexes outside 0 to 47 are refused.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/OwnedPtr.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>
#include <pthread.h>

namespace zan {

class CAudioVizData;
class COutputStream;

class CAudioVizSlotManager : public CZanMemAllocator
{
public:
  static constexpr int32_t kSlotCount = 48;
  // Seconds an entry may wait for its readers.
  static constexpr double kMaxEntryAge = 0.75;

  struct CSlotName
  {
    uint32_t ownerId;
    CString name;
  };

  struct CSlotEntry
  {
    double postTime;        // the owner's audio time when it was added
    CAudioVizData* packet;  // holds one reference
    CArray<uint32_t, 16> readers;  // ids of the collectors that took it
    uint32_t expectedReaders;
    CSlotEntry* next;
    CSlotEntry* previous;
  };

  // Oldest entry at the head.
  struct CSlotQueue
  {
    CSlotEntry* head = nullptr;
    CSlotEntry* tail = nullptr;
  };

  using CQueueMap = CMap<CString, CSlotQueue>;
  using CCountMap = CMap<CString, int32_t>;

  class CSlot
  {
  public:
    CSlot();
    ~CSlot();
    CSlot(const CSlot&) = delete;
    CSlot& operator=(const CSlot&) = delete;

    // Appends {time, packet, no readers, expected} to the name's queue; the
    // packet's reference passes to the entry.
    void addEntry(const CString& name, CAudioVizData* packet, uint32_t expectedReaders, double time);
    // Owner's audio thread: drops the entries posted before now - 0.75 s;
    // their packets are released after the scan, each under a short lock.
    void purge(double now);
    // Removes the name's queue and releases its entries.
    void dropName(const CString& name);
    // Releases every entry of a queue map taken out of this slot, then
    // frees the map.
    void releaseQueues(CQueueMap* taken);
    // Under dataMutex: the packet's reference; then the entry itself. For an
    // entry already unlinked from its queue.
    void releaseEntry(CSlotEntry* entry);

    pthread_mutex_t dataMutex;
    pthread_mutex_t listenMutex;
    // Listener changes the owner has not taken yet; only non-zero changes.
    COwnedPtr<CCountMap> pendingListeners;
    // Listener count per source name; survives a change of owner.
    COwnedPtr<CCountMap> listeners;
    // The owning collector's id, -1 when free.
    int32_t owner = -1;
    COwnedArray<CSlotName> names;
    // Made on first use, so an unused slot costs nothing.
    COwnedPtr<CQueueMap> queues;

  };

  CAudioVizSlotManager();
  ~CAudioVizSlotManager();
  CAudioVizSlotManager(const CAudioVizSlotManager&) = delete;
  CAudioVizSlotManager& operator=(const CAudioVizSlotManager&) = delete;

  // Under the process-wide creation mutex: the manager, made on first use,
  // and a new collector id (1, 2, ...; never reused).
  static CAudioVizSlotManager* acquireShared(uint32_t& collectorId);
  // The manager, or null before the first collector asked for it.
  static CAudioVizSlotManager* getShared();
  // At unload (and between tests): destroys the manager when it exists.
  static void destroyShared();

  // A free slot becomes the collector's and is returned; an owned one
  // gives null.
  CSlot* acquireSlot(int32_t index, uint32_t collectorId);
  // Frees the slot when this collector owns it: its queues are released and
  // the collector's first name claim on it dropped. The listener counts stay
  // for the next owner.
  void releaseSlot(int32_t index, uint32_t collectorId);
  // Records +1 or -1 for the name until the owner takes the changes.
  void addListener(int32_t index, const CString& name);
  void removeListener(int32_t index, const CString& name);
  // Replaces every name claim of one collector by the claims of the map
  // (slot index to name); indexes outside the table are ignored.
  void setSlotNames(const CMap<int32_t, CString>& claims, uint32_t collectorId);
  // The payload of "export-slot-names": u32 count, then u32 index and the
  // visible name of every slot with a claim, by ascending index.
  [[nodiscard]] CError* writeSlotNames(COutputStream& stream);
  // Grows whenever the visible name of any slot changes.
  uint32_t getGeneration();
  // The slot for reading by a listening collector; null outside 0 to 47.
  CSlot* getSlot(int32_t index);

private:
  // Under the manager mutex: drops the collector's first claim on the slot;
  // true when the visible name changed.
  bool dropClaim(CSlot& slot, uint32_t collectorId);
  void changeListeners(int32_t index, const CString& name, int32_t change);

  pthread_mutex_t mMutex;
  uint32_t mGeneration = 0;
  CSlot mSlots[kSlotCount];
  uint32_t mNextCollectorId = 0;
};

} // namespace zan
