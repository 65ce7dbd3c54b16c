#include "Sources/Audio/Params/AudioParamRegistry.h"

#include "Sources/Audio/Params/AudioParamChangeList.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Audio/Params/AudioParamRegistryGuard.h"
#include "Sources/Audio/Params/AudioRoutingInfoProvider.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Platform/RecursiveMutex.h"

#include <climits>

namespace zan {

namespace {

// The change list an operation collects itself when its caller gave none,
// handed to the collector in one piece however the operation ends.
class COwnBatch
{
public:
  COwnBatch(CAudioParamCollector* collector, CAudioParamChangeContext& context) : mCollector(collector)
  {
    if (!context.batch && !context.applyNow) {
      mList = CAudioParamChangeList::create();
      context.batch = mList;
    }
  }
  ~COwnBatch() { hand(); }
  void hand()
  {
    if (!mList)
      return;
    mCollector->queueChangeList(&mList);
    if (mList)
      CAudioParamChangeList::destroy(mList);
    mList = nullptr;
  }

private:
  CAudioParamCollector* mCollector;
  CAudioParamChangeList* mList = nullptr;
};

// A registry-level update of the collector: raised before the registry's
// mutexes, lowered after them (the destructors run in reverse order).
class CRegistryUpdate
{
public:
  explicit CRegistryUpdate(CAudioParamCollector* collector) : mCollector(collector)
  {
    mCollector->beginRegistryUpdate();
  }
  ~CRegistryUpdate() { mCollector->endUpdate(1); }
  CRegistryUpdate(const CRegistryUpdate&) = delete;
  CRegistryUpdate& operator=(const CRegistryUpdate&) = delete;

private:
  CAudioParamCollector* mCollector;
};

} // namespace

CAudioParamRegistry::CAudioParamRegistry() : CUpdateNotifier("registry notifier mutex"), mNameListener(this)
{
  initRecursiveMutex(&mMutex, "registry mutex");
  initRecursiveMutex(&mListMutex, "registry list mutex");
  initRecursiveMutex(&mPendingMutex, "registry pending-load mutex");
  initRecursiveMutex(&mNameMutex, "registry preset-name mutex");
}

CAudioParamRegistry::~CAudioParamRegistry()
{
  retire();
  mNameListener.detach();
  mProgramHistories.clear();
  mShadowHistory.reset();
  mShadowPreset.reset();
  mStoredBank.reset();
  mPending.clear();
  mParams.clear();
  destroyMutex(&mNameMutex);
  destroyMutex(&mPendingMutex);
  destroyMutex(&mListMutex);
  destroyMutex(&mMutex);
}

CObject* CAudioParamRegistry::createObject()
{
  return createZeroedInPool<CAudioParamRegistry>();
}

void CAudioParamRegistry::printError(CError* error)
{
  if (!error)
    return;
  CError::print(error);
  CError::destroy(error);
}

// ---------------------------------------------------------------------------
// Initialisation

CError* CAudioParamRegistry::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mPrefix = getAttrString("hierarchy") + ".";
  const CString& remap = getAttrString("def-name-remap");
  mRemaps.clear();
  if (!remap.isEmpty()) {
    CStringArray pieces;
    remap.split(pieces, ' ', true, true);
    for (int32_t i = 0; i < pieces.count(); ++i) {
      CStringArray parts;
      pieces[i].split(parts, '=', false, true);
      if (parts.count() != 2) {
        mRemaps.clear();
        return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioParamRegistry_init_InvalidRemap Invalid remapping string '%1' defined.",
                             remap);
      }
      mRemaps.add(parts[0]);
      mRemaps.add(parts[1]);
    }
  }
  mMaster = getAttrBool("is-master");
  mEnumerated = getAttrBool("is-enumerated");
  mElementEnum = getAttrBool("is-element-enum");
  mGlobalStorable = getAttrBool("is-global-param-storable");
  mId = getAttrString("id");
  mDefaultPresetLoaded = false;
  if (CError* e = findObjectByAttr(mCollector, "param-collector", true))
    return ZAN_ERROR_PASS(e, getFullName());
  mPresetNaming = getAttrString("preset-naming");

  CMutexGuard guard(&mMutex);
  mCurrentProgram = 0;
  mUndo = dynamic_cast<CAudioParamUndo*>(findObject(getAttrString("param-undo")));
  const CString& presetName = getAttrString("preset-name-param");
  mPresetNameParam = presetName.isEmpty() ? nullptr : mCollector->findParam(presetName);
  const CString& groupNames = getAttrString("group-names-param");
  mGroupNamesParam = groupNames.isEmpty() ? nullptr : mCollector->findParam(groupNames);

  if (mMaster) {
    mFactoryBank.presets().clear();
    mSessionBank.presets().clear();
    const CString& file = getAttrString("file");
    if (!file.isEmpty()) {
      // Kept only when read whole: a bank that fails half-way would leave
      // a few presets where the failure rule promises the one default.
      CAudioPresetBank loaded;
      if (CError* e = loaded.loadFromResource(file))
        CError::destroy(e); // a missing or broken factory bank is not reported
      else
        CAudioPresetBank::copyPresets(mFactoryBank.presets(), loaded);
    }
    CAudioPresetBank::copyPresets(mSessionBank.presets(), mFactoryBank);
    mFactoryBank.setName("Factory ROM");
    mSessionBank.setName("Session Bank");
    if (mSessionBank.getPresetCount() == 0)
      mSessionBank.addPreset()->setName(mId + ":Default");
    mProgramHistories.clear();
    for (int32_t i = 0; i < mSessionBank.getPresetCount(); ++i)
      mProgramHistories.addNew();
    if (gAppDataLocal) {
      CByteBuffer data;
      gAppDataLocal->readData("default-preset", data, kAppDataPresetId, false);
      if (data.size() > 0) {
        CAudioPreset preset;
        CMemoryReader reader(data.data(), int32_t(data.size()));
        if (CError* e = preset.load(reader)) {
          CError::destroy(e); // program 0 stays as the factory gave it
        } else if (isPresetCompatible(preset)) {
          // A foreign name here would make every later host state fail
          // the compatibility test.
          mSessionBank.getPreset(0) = preset;
          mDefaultPresetLoaded = true;
        }
      }
    }
  } else if (mEnumerated) {
    const CString& storeName = getAttrString("store-name");
    if (!storeName.isEmpty()) {
      const bool global = storeName.startsWith("/");
      CAppData* store = global ? static_cast<CAppData*>(gAppDataGlobal) : static_cast<CAppData*>(gAppDataLocal);
      CByteBuffer data;
      if (store)
        store->readData(global ? storeName.substr(1) : storeName, data, kAppDataListId, false);
      if (data.size() > 0) {
        CMemoryReader reader(data.data(), int32_t(data.size()));
        uint32_t count = 0;
        if (CError* e = reader.readValue(count))
          return ZAN_ERROR_PASS(e, getFullName());
        if (count > 0) {
          mStoredBank.create();
          if (CError* e = mStoredBank->load(reader))
            return ZAN_ERROR_PASS(e, getFullName());
        }
      }
    }
  }
  return nullptr;
}

