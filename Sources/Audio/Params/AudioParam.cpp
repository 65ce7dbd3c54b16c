#include "Sources/Audio/Params/AudioParam.h"

#include "Sources/Audio/Params/AudioParamChangeList.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamFilter.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Audio/Params/AudioParamLookahead.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Audio/Params/AudioParamUndoData.h"
#include "Sources/Audio/Params/AudioParamDef.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Platform/HeldLocks.h"
#include "Sources/Platform/RecursiveMutex.h"

#include <cstdio>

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

int32_t baseElementCount(const CAudioParamStorage& storage)
{
  const int32_t size = storage.getLayout().elementSize;
  return size > 0 ? storage.getBaseValues().count() / size : 0;
}

// The two element-count messages of the 9999 selection; the reset's names
// the parameter inside the line too.
void printCountMismatch(bool reset, int32_t e, int32_t expected, const CString& name)
{
  char line[64];
  std::snprintf(line, sizeof line, reset ? "Unexpected Element %i (expected %i), param '" : "Unexpected LoadElement %i (expected %i).",
                int(e), int(expected));
  CString text(line);
  if (reset)
    text = text + name + "'.";
  if (!name.isEmpty())
    text = text + " // " + name;
  writeConsole(text.getNarrow().narrow(), true);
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
  // A filter source's run locks the filter's other parameters: the
  // collector's filter mutex comes first, so two sources changed on two
  // threads never wait for each other's. A source marked while this thread
  // was waiting for the mutex is seen once it has the mutex.
  filterGate = p->mFilterSource.load(std::memory_order_acquire);
  for (;;) {
    if (filterGate)
      p->mCollector->lockFilters();
    pthread_mutex_lock(&p->mMutex);
    if (filterGate || !p->mFilterSource.load(std::memory_order_acquire))
      break;
    pthread_mutex_unlock(&p->mMutex);
    filterGate = true;
  }
  CHeldLocks::taken();
}

void CAudioParamLock::unlock()
{
  if (outer || !param)
    return;
  CAudioParam* p = param;
  param = nullptr;
  pthread_mutex_unlock(&p->mMutex);
  CHeldLocks::released();
  if (filterGate)
    p->mCollector->unlockFilters();
  p->mCollector->endUpdate(0);
}

// ---------------------------------------------------------------------------
// Parameter

CAudioParam::CAudioParam()
{
  initRecursiveMutex(&mMutex, "parameter mutex");
  initRecursiveMutex(&mRegistryMutex, "parameter registry-list mutex");
}

CAudioParam::~CAudioParam()
{
  destroyMutex(&mRegistryMutex);
  destroyMutex(&mMutex);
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
  CAudioParamUndoData* undo =
      context->undoData && mInfo && (mInfo->isStorable() || mInfo->isPersistent()) ? context->undoData : nullptr;
  // The whole storage changes by groups: undo gives each group back.
  const bool whole = set.group == CAudioParamValueSet::kWholeStorage;
  int32_t groupsBefore = 0;
  if (undo) {
    if (whole)
      groupsBefore = undo->recordOldGroups(*mName, mValues);
    else
      undo->recordOld(*mName, int32_t(set.group), mValues, false);
  }
  mValues.applyValues(set);
  if (undo) {
    if (whole)
      undo->recordNewGroups(*mName, mValues, groupsBefore);
    else
      undo->recordNew(*mName, int32_t(set.group), mValues, false);
  }
  announce(set, &lock, context);
}

void CAudioParam::announce(const CAudioParamValueSet& set, CAudioParamLock* lock, CAudioParamChangeContext* context)
{
  // Whatever the audio side will need for these values is made before it
  // can see them.
  for (int32_t i = 0; i < mLookaheads.count(); ++i)
    mLookaheads[i]->onChange(this, lock, context);
  if (context->batch)
    context->batch->append(CAudioParamQueuedChange::create(this, set));
  else
    mCollector->queueAudioChange(this, set, context->applyNow);
  if (mSelector)
    mSelector->applySelection(set, context);

  CAudioParamUpdate update;
  update.sender = set.changer;
  update.key = uint64_t(uintptr_t(this));
  update.param = this;
  update.valueSet = &set;
  update.lock = lock;
  update.context = context;
  mCollector->notify(&update);

  for (int32_t i = 0; i < mFilters.count(); ++i)
    mFilters[i]->run(lock, set, context);
}

