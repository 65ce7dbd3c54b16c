#include "Sources/Audio/Params/AudioParamCollector.h"

#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioExtParamHostBridge.h"
#include "Sources/Audio/Params/AudioParamLookahead.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Platform/HeldLocks.h"
#include "Sources/Platform/RecursiveMutex.h"

#include <new>
#include <utility>

namespace zan {

CAudioParamCollector::CAudioParamCollector() : CUpdateNotifier("collector notifier mutex")
{
  initRecursiveMutex(&mMutex, "collector mutex");
  initRecursiveMutex(&mFilterMutex, "collector filter mutex");
}

CAudioParamCollector::~CAudioParamCollector()
{
  retire();
  for (int32_t i = mShared.count() - 1; i >= 0; --i) {
    mShared[i]->~CSharedParam();
    CMemPool::free(mShared[i]);
  }
  mShared.clear();
  mRemaps.clear();
  if (mPending) {
    mPending->~CNotifications();
    CMemPool::free(mPending);
    mPending = nullptr;
  }
  while (mSpareCount > 0) {
    CNotifications* spare = mSpare[--mSpareCount];
    spare->~CNotifications();
    CMemPool::free(spare);
  }
  for (CAudioParamWatch* block : mWatchBlocks)
    CMemPool::free(block);
  mWatchBlocks.clear();
  mRegistries.clear();
  mRegistryGroups.clear();
  mParams.clear();
  destroyMutex(&mMutex);
  destroyMutex(&mFilterMutex);
  CAudioParamChangeList::destroy(mQueue);
  mQueue = nullptr;
  while (void* block = mAudioRecords.pop())
    CMemPool::free(block);
}

CObject* CAudioParamCollector::createObject()
{
  return createZeroedInPool<CAudioParamCollector>();
}

CError* CAudioParamCollector::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectByAttr(mEnv, "env", true))
    return ZAN_ERROR_PASS(e, getFullName());
  CMutexGuard guard(&mMutex);
  mInitialised = false;
  CUnfairLockGuard spin(mSpin);
  mParamUpdates = 0;
  mRegistryUpdates = 0;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Parameters

CAudioParam* CAudioParamCollector::findParam(const CString& name)
{
  CMutexGuard guard(&mMutex);
  auto* node = mParams.findOrAdd(name);
  CAudioParam& param = node->value;
  if (!param.getCollector()) {
    param.attach(this, &node->key);
    if (mInitialised)
      offerParam(node->key, &param);
  }
  return &param;
}

bool CAudioParamCollector::addParam(CAudioParam* param, const CString& name)
{
  // The map holds its parameters by value: an outside object can only be
  // attached; nothing in the product calls this.
  CMutexGuard guard(&mMutex);
  if (mParams.find(name) || param->getCollector())
    return false;
  const CString* key = &mParams.findOrAdd(name)->key;
  param->attach(this, key);
  if (mInitialised)
    offerParam(*key, param);
  return true;
}

void CAudioParamCollector::offerParam(const CString& name, CAudioParam* param)
{
  for (CAudioParamRegistry* registry : mRegistries)
    if (registry->isEnumerated() && registry->bindParam(name, param))
      return;
  for (CAudioParamRegistry* registry : mRegistries)
    if (!registry->isEnumerated())
      registry->bindParam(name, param);
}

void CAudioParamCollector::rebuildRegistryList()
{
  mRegistries.clear();
  for (auto& group : mRegistryGroups)
    for (CAudioParamRegistry* registry : group.value)
      mRegistries.add(registry);
}

void CAudioParamCollector::addRegistry(CAudioParamRegistry* registry)
{
  CMutexGuard guard(&mMutex);
  mRegistryGroups.findOrAdd(uint32_t(registry->getHierarchyPrefix().length()))->value.add(registry);
  rebuildRegistryList();
}

void CAudioParamCollector::removeRegistry(CAudioParamRegistry* registry)
{
  CMutexGuard guard(&mMutex);
  auto* group = mRegistryGroups.find(uint32_t(registry->getHierarchyPrefix().length()));
  if (!group)
    return;
  for (int32_t i = 0; i < group->value.count(); ++i)
    if (group->value[i] == registry) {
      group->value.removeAt(i);
      break;
    }
  rebuildRegistryList();
}

