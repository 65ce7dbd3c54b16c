#include "Sources/Audio/Processes/ModOutput.h"

#include "Sources/Audio/Params/AudioEnv.h"

#include <new>

namespace zan {

void CModOutput::prepare()
{
  // The latency belongs to the audio thread: no lock.
  if (isLayoutChanged() && getContext() && getContext()->env)
    getContext()->env->latency = uint32_t(getInputLatency());
}

CObject* CModOutputDef::createObject()
{
  return createInPool<CModOutputDef>();
}

CAudioProcessBase* CModOutputDef::newProcess()
{
  return new (std::nothrow) CModOutput;
}

} // namespace zan
