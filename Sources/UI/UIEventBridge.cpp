#include "Sources/UI/UIEventBridge.h"

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/WorkerThreadPool.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/Platform/UnfairLock.h"

#include <new>

namespace zan {

namespace {

using CPendingMap = CMap<int32_t, CAttrList*>;

struct CPostedEvents
{
  CUnfairLock lock{"posted UI events spin lock"};
  uint32_t sequence = 1;
  CMap<const CUIEventBridge*, CPendingMap> bridges;
};

CPostedEvents& postedEvents()
{
  static CPostedEvents registry;
  return registry;
}

CAttrList* copyParameters(const CAttrList& parameters)
{
  return new (CMemPool::allocateOrAbort(sizeof(CAttrList))) CAttrList(parameters);
}

void destroyParameters(CAttrList* record)
{
  record->~CAttrList();
  CMemPool::free(record);
}

} // namespace

CUIEventBridge::CUIEventBridge(CObjectEventBridgeHandler* owner) : mOwner(owner), mLoop(CMainLoop::current())
{
  if (!mLoop)
    writeConsole("CUIEventBridge: the creating thread has no main loop; posted events stay undelivered.", true);
  CUnfairLockGuard lock(postedEvents().lock);
  postedEvents().bridges.findOrAdd(this);
}

CUIEventBridge::~CUIEventBridge()
{
  unregister();
  // The idle workers end with the bridge: an editor closing leaves no
  // threads behind.
  CWorkerThreadPool::releaseIdleThreads();
}

uint32_t CUIEventBridge::peekSequence()
{
  CUnfairLockGuard lock(postedEvents().lock);
  return postedEvents().sequence;
}

void CUIEventBridge::freePostedEvents()
{
  CUnfairLockGuard lock(postedEvents().lock);
  for (auto& bridge : postedEvents().bridges)
    for (auto& pending : bridge.value)
      destroyParameters(pending.value);
  postedEvents().bridges.clear();
}

CError* CUIEventBridge::postEvent(const CAttrList& parameters)
{
  CAttrList* record = copyParameters(parameters);
  uint32_t number = 0;
  bool filed = false;
  CAttrList* replaced = nullptr;
  {
    CUnfairLockGuard lock(postedEvents().lock);
    CPostedEvents& registry = postedEvents();
    auto* entry = registry.bridges.find(this);
    if (entry) {
      filed = true;
      number = registry.sequence++;
      auto* slot = entry->value.findOrAdd(int32_t(number));
      replaced = slot->value; // the counter wrapped over an event still pending
      slot->value = record;
    }
  }
  if (replaced)
    destroyParameters(replaced);
  if (!filed) {
    destroyParameters(record);
    return nullptr;
  }
  if (mLoop)
    mLoop->post(&CUIEventBridge::onPosted, this, number);
  return nullptr;
}

void CUIEventBridge::onPosted(void* bridge, uint64_t number)
{
  const CUIEventBridge* address = static_cast<const CUIEventBridge*>(bridge);
  {
    CUnfairLockGuard lock(postedEvents().lock);
    if (!postedEvents().bridges.find(address))
      return;
  }
  // Registered, so alive: only this thread destroys it.
  if (CError* e = static_cast<CUIEventBridge*>(bridge)->runPostedEvent(uint32_t(number))) {
    CError::print(e);
    CError::destroy(e);
  }
}

CError* CUIEventBridge::runPostedEvent(uint32_t number)
{
  CAttrList* record = nullptr;
  {
    CUnfairLockGuard lock(postedEvents().lock);
    auto* entry = postedEvents().bridges.find(this);
    auto* pending = entry ? entry->value.find(int32_t(number)) : nullptr;
    if (!pending)
      return nullptr;
    record = pending->value;
    entry->value.remove(pending);
  }
  CError* report = mOwner->deliverBridgedEvent(*record);
  if (report)
    report = ZAN_ERROR_PASS(report, gEmptyString);
  destroyParameters(record);
  return report;
}

void CUIEventBridge::unregister()
{
  CArray<CAttrList*> records;
  {
    CUnfairLockGuard lock(postedEvents().lock);
    CPostedEvents& registry = postedEvents();
    auto* entry = registry.bridges.find(this);
    if (!entry)
      return;
    for (auto& node : entry->value) {
      records.add(node.value);
      node.value = nullptr;
    }
    registry.bridges.remove(entry);
  }
  for (int32_t i = records.count() - 1; i >= 0; --i)
    destroyParameters(records[i]);
}

} // namespace zan