CAudioParamRegistry* CAudioParamCollector::findRegistry(const CString& fullName)
{
  CMutexGuard guard(&mMutex);
  for (CAudioParamRegistry* registry : mRegistries)
    if (registry->getFullName() == fullName)
      return registry;
  return nullptr;
}

CAudioParam* CAudioParamCollector::findRemappedParam(const CString& name)
{
  CString current = name;
  {
    // The table is read under the mutex: processes of other threads may
    // register remappings meanwhile.
    CMutexGuard guard(&mMutex);
    const uint32_t limit = mRemaps.count();
    uint32_t links = 0;
    while (auto* entry = mRemaps.find(current)) {
      if (links++ == limit) {
        const CString line = "Parameter remapping of '" + name + "' forms a loop; stopped at '" + current + "'";
        writeConsole(line.getNarrow().narrow(), true);
        break;
      }
      current = entry->value.target;
    }
  }
  return findParam(current);
}

bool CAudioParamCollector::isParamRemapped(const CString& name)
{
  CMutexGuard guard(&mMutex);
  auto* entry = mRemaps.find(name);
  return entry && entry->value.target != name;
}

void CAudioParamCollector::addRemapUse(const CString& name, const CString& target)
{
  CMutexGuard guard(&mMutex);
  CRemap& entry = mRemaps.findOrAdd(name)->value;
  entry.target = target;
  ++entry.uses;
}

void CAudioParamCollector::removeRemapUse(const CString& name)
{
  CMutexGuard guard(&mMutex);
  auto* entry = mRemaps.find(name);
  if (entry && --entry->value.uses == 0)
    mRemaps.remove(entry);
}

void CAudioParamCollector::bindAllParams()
{
  CArray<CAudioParamRegistry*> registries;
  {
    CMutexGuard guard(&mMutex);
    if (mInitialised)
      return;
    mInitialised = true;
    for (auto& node : mParams)
      offerParam(node.key, &node.value);
    registries = mRegistries;
  }
  // Outside the mutex: a start-up step takes its registry mutex, and
  // registry operations of other threads take this one under theirs.
  for (CAudioParamRegistry* registry : registries)
    registry->applyInitialProgram();
}

void CAudioParamCollector::lockFilters()
{
  pthread_mutex_lock(&mFilterMutex);
  CHeldLocks::taken();
}

void CAudioParamCollector::unlockFilters()
{
  pthread_mutex_unlock(&mFilterMutex);
  CHeldLocks::released();
}

bool CAudioParamCollector::isInitialised()
{
  CMutexGuard guard(&mMutex);
  return mInitialised;
}

// ---------------------------------------------------------------------------
// Updates and host notifications

void CAudioParamCollector::beginParamUpdate()
{
  CUnfairLockGuard spin(mSpin);
  ++mParamUpdates;
}

void CAudioParamCollector::beginRegistryUpdate()
{
  CUnfairLockGuard spin(mSpin);
  ++mRegistryUpdates;
}

void CAudioParamCollector::endUpdate(int32_t n)
{
  bool due = false;
  {
    CUnfairLockGuard spin(mSpin);
    mParamUpdates += n - 1;
    mRegistryUpdates -= n;
    due = mParamUpdates <= 0 && mRegistryUpdates <= 0 && mPending;
  }
  if (due && mayDeliverHere())
    deliverHostNotifications();
}

void CAudioParamCollector::setHostThread(pthread_t thread)
{
  CUnfairLockGuard spin(mSpin);
  mHostThread = thread;
  mHasHostThread = true;
}

bool CAudioParamCollector::mayDeliverHere()
{
  bool hasHostThread;
  pthread_t hostThread;
  {
    CUnfairLockGuard spin(mSpin);
    hasHostThread = mHasHostThread;
    hostThread = mHostThread;
  }
  if (!hasHostThread)
    return true;
  return pthread_equal(hostThread, pthread_self()) && CHeldLocks::count() == 0;
}

