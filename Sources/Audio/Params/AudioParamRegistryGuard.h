#pragma once
// The registry mutex as every registry operation takes it. Entering and
// leaving store the program name the preset-name listener parked while
// another thread held the mutex; after the unlock a name parked meanwhile is
// taken by whoever can get the mutex without waiting.

#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Platform/HeldLocks.h"

namespace zan {

class CAudioParamRegistry::CRegistryGuard
{
public:
  explicit CRegistryGuard(CAudioParamRegistry* registry) : mRegistry(registry)
  {
    pthread_mutex_lock(&mRegistry->mMutex);
    CHeldLocks::taken();
    mRegistry->storePendingName();
  }
  ~CRegistryGuard()
  {
    mRegistry->storePendingName();
    pthread_mutex_unlock(&mRegistry->mMutex);
    CHeldLocks::released();
    releaseParked(mRegistry);
  }
  CRegistryGuard(const CRegistryGuard&) = delete;
  CRegistryGuard& operator=(const CRegistryGuard&) = delete;

  // Stores a parked name when the mutex is free or this thread's; never
  // waits.
  static void releaseParked(CAudioParamRegistry* registry)
  {
    while (registry->hasPendingName() && pthread_mutex_trylock(&registry->mMutex) == 0) {
      CHeldLocks::taken();
      registry->storePendingName();
      pthread_mutex_unlock(&registry->mMutex);
      CHeldLocks::released();
    }
  }

private:
  CAudioParamRegistry* mRegistry;
};

} // namespace zan
