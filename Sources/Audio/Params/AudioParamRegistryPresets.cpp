// Presets and banks in and out of a registry, the default preset and the
// A/B shadow preset.

#include "Sources/Audio/Params/AudioParamRegistry.h"

#include "Sources/Audio/Params/AudioParamChangeList.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Audio/Params/AudioParamRegistryGuard.h"
#include "Sources/Audio/Params/AudioParamUndoData.h"
#include "Sources/Audio/Params/AudioRoutingInfoProvider.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Platform/RecursiveMutex.h"

namespace zan {

CAudioParamUndoData* CAudioParamRegistry::makeUndoData(const CString& label)
{
  return mUndo ? CAudioParamUndoData::create(label, false, -1) : nullptr;
}

void CAudioParamRegistry::submitUndoData(CAudioParamUndoData* undoData)
{
  if (!undoData)
    return;
  if (mUndo)
    mUndo->submitUndoData(undoData);
  else
    CAudioParamUndoData::destroy(undoData);
}

CString CAudioParamRegistry::makeActivateLabel(int32_t group)
{
  if (group < 0)
    return mPresetNaming + " activate";
  const CString groupName =
      mGroupNamesParam ? mGroupNamesParam->getString(0, group) : CString::fromInt(group + 1);
  return mPresetNaming + " activate (" + groupName + ")";
}

bool CAudioParamRegistry::isPresetCompatible(const CAudioPreset& preset)
{
  CString prefix, rest;
  splitNamePrefix(preset.getName(), prefix, rest);
  return prefix.length() == mId.length() && prefix == mId;
}

void CAudioParamRegistry::activatePresetData(const CAudioPreset& preset, CAudioParamUndoData* undoData,
                                             bool includePersistent, int32_t group)
{
  CAudioParamChangeContext context;
  context.undoData = undoData;
  printError(applyState(preset.getStates(), false, includePersistent, &context, group, -1, false));
  setPresetName(preset.getName(), false, true, true, this, undoData, group < 0 ? 0 : group);
}

void CAudioParamRegistry::activateFactoryPreset(int32_t index)
{
  if (!mMaster)
    return;
  CRegistryGuard guard(this);
  if (index < 0 || index >= mFactoryBank.getPresetCount())
    return;
  CAudioParamUndoData* undoData = makeUndoData("ROM preset activate");
  activatePresetData(mFactoryBank.getPreset(index), undoData, false, -1);
  submitUndoData(undoData);
}

CError* CAudioParamRegistry::activatePreset(CInputStream& stream, bool includePersistent, int32_t group)
{
  CAudioPreset preset;
  if (CError* e = preset.load(stream))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!isPresetCompatible(preset))
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioParamRegistry_activatePreset_IncompatiblePreset Incompatible preset.");
  CAudioParamUndoData* undoData = nullptr;
  {
    CRegistryGuard guard(this);
    // Every blob is read before anything changes: a bad one refuses the
    // whole preset instead of leaving it half applied.
    if (CError* e = checkState(preset.getStates(), includePersistent))
      return ZAN_ERROR_PASS(e, getFullName());
    undoData = makeUndoData(makeActivateLabel(group));
    activatePresetData(preset, undoData, includePersistent, group);
  }
  submitUndoData(undoData);
  return nullptr;
}

CError* CAudioParamRegistry::activateBank(CInputStream& stream, bool includePersistent)
{
  if (!mMaster)
    return nullptr;
  CAudioPresetBank bank;
  if (CError* e = bank.load(stream))
    return ZAN_ERROR_PASS(e, getFullName());
  CRegistryGuard guard(this);
  const int32_t m = bank.getPresetCount() < mSessionBank.getPresetCount() ? bank.getPresetCount()
                                                                           : mSessionBank.getPresetCount();
  for (int32_t i = 0; i < m; ++i)
    if (!isPresetCompatible(bank.getPreset(i)))
      return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioParamRegistry_activateBank_IncompatibleBank Incompatible bank.");
  for (int32_t i = 0; i < m; ++i)
    if (CError* e = checkState(bank.getPreset(i).getStates(), includePersistent))
      return ZAN_ERROR_PASS(e, getFullName());
  for (int32_t i = 0; i < m; ++i) {
    mSessionBank.getPreset(i) = bank.getPreset(i);
    mProgramHistories[i].reset();
  }
  if (mCurrentProgram < bank.getPresetCount()) {
    if (mUndo)
      mUndo->clearHistory();
    const CAudioPreset program(mSessionBank.getPreset(mCurrentProgram));
    activatePresetData(program, nullptr, includePersistent, -1);
  } else {
    notifyListeners(this);
  }
  return nullptr;
}