void CAudioParamCollector::deliverHostNotifications()
{
  {
    CUnfairLockGuard spin(mSpin);
    // One deliverer at a time: it goes on until nothing is pending, also
    // for what its own calls post.
    if (mDelivering || !mPending)
      return;
    mDelivering = true;
  }
  for (;;) {
    CNotifications* pending;
    {
      CUnfairLockGuard spin(mSpin);
      pending = mPending;
      mPending = nullptr;
      if (!pending) {
        mDelivering = false;
        return;
      }
    }
    for (const CHostNotification& entry : *pending) {
      if (entry.kind == CHostNotification::kBegin)
        entry.listener->beginEdit(entry.index);
      else if (entry.kind == CHostNotification::kEnd)
        entry.listener->endEdit(entry.index);
      else if (entry.kind == CHostNotification::kProgram)
        entry.listener->programChanged();
      else
        entry.listener->performEdit(entry.index, entry.value);
    }
    pending->clear();
    {
      CUnfairLockGuard spin(mSpin);
      if (mSpareCount < kSpareNotifications) {
        mSpare[mSpareCount++] = pending;
        pending = nullptr;
      }
    }
    freeNotifications(pending);
  }
}

void CAudioParamCollector::closeHostNotifications()
{
  CNotifications* dropped = nullptr;
  {
    CUnfairLockGuard spin(mSpin);
    mHostClosed = true;
    dropped = mPending;
    mPending = nullptr;
  }
  freeNotifications(dropped);
}

bool CAudioParamCollector::hasPendingHostNotifications()
{
  CUnfairLockGuard spin(mSpin);
  return mPending != nullptr;
}

CAudioParamCollector::CNotifications* CAudioParamCollector::makeNotifications(int32_t capacity)
{
  auto* list = new (CMemPool::allocateOrAbort(sizeof(CNotifications))) CNotifications();
  list->reserve(capacity);
  return list;
}

void CAudioParamCollector::freeNotifications(CNotifications* list)
{
  if (!list)
    return;
  list->~CNotifications();
  CMemPool::free(list);
}

void CAudioParamCollector::postHost(const CHostNotification& entry)
{
  if (CAudioThreadScope::active()) {
    CUnfairLockGuard spin(mSpin);
    if (!mHostClosed)
      postWithoutGrowing(entry);
    return;
  }
  // The audio thread takes mSpin too: a list is made or grown outside it,
  // and under it an entry only goes into room that is there already.
  CNotifications* grown = nullptr;
  for (;;) {
    CNotifications* unused = nullptr;
    bool done = true;
    int32_t needed = 0;
    {
      CUnfairLockGuard spin(mSpin);
      if (!mPending && mSpareCount > 0 && !mHostClosed)
        mPending = mSpare[--mSpareCount];
      const int32_t pending = mPending ? mPending->count() : 0;
      if (mHostClosed) {
        unused = grown;
      } else if (mPending && pending < mPending->capacity()) {
        mPending->add(entry);
        unused = grown;
      } else if (grown && grown->capacity() > pending) {
        // The outgrown list is freed here, not kept: the spare places
        // belong to delivered lists, which the delivering thread (maybe
        // one that must not free) would otherwise have to free.
        if (mPending)
          for (const CHostNotification& earlier : *mPending)
            grown->add(earlier);
        unused = mPending;
        mPending = grown;
        mPending->add(entry);
      } else {
        unused = grown;
        needed = pending + 1;
        done = false;
      }
    }
    freeNotifications(unused);
    if (done)
      return;
    grown = makeNotifications(needed < 8 ? 16 : needed * 2);
  }
}

void CAudioParamCollector::postWithoutGrowing(const CHostNotification& entry)
{
  if (!mPending) {
    if (mSpareCount == 0) {
      ++mDroppedHostNotifications;
      return;
    }
    mPending = mSpare[--mSpareCount];
  }
  if (mPending->count() < mPending->capacity()) {
    mPending->add(entry);
    return;
  }
  // Full until the host thread takes the list: fold the entry into the
  // parameter's last one where the host ends up in the same state.
  int32_t last = mPending->count() - 1;
  while (last >= 0 && ((*mPending)[last].listener != entry.listener || (*mPending)[last].index != entry.index))
    --last;
  if (last >= 0) {
    CHostNotification& previous = (*mPending)[last];
    if (entry.kind == CHostNotification::kPerform && previous.kind == CHostNotification::kPerform) {
      previous.value = entry.value;
      return;
    }
    // A gesture that starts again right after its end goes on; one that
    // ends right after its start never was.
    if ((entry.kind == CHostNotification::kBegin && previous.kind == CHostNotification::kEnd) ||
        (entry.kind == CHostNotification::kEnd && previous.kind == CHostNotification::kBegin)) {
      mPending->removeAt(last);
      return;
    }
  }
  ++mDroppedHostNotifications;
}

