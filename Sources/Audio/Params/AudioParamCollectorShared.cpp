// The collector's shared parameters: a parameter mirrored into an item of an
// application data store, so instances sharing the item follow each other.

#include "Sources/Audio/Params/AudioParamCollector.h"

#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Platform/HeldLocks.h"
#include "Sources/Platform/RecursiveMutex.h"

#include <atomic>
#include <new>

namespace zan {

namespace {

// The converter of element 0 of a bound parameter, else null.
const CAudioParamConverter* firstConverter(const CAudioParam* param)
{
  const CAudioParamInfo* info = param->getInfo();
  return info && info->getConverterCount() > 0 ? info->getConverter(0) : nullptr;
}

} // namespace

// Orders one entry's writes: each change of the parameter (its own or one
// loaded from the store) takes the next stamp under the parameter's lock, and
// a write goes out only while its stamp is the latest, under the mutex, so a
// write made stale by a later change never lands after it. Shared by the
// entry and its pending writes, freed by the last of them.
class CAudioParamCollector::CSharedParam::CWriteOrder
{
public:
  CWriteOrder() { initRecursiveMutex(&mMutex, "shared parameter write-order mutex"); }
  ~CWriteOrder() { destroyMutex(&mMutex); }
  CWriteOrder(const CWriteOrder&) = delete;
  CWriteOrder& operator=(const CWriteOrder&) = delete;

  static CWriteOrder* create() { return new (CMemPool::allocateOrAbort(sizeof(CWriteOrder))) CWriteOrder(); }
  void retain() { mRefs.fetch_add(1, std::memory_order_relaxed); }
  void release()
  {
    if (mRefs.fetch_sub(1, std::memory_order_acq_rel) != 1)
      return;
    this->~CWriteOrder();
    CMemPool::free(this);
  }

  uint64_t nextStamp() { return mLatest.fetch_add(1, std::memory_order_acq_rel) + 1; }
  bool isLatest(uint64_t stamp) const { return mLatest.load(std::memory_order_acquire) == stamp; }
  pthread_mutex_t* mutex() { return &mMutex; }

private:
  std::atomic<int32_t> mRefs{1};
  std::atomic<uint64_t> mLatest{0};
  pthread_mutex_t mMutex;
};

// One change on its way to the store, run once its thread holds no
// framework lock. It knows the entry only as the notification's sender.
class CAudioParamCollector::CSharedParam::CPendingWrite : public CLockFreeWork
{
public:
  CPendingWrite(CWriteOrder* order, uint64_t stamp, CAppData* store, const CString& dataName, const void* sender)
      : mOrder(order), mStamp(stamp), mStore(store), mDataName(dataName), mSender(sender)
  {
    mOrder->retain();
  }
  ~CPendingWrite() override { mOrder->release(); }
  CPendingWrite(const CPendingWrite&) = delete;
  CPendingWrite& operator=(const CPendingWrite&) = delete;

  static CPendingWrite* create(CWriteOrder* order, uint64_t stamp, CAppData* store, const CString& dataName,
                               const void* sender)
  {
    return new (CMemPool::allocateOrAbort(sizeof(CPendingWrite)))
        CPendingWrite(order, stamp, store, dataName, sender);
  }

  void setText(const CString& text) { mText = text; }
  void setBytes(const CByteBuffer& bytes)
  {
    mBytes = bytes;
    mRaw = true;
  }