void CAudioParam::addFilter(CAudioParamFilter* filter, CAudioParamLock* lock)
{
  CAudioParamLock own(this, lock);
  mFilters.add(filter);
  if (!mInfo)
    return;
  CAudioParamChangeContext context;
  context.applyNow = true;
  const CAudioParamLayout& layout = mInfo->getLayout();
  const CAudioParamData* items = &mInfo->getDefaults().getItems();
  filter->run(&own,
              makeSet(CAudioParamValueSet::kWholeStorage, 0, baseElementCount(mValues), true, this, layout,
                      mValues.getBaseValues().data(), items),
              &context);
  for (int32_t g = 0; g < mValues.getGroupCount(); ++g)
    filter->run(&own,
                makeSet(uint32_t(g), 0, mValues.getElementCount(g), true, this, layout, mValues.getGroupValues(g),
                        items),
                &context);
}

void CAudioParam::removeFilter(CAudioParamFilter* filter, CAudioParamLock* lock)
{
  CAudioParamLock own(this, lock);
  mFilters.removeFirst(filter);
}

void CAudioParam::addLookahead(CAudioParamLookahead* lookahead, CAudioParamLock* lock)
{
  CAudioParamLock own(this, lock);
  mLookaheads.add(lookahead);
}

void CAudioParam::removeLookahead(CAudioParamLookahead* lookahead, CAudioParamLock* lock)
{
  CAudioParamLock own(this, lock);
  mLookaheads.removeFirst(lookahead);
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
    // The groups' audio-side copies go over as one batch: queued one by
    // one, each would search the queue the ones before it had grown.
    CAudioParamChangeContext batched = *context;
    if (!context->batch && !context->applyNow)
      batched.batch = CAudioParamChangeList::create();
    for (int32_t i = 0; i < groups; ++i)
      resetGroup(i, &lock, &batched);
    if (batched.batch != context->batch) {
      mCollector->queueChangeList(&batched.batch);
      if (batched.batch)
        CAudioParamChangeList::destroy(batched.batch);
    }
    return;
  }
  if (e == -1) {
    resetGroup(g, &lock, context);
    return;
  }
  if (e < 0)
    return;
  // The elements missing before e come from the base values in one widened
  // set: one growth of the group and one notification, however far e lies.
  if (mValues.getElementCount(g) < e)
    setFromElement(uint32_t(g), uint32_t(e), mValues, nullptr, &lock, context);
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
  mSelector = nullptr;
  if (!info->getRegistryName().isEmpty() && info->getElementSize() == 1 && info->getDataType() == kParamFloat)
    mSelector = dynamic_cast<CAudioParamRegistry*>(mCollector->findObject(info->getRegistryName()));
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

// ---------------------------------------------------------------------------
// State blobs

void CAudioParam::save(CByteBuffer& blob, CAudioParamLock* outer, int32_t group)
{
  CAudioParamLock lock(this, outer);
  CWriteSeqBuffer out;
  CError* e = out.writeString(mInfo ? mInfo->getFullName() : gEmptyString);
  if (!e)
    e = mValues.save(out, group);
  if (e) {
    CError::print(e);
    CError::destroy(e);
  }
  blob.setSize(out.getSize());
  if (out.getSize() > 0)
    out.copyTo(blob.data());
}

CError* CAudioParam::load(const CByteBuffer& blob, CAudioParamLock* outer, bool asDefaults,
                          CAudioParamChangeContext* context, int32_t g, int32_t e, bool t)
{
  CAudioParamLock lock(this, outer);
  // Read whole before anything changes.
  CAudioParamStorage record;
  if (CError* error = readBlob(blob, record))
    return ZAN_ERROR_PASS(error, getName());

  if (asDefaults) {
    mDefaults.copyGroupsFrom(record);
    return nullptr;
  }
  if (g < 0) {
    loadAllGroups(record, &lock, context);
    return nullptr;
  }
  if (record.getGroupCount() == 0 || record.getElementCount(0) == 0) {
    resetToBase(g, e, t, &lock, context);
    return nullptr;
  }
  CAudioParamValueSet set = makeSet(uint32_t(g), 0, 1, true, this, record.getLayout(), record.getGroupValues(0),
                                    &record.getItems());
  CArray<double> values;
  if (e == -1) {
    set.count = record.getElementCount(0);
  } else if (g != int32_t(CAudioParamValueSet::kWholeStorage)) {
    set.first = uint32_t(e);
    set.truncate = t;
  } else if (e >= 1) {
    if (!withBaseElements(e, record.getGroupValues(0), nullptr, record.items(), values, false))
      return nullptr;
    set.count = e + 1;
    set.values = values.data();
  }
  setValues(set, &lock, context);
  return nullptr;
}

