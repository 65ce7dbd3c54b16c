#include "Sources/Audio/Params/AudioEnv.h"

namespace zan {

CObject* CAudioEnv::createObject()
{
  return createInPool<CAudioEnv>();
}

} // namespace zan
