#include "Sources/Core/Runtime/Thread.h"

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/System.h"
#include "Sources/Core/Runtime/ThreadNames.h"

#include <cerrno>
#include <cstdio>
#include <sched.h>

namespace zan {

CThread::CreateFunction CThread::sCreateThread = &pthread_create;

namespace {

// Linux names are at most 15 bytes.
constexpr int kMaxSystemName = 15;

std::atomic<bool> gRealTimeRefusalLogged{false};

void setSystemName(pthread_t thread, const CString& name)
{
  const CString narrowed = name.getNarrow();
  char cut[kMaxSystemName + 1];
  std::snprintf(cut, sizeof cut, "%s", narrowed.narrow());
  pthread_setname_np(thread, cut);
}

void setRealTime(pthread_attr_t& attributes)
{
  pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
  pthread_attr_setschedpolicy(&attributes, SCHED_RR);
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_RR);
  pthread_attr_setschedparam(&attributes, &param);
  pthread_attr_setscope(&attributes, PTHREAD_SCOPE_SYSTEM);
}

} // namespace

CThread::CThread() : CThread(gEmptyString) {}

CThread::CThread(const CString& name)
    : mThread(), mAttributes(), mRunning(0), mStopRequest(0), mName(name)
{
}

CThread::~CThread()
{
  stopThread();
}

CError* CThread::runThread(bool realTime)
{
  if (mRunning)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CThread_runThread_AlreadyRunning Thread is already running.");
  mRunning = 1;
  mStopRequest.store(0, std::memory_order_release);
  if (CError* e = createThread(realTime)) {
    mRunning = 0;
    return e;
  }
  if (!mName.isEmpty()) {
    setSystemName(mThread, mName);
    setThreadName(mThread, mName);
  }
  return nullptr;
}

// On success the attributes stay made until stopThread.
CError* CThread::createThread(bool realTime)
{
  for (;;) {
    if (pthread_attr_init(&mAttributes) != 0)
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CThread_runThread_createThreadAttrsError Error creating thread attributes.");
    pthread_attr_setdetachstate(&mAttributes, PTHREAD_CREATE_JOINABLE);
    if (realTime)
      setRealTime(mAttributes);
    const int result = sCreateThread(&mThread, &mAttributes, &CThread::threadEntry, this);
    if (result == 0)
      return nullptr;
    pthread_attr_destroy(&mAttributes);
    // Ordinary Linux users may not ask for real-time scheduling.
    if (realTime && result == EPERM) {
      if (!gRealTimeRefusalLogged.exchange(true))
        writeConsole("Real-time thread scheduling is not permitted; threads use normal scheduling.", true);
      realTime = false;
      continue;
    }
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CThread_runThread_createThreadError Error creating thread.");
  }
}

void CThread::stopThread()
{
  if (!mRunning)
    return;
  mStopRequest.store(1, std::memory_order_release);
  signalThread();
  pthread_join(mThread, nullptr);
  pthread_attr_destroy(&mAttributes);
  if (!mName.isEmpty())
    removeThreadName(mThread);
  mRunning = 0;
}

bool CThread::waitSignal()
{
  mSignal.wait();
  return !isStopRequested();
}

void CThread::signalThread()
{
  mSignal.signal();
}

void* CThread::threadEntry(void* object)
{
  CError* report = static_cast<CThread*>(object)->run();
  if (report)
    CSystem::showApplicationMessage(report);
  return nullptr;
}

} // namespace zan
