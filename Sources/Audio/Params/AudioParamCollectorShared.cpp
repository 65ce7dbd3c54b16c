// The collector's shared parameters: a parameter mirrored into an item of an
// application data store, so instances sharing the item follow each other.

#include "Sources/Audio/Params/AudioParamCollector.h"

#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Platform/RecursiveMutex.h"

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

void CAudioParamCollector::addSharedParam(const CString& paramName, CAppData* store, const CString& dataName)
{
  auto* entry = new (CMemPool::allocateOrAbort(sizeof(CSharedParam))) CSharedParam(this, paramName, store, dataName);
  CMutexGuard guard(&mMutex);
  mShared.add(entry);
}

CAudioParamCollector::CSharedParam::CSharedParam(CAudioParamCollector* collector, const CString& paramName,
                                                 CAppData* store, const CString& dataName)
    : mDataListener(this), mStore(store), mDataName(dataName)
{
  mParam = collector->findParam(paramName);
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
  loadValue(&lock);
  mOwner = this;
  mDataListener.setNotifier(store, uint64_t(uintptr_t(&mDataName)));
}

CAudioParamCollector::CSharedParam::~CSharedParam()
{
  mDataListener.detach();
  detach();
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
  if (update->sender == this)
    return;
  // Inside the parameter's lock (listeners run in setValues).
  const CAudioParamStorage& values = mParam->getValues();
  if (!values.isInitialised() || values.getGroupCount() < 1 || values.getElementCount(0) < 1)
    return;
  const double value = values.getGroupValues(0)[0];
  switch (values.getLayout().dataType) {
  case kParamFloat:
    if (const CAudioParamConverter* converter = firstConverter(mParam))
      mStore->setString(mDataName, converter->formatText(*mParam->getInfo(), 0, &values.getItems(), kDisplayFull, value),
                        this);
    return;
  case kParamString:
    mStore->setString(mDataName, values.getItems().getString(paramItemId(value)), this);
    return;
  default:
    mStore->writeData(mDataName, values.getItems().getRaw(paramItemId(value)), this, kAppDataRawId);
    return;
  }
}

void CAudioParamCollector::CSharedParam::CDataListener::onUpdate(const CUpdate* update)
{
  CSharedParam* owner = getOwner();
  if (update->sender == owner)
    return;
  owner->loadValue(nullptr);
}

} // namespace zan