CError* CAudioParamRegistry::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  if (mPresetNameParam)
    mNameListener.setNotifier(mCollector, uint64_t(uintptr_t(mPresetNameParam)));
  if (!mInCollector) {
    mCollector->addRegistry(this);
    mInCollector = true;
  }
  return nullptr;
}

void CAudioParamRegistry::detachListeners()
{
  {
    CMutexGuard list(&mListMutex);
    bindPendingParams();
    if (mPresetNameParam && !mEnumerated && !mMaster)
      for (auto& node : mParams)
        if (node.value != mPresetNameParam)
          node.value->removeRegistry(this);
  }
  mNameListener.detach();
  if (mInCollector) {
    mCollector->removeRegistry(this);
    mInCollector = false;
  }
  CObject::detachListeners();
}

// ---------------------------------------------------------------------------
// Binding

bool CAudioParamRegistry::bindParam(const CString& slotName, CAudioParam* param)
{
  if (slotName.length() <= mPrefix.length() || !slotName.startsWith(mPrefix))
    return false;
  {
    CMutexGuard pending(&mPendingMutex);
    mPending.addNew(param, slotName);
  }
  if (mPresetNameParam && !mMaster && !mEnumerated && param != mPresetNameParam)
    param->addRegistry(this);
  return true;
}

void CAudioParamRegistry::bindPendingParams()
{
  COwnedArray<CPendingBinding> taken;
  {
    CMutexGuard pending(&mPendingMutex);
    if (mPending.count() == 0)
      return;
    for (int32_t i = 0; i < mPending.count(); ++i)
      taken.addNew(mPending[i]);
    mPending.clear();
  }
  CMutexGuard list(&mListMutex);
  for (int32_t i = taken.count() - 1; i >= 0; --i)
    mParams.findOrAdd(taken[i].slotName.substr(mPrefix.length()))->value = taken[i].param;
}

