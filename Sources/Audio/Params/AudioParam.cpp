#include "Sources/Audio/Params/AudioParam.h"

#include "Sources/Audio/Params/AudioParamChangeList.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Audio/Params/AudioParamUndoData.h"
#include "Sources/Platform/RecursiveMutex.h"

#include <cstring>

namespace zan {

namespace {

// Base element k of a storage, or base element 0 when there are fewer; null
// when it has no base values.
const double* baseElement(const CAudioParamStorage& storage, int64_t k)
{
  const CArray<double>& base = storage.getBaseValues();
  const int32_t size = storage.getLayout().elementSize;
  if (size < 1 || base.count() < size)
    return nullptr;
  if ((k + 1) * size > base.count())
    k = 0;
  return base.data() + k * size;
}

CAudioParamValueSet makeSet(uint32_t group, uint32_t first, int32_t count, bool truncate, const void* changer,
                            const CAudioParamLayout& layout, const double* values, const CAudioParamData* items)
{
  CAudioParamValueSet set;
  set.group = group;
  set.first = first;
  set.count = count;
  set.truncate = truncate;
  set.changer = changer;
  set.layout = layout;
  set.values = values;
  set.items = items;
  return set;
}

} // namespace

// ---------------------------------------------------------------------------
// Lock

CAudioParamLock::CAudioParamLock(CAudioParam* p, CAudioParamLock* outerLock) : param(p), outer(nullptr)
{
  if (outerLock) {
    outer = outerLock->outer ? outerLock->outer : outerLock;
    return;
  }
  p->mCollector->beginParamUpdate();
  pthread_mutex_lock(&p->mMutex);
}

void CAudioParamLock::unlock()
{
  if (outer || !param)
    return;
  CAudioParam* p = param;
  param = nullptr;
  pthread_mutex_unlock(&p->mMutex);
  p->mCollector->endUpdate(0);
}

// ---------------------------------------------------------------------------
// Parameter

CAudioParam::CAudioParam()
{
  initRecursiveMutex(&mMutex);
}

CAudioParam::~CAudioParam()
{
  pthread_mutex_destroy(&mMutex);
}

void CAudioParam::attach(CAudioParamCollector* collector, const CString* name)
{
  mCollector = collector;
  mName = name;
}

double CAudioParam::readValue(const CAudioParamStorage& storage, int32_t group, int32_t element)
{
  if (!storage.isInitialised())
    return 0.0;
  if (group >= 0 && group < storage.getGroupCount() && element >= 0 && element < storage.getElementCount(group))
    return storage.getGroupValues(group)[int64_t(element) * storage.getLayout().elementSize];
  const double* base = baseElement(storage, element < 0 ? 0 : element);
  return base ? base[0] : 0.0;
}

void CAudioParam::setValues(const CAudioParamValueSet& set, CAudioParamLock* outer, CAudioParamChangeContext* context)
{
  CAudioParamLock lock(this, outer);
  if (set.group != CAudioParamValueSet::kWholeStorage) {
    const uint32_t n = mValues.isInitialised() && int64_t(set.group) < mValues.getGroupCount()
                           ? uint32_t(mValues.getElementCount(int32_t(set.group)))
                           : 0;
    if (set.first > n) {
      setWidened(set, n, &lock, context);
      return;
    }
  }
  // The selector registry's reaction joins here with the registries.
  CAudioParamUndoData* undo =
      context->undoData && mInfo && (mInfo->isStorable() || mInfo->isPersistent()) ? context->undoData : nullptr;
  if (undo)
    undo->recordOld(*mName, int32_t(set.group), mValues, false);
  mValues.applyValues(set);
  if (undo)
    undo->recordNew(*mName, int32_t(set.group), mValues, false);
  if (context->batch)
    context->batch->append(CAudioParamQueuedChange::create(this, set));
  else
    mCollector->queueAudioChange(this, set, context->applyNow);

  CAudioParamUpdate update;
  update.sender = set.changer;
  update.key = uint64_t(uintptr_t(this));
  update.param = this;
  update.valueSet = &set;
  update.lock = &lock;
  update.context = context;
  mCollector->notify(&update);
}

void CAudioParam::setWidened(const CAudioParamValueSet& set, uint32_t n, CAudioParamLock* lock,
                             CAudioParamChangeContext* context)
{
  const uint32_t gap = set.first - n;
  const bool isFloat = set.layout.dataType == kParamFloat;
  const int32_t per = isFloat ? set.layout.elementSize : 1;
  CAudioParamValueSet wide = set;
  wide.first = n;
  wide.count = int32_t(int64_t(set.count) + gap);
  CAudioParamValueArray values;
  values.resize(wide.count * per);
  CAudioParamData items;
  if (!isFloat) {
    if (set.items)
      items = *set.items;
    wide.items = &items;
  }
  for (uint32_t k = 0; k < gap; ++k) {
    double* target = values.data() + int64_t(k) * per;
    const double* base = baseElement(mValues, int64_t(n) + k);
    if (isFloat) {
      for (int32_t j = 0; j < per; ++j)
        target[j] = base && j < mValues.getLayout().elementSize ? base[j] : 0.0;
    } else {
      target[0] = base ? double(items.copyItem(mValues.getItems(), paramItemId(base[0]))) : 0.0;
    }
  }
  if (set.count > 0)
    std::memcpy(values.data() + int64_t(gap) * per, set.values, sizeof(double) * size_t(int64_t(set.count) * per));
  wide.values = values.data();
  setValues(wide, lock, context);
}

void CAudioParam::setValue(uint32_t group, const void* changer, CAudioParamLock* outer, double value)
{
  CAudioParamLock lock(this, outer);
  if (!mValues.isInitialised() || !mValues.isFloat())
    return;
  CAudioParamChangeContext context;
  const CAudioParamValueSet set =
      makeSet(group, 0, 1, true, changer ? changer : this, mValues.getLayout(), &value, &mValues.getItems());
  setValues(set, &lock, &context);
}

void CAudioParam::setString(uint32_t group, uint32_t element, const CString& text, const void* changer,
                            CAudioParamLock* outer, CAudioParamChangeContext* context)
{
  CAudioParamLock lock(this, outer);
  if (!mInfo || mInfo->getDataType() != kParamString)
    return;
  CAudioParamData items;
  const double id = double(items.addString(text));
  const CAudioParamValueSet set =
      makeSet(group, element, 1, false, changer ? changer : this, mInfo->getLayout(), &id, &items);
  setValues(set, &lock, context);
}

void CAudioParam::setRaw(uint32_t group, uint32_t element, CByteBuffer& bytes, const void* changer,
                         CAudioParamLock* outer, CAudioParamChangeContext* context)
{
  CAudioParamLock lock(this, outer);
  if (!mInfo || mInfo->getDataType() != kParamRaw)
    return;
  CAudioParamData items;
  const double id = double(items.addRaw(static_cast<CByteBuffer&&>(bytes)));
  const CAudioParamValueSet set =
      makeSet(group, element, 1, false, changer ? changer : this, mInfo->getLayout(), &id, &items);
  setValues(set, &lock, context);
}

CString CAudioParam::getString(int32_t group, int32_t element)
{
  if (!mInfo || mInfo->getDataType() != kParamString)
    return CString();
  return mValues.getItems().getString(paramItemId(readValue(mValues, group, element)));
}

void CAudioParam::resetGroup(int32_t g, CAudioParamLock* lock, CAudioParamChangeContext* context)
{
  int32_t count = 0;
  const double* values = nullptr;
  if (mDefaults.isInitialised() && g < mDefaults.getGroupCount() && mDefaults.getElementCount(g) > 0) {
    count = mDefaults.getElementCount(g);
    values = mDefaults.getGroupValues(g);
  }
  const CAudioParamValueSet set =
      makeSet(uint32_t(g), 0, count, true, this, mDefaults.getLayout(), values, &mDefaults.getItems());
  setValues(set, lock, context);
}

void CAudioParam::setFromElement(uint32_t group, uint32_t element, const CAudioParamStorage& source,
                                 const double* values, CAudioParamLock* lock, CAudioParamChangeContext* context)
{
  const CAudioParamValueSet set =
      makeSet(group, element, values ? 1 : 0, false, this, source.getLayout(), values, &source.getItems());
  setValues(set, lock, context);
}

void CAudioParam::reset(int32_t g, int32_t e, CAudioParamLock* outer, CAudioParamChangeContext* context,
                        bool useFirstDefault)
{
  CAudioParamLock lock(this, outer);
  if (!mInfo || g >= mValues.getGroupCount())
    return;
  if (g < 0) {
    const int32_t groups = mValues.getGroupCount() > mDefaults.getGroupCount() ? mValues.getGroupCount()
                                                                               : mDefaults.getGroupCount();
    for (int32_t i = 0; i < groups; ++i)
      resetGroup(i, &lock, context);
    return;
  }
  if (e == -1) {
    resetGroup(g, &lock, context);
    return;
  }
  if (e < 0)
    return;
  for (int32_t k = mValues.getElementCount(g); k < e; ++k)
    setFromElement(uint32_t(g), uint32_t(k), mValues, baseElement(mValues, k), &lock, context);
  const int32_t dg = useFirstDefault ? 0 : g;
  const int32_t de = useFirstDefault ? 0 : e;
  if (mDefaults.isInitialised() && dg < mDefaults.getGroupCount() && de < mDefaults.getElementCount(dg)) {
    const double* values = mDefaults.getGroupValues(dg) + int64_t(de) * mDefaults.getLayout().elementSize;
    setFromElement(uint32_t(g), uint32_t(e), mDefaults, values, &lock, context);
  } else {
    setFromElement(uint32_t(g), uint32_t(e), mValues, baseElement(mValues, de), &lock, context);
  }
}

void CAudioParam::setInfo(const CAudioParamInfo* info, CAudioParamLock* outer, CAudioParamChangeContext* context)
{
  CAudioParamLock lock(this, outer);
  if (mInfo && mInfo->getFullName().length() == info->getFullName().length() &&
      mInfo->getFullName() == info->getFullName() && mInfo->getLayout() == info->getLayout())
    return;
  mInfo = info;
  // The selector registry named by the description joins with the registries.
  CAudioParamChangeContext inner;
  inner.batch = context->batch;
  inner.applyNow = context->applyNow;
  const CAudioParamStorage& defaults = info->getDefaults();
  for (int32_t i = 0; i < defaults.getGroupCount(); ++i) {
    const CAudioParamValueSet set =
        makeSet(i == 0 ? CAudioParamValueSet::kWholeStorage : uint32_t(i), 0, defaults.getElementCount(i), true, this,
                info->getLayout(), defaults.getGroupValues(i), &defaults.getItems());
    setValues(set, &lock, &inner);
    mDefaults.applyValues(set);
  }
}

CAudioParamWatch* CAudioParam::addAudioWatch(const CAudioParamStorage** values, uint8_t* changed,
                                             uint32_t* groupMask, int32_t group, int32_t element)
{
  CAudioParamWatch* watch = mCollector->addWatch(this, changed, groupMask, group, element);
  *values = &mAudioValues;
  return watch;
}

void CAudioParam::removeAudioWatch(CAudioParamWatch* watch)
{
  mCollector->removeWatch(watch);
}

} // namespace zan
