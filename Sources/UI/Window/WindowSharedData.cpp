#include "Sources/UI/Window/WindowSharedData.h"

#include "Sources/Core/Runtime/Clock.h"

namespace zan {

CWindowSharedData::CClock CWindowSharedData::sClock = &CWindowSharedData::moduleClock;

CWindowSharedData::CWindowSharedData() = default;
CWindowSharedData::~CWindowSharedData()
{
  destroyPrepareData();
}

CObject* CWindowSharedData::createObject()
{
  return createInPool<CWindowSharedData>();
}

double CWindowSharedData::moduleClock()
{
  return double(monotonicRawNanoseconds() - moduleStartNanoseconds()) * 1e-9;
}

CError* CWindowSharedData::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  updateTime();
  return nullptr;
}

void CWindowSharedData::updateTime()
{
  frameTime = sClock();
}

} // namespace zan