CError* CAudioParam::readBlob(const CByteBuffer& blob, CAudioParamStorage& record)
{
  CMemoryReader reader(blob.data(), int32_t(blob.size()));
  CString blobName;
  if (CError* error = reader.readString(blobName))
    return ZAN_ERROR_PASS(error, getName());
  if (!mInfo)
    return ZAN_ERROR_NEW(getName(), "@zanstr_CAudioParam_load_Unbound Parameter has no description.");
  record.setLayout(mInfo->getLayout());
  if (CError* error = record.load(reader))
    return ZAN_ERROR_PASS(error, getName());
  record.clampValues(*mInfo);
  return nullptr;
}

CError* CAudioParam::checkBlob(const CByteBuffer& blob, CAudioParamLock* outer)
{
  CAudioParamLock lock(this, outer);
  CAudioParamStorage record;
  if (CError* error = readBlob(blob, record))
    return ZAN_ERROR_PASS(error, getName());
  return nullptr;
}

bool CAudioParam::withBaseElements(int32_t e, const double* last, const CAudioParamData* lastItems,
                                   CAudioParamData& items, CArray<double>& values, bool reset)
{
  const int32_t bases = baseElementCount(mValues);
  if (bases != e) {
    printCountMismatch(reset, e, bases, getName());
    return false;
  }
  const bool isFloat = mValues.isFloat();
  const int32_t per = isFloat ? mValues.getLayout().elementSize : 1;
  const CArray<double>& base = mValues.getBaseValues();
  for (int32_t i = 0; i < e * per; ++i)
    values.add(isFloat ? base[i] : double(items.copyItem(mValues.getItems(), paramItemId(base[i]))));
  for (int32_t j = 0; j < per; ++j)
    values.add(isFloat || !lastItems ? last[j] : double(items.copyItem(*lastItems, paramItemId(last[j]))));
  return true;
}

void CAudioParam::loadAllGroups(CAudioParamStorage& record, CAudioParamLock* lock, CAudioParamChangeContext* context)
{
  CAudioParamUndoData* undo = context->undoData;
  const int32_t o = mValues.getGroupCount();
  if (undo)
    undo->recordOldGroups(getName(), mValues);
  mValues.copyGroupsFrom(record);
  const int32_t n = mValues.getGroupCount();
  if (undo)
    undo->recordNewGroups(getName(), mValues, o);
  for (int32_t i = 0; i < n; ++i)
    announce(makeSet(uint32_t(i), 0, mValues.getElementCount(i), true, this, mValues.getLayout(),
                     mValues.getGroupValues(i), &mValues.getItems()),
             lock, context);
  for (int32_t i = n; i < o; ++i)
    announce(makeSet(uint32_t(i), 0, 0, true, this, mValues.getLayout(), nullptr, &mValues.getItems()), lock,
             context);
}

