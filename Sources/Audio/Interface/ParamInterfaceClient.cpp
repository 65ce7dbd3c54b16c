#include "Sources/Audio/Interface/ParamInterfaceClient.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Interface/ParamInterfaceConnector.h"
#include "Sources/Platform/RecursiveMutex.h"

namespace zan {

CParamInterfaceClient::CParamInterfaceClient() : msgReader(nullptr, 0)
{
  initRecursiveMutex(&msgMutex);
}

CParamInterfaceClient::~CParamInterfaceClient()
{
  pthread_mutex_destroy(&msgMutex);
}

void CParamInterfaceClient::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
}

CError* CParamInterfaceClient::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectByAttr(clientConnector, "client-connector", true))
    return ZAN_ERROR_PASS(e, getFullName());
  clientId = clientConnector->setClient(this);
  return nullptr;
}

void CParamInterfaceClient::detachListeners()
{
  if (clientConnector)
    clientConnector->unsetClient();
  CObject::detachListeners();
}

bool CParamInterfaceClient::sendToBase(CWriteSeqBuffer& message)
{
  CByteBuffer block;
  message.getData(block);
  return clientConnector && clientConnector->sendClientData(block);
}

} // namespace zan
