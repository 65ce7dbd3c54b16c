#include "Sources/Other/Interface/ParamInterfaceConnectorUni.h"

#include "Sources/Core/Streams/MemoryReader.h"

namespace zan {

namespace {

const CString kBaseConnectorRootPtr("BaseConnectorRootPtr");
const CString kTimerName("timer");
const CString kTickEvent("tick");
const CString kFps("fps");

} // namespace

// Base connector -------------------------------------------------------------------

CObject* CParamInterfaceBaseConnectorUni::createObject()
{
  return createInPool<CParamInterfaceBaseConnectorUni>();
}

CParamInterfaceBaseConnectorUni::~CParamInterfaceBaseConnectorUni()
{
  CUnfairLockGuard guard(queueLock);
  for (auto& node : clients)
    node.value->baseConnector = nullptr;
  clients.clear();
}

void CParamInterfaceBaseConnectorUni::sendBaseData(uint32_t clientId, CByteBuffer& block)
{
  CUnfairLockGuard guard(queueLock);
  queueFor(clientId, block);
}

bool CParamInterfaceBaseConnectorUni::sendBaseDataUnless(uint32_t clientId, CByteBuffer& block,
                                                         const std::atomic<uint64_t>& changed, uint64_t mask)
{
  CUnfairLockGuard guard(queueLock);
  // Under the lock: a message whose sender set its bit first is either
  // queued already, so this block is refused, or will be queued after it.
  if ((changed.load(std::memory_order_relaxed) & mask) != 0)
    return false;
  queueFor(clientId, block);
  return true;
}

void CParamInterfaceBaseConnectorUni::queueFor(uint32_t clientId, CByteBuffer& block)
{
  if (clientId != kAllClients) {
    if (clients.find(clientId))
      pushClientData(clientId, block);
    return;
  }
  // The highest id takes the block itself, every other one a copy.
  for (auto* node = clients.first(); node; node = CClientMap::next(node)) {
    if (CClientMap::next(node)) {
      CByteBuffer copy(block);
      pushClientData(node->key, copy);
    } else {
      pushClientData(node->key, block);
    }
  }
}

uint32_t CParamInterfaceBaseConnectorUni::registerClient(CParamInterfaceClientConnectorUni* connector)
{
  CUnfairLockGuard guard(queueLock);
  if (clients.count() >= kMaxClients)
    return kAllClients;
  do
    lastClientId = (lastClientId + 1) % kMaxClients;
  while (clients.find(lastClientId));
  clients.findOrAdd(lastClientId)->value = connector;
  return lastClientId;
}

void CParamInterfaceBaseConnectorUni::unregisterClient(uint32_t clientId)
{
  CUnfairLockGuard guard(queueLock);
  clients.removeKey(clientId);
  dropClientQueue(clientId);
}

// Client connector -----------------------------------------------------------------

CObject* CParamInterfaceClientConnectorUni::createObject()
{
  return createInPool<CParamInterfaceClientConnectorUni>();
}

void CParamInterfaceClientConnectorUni::initObjectClass(CObjectClass* record)
{
  CParamInterfaceClientConnector::initObjectClass(record);
  record->attrHandlers.bind(kFps, &CParamInterfaceClientConnectorUni::bindFps);
  record->events.bindPlain(kTimerName, &CParamInterfaceClientConnectorUni::bindTimer);
}

CError* CParamInterfaceClientConnectorUni::bindFps(CObject* object, CAttrValue& value)
{
  if (CError* e = static_cast<CParamInterfaceClientConnectorUni*>(object)->attrFps(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CParamInterfaceClientConnectorUni::bindTimer(CObject* object)
{
  if (CError* e = static_cast<CParamInterfaceClientConnectorUni*>(object)->onTimer())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CParamInterfaceClientConnectorUni::init()
{
  if (CError* e = CParamInterfaceClientConnector::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // The plug-in's editor hands its root the place that holds the instance's
  // root, so the path is resolved in the instance's tree.
  CObject* start = root ? root : this;
  if (const auto* node = start->attributes.find(kBaseConnectorRootPtr))
    if (CObject** place = static_cast<CObject**>(node->value.getPointer()))
      if (*place)
        start = *place;
  CParamInterfaceBaseConnectorUni* found = nullptr;
  if (CError* e = findObjectChecked(start, found, getAttrString("base-connector")))
    return ZAN_ERROR_PASS(e, getFullName());
  const uint32_t id = found->registerClient(this);
  if (id == CParamInterfaceBaseConnector::kAllClients)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CParamInterfaceClientConnectorUni_init_Full The base connector serves %1 clients "
                         "already.",
                         CString::fromInt64(CParamInterfaceBaseConnectorUni::kMaxClients));
  baseConnector = found;
  clientId = id;
  return nullptr;
}

void CParamInterfaceClientConnectorUni::detach()
{
  if (baseConnector) {
    baseConnector->unregisterClient(clientId);
    baseConnector = nullptr;
  }
  CParamInterfaceClientConnector::detach();
}

bool CParamInterfaceClientConnectorUni::sendClientData(CByteBuffer& block)
{
  if (!baseConnector)
    return false;
  CMemoryReader reader(block.data(), int32_t(block.size()));
  CError* report = baseConnector->processClientData(reader);
  CError::destroy(report);
  return report == nullptr;
}

CError* CParamInterfaceClientConnectorUni::pullBaseData()
{
  if (!baseConnector)
    return nullptr;
  // What the audio thread marked is queued first, so this pass delivers it.
  baseConnector->sendAudioThreadChanges();
  // Only what waits now: a handler whose answer comes back through the queue
  // (a host echoing an edit does) would otherwise keep one pass going for
  // good. A drain inside a delivery takes from the same front, in order.
  const uint64_t mark = baseConnector->getQueueMark(clientId);
  CByteBuffer block;
  // Re-read each time: a delivered message may end the instance.
  while (baseConnector && baseConnector->takeClientData(clientId, block, mark))
    postBaseData(block);
  return nullptr;
}

CError* CParamInterfaceClientConnectorUni::attrFps(CAttrValue& value)
{
  const double fps = value.getDouble();
  if (timer) {
    if (CError* e = timer->setAttrDouble(kFps, fps, true))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  CAttrList attributes;
  attributes.findOrInsert(kFps)->value.setDouble(fps);
  CObject* made = nullptr;
  if (CError* e = createChild(made, getAttrString("timer-tag"), kTimerName, true, nullptr, &attributes)) {
    // A timer that failed to start is not kept: the next rate tries anew.
    destroyObject(made);
    return ZAN_ERROR_PASS(e, getFullName());
  }
  timer = made;
  listenObject(made->getFullName(), kTickEvent, kTimerName);
  return nullptr;
}

CError* CParamInterfaceClientConnectorUni::onTimer()
{
  if (CError* e = pullBaseData())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
