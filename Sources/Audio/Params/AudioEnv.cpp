#include "Sources/Audio/Params/AudioEnv.h"

namespace zan {

namespace {

thread_local bool tAudioThread = false;

} // namespace

CAudioThreadScope::CAudioThreadScope() : mPrevious(tAudioThread)
{
  tAudioThread = true;
}

CAudioThreadScope::~CAudioThreadScope()
{
  tAudioThread = mPrevious;
}

bool CAudioThreadScope::active()
{
  return tAudioThread;
}

CObject* CAudioEnv::createObject()
{
  return createInPool<CAudioEnv>();
}

} // namespace zan
