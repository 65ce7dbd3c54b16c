#include "Sources/UI/Window/WindowCloser.h"

#include "Sources/UI/Views/View.h"

namespace zan {

namespace {

[[nodiscard]] CError* bindConfirm(CObject* object, CAttrList& parameters)
{
  if (CError* e = static_cast<CWindowCloser*>(object)->onConfirmCloseWindow(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

[[nodiscard]] CError* bindDeny(CObject* object, CAttrList& parameters)
{
  if (CError* e = static_cast<CWindowCloser*>(object)->onDenyCloseWindow(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

CObject* CWindowCloser::createObject()
{
  return createInPool<CWindowCloser>();
}

void CWindowCloser::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->events.bindWithParams("confirm-close-window", &bindConfirm);
  record->events.bindWithParams("deny-close-window", &bindDeny);
}

uint32_t CWindowCloser::beginQueue(const CString& performer)
{
  const uint32_t id = mNextQueueId++;
  mQueues.findOrAdd(int32_t(id))->value.performer = performer;
  return id;
}

void CWindowCloser::addQueueWindow(uint32_t id, const CString& view)
{
  CQueueMap::Node* queue = mQueues.find(int32_t(id));
  if (!queue)
    return;
  queue->value.windows.add(view);
  queue->value.answered.add(0);
  queue->value.confirmed.add(0);
}

CError* CWindowCloser::runQueue(uint32_t id)
{
  const int32_t key = int32_t(id);
  for (int32_t i = 0;; ++i) {
    CQueueMap::Node* queue = mQueues.find(key);
    if (!queue)
      return nullptr; // an answer during the last request finished or dropped it
    if (i >= queue->value.windows.count())
      break;
    const CString name = queue->value.windows[i];
    CView* view = nullptr;
    if (CError* e = findObjectChecked(view, name))
      return ZAN_ERROR_PASS(e, getFullName());
    CAttrList parameters;
    parameters.findOrInsert("queue-id")->value.setInt(key);
    parameters.findOrInsert("window-closer")->value.setText(getFullName());
    if (CError* veto = view->runEvent(CString("pre-close-window"), parameters)) {
      // A view that fails its pre-close step vetoes the close.
      CError::destroy(veto);
      mQueues.removeKey(key);
      return nullptr;
    }
  }
  if (CError* e = tryFinish(key))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowCloser::tryFinish(int32_t id)
{
  CQueueMap::Node* queue = mQueues.find(id);
  if (!queue)
    return nullptr;
  for (int32_t i = 0; i < queue->value.windows.count(); ++i)
    if (!queue->value.answered[i] || !queue->value.confirmed[i])
      return nullptr;
  CObject* performer = nullptr;
  if (CError* e = findObjectChecked(performer, queue->value.performer))
    return ZAN_ERROR_PASS(e, getFullName());
  mQueues.remove(queue);
  if (CError* e = performer->runEvent(CString("perform-close-window")))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CWindowCloser::CQueueMap::Node* CWindowCloser::recordAnswer(CAttrList& parameters, bool confirm)
{
  CAttrList::Node* idNode = parameters.find("queue-id");
  CAttrList::Node* windowNode = parameters.find("window");
  if (!idNode || !windowNode)
    return nullptr;
  CQueueMap::Node* queue = mQueues.find(idNode->value.getInt());
  if (!queue)
    return nullptr;
  const CString& window = windowNode->value.getString();
  for (int32_t i = 0; i < queue->value.windows.count(); ++i) {
    if (queue->value.windows[i] == window) {
      queue->value.answered[i] = 1;
      queue->value.confirmed[i] = confirm ? 1 : 0;
      break;
    }
  }
  return queue;
}

CError* CWindowCloser::onConfirmCloseWindow(CAttrList& parameters)
{
  CQueueMap::Node* queue = recordAnswer(parameters, true);
  if (!queue)
    return nullptr;
  if (CError* e = tryFinish(queue->key))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowCloser::onDenyCloseWindow(CAttrList& parameters)
{
  CQueueMap::Node* queue = recordAnswer(parameters, false);
  if (!queue)
    return nullptr;
  for (int32_t i = 0; i < queue->value.windows.count(); ++i) {
    if (!queue->value.answered[i])
      break;
    if (!queue->value.confirmed[i]) {
      mQueues.remove(queue);
      return nullptr;
    }
  }
  if (CError* e = tryFinish(queue->key))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
