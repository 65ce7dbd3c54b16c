/*
 * Builds the shared window record in a pool, binds its required closer and opener children at init
 * and fills frameTime from a replaceable clock; destruction frees the prepare-pass data.
 */
#include "Sources/UI/Window/WindowSharedData.h"

#include "Sources/Core/Runtime/Clock.h"
#include "Sources/UI/Window/WindowCloser.h"
#include "Sources/UI/Window/WindowOpener.h"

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
  // The nanosecond difference is turned into seconds; for example, 2,500,000,000 ns gives 2.5.
  return double(monotonicRawNanoseconds() - moduleStartNanoseconds()) * 1e-9;
}

CError* CWindowSharedData::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  windowCloser.init(this, CString(".window-closer"), gEmptyString, nullptr, gEmptyString);
  windowCloser.required = 1;
  windowOpener.init(this, CString(".window-opener"), gEmptyString, nullptr, gEmptyString);
  windowOpener.required = 1;
  updateTime();
  return nullptr;
}

void CWindowSharedData::updateTime()
{
  frameTime = sClock();
}

} // namespace zan
