#pragma once
// POSIX recursive mutexes as the framework's records hold them, each under
// a name (LockNames.h), and a scope guard over one.

#include "Sources/Platform/HeldLocks.h"
#include "Sources/Platform/LockNames.h"

#include <pthread.h>

namespace zan {

// name: LockNames.h.
void initRecursiveMutex(pthread_mutex_t* mutex, const char* name);

inline void destroyMutex(pthread_mutex_t* mutex)
{
  CLockNames::forget(mutex);
  pthread_mutex_destroy(mutex);
}

class CMutexGuard
{
public:
  explicit CMutexGuard(pthread_mutex_t* mutex) : mMutex(mutex)
  {
    pthread_mutex_lock(mMutex);
    CHeldLocks::taken();
  }
  ~CMutexGuard()
  {
    pthread_mutex_unlock(mMutex);
    CHeldLocks::released();
  }
  CMutexGuard(const CMutexGuard&) = delete;
  CMutexGuard& operator=(const CMutexGuard&) = delete;

private:
  pthread_mutex_t* mMutex;
};

} // namespace zan
