#include "Sources/Audio/VST/HostCallPump.h"

#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "Sources/Core/Runtime/Error.h"

namespace zan {

using namespace Steinberg;

CHostCallPump::~CHostCallPump()
{
  stop();
}

tresult PLUGIN_API CHostCallPump::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  if (queryFace<Linux::ITimerHandler>(this, iid, object))
    return kResultOk;
  return FObject::queryInterface(iid, object);
}

bool CHostCallPump::useRunLoop(Linux::IRunLoop* loop)
{
  if (!loop || loop->registerTimer(this, kPeriodMs) != kResultOk)
    return false;
  mRunLoop = loop;
  return true;
}

bool CHostCallPump::start(FUnknown* hostContext)
{
  if (isTicking() || !mOwner)
    return isTicking();
  if (hostContext) {
    IPtr<Linux::IRunLoop> loop = queryInterfaceOf<Linux::IRunLoop>(hostContext);
    if (useRunLoop(loop.get()))
      return true;
  }
  CMainLoop* own = CMainLoop::current();
  if (!own || !own->isValid())
    return false;
  const int64_t periodNs = int64_t(kPeriodMs) * 1000000;
  if (own->addTimer(mTimer, &onLoopTimer, this, 0, periodNs, periodNs) != 0)
    return false;
  own->addCloseHook(&onLoopClosed, this);
  mLoop = own;
  return true;
}

void CHostCallPump::stop()
{
  stopTicking();
  mOwner = nullptr;
}

void CHostCallPump::stopTicking()
{
  if (mRunLoop) {
    (void)mRunLoop->unregisterTimer(this);
    mRunLoop = nullptr;
  }
  if (mLoop) {
    (void)mLoop->removeTimer(mTimer);
    mLoop->removeCloseHook(&onLoopClosed, this);
    mLoop = nullptr;
    mTimer = 0;
  }
}

void PLUGIN_API CHostCallPump::onTimer()
{
  if (mOwner)
    mOwner->deliverHostCalls();
}

void CHostCallPump::onLoopTimer(void* context, uint64_t)
{
  static_cast<CHostCallPump*>(context)->onTimer();
}

void CHostCallPump::onLoopClosed(void* context)
{
  auto* pump = static_cast<CHostCallPump*>(context);
  pump->mLoop = nullptr;
  pump->mTimer = 0;
}

} // namespace zan