void CAudioParamRegistry::applyInitialProgram()
{
  if (!mMaster)
    return;
  CRegistryGuard guard(this);
  CAudioPreset program(mSessionBank.getPreset(0));
  CAudioParamChangeContext live;
  printError(applyState(program.getStates(), false, true, &live, -1, -1, false));
  CAudioParamChangeContext defaults;
  printError(applyState(program.getStates(), true, false, &defaults, -1, -1, false));
  if (!mDefaultPresetLoaded) {
    CAudioParam* instanceName = mCollector->findParam("plugin.modMain.instance-name");
    CAudioParamChangeContext context;
    instanceName->reset(0, 0, nullptr, &context, false);
  }
}

// ---------------------------------------------------------------------------
// States

bool CAudioParamRegistry::isStored(const CAudioParam* param, bool includePersistent) const
{
  const CAudioParamInfo* info = param->getInfo();
  if (!info)
    return false;
  if (info->isPersistent() && !includePersistent)
    return false;
  return info->isStorable() || info->isPersistent() || (mGlobalStorable && info->isGlobal());
}

CAudioParam* CAudioParamRegistry::findOrMakeParam(const CString& key)
{
  if (auto* node = mParams.find(key))
    return node->value;
  mCollector->findParam(mPrefix + key);
  bindPendingParams();
  auto* node = mParams.find(key);
  return node ? node->value : nullptr;
}

