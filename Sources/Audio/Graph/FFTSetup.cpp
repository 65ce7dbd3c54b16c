#include "Sources/Audio/Graph/FFTSetup.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Platform/RecursiveMutex.h"
#include "Sources/Platform/UnfairLock.h"

#include <atomic>
#include <cstdlib>

namespace zan {

// Cache ------------------------------------------------------------------------------

// Constant-initialised: usable before any dynamic initialiser has run.
class CFFTSetupCache
{
public:
  CUnfairLock setupLock{"FFT setup cache spin lock"};
  std::atomic<bool> ready{false};
  bool teardownRegistered = false;
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER; // made recursive by the set-up
  CFFTSetup* lists[CFFTSetup::kOrderCount] = {};
  // Tables per order while some setup uses them; they outlive a teardown
  // that leaves setups acquired.
  CFFTSharedTables* tables[CFFTSetup::kOrderCount] = {};

  // Under the set-up lock.
  void makeReady(bool registerTeardown)
  {
    if (ready.load(std::memory_order_relaxed))
      return;
    initRecursiveMutex(&mutex, "FFT setup cache mutex");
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

// The tables of one order and FFT build, and how many setups use them.
struct CFFTSharedTables
{
  int32_t build = 0;
  int32_t users = 0;
  uint8_t* memory = nullptr;
  FftSpec* fftSpec = nullptr;
  CFFTSharedTables* next = nullptr;
};

namespace {

// Under the cache's mutex: the tables of the order for the current build,
// one more user counted; null and a report when they cannot be made.
CError* useTables(int32_t order, CFFTSharedTables** found)
{
  *found = nullptr;
  for (CFFTSharedTables* t = gCache.tables[order]; t; t = t->next)
    if (t->build == fftBuildIndex()) {
      ++t->users;
      *found = t;
      return nullptr;
    }
  uint32_t specBytes = 0, initBytes = 0, workBytes = 0;
  FftStatus status = fftGetSize(order, kFftScaleNone, 1, &specBytes, &initBytes, &workBytes);
  if (status != kFftOk)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFFTSetup_init_Size FFT sizes of order %1 refused (status %2).",
                         CString::fromInt(order), CString::fromInt(status));
  void* record = CMemPool::allocate(sizeof(CFFTSharedTables));
  uint8_t* memory = static_cast<uint8_t*>(CMemPool::allocate(specBytes));
  uint8_t* initBuffer = initBytes ? static_cast<uint8_t*>(CMemPool::allocate(initBytes)) : nullptr;
  FftSpec* fftSpec = nullptr;
  if (record && memory && (!initBytes || initBuffer))
    status = fftInitSpec(&fftSpec, order, kFftScaleNone, 1, memory, initBuffer);
  if (initBuffer)
    CMemPool::free(initBuffer);
  if (!record || !memory || (initBytes && !initBuffer) || status != kFftOk) {
    if (record)
      CMemPool::free(record);
    if (memory)
      CMemPool::free(memory);
    if (status != kFftOk)
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFFTSetup_init_Spec FFT setup of order %1 failed (status %2).",
                           CString::fromInt(order), CString::fromInt(status));
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFFTSetup_init_NoMemory Out of memory for an FFT setup of order %1.",
                         CString::fromInt(order));
  }
  auto* tables = new (record) CFFTSharedTables();
  tables->build = fftBuildIndex();
  tables->users = 1;
  tables->memory = memory;
  tables->fftSpec = fftSpec;
  tables->next = gCache.tables[order];
  gCache.tables[order] = tables;
  *found = tables;
  return nullptr;
}

// Under the cache's mutex: one user less; the last one frees the tables.
void dropTables(int32_t order, CFFTSharedTables* tables)
{
  if (--tables->users > 0)
    return;
  for (CFFTSharedTables** link = &gCache.tables[order]; *link; link = &(*link)->next)
    if (*link == tables) {
      *link = tables->next;
      break;
    }
  CMemPool::free(tables->memory);
  tables->~CFFTSharedTables();
  CMemPool::free(tables);
}

} // namespace

CFFTSetup::~CFFTSetup()
{
  if (mTables) {
    gCache.use();
    CMutexGuard guard(&gCache.mutex);
    dropTables(mOrder, mTables);
  }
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
  mWork = workBytes ? static_cast<uint8_t*>(CMemPool::allocate(workBytes)) : nullptr;
  if (workBytes && !mWork)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFFTSetup_init_NoMemory Out of memory for an FFT setup of order %1.",
                         CString::fromInt(order));
  {
    gCache.use();
    CMutexGuard guard(&gCache.mutex);
    if (CError* e = useTables(order, &mTables))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  // A transform without its work area would allocate one inside the call.
  if (mTables->fftSpec->workBytes > 0 && !mWork) {
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFFTSetup_init_Spec FFT setup of order %1 failed (status %2).",
                         CString::fromInt(order), CString::fromInt(kFftErrNoMemory));
  }
  mSpec = mTables->fftSpec;
  return nullptr;
}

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
  destroyMutex(&gCache.mutex);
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