  void run() override
  {
    {
      CMutexGuard guard(mOrder->mutex());
      if (mOrder->isLatest(mStamp)) {
        // The file follows from the store's writer: a drag must not wait
        // for the disk at every step.
        if (mRaw)
          mStore->writeDataLater(mDataName, mBytes, mSender, kAppDataRawId);
        else
          mStore->setStringLater(mDataName, mText, mSender);
      }
    }
    this->~CPendingWrite();
    CMemPool::free(this);
  }

private:
  CWriteOrder* mOrder;
  uint64_t mStamp;
  CAppData* mStore;
  CString mDataName;
  const void* mSender;
  CString mText;
  CByteBuffer mBytes;
  bool mRaw = false;
};

void CAudioParamCollector::addSharedParam(const CString& paramName, CAppData* store, const CString& dataName)
{
  auto* entry = new (CMemPool::allocateOrAbort(sizeof(CSharedParam))) CSharedParam(this, paramName, store, dataName);
  CMutexGuard guard(&mMutex);
  mShared.add(entry);
}

CAudioParamCollector::CSharedParam::CSharedParam(CAudioParamCollector* collector, const CString& paramName,
                                                 CAppData* store, const CString& dataName)
    : mDataListener(this), mWriteOrder(CWriteOrder::create()), mStore(store), mDataName(dataName)
{
  mParam = collector->findParam(paramName);
  {
    CAudioParamLock lock(mParam, nullptr);
    const CAudioParamStorage& values = mParam->getValues();
    if (values.isInitialised() && values.getBaseValues().count() > 0) {
      const double base = values.getBaseValues()[0];
      if (values.getLayout().dataType == kParamString) {
        mDefaultText = values.getItems().getString(paramItemId(base));
      } else if (values.isFloat()) {
        if (const CAudioParamConverter* converter = firstConverter(mParam))
          mDefaultText = converter->formatText(*mParam->getInfo(), 0, &values.getItems(), kDisplayFull, base);
      }
    }
    setNotifier(collector, uint64_t(uintptr_t(mParam)));
  }
  // Linked outside the parameter's lock (the store's notifier mutex ranks
  // above it), then loaded: a value stored meanwhile is loaded either way.
  mDataListener.setNotifier(store, uint64_t(uintptr_t(&mDataName)));
  loadValue(nullptr);
}

CAudioParamCollector::CSharedParam::~CSharedParam()
{
  mDataListener.detach();
  detach();
  mWriteOrder->release();
}

void CAudioParamCollector::CSharedParam::loadValue(CAudioParamLock* outer)
{
  CAudioParamLock lock(mParam, outer);
  const CAudioParamStorage& values = mParam->getValues();
  if (!values.isInitialised())
    return;
  CAudioParamChangeContext context;
  switch (values.getLayout().dataType) {
  case kParamFloat: {
    const CAudioParamConverter* converter = firstConverter(mParam);
    if (!converter)
      return;
    CString text;
    mStore->getString(text, mDataName, mDefaultText);
    bool ok = false;
    const double value = converter->parseText(*mParam->getInfo(), 0, text, &ok);
    if (ok)
      mParam->setValue(0, this, &lock, value);
    return;
  }
  case kParamString: {
    CString text;
    mStore->getString(text, mDataName, mDefaultText);
    mParam->setString(0, 0, text, this, &lock, &context);
    return;
  }
  default: {
    CByteBuffer bytes;
    mStore->readData(mDataName, bytes, kAppDataRawId, false);
    if (bytes.size() > 0)
      mParam->setRaw(0, 0, bytes, this, &lock, &context);
    return;
  }
  }
}

void CAudioParamCollector::CSharedParam::onUpdate(const CUpdate* update)
{
  // Inside the parameter's lock (listeners run in setValues). A value
  // loaded from the store makes the writes still pending stale too.
  const uint64_t stamp = mWriteOrder->nextStamp();
  if (update->sender == this)
    return;
  const CAudioParamStorage& values = mParam->getValues();
  if (!values.isInitialised() || values.getGroupCount() < 1 || values.getElementCount(0) < 1)
    return;
  const double value = values.getGroupValues(0)[0];
  const uint32_t dataType = values.getLayout().dataType;
  const CAudioParamConverter* converter = dataType == kParamFloat ? firstConverter(mParam) : nullptr;
  if (dataType == kParamFloat && !converter)
    return;
  CPendingWrite* write = CPendingWrite::create(mWriteOrder, stamp, mStore, mDataName, this);
  if (dataType == kParamFloat)
    write->setText(converter->formatText(*mParam->getInfo(), 0, &values.getItems(), kDisplayFull, value));
  else if (dataType == kParamString)
    write->setText(values.getItems().getString(paramItemId(value)));
  else
    write->setBytes(values.getItems().getRaw(paramItemId(value)));
  CHeldLocks::runWhenFree(write);
}

void CAudioParamCollector::CSharedParam::CDataListener::onUpdate(const CUpdate* update)
{
  CSharedParam* owner = getOwner();
  if (update->sender == owner)
    return;
  owner->loadValue(nullptr);
}

} // namespace zan