void CAudioParam::resetToBase(int32_t g, int32_t e, bool t, CAudioParamLock* outer, CAudioParamChangeContext* context)
{
  CAudioParamLock lock(this, outer);
  if (!mInfo)
    return;
  const CAudioParamLayout& layout = mValues.getLayout();
  const CArray<double>& base = mValues.getBaseValues();
  const int32_t bases = baseElementCount(mValues);
  const CAudioParamStorage& defaults = mInfo->getDefaults();
  const bool defaultsHaveGroup = defaults.isInitialised() && defaults.getGroupCount() > 0;
  if (g < 0) {
    const int32_t groups = mValues.getGroupCount() > 1 ? mValues.getGroupCount() : 1;
    for (int32_t i = 0; i < groups; ++i) {
      const CAudioParamValueSet set = makeSet(uint32_t(i), 0, i == 0 ? bases : 0, true, this, layout,
                                              i == 0 && bases > 0 ? base.data() : nullptr, &mValues.getItems());
      setValues(set, &lock, context);
    }
    return;
  }
  const bool whole = g == int32_t(CAudioParamValueSet::kWholeStorage);
  if (e == -1) {
    if (whole) {
      if (defaultsHaveGroup)
        setValues(makeSet(uint32_t(g), 0, defaults.getElementCount(0), true, this, defaults.getLayout(),
                          defaults.getGroupValues(0), &defaults.getItems()),
                  &lock, context);
      return;
    }
    setValues(makeSet(uint32_t(g), 0, g == 0 ? bases : 0, true, this, layout,
                      g == 0 && bases > 0 ? base.data() : nullptr, &mValues.getItems()),
              &lock, context);
    return;
  }
  if (!whole) {
    if (bases > 0)
      setValues(makeSet(uint32_t(g), uint32_t(e), 1, t, this, layout, base.data(), &mValues.getItems()), &lock,
                context);
    return;
  }
  if (!defaultsHaveGroup || defaults.getElementCount(0) < 1)
    return;
  if (e < 1) {
    setValues(makeSet(uint32_t(g), 0, 1, true, this, defaults.getLayout(), defaults.getGroupValues(0),
                      &defaults.getItems()),
              &lock, context);
    return;
  }
  const int32_t per = defaults.isFloat() ? defaults.getLayout().elementSize : 1;
  const double* last = defaults.getGroupValues(0) + (defaults.getElementCount(0) > e ? int64_t(e) * per : 0);
  CAudioParamData items;
  CArray<double> values;
  if (!withBaseElements(e, last, &defaults.getItems(), items, values, true))
    return;
  setValues(makeSet(uint32_t(g), 0, e + 1, true, this, layout, values.data(), &items), &lock, context);
}

bool CAudioParam::ensureInfo(const CStringArray& pairs, CAudioParamLock* outer, CAudioParamChangeContext* context)
{
  CAudioParamLock lock(this, outer);
  if (mInfo)
    return true;
  CObject* shared = CObject::getSharedObject();
  for (int32_t i = 0; shared && i + 1 < pairs.count(); i += 2) {
    const CString& instancePrefix = pairs[i];
    if (!getName().startsWith(instancePrefix))
      continue;
    const CString path = "shared::" + pairs[i + 1] + getName().substr(instancePrefix.length());
    if (auto* def = dynamic_cast<CAudioParamDef*>(shared->findObject(path))) {
      setInfo(&def->getInfo(), &lock, context);
      return true;
    }
  }
  return false;
}

void CAudioParam::addRegistry(CAudioParamRegistry* registry)
{
  CMutexGuard guard(&mRegistryMutex);
  for (CAudioParamRegistry* r : mRegistries)
    if (r == registry)
      return;
  mRegistries.add(registry);
}

void CAudioParam::removeRegistry(CAudioParamRegistry* registry)
{
  CMutexGuard guard(&mRegistryMutex);
  for (int32_t i = 0; i < mRegistries.count(); ++i)
    if (mRegistries[i] == registry) {
      mRegistries.removeAt(i);
      return;
    }
}

void CAudioParam::markPresetNameUser(CAudioParamLock*, int32_t g, CAudioParamUndoData* undoData)
{
  CMutexGuard guard(&mRegistryMutex);
  for (CAudioParamRegistry* registry : mRegistries) {
    CAudioParam* name = registry->getPresetNameParam();
    if (!name || !mInfo)
      continue;
    if (!mInfo->isStorable() && !(registry->isGlobalParamStorable() && mInfo->isGlobal()))
      continue;
    CAudioParamLock nameLock(name, nullptr);
    const CAudioParamInfo* nameInfo = name->getInfo();
    if (!nameInfo || nameInfo->getDataType() != kParamString || name->getString(g, 0) == "User")
      continue;
    CAudioParamData items;
    const double id = double(items.addString("User"));
    const CAudioParamValueSet set =
        makeSet(uint32_t(g), 0, 1, false, this, nameInfo->getLayout(), &id, &items);
    CAudioParamChangeContext context;
    context.undoData = undoData;
    name->setValues(set, &nameLock, &context);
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