int32_t CAudioParamCollector::droppedHostNotifications()
{
  CUnfairLockGuard spin(mSpin);
  return mDroppedHostNotifications;
}

void CAudioParamCollector::reserveHostNotifications(int32_t count)
{
  // Made outside the spin lock (the pool may go to the system); a spare
  // smaller than a new list gives way to it.
  CNotifications* made[kSpareNotifications];
  for (CNotifications*& list : made)
    list = makeNotifications(count);
  CNotifications* dropped[kSpareNotifications];
  int32_t droppedCount = 0;
  {
    CUnfairLockGuard spin(mSpin);
    for (CNotifications* list : made) {
      if (mSpareCount < kSpareNotifications) {
        mSpare[mSpareCount++] = list;
        continue;
      }
      int32_t smallest = 0;
      for (int32_t i = 1; i < mSpareCount; ++i)
        if (mSpare[i]->capacity() < mSpare[smallest]->capacity())
          smallest = i;
      if (mSpare[smallest]->capacity() < list->capacity())
        std::swap(mSpare[smallest], list);
      dropped[droppedCount++] = list;
    }
  }
  for (int32_t i = 0; i < droppedCount; ++i)
    freeNotifications(dropped[i]);
}

void CAudioParamCollector::postHostNotification(CAudioExtParamHostBridge* listener, uint32_t index, double value)
{
  postHost(CHostNotification{listener, index, value, CHostNotification::kPerform});
}

void CAudioParamCollector::postHostGesture(CAudioExtParamHostBridge* listener, uint32_t index, EHostGesture gesture)
{
  // An update of its own: inside another the gesture waits for that one's
  // end, alone it is delivered when this one ends.
  beginParamUpdate();
  postHost(CHostNotification{listener, index, 0.0,
                             gesture == EHostGesture::kBegin ? CHostNotification::kBegin : CHostNotification::kEnd});
  endUpdate(0);
}

void CAudioParamCollector::postHostProgramChange(CAudioExtParamHostBridge* listener)
{
  beginParamUpdate();
  postHost(CHostNotification{listener, 0, 0.0, CHostNotification::kProgram});
  endUpdate(0);
}

// ---------------------------------------------------------------------------
// Watch pool

CAudioParamWatch* CAudioParamCollector::addWatch(CAudioParam* param, uint8_t* changed, uint32_t* groupMask,
                                                 int32_t group, int32_t element)
{
  CUnfairLockGuard spin(mWatchSpin);
  if (!mFreeWatches) {
    auto* block = static_cast<CAudioParamWatch*>(CMemPool::allocateOrAbort(sizeof(CAudioParamWatch) * kWatchBlock));
    mWatchBlocks.add(block);
    for (int32_t i = kWatchBlock - 1; i >= 0; --i) {
      block[i].next = mFreeWatches;
      mFreeWatches = &block[i];
    }
  }
  CAudioParamWatch* watch = mFreeWatches;
  mFreeWatches = watch->next;
  watch->param = param;
  watch->changed = changed;
  watch->groupMask = groupMask;
  watch->group = group;
  watch->element = element;
  watch->ownerLink = nullptr;
  watch->next = nullptr;
  watch->previous = param->mWatchTail;
  if (param->mWatchTail)
    param->mWatchTail->next = watch;
  else
    param->mWatchHead = watch;
  param->mWatchTail = watch;

  const CAudioParamStorage& values = param->getAudioValues();
  uint32_t mask = 0;
  if (values.isInitialised()) {
    const int32_t groups = values.getGroupCount();
    if (group == -1)
      mask = groups >= 32 ? ~0u : (1u << groups) - 1;
    else if (group >= 0 && group < groups)
      mask = 1u << (group % 32);
  }
  *groupMask = mask;
  return watch;
}

void CAudioParamCollector::removeWatch(CAudioParamWatch* watch)
{
  CUnfairLockGuard spin(mWatchSpin);
  CAudioParam* param = watch->param;
  if (watch->previous)
    watch->previous->next = watch->next;
  else
    param->mWatchHead = watch->next;
  if (watch->next)
    watch->next->previous = watch->previous;
  else
    param->mWatchTail = watch->previous;
  watch->param = nullptr;
  watch->previous = nullptr;
  watch->next = mFreeWatches;
  mFreeWatches = watch;
}