CError* CAudioParamRegistry::acquirePreset(bool factory, int32_t index, int32_t group, COutputStream& stream)
{
  auto indexError = [&]() {
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioParamRegistry_acquirePreset_PresetIndexError Invalid preset index %1 specified.",
                         CString::fromInt(index));
  };
  CError* e = nullptr;
  if (!mMaster) {
    CRegistryGuard guard(this);
    CAudioPreset preset;
    capturePreset(preset, group);
    e = preset.save(stream);
  } else if (factory) {
    if (index < 0 || index >= mFactoryBank.getPresetCount())
      return indexError();
    e = mFactoryBank.getPreset(index).save(stream);
  } else {
    CRegistryGuard guard(this);
    const int32_t i = index == -1 ? mCurrentProgram : index;
    if (i < 0 || i >= mSessionBank.getPresetCount())
      return indexError();
    if (i == mCurrentProgram)
      capturePreset(mSessionBank.getPreset(i), -1);
    e = mSessionBank.getPreset(i).save(stream);
  }
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CAudioParamRegistry::acquireBank(bool factory, COutputStream& stream)
{
  if (!mMaster)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioParamRegistry_acquireBank_NonMasterRegistry Acquiring bank in a non-master registry is an error.");
  CError* e = nullptr;
  if (factory) {
    e = mFactoryBank.save(stream);
  } else {
    CRegistryGuard guard(this);
    updateCurrentProgram(mSessionBank.getPreset(mCurrentProgram));
    e = mSessionBank.save(stream);
  }
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CAudioParamRegistry::updateCurrentProgram(CAudioPreset& preset)
{
  capturePreset(preset, -1); // the name stays: it is the current program's
  CMutexGuard list(&mListMutex);
  for (auto& node : mParams) {
    CAudioParamLock lock(node.value, nullptr);
    const CAudioParamInfo* info = node.value->getInfo();
    const CAudioPreset::CEntry* entry = preset.findEntry(node.key);
    if (!info || !info->isPersistent() || !entry)
      continue;
    for (int32_t i = 0; i < mSessionBank.getPresetCount(); ++i) {
      CAudioPreset& other = mSessionBank.getPreset(i);
      if (&other != &preset)
        other.findOrAddEntry(node.key)->value = entry->value;
    }
  }
}

void CAudioParamRegistry::setDefaultPreset(CInputStream& stream)
{
  if (!mMaster)
    return;
  CAudioPreset preset;
  if (CError* e = preset.load(stream)) {
    CError::destroy(e); // an unreadable default changes nothing
    return;
  }
  if (!isPresetCompatible(preset)) {
    // Stored as "default-preset", it would become program 0's name at the
    // next start and make every saved host state incompatible.
    const CString line = "Default preset '" + preset.getName() + "' does not belong to '" + mId + "'; ignored.";
    writeConsole(line.getNarrow().narrow(), true);
    return;
  }
  CRegistryGuard guard(this);
  CAudioParamChangeContext context;
  printError(applyState(preset.getStates(), true, false, &context, -1, -1, false));
}

void CAudioParamRegistry::activateDefaultPreset()
{
  if (!mMaster)
    return;
  CAudioParamUndoData* undoData = makeUndoData("Master reset");
  {
    mCollector->beginRegistryUpdate();
    CMutexGuard list(&mListMutex);
    bindPendingParams();
    CAudioParamChangeList* batch = CAudioParamChangeList::create();
    CAudioParamChangeContext context;
    context.undoData = undoData;
    context.batch = batch;
    for (auto& node : mParams) {
      CAudioParamLock lock(node.value, nullptr);
      const CAudioParamInfo* info = node.value->getInfo();
      if (info && info->isStorable())
        node.value->reset(-1, -1, &lock, &context, false);
    }
    if (mPresetNameParam)
      mPresetNameParam->reset(-1, -1, nullptr, &context, false);
    if (mRoutingProvider)
      mRoutingProvider->updateRoutingInfo(undoData, batch);
    mCollector->queueChangeList(&batch);
    if (batch)
      CAudioParamChangeList::destroy(batch);
  }
  mCollector->endUpdate(1);
  submitUndoData(undoData);
}

void CAudioParamRegistry::updateShadowPreset()
{
  CRegistryGuard guard(this);
  if (!mShadowPreset)
    mShadowPreset.create();
  capturePreset(*mShadowPreset, -1);
  if (mUndo)
    mUndo->copyHistory(mShadowHistory);
}

void CAudioParamRegistry::exchangeShadowPreset()
{
  CRegistryGuard guard(this);
  if (!mShadowPreset)
    updateShadowPreset();
  COwnedPtr<CAudioPreset> live;
  live.create();
  capturePreset(*live, -1);
  activatePresetData(*mShadowPreset, nullptr, false, -1);
  if (mUndo) {
    CAudioParamUndo::CHistorySlot current;
    mUndo->exchangeHistory(current, mShadowHistory);
    mShadowHistory.reset(current.release());
  }
  mShadowPreset.reset(live.release());
}

} // namespace zan
