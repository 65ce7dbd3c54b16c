#include "Sources/Core/Objects/UpdateNotifier.h"

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Platform/HeldLocks.h"
#include "Sources/Platform/RecursiveMutex.h"

#include <atomic>

namespace zan {

namespace {

struct CNotifierStripe
{
  pthread_mutex_t mutex;
  CMap<uintptr_t, uint8_t> live;
};

alignas(CNotifierStripe) unsigned char gStripeStorage[kLiveNotifierStripes][sizeof(CNotifierStripe)];
std::atomic<bool> gTableReady{false};

CNotifierStripe& stripeOf(const void* notifier)
{
  return *reinterpret_cast<CNotifierStripe*>(gStripeStorage[getNotifierStripe(uintptr_t(notifier))]);
}

// Holds the notifier's stripe mutex; nothing when the table is not set up.
class CStripeLock
{
public:
  explicit CStripeLock(const void* notifier)
      : mStripe(gTableReady.load(std::memory_order_acquire) ? &stripeOf(notifier) : nullptr)
  {
    if (mStripe) {
      pthread_mutex_lock(&mStripe->mutex);
      CHeldLocks::taken();
    }
  }
  ~CStripeLock()
  {
    if (mStripe) {
      pthread_mutex_unlock(&mStripe->mutex);
      CHeldLocks::released();
    }
  }
  CStripeLock(const CStripeLock&) = delete;
  CStripeLock& operator=(const CStripeLock&) = delete;

  bool isLive(const void* notifier) const { return mStripe && mStripe->live.find(uintptr_t(notifier)); }
  CNotifierStripe* stripe() const { return mStripe; }

private:
  CNotifierStripe* mStripe;
};

uint64_t multiplyHigh(uint64_t a, uint64_t b, uint64_t& low)
{
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  low = uint64_t(product);
  return uint64_t(product >> 64);
}

} // namespace

// Live table -----------------------------------------------------------------

void createLiveNotifierTable()
{
  if (gTableReady.load(std::memory_order_acquire))
    return;
  for (auto& storage : gStripeStorage) {
    auto* stripe = new (storage) CNotifierStripe();
    initRecursiveMutex(&stripe->mutex, "update notifier stripe mutex");
  }
  gTableReady.store(true, std::memory_order_release);
}

void destroyLiveNotifierTable()
{
  if (!gTableReady.exchange(false, std::memory_order_acq_rel))
    return;
  for (uint32_t i = kLiveNotifierStripes; i-- > 0;) {
    auto* stripe = reinterpret_cast<CNotifierStripe*>(gStripeStorage[i]);
    stripe->live.clear();
  }
  for (uint32_t i = kLiveNotifierStripes; i-- > 0;) {
    auto* stripe = reinterpret_cast<CNotifierStripe*>(gStripeStorage[i]);
    destroyMutex(&stripe->mutex);
    stripe->~CNotifierStripe();
  }
}

uint32_t getNotifierStripe(uintptr_t address)
{
  uint64_t low = 0;
  const uint64_t high = multiplyHigh(uint64_t(address) ^ 0x01D2EE0AE40A48DCull, 0x4EF2E8526FEA8BC8ull, low);
  const uint64_t c = high + 0x4EF2E8526FEA8BC9ull;
  uint64_t low2 = 0;
  const uint64_t high2 = multiplyHigh(low ^ c, c, low2);
  return uint32_t((low2 ^ (c + high2)) & (kLiveNotifierStripes - 1));
}

// Notifier -------------------------------------------------------------------

CUpdateNotifier::CUpdateNotifier(const char* mutexName) : mRetired(0)
{
  initRecursiveMutex(&mMutex, mutexName);
  CStripeLock lock(this);
  if (lock.stripe())
    lock.stripe()->live.findOrAdd(uintptr_t(this));
}

CUpdateNotifier::~CUpdateNotifier()
{
  retire();
  mKeys.clear();
  destroyMutex(&mMutex);
}

void CUpdateNotifier::retire()
{
  if (mRetired)
    return;
  mRetired = 1;
  {
    CStripeLock lock(this);
    if (lock.stripe())
      lock.stripe()->live.removeKey(uintptr_t(this));
  }
  // No listener reaches this notifier through the table any more, so the
  // sets can be taken without holding this mutex while each listener's is
  // taken (the listener side locks in the other order).
  CArray<CUpdateListener*> linked;
  {
    CMutexGuard guard(&mMutex);
    for (auto& key : mKeys)
      for (auto& entry : key.value)
        linked.add(reinterpret_cast<CUpdateListener*>(entry.key));
    mKeys.clear();
  }
  for (int32_t i = 0; i < linked.count(); ++i) {
    CUpdateListener* listener = linked[i];
    CMutexGuard listenerGuard(&listener->mMutex);
    // One that found this notifier gone may have linked elsewhere since.
    if (listener->mNotifier == this)
      listener->mNotifier = nullptr;
  }
}

uint64_t CUpdateNotifier::getUpdateKey(uint64_t requested)
{
  return requested;
}

void CUpdateNotifier::notify(const CUpdate* update)
{
  const int64_t key = update ? int64_t(update->key) : 0;
  CMutexGuard guard(&mMutex);
  auto* entry = mKeys.find(key);
  if (!entry)
    return;
  for (auto& listener : entry->value)
    reinterpret_cast<CUpdateListener*>(listener.key)->onUpdate(update);
}

void CUpdateNotifier::addListener(CUpdateListener* listener, uint64_t key)
{
  CMutexGuard guard(&mMutex);
  mKeys.findOrAdd(int64_t(key))->value.findOrAdd(uintptr_t(listener));
}

void CUpdateNotifier::removeListener(CUpdateListener* listener, uint64_t key)
{
  CMutexGuard guard(&mMutex);
  auto* entry = mKeys.find(int64_t(key));
  if (!entry)
    return;
  entry->value.removeKey(uintptr_t(listener));
  if (entry->value.isEmpty())
    mKeys.remove(entry);
}

bool CUpdateNotifier::isLive(const CUpdateNotifier* notifier)
{
  CStripeLock lock(notifier);
  return lock.isLive(notifier);
}

uint32_t CUpdateNotifier::countListeners(uint64_t key)
{
  CMutexGuard guard(&mMutex);
  auto* entry = mKeys.find(int64_t(key));
  return entry ? entry->value.count() : 0;
}

// Listener -------------------------------------------------------------------

CUpdateListener::CUpdateListener() : mNotifier(nullptr), mKey(0)
{
  initRecursiveMutex(&mMutex, "update listener mutex");
}

CUpdateListener::~CUpdateListener()
{
  detach();
  destroyMutex(&mMutex);
}

void CUpdateListener::setNotifier(CUpdateNotifier* notifier, uint64_t requested)
{
  CMutexGuard guard(&mMutex);
  if (mNotifier) {
    CStripeLock lock(mNotifier);
    if (lock.isLive(mNotifier))
      mNotifier->removeListener(this, mKey);
  }
  mNotifier = notifier;
  if (!notifier)
    return;
  CStripeLock lock(notifier);
  if (!lock.isLive(notifier))
    return;
  mKey = notifier->getUpdateKey(requested);
  notifier->addListener(this, mKey);
}

void CUpdateListener::clearNotifier()
{
  CMutexGuard guard(&mMutex);
  mNotifier = nullptr;
}

CUpdateNotifier* CUpdateListener::getNotifier()
{
  CMutexGuard guard(&mMutex);
  return mNotifier;
}

uint64_t CUpdateListener::getKey()
{
  CMutexGuard guard(&mMutex);
  return mKey;
}

} // namespace zan
