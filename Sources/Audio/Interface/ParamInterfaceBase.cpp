#include "Sources/Audio/Interface/ParamInterfaceBase.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Interface/ParamInterfaceConnector.h"
#include "Sources/Platform/RecursiveMutex.h"

namespace zan {

CParamInterfaceBase::CParamInterfaceBase() : msgReader(nullptr, 0)
{
  initRecursiveMutex(&msgMutex);
}

CParamInterfaceBase::~CParamInterfaceBase()
{
  pthread_mutex_destroy(&msgMutex);
}

void CParamInterfaceBase::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
}

CError* CParamInterfaceBase::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectByAttr(baseConnector, "base-connector", true))
    return ZAN_ERROR_PASS(e, getFullName());
  baseConnector->setBase(this);
  return nullptr;
}

void CParamInterfaceBase::detachListeners()
{
  if (baseConnector)
    baseConnector->setBase(nullptr);
  CObject::detachListeners();
}

void CParamInterfaceBase::sendToClient(uint32_t clientId, CWriteSeqBuffer& message)
{
  CByteBuffer block;
  message.getData(block);
  if (baseConnector)
    baseConnector->sendBaseData(clientId, block);
}

} // namespace zan
