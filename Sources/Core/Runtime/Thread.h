#pragma once
// A framework thread: one pthread with a name, a wake-up signal (mutex,
// condition, flag), a stop request and optional round-robin real-time
// scheduling. Derived classes implement run(); long-lived ones loop on
// waitSignal(), which returns false once a stop was requested.

#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Platform/WakeSignal.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace zan {

class CError;

class CThread : public CCheckedObject
{
public:
  using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

  // pthread_create; replaceable so that refused scheduling and failed
  // creation can be exercised.
  static CreateFunction sCreateThread;

  CThread();
  explicit CThread(const CString& name);
  // Stops and joins a running thread. A derived class whose run() uses its
  // own members must call stopThread() in its own destructor.
  virtual ~CThread();

  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Starts the thread. When real-time round-robin scheduling is refused for
  // lack of privilege, the thread starts with normal scheduling instead and
  // the console says so once per process.
  [[nodiscard]] CError* runThread(bool realTime);
  // Asks the thread to stop, wakes it and joins it; nothing when not running.
  void stopThread();
  // On the thread itself: waits for a signal and consumes it; false when a
  // stop was requested.
  bool waitSignal();
  // Wakes waitSignal(); signals given before the wait are kept, several count as one.
  void signalThread();

  static void* threadEntry(void* object);

  [[nodiscard]] virtual CError* run() = 0;

  const CString& getName() const { return mName; }
  bool isRunning() const { return mRunning != 0; }
  bool isStopRequested() const { return mStopRequest.load(std::memory_order_acquire) != 0; }
  // Valid while running.
  pthread_t getHandle() const { return mThread; }

private:
  [[nodiscard]] CError* createThread(bool realTime);

  pthread_t mThread;
  CWakeSignal mSignal;
  pthread_attr_t mAttributes;
  uint8_t mRunning;
  std::atomic<uint8_t> mStopRequest;
  CString mName;
};

} // namespace zan
