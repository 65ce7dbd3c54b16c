#include "Sources/Other/Interface/ParamInterfaceConnector.h"

#include "Sources/Audio/Interface/ParamInterfaceBase.h"
#include "Sources/Audio/Interface/ParamInterfaceClient.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Platform/RecursiveMutex.h"

#include <new>

namespace zan {

namespace {

const CString kProxyEvent("process-base-data-proxy");
const CString kProcessEvent("process-base-data");

// Reads the name of the message that the end's reader is aimed at and runs
// the end's event of that name; the connector adds its location line.
CError* runMessage(CObject* end, CMemoryReader& reader, CObject* connector)
{
  CString name;
  if (CError* e = reader.readString(name))
    return ZAN_ERROR_PASS(e, connector->getFullName());
  if (CError* e = end->runEvent(name))
    return ZAN_ERROR_PASS(e, connector->getFullName());
  return nullptr;
}

} // namespace

// Message queue ---------------------------------------------------------------------

void CMessageQueue::push(CByteBuffer& block)
{
  if (block.size() == 0)
    return;
  mBlocks.addLast()->takeFrom(block);
  ++mPushed;
}

bool CMessageQueue::takeFirst(CByteBuffer& out, uint64_t before)
{
  out.setSize(0);
  if (isEmpty() || mTaken >= before)
    return false;
  out.takeFrom(mBlocks.head()->value);
  mBlocks.removeFirst();
  ++mTaken;
  return true;
}

const CByteBuffer* CMessageQueue::first() const
{
  return isEmpty() ? nullptr : &mBlocks.head()->value;
}

// Base connector -------------------------------------------------------------------

CParamInterfaceBaseConnector::CParamInterfaceBaseConnector()
{
  initRecursiveMutex(&baseMutex, "connector base mutex");
}

CParamInterfaceBaseConnector::~CParamInterfaceBaseConnector()
{
  destroyMutex(&baseMutex);
}

void CParamInterfaceBaseConnector::setBase(CParamInterfaceBase* newBase)
{
  CMutexGuard guard(&baseMutex);
  base = newBase;
}

void CParamInterfaceBaseConnector::sendAudioThreadChanges()
{
  CMutexGuard guard(&baseMutex);
  if (base)
    base->sendAudioThreadChanges();
}

CError* CParamInterfaceBaseConnector::processClientData(CMemoryReader& message)
{
  CMutexGuard guard(&baseMutex);
  if (!base)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CParamInterfaceBaseConnector_processClientData_NoBaseObject No base object defined.");
  CMutexGuard messageGuard(&base->msgMutex);
  base->msgReader.setBlock(message);
  return runMessage(base, base->msgReader, this);
}

void CParamInterfaceBaseConnector::pushClientData(uint32_t clientId, CByteBuffer& block)
{
  if (block.size() == 0)
    return;
  clientQueues.findOrAdd(clientId)->value.push(block);
}

void CParamInterfaceBaseConnector::dropClientQueue(uint32_t clientId)
{
  clientQueues.removeKey(clientId);
}

bool CParamInterfaceBaseConnector::takeClientData(uint32_t clientId, CByteBuffer& out)
{
  return takeClientData(clientId, out, UINT64_MAX);
}

bool CParamInterfaceBaseConnector::takeClientData(uint32_t clientId, CByteBuffer& out, uint64_t mark)
{
  out.setSize(0);
  CUnfairLockGuard guard(queueLock);
  auto* queue = clientQueues.find(clientId);
  return queue && queue->value.takeFirst(out, mark);
}

uint64_t CParamInterfaceBaseConnector::getQueueMark(uint32_t clientId)
{
  CUnfairLockGuard guard(queueLock);
  const auto* queue = clientQueues.find(clientId);
  return queue ? queue->value.endSerial() : 0;
}

uint32_t CParamInterfaceBaseConnector::getPendingSize(uint32_t clientId)
{
  CUnfairLockGuard guard(queueLock);
  const auto* queue = clientQueues.find(clientId);
  const CByteBuffer* first = queue ? queue->value.first() : nullptr;
  return first ? first->size() : 0;
}

int32_t CParamInterfaceBaseConnector::getPendingCount(uint32_t clientId)
{
  CUnfairLockGuard guard(queueLock);
  const auto* queue = clientQueues.find(clientId);
  return queue ? queue->value.count() : 0;
}

// Client connector -----------------------------------------------------------------

CParamInterfaceClientConnector::CParamInterfaceClientConnector()
{
  initRecursiveMutex(&clientMutex, "connector client mutex");
}

CParamInterfaceClientConnector::~CParamInterfaceClientConnector()
{
  freeBatch(batch);
  batch = nullptr;
  destroyMutex(&clientMutex);
}

void CParamInterfaceClientConnector::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->events.bindPlain(kProcessEvent, &CParamInterfaceClientConnector::bindProcessBaseData);
}

CError* CParamInterfaceClientConnector::bindProcessBaseData(CObject* object)
{
  if (CError* e = static_cast<CParamInterfaceClientConnector*>(object)->onProcessBaseData())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

void CParamInterfaceClientConnector::freeBatch(CMessageQueue* taken)
{
  if (!taken)
    return;
  taken->~CMessageQueue();
  CMemPool::free(taken);
}

CError* CParamInterfaceClientConnector::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  listenObject(getFullName(), kProxyEvent, kProcessEvent);
  return nullptr;
}

uint32_t CParamInterfaceClientConnector::setClient(CParamInterfaceClient* newClient)
{
  CMutexGuard guard(&clientMutex);
  client = newClient;
  return clientId;
}

void CParamInterfaceClientConnector::unsetClient()
{
  CMutexGuard guard(&clientMutex);
  client = nullptr;
}

CError* CParamInterfaceClientConnector::pullBaseData()
{
  return nullptr;
}

void CParamInterfaceClientConnector::postBaseData(CByteBuffer& block)
{
  {
    CUnfairLockGuard guard(batchLock);
    if (!batch)
      batch = new (CMemPool::allocateOrAbort(sizeof(CMessageQueue))) CMessageQueue();
    batch->push(block);
  }
  if (CError* e = runEventBridged(kProxyEvent, false)) {
    CError::print(e);
    CError::destroy(e);
  }
}

CError* CParamInterfaceClientConnector::onProcessBaseData()
{
  CMessageQueue* taken = nullptr;
  {
    CUnfairLockGuard guard(batchLock);
    taken = batch;
    batch = nullptr;
  }
  if (!taken)
    return nullptr;
  CError* report = nullptr;
  {
    CMutexGuard guard(&clientMutex);
    if (!client) {
      report = ZAN_ERROR_NEW(getFullName(),
                             "@zanstr_CParamInterfaceClientConnector_onProcessBaseData_NoClientObject No client object "
                             "defined.");
    } else {
      CMutexGuard messageGuard(&client->msgMutex);
      for (CByteBuffer& block : *taken) {
        client->msgReader.setBlock(block.data(), int32_t(block.size()));
        report = runMessage(client, client->msgReader, this);
        if (report)
          break;
      }
    }
  }
  freeBatch(taken);
  return report;
}

} // namespace zan
