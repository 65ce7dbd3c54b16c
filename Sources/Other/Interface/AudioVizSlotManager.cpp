#include "Sources/Other/Interface/AudioVizSlotManager.h"

#include "Sources/Core/Streams/OutputStream.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/Platform/RecursiveMutex.h"

#include <new>

namespace zan {

namespace {

// Constant-initialised, so the first collector may come before start-up.
pthread_mutex_t gCreationMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
CAudioVizSlotManager* gShared = nullptr;

bool isSlotIndex(int32_t index)
{
  return index >= 0 && index < CAudioVizSlotManager::kSlotCount;
}

void freeEntry(CAudioVizSlotManager::CSlotEntry* entry)
{
  entry->~CSlotEntry();
  CMemPool::free(entry);
}

} // namespace

// Slots ----------------------------------------------------------------------------

CAudioVizSlotManager::CSlot::CSlot()
{
  initRecursiveMutex(&dataMutex, "export slot data mutex");
  initRecursiveMutex(&listenMutex, "export slot listen mutex");
}

CAudioVizSlotManager::CSlot::~CSlot()
{
  releaseQueues(queues.release());
  names.clear();
  listeners.reset();
  pendingListeners.reset();
  destroyMutex(&listenMutex);
  destroyMutex(&dataMutex);
}

void CAudioVizSlotManager::CSlot::releaseEntry(CSlotEntry* entry)
{
  {
    CMutexGuard guard(&dataMutex);
    CAudioVizData::release(entry->packet);
  }
  freeEntry(entry);
}

void CAudioVizSlotManager::CSlot::addEntry(const CString& name, CAudioVizData* packet, uint32_t expectedReaders,
                                           double time)
{
  CSlotEntry* entry = new (CMemPool::allocateOrAbort(sizeof(CSlotEntry)))
      CSlotEntry{time, packet, CArray<uint32_t, 16>(), expectedReaders, nullptr, nullptr};
  CMutexGuard guard(&dataMutex);
  if (!queues)
    queues.create();
  CSlotQueue& queue = queues->findOrAdd(name)->value;
  entry->previous = queue.tail;
  if (queue.tail)
    queue.tail->next = entry;
  else
    queue.head = entry;
  queue.tail = entry;
}

void CAudioVizSlotManager::CSlot::purge(double now)
{
  const double oldest = now - kMaxEntryAge;
  CSlotEntry* expired = nullptr; // chained through next
  {
    CMutexGuard guard(&dataMutex);
    if (!queues)
      return;
    for (auto& node : *queues) {
      CSlotQueue& queue = node.value;
      while (queue.head && queue.head->postTime < oldest) {
        CSlotEntry* entry = queue.head;
        queue.head = entry->next;
        if (queue.head)
          queue.head->previous = nullptr;
        else
          queue.tail = nullptr;
        entry->next = expired;
        expired = entry;
      }
    }
  }
  while (expired) {
    CSlotEntry* next = expired->next;
    releaseEntry(expired);
    expired = next;
  }
}

void CAudioVizSlotManager::CSlot::dropName(const CString& name)
{
  CMutexGuard guard(&dataMutex);
  auto* node = queues ? queues->find(name) : nullptr;
  if (!node)
    return;
  CSlotEntry* entry = node->value.head;
  queues->remove(node);
  while (entry) {
    CSlotEntry* next = entry->next;
    releaseEntry(entry);
    entry = next;
  }
}

void CAudioVizSlotManager::CSlot::releaseQueues(CQueueMap* taken)
{
  if (!taken)
    return;
  for (auto& node : *taken) {
    CSlotEntry* entry = node.value.head;
    while (entry) {
      CSlotEntry* next = entry->next;
      releaseEntry(entry);
      entry = next;
    }
  }
  taken->~CQueueMap();
  CMemPool::free(taken);
}

// Manager --------------------------------------------------------------------------

CAudioVizSlotManager::CAudioVizSlotManager()
{
  initRecursiveMutex(&mMutex, "export slot manager mutex");
}

// The slots follow, the last one first.
CAudioVizSlotManager::~CAudioVizSlotManager()
{
  destroyMutex(&mMutex);
}

CAudioVizSlotManager* CAudioVizSlotManager::acquireShared(uint32_t& collectorId)
{
  CMutexGuard guard(&gCreationMutex);
  if (!gShared)
    gShared = new CAudioVizSlotManager();
  collectorId = ++gShared->mNextCollectorId;
  return gShared;
}

CAudioVizSlotManager* CAudioVizSlotManager::getShared()
{
  CMutexGuard guard(&gCreationMutex);
  return gShared;
}

void CAudioVizSlotManager::destroyShared()
{
  CMutexGuard guard(&gCreationMutex);
  delete gShared;
  gShared = nullptr;
}

CAudioVizSlotManager::CSlot* CAudioVizSlotManager::getSlot(int32_t index)
{
  return isSlotIndex(index) ? &mSlots[index] : nullptr;
}

CAudioVizSlotManager::CSlot* CAudioVizSlotManager::acquireSlot(int32_t index, uint32_t collectorId)
{
  CSlot* slot = getSlot(index);
  if (!slot)
    return nullptr;
  CMutexGuard guard(&slot->dataMutex);
  if (slot->owner != -1)
    return nullptr;
  slot->owner = int32_t(collectorId);
  return slot;
}

bool CAudioVizSlotManager::dropClaim(CSlot& slot, uint32_t collectorId)
{
  for (int32_t i = 0; i < slot.names.count(); ++i) {
    if (slot.names[i].ownerId != collectorId)
      continue;
    slot.names.removeAt(i);
    return i == 0 || slot.names.isEmpty();
  }
  return false;
}

void CAudioVizSlotManager::releaseSlot(int32_t index, uint32_t collectorId)
{
  CSlot* slot = getSlot(index);
  if (!slot)
    return;
  CQueueMap* taken = nullptr;
  {
    CMutexGuard guard(&slot->dataMutex);
    if (slot->owner != int32_t(collectorId))
      return;
    slot->owner = -1;
    taken = slot->queues.release();
  }
  slot->releaseQueues(taken);
  CMutexGuard guard(&mMutex);
  if (dropClaim(*slot, collectorId))
    ++mGeneration;
}

void CAudioVizSlotManager::changeListeners(int32_t index, const CString& name, int32_t change)
{
  CSlot* slot = getSlot(index);
  if (!slot)
    return;
  CMutexGuard guard(&slot->listenMutex);
  if (!slot->pendingListeners)
    slot->pendingListeners.create();
  auto* node = slot->pendingListeners->findOrAdd(name);
  node->value += change;
  if (node->value == 0)
    slot->pendingListeners->remove(node);
}

void CAudioVizSlotManager::addListener(int32_t index, const CString& name)
{
  changeListeners(index, name, 1);
}

void CAudioVizSlotManager::removeListener(int32_t index, const CString& name)
{
  changeListeners(index, name, -1);
}

void CAudioVizSlotManager::setSlotNames(const CMap<int32_t, CString>& claims, uint32_t collectorId)
{
  CMutexGuard guard(&mMutex);
  bool changed = false;
  for (int32_t index = 0; index < kSlotCount; ++index)
    if (!claims.find(index) && dropClaim(mSlots[index], collectorId))
      changed = true;
  for (const auto& claim : claims) {
    if (!isSlotIndex(claim.key))
      continue;
    COwnedArray<CSlotName>& names = mSlots[claim.key].names;
    int32_t i = 0;
    while (i < names.count() && names[i].ownerId != collectorId)
      ++i;
    if (i == names.count()) {
      changed = changed || names.isEmpty();
      names.addNew(CSlotName{collectorId, claim.value});
    } else if (!(names[i].name == claim.value)) {
      names[i].name = claim.value;
      changed = changed || i == 0;
    }
  }
  if (changed)
    ++mGeneration;
}

CError* CAudioVizSlotManager::writeSlotNames(COutputStream& stream)
{
  CError* report = nullptr;
  {
    CMutexGuard guard(&mMutex);
    uint32_t count = 0;
    for (const CSlot& slot : mSlots)
      if (!slot.names.isEmpty())
        ++count;
    report = stream.writeValue(count);
    for (int32_t index = 0; !report && index < kSlotCount; ++index) {
      if (mSlots[index].names.isEmpty())
        continue;
      report = stream.writeValue(uint32_t(index));
      if (!report)
        report = stream.writeString(mSlots[index].names[0].name);
    }
  }
  if (report)
    return ZAN_ERROR_PASS(report, gEmptyString);
  return nullptr;
}

uint32_t CAudioVizSlotManager::getGeneration()
{
  CMutexGuard guard(&mMutex);
  return mGeneration;
}

} // namespace zan
