// The listener registry of a tree: one record per sender full name with its
// listeners per event and the queue of direct calls of running dispatches.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/ObjectEventBridge.h"
#include "Sources/Core/Objects/ObjectTree.h"
#include "Sources/Platform/RecursiveMutex.h"

#include <new>

namespace zan {

CObjectTree::CSender::CSender(const CString& name) : key(name), useCount(0), readIndex(0)
{
  initRecursiveMutex(&mutex, "object tree sender mutex");
}

CObjectTree::CSender::~CSender()
{
  destroyMutex(&mutex);
}

CObjectTree::CSender* CObjectTree::acquireSender(const CString& senderName, bool create)
{
  CMutexGuard lock(&mRegistryMutex);
  CSender* sender = nullptr;
  if (create) {
    auto* node = mSenders.findOrAdd(senderName);
    if (!node->value)
      node->value = new (CMemPool::allocateOrAbort(sizeof(CSender))) CSender(senderName);
    sender = node->value;
  } else {
    auto* node = mSenders.find(senderName);
    if (!node)
      return nullptr;
    sender = node->value;
  }
  sender->useCount.fetch_add(1, std::memory_order_relaxed);
  return sender;
}

void CObjectTree::releaseSender(CSender* sender)
{
  CMutexGuard lock(&mRegistryMutex);
  if (sender->useCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
    return;
  mSenders.removeKey(sender->key);
  sender->~CSender();
  CMemPool::free(sender);
}

uint32_t CObjectTree::countSenders()
{
  CMutexGuard lock(&mRegistryMutex);
  return mSenders.count();
}

void CObjectTree::addListener(CObject* listener, const CString& handlerName, const CString& senderName,
                              const CString& eventName, const CEventHandler& handler)
{
  CSender* sender = acquireSender(senderName, true);
  {
    CMutexGuard lock(&sender->mutex);
    CListenerMap& listeners = sender->events.findOrAdd(eventName)->value;
    auto* node = listeners.find(listener);
    if (!node) {
      sender->useCount.fetch_add(1, std::memory_order_relaxed);
      node = listeners.findOrAdd(listener);
    }
    node->value.handler = handler;
    node->value.handlerName = handlerName;
  }
  releaseSender(sender);
}

void CObjectTree::compactQueue(CSender* sender)
{
  CArray<CQueuedCall>& queue = sender->queue;
  while (sender->readIndex < queue.count() && queue[sender->readIndex].done)
    ++sender->readIndex;
  if (sender->readIndex >= queue.count()) {
    queue.clear();
    sender->readIndex = 0;
  }
}

void CObjectTree::cancelQueued(CSender* sender, const void* dispatch)
{
  CArray<CQueuedCall>& queue = sender->queue;
  for (int32_t i = sender->readIndex; i < queue.count(); ++i)
    if (queue[i].dispatch == dispatch)
      queue[i].done = 1;
  compactQueue(sender);
}

void CObjectTree::removeListener(CObject* listener, const CString& senderName, const CString& eventName)
{
  CSender* sender = acquireSender(senderName, false);
  if (!sender)
    return;
  {
    CMutexGuard lock(&sender->mutex);
    auto* event = sender->events.find(eventName);
    auto* node = event ? event->value.find(listener) : nullptr;
    if (node) {
      // Calls queued for it are cancelled, whichever thread queued them.
      CArray<CQueuedCall>& queue = sender->queue;
      for (int32_t i = sender->readIndex; i < queue.count(); ++i)
        if (queue[i].listener == listener)
          queue[i].done = 1;
      compactQueue(sender);
      event->value.remove(node);
      if (event->value.isEmpty())
        sender->events.remove(event);
      sender->useCount.fetch_sub(1, std::memory_order_relaxed);
    }
  }
  releaseSender(sender);
}

CError* CObjectTree::dispatch(const CString& senderName, const CString& eventName, CAttrList& parameters,
                              bool alwaysPost, bool privateParameters)
{
  CSender* sender = acquireSender(senderName, false);
  if (!sender)
    return nullptr;
  static const CString senderKey("sender");
  static const CString eventNameKey("event-name");
  static const CString listenerKey("listener");
  static const CString listenerIdKey("listener-id");
  static const CString listenerProcKey("listener-proc");
  // A timer's tick to plain handlers reads neither name: making the two
  // texts would be most of its cost.
  bool named = false;
  auto name = [&] {
    if (named)
      return;
    named = true;
    parameters.findOrInsert(senderKey)->value.setText(senderName);
    parameters.findOrInsert(eventNameKey)->value.setText(eventName);
  };
  if (!privateParameters)
    name();

  const pthread_t self = pthread_self();
  // Queued calls carry this dispatch's mark: a nested dispatch of the same
  // sender drains only its own calls, with its own parameters.
  const char mark = 0;
  CError* report = nullptr;
  bool queued = false;
  {
    CMutexGuard lock(&sender->mutex);
    if (auto* event = sender->events.find(eventName)) {
      for (auto& node : event->value) {
        CObject* listener = node.key;
        pthread_t bridgeThread{};
        CObjectEventBridge* bridge = nullptr;
        if (!listener->getEventBridge(bridgeThread, bridge) || !bridge)
          continue;
        if (!alwaysPost && pthread_equal(bridgeThread, self)) {
          const CEventHandler& h = node.value.handler;
          sender->queue.add(CQueuedCall{listener, h.plain, h.withParams, h.form, 0, self, &mark});
          queued = true;
          if (h.form == 1)
            name();
          continue;
        }
        name();
        parameters.findOrInsert(listenerKey)->value.setText(listener->getFullName());
        parameters.findOrInsert(listenerIdKey)->value.setInt(int32_t(listener->objectId));
        parameters.findOrInsert(listenerProcKey)->value.setText(node.value.handlerName);
        report = bridge->postEvent(parameters);
        if (report)
          break;
      }
    }
  }

  while (queued && !report) {
    CMutexGuard lock(&sender->mutex);
    CArray<CQueuedCall>& queue = sender->queue;
    int32_t i = sender->readIndex;
    while (i < queue.count() && (queue[i].done || queue[i].dispatch != &mark))
      ++i;
    if (i >= queue.count())
      break;
    const CQueuedCall call = queue[i]; // the queue may grow while the handler runs
    queue[i].done = 1;
    compactQueue(sender);
    CError* e = nullptr;
    if (call.form == 1) {
      if (call.withParams)
        e = call.withParams(call.listener, parameters);
    } else if (call.plain) {
      e = call.plain(call.listener);
    }
    report = e;
  }
  if (queued && report) {
    // Calls that did not run would otherwise wait for a drain that never comes.
    CMutexGuard lock(&sender->mutex);
    cancelQueued(sender, &mark);
  }
  releaseSender(sender);
  return report;
}

} // namespace zan
