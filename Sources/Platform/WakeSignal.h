#pragma once
// A wake-up flag under a mutex and condition, for one thread that sleeps
// until another tells it to go on. Any thread may signal; a signal given
// before the wait is kept, several count as one, and the wait consumes it.
// Plain pthread calls, so the real-time probe counts the waits.

#include "Sources/Platform/LockNames.h"

#include <cstdint>
#include <pthread.h>

namespace zan {

class CWakeSignal
{
public:
  CWakeSignal()
  {
    pthread_mutex_init(&mMutex, nullptr);
    pthread_cond_init(&mCondition, nullptr);
    CLockNames::name(&mMutex, "wake signal mutex");
  }
  ~CWakeSignal()
  {
    CLockNames::forget(&mMutex);
    pthread_cond_destroy(&mCondition);
    pthread_mutex_destroy(&mMutex);
  }
  CWakeSignal(const CWakeSignal&) = delete;
  CWakeSignal& operator=(const CWakeSignal&) = delete;

  void signal()
  {
    pthread_mutex_lock(&mMutex);
    mFlag = 1;
    pthread_cond_signal(&mCondition);
    pthread_mutex_unlock(&mMutex);
  }

  void wait()
  {
    pthread_mutex_lock(&mMutex);
    while (!mFlag)
      pthread_cond_wait(&mCondition, &mMutex);
    mFlag = 0;
    pthread_mutex_unlock(&mMutex);
  }

private:
  pthread_mutex_t mMutex;
  pthread_cond_t mCondition;
  uint8_t mFlag = 0; // under mMutex
};

} // namespace zan