// ---------------------------------------------------------------------------
// Audio change queue

void CAudioParamCollector::queueAudioChange(CAudioParam* param, const CAudioParamValueSet& set, bool applyNow)
{
  if (applyNow) {
    applyAudioChange(param, set);
    return;
  }
  // The audio thread's copies come from its own blocks: a thread making
  // changes flat out may have drained the pool's class meanwhile.
  CAtomicLifo* reserve = CAudioThreadScope::active() ? &mAudioRecords : nullptr;
  CAudioParamQueuedChange* change = CAudioParamQueuedChange::create(param, set, reserve);
  mEnv->lock.lock();
  if (!mQueue)
    mQueue = CAudioParamChangeList::create(reserve);
  const bool merged = !mEnv->processingActive && mQueue->mergeChange(param, set);
  if (!merged)
    mQueue->append(change);
  mEnv->lock.unlock();
  if (merged)
    CAudioParamQueuedChange::destroy(change);
}

void CAudioParamCollector::stockAudioRecords(int32_t count)
{
  for (int32_t i = 0; i < count; ++i)
    mAudioRecords.push(CMemPool::allocateOrAbort(kReserveBlockBytes));
}

void CAudioParamCollector::queueChangeList(CAudioParamChangeList** list)
{
  if (!*list)
    return;
  {
    std::lock_guard<std::mutex> guard(mLookaheadMutex);
    while (CAudioParamLookahead* lookahead = mDeferred) {
      mDeferred = lookahead->deferredNext;
      lookahead->deferredNext = nullptr;
      lookahead->deferred = false;
      lookahead->runDeferred();
    }
  }
  CUnfairLockGuard spin(mEnv->lock);
  if (!mQueue) {
    mQueue = *list;
    *list = nullptr;
  } else if (mEnv->processingActive) {
    mQueue->appendList(**list);
  } else {
    mQueue->mergeList(**list);
  }
}

void CAudioParamCollector::deferLookahead(CAudioParamLookahead* lookahead)
{
  std::lock_guard<std::mutex> guard(mLookaheadMutex);
  if (lookahead->deferred)
    return;
  lookahead->deferred = true;
  lookahead->deferredNext = mDeferred;
  mDeferred = lookahead;
}

void CAudioParamCollector::forgetLookahead(CAudioParamLookahead* lookahead)
{
  std::lock_guard<std::mutex> guard(mLookaheadMutex);
  for (CAudioParamLookahead** link = &mDeferred; *link; link = &(*link)->deferredNext)
    if (*link == lookahead) {
      *link = lookahead->deferredNext;
      break;
    }
  lookahead->deferredNext = nullptr;
  lookahead->deferred = false;
}

CAudioParamChangeList* CAudioParamCollector::takeAudioQueue()
{
  CAudioParamChangeList* queue = mQueue;
  mQueue = nullptr;
  return queue;
}

void CAudioParamCollector::applyAudioChanges(const CAudioParamChangeList* list)
{
  if (!list)
    return;
  for (const CAudioParamQueuedChange* r = list->head; r; r = r->next)
    applyAudioChange(r->param, r->set);
}

void CAudioParamCollector::applyAudioChange(CAudioParam* param, const CAudioParamValueSet& set)
{
  param->audioValues().applyValues(set);
  const bool whole = set.group == CAudioParamValueSet::kWholeStorage;
  const uint32_t mask = whole ? ~0u : 1u << (set.group % 32);
  const int64_t first = set.first;
  const int64_t end = first + set.count;
  for (CAudioParamWatch* w = param->firstWatch(); w; w = w->next) {
    bool match = whole;
    if (!match) {
      const bool groupFits =
          w->group == -1 || uint32_t(w->group) == set.group || (set.layout.singleGroup && set.group == 0);
      const bool elementFits = w->element == -1 || (set.layout.singleElement && first == 0) ||
                               (w->element >= first && (set.truncate || w->element < end));
      match = groupFits && elementFits;
    }
    if (match) {
      *w->changed = 1;
      *w->groupMask |= mask;
    }
  }
}

} // namespace zan
