// The export side of the visualisation collector: the slots its channel
// groups export into, their names, and the reading of the slots this
// instance's displays listen to.

#include "Sources/Audio/Interface/AudioVizCollector.h"

#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Core/Streams/OutputStream.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/Platform/RecursiveMutex.h"

#include <algorithm>
#include <new>

namespace zan {

namespace {

// Indexes mExportParams, mExportListeners and the which argument of exportParamChanged, and
// kExportParamCount sizes them. kOpt1 and kOpt2 must stay next to each other, because which -
// kOpt1 picks row 0 or 1 of the options.
enum ExportParam { kSlotParam, kGroupNames, kInstanceName, kTrackName, kOpt1, kOpt2, kExportParamCount };

using CSlot = CAudioVizSlotManager::CSlot;
using CSlotEntry = CAudioVizSlotManager::CSlotEntry;

// A parameter's value of a group under its lock: the group's first element,
// else the shared value; 0 without a parameter or values.
double groupValue(CAudioParam* param, int32_t group)
{
  if (!param)
    return 0.0;
  // The lock is held only for this one read and is released when the function returns.
  CAudioParamLock lock(param, nullptr);
  return CAudioParam::readValue(param->getValues(), group, 0);
}

// Gives the parameter's string for one element, read under its lock. Without a parameter it gives
// an empty string.
CString stringValue(CAudioParam* param, int32_t element)
{
  if (!param)
    return CString();
  CAudioParamLock lock(param, nullptr);
  return param->getString(0, element);
}

} // namespace

// The export-slot parameter changed: the slots are chosen again at the next
// fed block, and the names published at once.
class CAudioVizCollector::CExportSlotParamListener : public COwnedUpdateListener<CAudioVizCollector>
{
public:
  using COwnedUpdateListener::COwnedUpdateListener;
  void onUpdate(const CUpdate*) override
  {
    // The flag is set under the environment's lock before the names go out, so the slots are
    // chosen again even if publishing is skipped.
    getOwner()->markExportConfigChanged();
    getOwner()->exportParamChanged(kSlotParam);
  }
};

// Runs under its parameter's lock: copies only that parameter, so two
// threads changing two names never wait for each other's parameter.
class CAudioVizCollector::CNameParamListener : public COwnedUpdateListener<CAudioVizCollector>
{
public:
  CNameParamListener(CAudioVizCollector* owner, int32_t which) : COwnedUpdateListener(owner), mWhich(which) {}
  void onUpdate(const CUpdate*) override { getOwner()->exportParamChanged(mWhich); }

private:
  // The ExportParam index this listener reports. It is fixed at construction.
  const int32_t mWhich;
};

// ---------------------------------------------------------------------------
// Set-up and names

CError* CAudioVizCollector::setupExport()
{
  const CString slotParam = getAttrString("export-slot-param");
  // An empty attribute turns export off. A null mSlotManager makes updateExportSlotNames and
  // exportParamChanged return at once.
  if (slotParam.isEmpty()) {
    mSlotManager = nullptr;
    return nullptr;
  }
  mSlotManager = CAudioVizSlotManager::acquireShared(mCollectorId);
  // readExportSlots compares this value with the manager's generation. When they differ, that
  // request reports the names as changed.
  mNamesSeenByRequests = 0xFFFFFFFFu;
  const CString names[kExportParamCount] = {slotParam,
                                            "plugin.modMain.io-params.group-names",
                                            "plugin.modMain.instance-name",
                                            "plugin.modMain.host-track-name",
                                            getAttrString("export-opt-param1"),
                                            getAttrString("export-opt-param2")};
  for (int32_t i = 0; i < kExportParamCount; ++i) {
    // The old listener is torn down before the parameter is looked up again, so running
    // setupExport twice leaves at most one listener per parameter.
    destroyRecord(mExportListeners[i]);
    mExportListeners[i] = nullptr;
    // An option without a parameter reads as 0.
    mExportParams[i] = names[i].isEmpty() ? nullptr : mParams->findParam(names[i]);
    if (!mExportParams[i])
      continue;
    // Pool memory is sized for the kind of listener, and the listener is built in place.
    // destroyRecord frees it later.
    void* block = CMemPool::allocateOrAbort(i == kSlotParam ? sizeof(CExportSlotParamListener)
                                                              : sizeof(CNameParamListener));
    if (i == kSlotParam)
      mExportListeners[i] = new (block) CExportSlotParamListener(this);
    else
      mExportListeners[i] = new (block) CNameParamListener(this, i);
    // The notifier key is the parameter's address, so only that parameter's updates reach this
    // listener.
    mExportListeners[i]->setNotifier(mParams, uint64_t(uintptr_t(mExportParams[i])));
  }
  // Every name part is filled once here, because the listeners fire only on later changes.
  updateExportSlotNames();
  return nullptr;
}

// Reads every group's value under the slot parameter's lock and rounds half away from zero. For
// example, 2.5 rounds to 3, which gives slot 2. A value of 0.4 rounds to 0 and gives -1. So does
// any value above kSlotCount.
void CAudioVizCollector::readSlotIndexes(int32_t indexes[kGroupCount])
{
  CAudioParam* param = mExportParams[kSlotParam];
  CAudioParamLock lock(param, nullptr);
  for (int32_t g = 0; g < kGroupCount; ++g) {
    // Values 1 to 48 pick slots 0 to 47; anything else, none.
    const int64_t value = roundHalfAwayToInt64(CAudioParam::readValue(param->getValues(), g, 0));
    indexes[g] = value >= 1 && value <= CAudioVizSlotManager::kSlotCount ? int32_t(value - 1) : -1;
  }
}

void CAudioVizCollector::updateExportSlotNames()
{
  if (!mSlotManager)
    return;
  // Each call publishes on its own, so the names are published kExportParamCount times, once per
  // part.
  for (int32_t i = 0; i < kExportParamCount; ++i)
    exportParamChanged(i);
}

void CAudioVizCollector::exportParamChanged(int32_t which)
{
  if (!mSlotManager)
    return;
  // Read before the names' lock: parameter mutexes come first.
  CAudioParam* param = mExportParams[which];
  // Only the array that matches which is filled. The second switch copies just that one.
  int32_t slots[kGroupCount];
  int64_t options[kGroupCount];
  CString texts[kGroupCount];
  switch (which) {
  case kSlotParam:
    readSlotIndexes(slots);
    break;
  case kOpt1:
  case kOpt2:
    for (int32_t g = 0; g < kGroupCount; ++g)
      options[g] = roundHalfAwayToInt64(groupValue(param, g));
    break;
  case kGroupNames:
    for (int32_t g = 0; g < kGroupCount; ++g)
      texts[g] = stringValue(param, g);
    break;
  // Covers kInstanceName and kTrackName. Each is one string, read at element 0.
  default:
    texts[0] = stringValue(param, 0);
    break;
  }
  // mExportNamesMutex guards mNameParts, and publishExportSlotNames runs under it.
  CMutexGuard names(&mExportNamesMutex);
  CExportNameParts& parts = mNameParts;
  switch (which) {
  case kSlotParam:
    std::copy(slots, slots + kGroupCount, parts.slots);
    break;
  case kOpt1:
  case kOpt2:
    std::copy(options, options + kGroupCount, parts.options[which - kOpt1]);
    break;
  case kGroupNames:
    std::copy(texts, texts + kGroupCount, parts.groups);
    break;
  case kInstanceName:
    parts.instance = texts[0];
    break;
  // Reached by kTrackName.
  default:
    parts.track = texts[0];
    break;
  }
  publishExportSlotNames();
}

// Must run under mExportNamesMutex. An empty instance name falls back to the track name, with
// backticks changed to apostrophes because a backtick separates the fields. For example, slot 2
// with instance "Bus", group "Left" and options 3 and 0 gives "3: Bus (Left)`opt1=3`opt2=0".
void CAudioVizCollector::publishExportSlotNames()
{
  const CExportNameParts& parts = mNameParts;
  CString instance = parts.instance;
  if (instance.isEmpty())
    instance = parts.track.replaceAll("`", "'");
  // Maps a slot index to its name. Groups with slot -1 claim nothing.
  CMap<int32_t, CString> claims;
  for (int32_t g = 0; g < kGroupCount; ++g) {
    if (parts.slots[g] == -1)
      continue;
    CString name = CString::fromInt(parts.slots[g] + 1);
    name.append(": ").append(instance).append(" (").append(parts.groups[g]);
    name.append(")`opt1=").append(CString::fromInt64(parts.options[0][g]));
    name.append("`opt2=").append(CString::fromInt64(parts.options[1][g]));
    // Two groups on one slot: the higher group's name wins.
    claims.findOrAdd(parts.slots[g])->value = name;
  }
  // The whole map is passed in one call, together with this collector's id.
  mSlotManager->setSlotNames(claims, mCollectorId);
}

void CAudioVizCollector::markExportConfigChanged()
{
  // This is the environment's lock, the same one blockStartTime takes.
  CUnfairLockGuard spin(mEnv->lock);
  mExportConfigChanged = true;
}

CError* CAudioVizCollector::writeExportSlotNames(COutputStream& stream)
{
  // With export off, the reply is a single uint32 0.
  CError* report = mSlotManager ? mSlotManager->writeSlotNames(stream) : stream.writeValue(uint32_t(0));
  if (report)
    return ZAN_ERROR_PASS(report, getFullName());
  return nullptr;
}

// ---------------------------------------------------------------------------
// Audio thread

double CAudioVizCollector::blockStartTime()
{
  CUnfairLockGuard spin(mEnv->lock);
  // processedTime is read under the environment's lock.
  return mEnv->processedTime;
}

void CAudioVizCollector::exportStep(bool configChanged)
{
  // After a failed acquisition, a change in the manager's generation forces a refresh, so the slot
  // is tried again.
  if (mSlotsToRetry) {
    const uint32_t generation = mSlotManager->getGeneration();
    if (generation != mNamesSeenByAudio)
      configChanged = true;
    mNamesSeenByAudio = generation;
  }
  if (configChanged)
    refreshSlots();
  // Each held slot is purged at the block's start time. Its pending listener changes are then
  // merged into its listener counts and into the sources' counts for that group.
  if (mActiveSlots < 1)
    return;
  const double now = blockStartTime();
  for (int32_t g = 0; g < kGroupCount; ++g) {
    CSlot* slot = mSlots[g];
    if (!slot)
      continue;
    slot->purge(now);
    CAudioVizSlotManager::CCountMap* taken = nullptr;
    {
      CMutexGuard guard(&slot->listenMutex);
      // release takes ownership of the map, so listenMutex is held only for the swap.
      taken = slot->pendingListeners.release();
    }
    if (!taken)
      continue;
    for (const auto& node : *taken) {
      if (!slot->listeners)
        slot->listeners.create();
      auto* entry = slot->listeners->findOrAdd(node.key);
      entry->value += node.value;
      // A count that comes back to 0 removes the entry, so listeners only holds names with live
      // listens.
      if (entry->value == 0)
        slot->listeners->remove(entry);
      CSource* source = getSource(node.key);
      changeSourceCount(source, node.value, g);
      // The source's name is dropped from the slot once it is no longer counted in any slot.
      if (source->slotCount == 0)
        slot->dropName(node.key);
    }
    destroyRecord(taken);
  }
}

// For each group, the slot is swapped only when its index changed, or when it is wanted but not
// held after a failed acquisition. Releasing subtracts the slot's listener counts from the
// sources, and acquiring adds them back.
void CAudioVizCollector::refreshSlots()
{
  int32_t indexes[kGroupCount];
  readSlotIndexes(indexes);
  // Cleared here and set again by any acquisition that fails in this pass.
  mSlotsToRetry = false;
  for (int32_t g = 0; g < kGroupCount; ++g) {
    const int32_t next = indexes[g];
    const int32_t current = mSlotIndex[g];
    if (next == current && (mSlots[g] || current == -1))
      continue;
    if (CSlot* held = mSlots[g]) {
      --mActiveSlots;
      if (held->listeners)
        for (const auto& node : *held->listeners)
          changeSourceCount(getSource(node.key), -node.value, g);
      mSlotManager->releaseSlot(current, mCollectorId);
      mSlots[g] = nullptr;
    }
    mSlotIndex[g] = next;
    if (next == -1)
      continue;
    CSlot* slot = mSlotManager->acquireSlot(next, mCollectorId);
    if (!slot) {
      // Another instance exports there; tried again when the names change.
      mSlotsToRetry = true;
      continue;
    }
    mSlots[g] = slot;
    ++mActiveSlots;
    if (slot->listeners)
      for (const auto& node : *slot->listeners)
        changeSourceCount(getSource(node.key), node.value, g);
  }
}

// When the source's whole count is on slots, the packet itself goes to the slot. Otherwise a clone
// goes and the caller keeps the original. The return value tells whether the packet was handed
// over. The entry expects as many readers as the source's count for that group.
bool CAudioVizCollector::handOff(CSource* source, CAudioVizData* packet)
{
  const uint32_t g = packet->group;
  CSlot* slot = mSlots[g];
  if (!slot || source->groupCounts[g] <= 0)
    return false;
  const bool whole = source->count == source->slotCount;
  CAudioVizData* forSlot = whole ? packet : packet->clone();
  forSlot->exportSlot = mSlotIndex[g];
  forSlot->time = 0;
  slot->addEntry(*source->name, forSlot, uint32_t(source->groupCounts[g]), blockStartTime());
  return whole;
}

// ---------------------------------------------------------------------------
// Main thread

void CAudioVizCollector::changeSlotListen(int32_t slot, const CString& name, int32_t change)
{
  // Out-of-range slots are ignored before the manager or the pending map is touched.
  if (slot < 0 || slot >= CAudioVizSlotManager::kSlotCount)
    return;
  if (mSlotManager) {
    if (change > 0)
      mSlotManager->addListener(slot, name);
    else
      mSlotManager->removeListener(slot, name);
  }
  // mListenSpin guards mSlotChanges. Changes are merged per name and slot, so a listen and then an
  // unlisten of slot 4 leave a change of 0.
  CUnfairLockGuard spin(mListenSpin);
  if (!mSlotChanges)
    mSlotChanges = new (CMemPool::allocateOrAbort(sizeof(CSlotChanges))) CSlotChanges();
  auto& changes = mSlotChanges->findOrAdd(name)->value;
  for (CSlotChange& entry : changes)
    if (entry.slot == uint32_t(slot)) {
      entry.change += change;
      return;
    }
  changes.add(CSlotChange{uint32_t(slot), change});
}

void CAudioVizCollector::listenSlot(int32_t slot, const CString& name)
{
  changeSlotListen(slot, name, 1);
}

void CAudioVizCollector::unlistenSlot(int32_t slot, const CString& name)
{
  changeSlotListen(slot, name, -1);
}

// Swaps the pending map out under the spin and then folds it into mSlotListens without the spin. A
// slot whose total drops to 0 or below is removed. A negative change for a slot that has no listen
// is dropped. A name left with no slots is removed.
void CAudioVizCollector::mergeSlotListenChanges()
{
  CSlotChanges* taken = nullptr;
  {
    CUnfairLockGuard spin(mListenSpin);
    taken = mSlotChanges;
    mSlotChanges = nullptr;
  }
  if (!taken)
    return;
  for (const auto& node : *taken) {
    auto* listens = mSlotListens.findOrAdd(node.key);
    auto& slots = listens->value;
    for (const CSlotChange& change : node.value) {
      if (change.change == 0)
        continue;
      int32_t i = 0;
      while (i < slots.count() && slots[i].slot != change.slot)
        ++i;
      if (i < slots.count()) {
        slots[i].change += change.change;
        if (slots[i].change <= 0)
          slots.removeAt(i);
      } else if (change.change > 0) {
        slots.add(change);
      }
    }
    if (slots.isEmpty())
      mSlotListens.remove(listens);
  }
  destroyRecord(taken);
}

// Works under mRequestMutex. For each listened name, it takes that name's entries from every slot
// queue that this collector has not yet read. It writes each one as 1, the name, and the record.
// It returns whether the manager's names changed since the last request.
bool CAudioVizCollector::readExportSlots(COutputStream& stream, CWriteSeqBuffer& scratch)
{
  struct CTaken
  {
    CSlot* slot;
    CAudioVizData* packet;
  };
  struct CAside
  {
    CSlot* slot;
    CSlotEntry* entry;
  };

  CMutexGuard guard(&mRequestMutex);
  const uint32_t generation = mSlotManager->getGeneration();
  const bool namesChanged = generation != mNamesSeenByRequests;
  mNamesSeenByRequests = generation;
  mergeSlotListenChanges();

  CArray<CTaken, 16> taken;
  CArray<CAside, 16> aside;
  for (const auto& node : mSlotListens) {
    taken.clear();
    aside.clear();
    for (const CSlotChange& listen : node.value) {
      CSlot* slot = mSlotManager->getSlot(int32_t(listen.slot));
      if (!slot)
        continue;
      CMutexGuard data(&slot->dataMutex);
      auto* queueNode = slot->queues ? slot->queues->find(node.key) : nullptr;
      if (!queueNode)
        continue;
      CAudioVizSlotManager::CSlotQueue& queue = queueNode->value;
      // Newest first, up to what this collector took last time.
      for (CSlotEntry* entry = queue.tail; entry && entry->readers.indexOf(mCollectorId) < 0;) {
        CSlotEntry* older = entry->previous;
        entry->packet->retain();
        taken.add(CTaken{slot, entry->packet});
        // For example, with expectedReaders 2 and one reader already recorded, 1 + 1 >= 2, so this
        // read is the last one and the entry is unlinked rather than marked.
        if (uint32_t(entry->readers.count()) + 1 >= entry->expectedReaders) {
          // The last expected reader unlinks the entry.
          if (entry->previous)
            entry->previous->next = entry->next;
          else
            queue.head = entry->next;
          if (entry->next)
            entry->next->previous = entry->previous;
          else
            queue.tail = entry->previous;
          entry->next = entry->previous = nullptr;
          aside.add(CAside{slot, entry});
        } else {
          entry->readers.add(mCollectorId);
        }
        entry = older;
      }
    }
    // Entries set aside are released only after each slot's dataMutex has been dropped.
    for (const CAside& a : aside)
      a.slot->releaseEntry(a.entry);

    CError* report = nullptr;
    // A write failure stops writing for this name only.
    for (int32_t i = 0; !report && i < taken.count(); ++i) {
      report = stream.writeValue(uint32_t(1));
      if (!report)
        report = stream.writeString(node.key);
      if (!report)
        report = taken[i].packet->writeRecord(stream, scratch);
    }
    // The request goes on with the next name; the reply stays as written.
    if (report)
      CError::destroy(report);

    for (const CTaken& t : taken) {
      CAudioVizData* last = t.packet;
      {
        CMutexGuard data(&t.slot->dataMutex);
        // A packet that still has other holders just loses one count under the slot's lock. Only
        // the last holder's reference is released, outside the lock.
        if (last->refCount >= 2) {
          --last->refCount;
          last = nullptr;
        }
      }
      CAudioVizData::release(last);
    }
  }
  return namesChanged;
}

void CAudioVizCollector::clearExportSlots()
{
  // Each held slot's queue map is detached under dataMutex and freed outside it.
  for (CSlot* slot : mSlots) {
    if (!slot)
      continue;
    CAudioVizSlotManager::CQueueMap* taken = nullptr;
    {
      CMutexGuard guard(&slot->dataMutex);
      taken = slot->queues.release();
    }
    slot->releaseQueues(taken);
  }
}

void CAudioVizCollector::detachExport()
{
  // Listeners are detached first, so no export parameter callback runs while the slots are
  // released. Unlike refreshSlots, this does not change the sources' counts, and it keeps
  // mSlotIndex.
  for (CUpdateListener* listener : mExportListeners)
    if (listener)
      listener->detach();
  if (mActiveSlots < 1)
    return;
  for (int32_t g = 0; g < kGroupCount; ++g)
    if (mSlots[g]) {
      mSlotManager->releaseSlot(mSlotIndex[g], mCollectorId);
      mSlots[g] = nullptr;
    }
  mActiveSlots = 0;
}

void CAudioVizCollector::destroyExportListeners()
{
  // Entries that are already null are passed to destroyRecord too, the same way setupExport does
  // it.
  for (CUpdateListener*& listener : mExportListeners) {
    destroyRecord(listener);
    listener = nullptr;
  }
}

} // namespace zan
