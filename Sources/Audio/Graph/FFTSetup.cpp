#include "Sources/Audio/Graph/FFTSetup.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Platform/RecursiveMutex.h"
#include "Sources/Platform/UnfairLock.h"

#include <atomic>
#include <cstdlib>

namespace zan {

CFFTSetup::~CFFTSetup()
{
  if (mSpecMemory)
    CMemPool::free(mSpecMemory);
  if (mWork)
    CMemPool::free(mWork);
}

CError* CFFTSetup::init(int32_t order)
{
  mOrder = order;
  mBuild = fftBuildIndex();
  mSize = int32_t(1) << order;
  mFactor = 1.0 / mSize;
  uint32_t specBytes = 0, initBytes = 0, workBytes = 0;
  FftStatus status = fftGetSize(order, kFftScaleNone, 1, &specBytes, &initBytes, &workBytes);
  if (status != kFftOk)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFFTSetup_init_Size FFT sizes of order %1 refused (status %2).",
                         CString::fromInt(order), CString::fromInt(status));
  mSpecMemory = static_cast<uint8_t*>(CMemPool::allocate(specBytes));
  mWork = workBytes ? static_cast<uint8_t*>(CMemPool::allocate(workBytes)) : nullptr;
  uint8_t* initBuffer = initBytes ? static_cast<uint8_t*>(CMemPool::allocate(initBytes)) : nullptr;
  if (!mSpecMemory || (workBytes && !mWork) || (initBytes && !initBuffer)) {
    if (initBuffer)
      CMemPool::free(initBuffer);
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFFTSetup_init_NoMemory Out of memory for an FFT setup of order %1.",
                         CString::fromInt(order));
  }
  status = fftInitSpec(&mSpec, order, kFftScaleNone, 1, mSpecMemory, initBuffer);
  if (initBuffer)
    CMemPool::free(initBuffer);
  // A transform without its work area would allocate one inside the call.
  if (status == kFftOk && mSpec->workBytes > 0 && !mWork)
    status = kFftErrNoMemory;
  if (status != kFftOk) {
    mSpec = nullptr;
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFFTSetup_init_Spec FFT setup of order %1 failed (status %2).",
                         CString::fromInt(order), CString::fromInt(status));
  }
  return nullptr;
}

// Cache ------------------------------------------------------------------------------

// Constant-initialised: usable before any dynamic initialiser has run.
class CFFTSetupCache
{
public:
  CUnfairLock setupLock;
  std::atomic<bool> ready{false};
  bool teardownRegistered = false;
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER; // made recursive by the set-up
  CFFTSetup* lists[CFFTSetup::kOrderCount] = {};

  // Under the set-up lock.
  void makeReady(bool registerTeardown)
  {
    if (ready.load(std::memory_order_relaxed))
      return;
    initRecursiveMutex(&mutex);
    for (CFFTSetup*& head : lists)
      head = nullptr;
    ready.store(true, std::memory_order_release);
    if (registerTeardown && !teardownRegistered) {
      teardownRegistered = true;
      std::atexit(teardownFFTSetupCache);
    }
  }

  void use()
  {
    if (ready.load(std::memory_order_acquire))
      return;
    CUnfairLockGuard guard(setupLock);
    makeReady(true);
  }

  static CFFTSetup*& next(CFFTSetup* setup) { return setup->mNext; }
};

namespace {

CFFTSetupCache gCache;

} // namespace

void setupFFTSetupCache()
{
  CUnfairLockGuard guard(gCache.setupLock);
  gCache.makeReady(false);
}

void teardownFFTSetupCache()
{
  CUnfairLockGuard guard(gCache.setupLock);
  if (!gCache.ready.load(std::memory_order_relaxed))
    return;
  for (int32_t order = CFFTSetup::kOrderCount - 1; order >= 0; --order)
    while (CFFTSetup* setup = gCache.lists[order]) {
      gCache.lists[order] = CFFTSetupCache::next(setup);
      delete setup;
    }
  pthread_mutex_destroy(&gCache.mutex);
  gCache.ready.store(false, std::memory_order_release);
}

CError* acquireFFTSetup(int32_t order, CFFTSetup** setup)
{
  *setup = nullptr;
  if (order < 0 || order > kFftMaxOrder)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_acquireFFTSetup_Order FFT order %1 out of range.",
                         CString::fromInt(order));
  gCache.use();
  CMutexGuard guard(&gCache.mutex);
  while (CFFTSetup* listed = gCache.lists[order]) {
    gCache.lists[order] = CFFTSetupCache::next(listed);
    CFFTSetupCache::next(listed) = nullptr;
    // Made before start-up selected the build: the kernels now in use read
    // other tables.
    if (listed->build() != fftBuildIndex()) {
      delete listed;
      continue;
    }
    *setup = listed;
    return nullptr;
  }
  void* block = CMemPool::allocate(sizeof(CFFTSetup));
  if (!block)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_acquireFFTSetup_NoMemory Out of memory for an FFT setup.");
  CFFTSetup* made = new (block) CFFTSetup();
  if (CError* e = made->init(order)) {
    delete made;
    return ZAN_ERROR_PASS(e, gEmptyString);
  }
  *setup = made;
  return nullptr;
}

void releaseFFTSetup(CFFTSetup* setup)
{
  if (!setup)
    return;
  gCache.use();
  CMutexGuard guard(&gCache.mutex);
  CFFTSetupCache::next(setup) = gCache.lists[setup->order()];
  gCache.lists[setup->order()] = setup;
}

} // namespace zan