CError* CAudioParamRegistry::applyState(const CStateMap& states, bool asDefaults, bool includePersistent,
                                        CAudioParamChangeContext* context, int32_t group, int32_t element,
                                        bool lastElement)
{
  CRegistryUpdate update(mCollector);
  CMutexGuard list(&mListMutex);
  bindPendingParams();
  CAudioParamChangeContext local = *context;
  // Declared after the guards so the changes reach the audio side before
  // the mutex opens and the counter drops, on failure too.
  COwnBatch batch(mCollector, local);

  CMap<uintptr_t, CAudioParam*> rest;
  if (!asDefaults)
    for (auto& node : mParams)
      rest.findOrAdd(uintptr_t(node.value))->value = node.value;

  for (auto& entry : states) {
    CAudioParam* param = findOrMakeParam(entry.key);
    if (!param)
      continue;
    if (!asDefaults)
      rest.removeKey(uintptr_t(param));
    CAudioParamLock lock(param, nullptr);
    param->ensureInfo(mRemaps, &lock, &local);
    if (!isStored(param, includePersistent))
      continue;
    if (CError* e = param->load(entry.value, &lock, asDefaults, &local, group, element, lastElement)) {
      bindPendingParams();
      return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  if (!asDefaults) {
    for (auto& node : rest) {
      CAudioParamLock lock(node.value, nullptr);
      if (isStored(node.value, includePersistent))
        node.value->reset(group, element, &lock, &local, false);
    }
    if (mRoutingProvider)
      mRoutingProvider->updateRoutingInfo(local.undoData, local.batch);
  }
  batch.hand();
  bindPendingParams();
  return nullptr;
}

CError* CAudioParamRegistry::checkState(const CStateMap& states, bool includePersistent)
{
  CMutexGuard list(&mListMutex);
  bindPendingParams();
  for (auto& entry : states) {
    CAudioParam* param = findOrMakeParam(entry.key);
    if (!param)
      continue;
    CAudioParamLock lock(param, nullptr);
    CAudioParamChangeContext context;
    context.applyNow = true; // binding a description reaches no block yet
    param->ensureInfo(mRemaps, &lock, &context);
    if (!isStored(param, includePersistent))
      continue;
    if (CError* e = param->checkBlob(entry.value, &lock))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

void CAudioParamRegistry::capturePreset(CAudioPreset& preset, int32_t group)
{
  preset.clear();
  if (mMaster) {
    CRegistryGuard guard(this);
    preset.setName(mSessionBank.getPreset(mCurrentProgram).getName());
  } else if (mPresetNameParam) {
    preset.setName(mId + ":" + mPresetNameParam->getString(group < 0 ? 0 : group, 0));
  } else {
    preset.setName(mId + ":");
  }
  CMutexGuard list(&mListMutex);
  bindPendingParams();
  for (auto& node : mParams) {
    CAudioParam* param = node.value;
    CAudioParamLock lock(param, nullptr);
    if (!isStored(param, true))
      continue;
    const CAudioParamStorage& values = param->getValues();
    if (group >= 0 && !(values.isInitialised() && group < values.getGroupCount() && values.getElementCount(group) > 0))
      continue;
    param->save(preset.findOrAddEntry(node.key)->value, &lock, group);
  }
}

void CAudioParamRegistry::resetParams(CAudioParamChangeContext* context, int32_t group, int32_t element, bool)
{
  CRegistryUpdate update(mCollector);
  CMutexGuard list(&mListMutex);
  bindPendingParams();
  CAudioParamChangeContext local = *context;
  COwnBatch batch(mCollector, local);
  for (auto& node : mParams) {
    CAudioParamLock lock(node.value, nullptr);
    if (isStored(node.value, false))
      node.value->reset(group, element, &lock, &local, false);
  }
  batch.hand();
  bindPendingParams();
}

void CAudioParamRegistry::applySelection(const CAudioParamValueSet& set, CAudioParamChangeContext* context)
{
  if (!mStoredBank)
    return;
  // A selection records no undo.
  CAudioParamChangeContext local;
  local.batch = context->batch;
  local.applyNow = context->applyNow;
  const int32_t count = mStoredBank->getPresetCount();
  auto indexOf = [](double value) {
    const int64_t i = roundHalfAwayToInt64(value);
    return i < INT32_MIN || i > INT32_MAX ? int32_t(-1) : int32_t(i);
  };
  auto choose = [&](int32_t index, int32_t element, bool last) {
    if (index >= 0 && index < count) {
      const CAudioPreset preset(mStoredBank->getPreset(index));
      printError(applyState(preset.getStates(), false, false, &local, int32_t(set.group), element, last));
    } else {
      resetParams(&local, int32_t(set.group), element, last);
    }
  };
  if (!mElementEnum) {
    if (set.first > 0)
      return;
    choose(set.count == 0 || !set.values ? -1 : indexOf(set.values[0]), -1, false);
    return;
  }
  if (!set.truncate || set.first != 0 || set.count != 0) {
    for (int32_t i = 0; i < set.count; ++i)
      choose(indexOf(set.values[i]), int32_t(set.first) + i, set.truncate && i == set.count - 1);
    return;
  }
  resetParams(&local, int32_t(set.group), -1, false);
}

bool CAudioParamRegistry::isRoutingStateUsed(const CByteBuffer& blob, bool identity)
{
  CMemoryReader reader(blob.data(), int32_t(blob.size()));
  CString name;
  uint32_t header[3] = {};
  CError* e = reader.readString(name);
  for (uint32_t& field : header)
    if (!e)
      e = reader.readValue(field);
  if (e) {
    CError::destroy(e); // unreadable: not in use
    return false;
  }
  CAudioParamLayout layout;
  layout.elementSize = int32_t(header[1]);
  layout.dataType = header[2];
  if (layout.dataType != kParamFloat || layout.elementSize < 1)
    return false;
  CMemoryReader record(blob.data(), int32_t(blob.size()));
  CAudioParamStorage storage;
  storage.setLayout(layout);
  e = record.readString(name);
  if (!e)
    e = storage.load(record);
  if (e) {
    CError::destroy(e);
    return false;
  }
  if (storage.getGroupCount() < 1 || storage.getElementCount(0) < 1)
    return false;
  const double* values = storage.getGroupValues(0);
  for (int32_t i = 0; i < storage.getElementCount(0); ++i) {
    const int64_t v = roundHalfAwayToInt64(values[int64_t(i) * layout.elementSize]);
    if (v != (identity ? i : 0))
      return true;
  }
  return false;
}

bool CAudioParamRegistry::checkPresetRouting(const CStateMap& states, bool midSideAllowed, bool sidechainAllowed)
{
  auto used = [&](const char* key, bool identity) {
    const auto* node = states.find(key);
    return node && isRoutingStateUsed(node->value, identity);
  };
  const bool midSideClear = !used("ms-pairs", false);
  const bool sidechain = used("sidechain", true) || used("sidechain-mute", false);
  return (midSideClear || midSideAllowed) && (!sidechain || sidechainAllowed);
}

} // namespace zan
