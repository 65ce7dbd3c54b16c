#include "Sources/Platform/RecursiveMutex.h"

#include "Sources/Platform/PiFutex.h"

namespace zan {

void initRecursiveMutex(pthread_mutex_t* mutex, const char* name)
{
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  // A real-time thread waiting for it lends its priority to the holder. The
  // C library would not exclude, or would abort, where the kernel refuses.
  if (!CPiFutex::refused())
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
  pthread_mutex_init(mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  CLockNames::name(mutex, name);
}

} // namespace zan
