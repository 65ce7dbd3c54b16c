// Programs and program names of the master registry.

#include "Sources/Audio/Params/AudioParamRegistry.h"

#include "Sources/Audio/Params/AudioParamRegistryGuard.h"
#include "Sources/Audio/Params/AudioParamUndoData.h"
#include "Sources/Platform/RecursiveMutex.h"

namespace zan {

void CAudioParamRegistry::notifyListeners(const void* sender)
{
  CUpdate update;
  update.sender = sender;
  update.key = 0;
  notify(&update);
}

int32_t CAudioParamRegistry::getProgramCount()
{
  if (!mMaster)
    return 0;
  // The factory bank does not change after init.
  return mFactoryBank.getPresetCount() > 1 ? mFactoryBank.getPresetCount() : 1;
}

int32_t CAudioParamRegistry::getCurrentProgram()
{
  CRegistryGuard guard(this);
  return mCurrentProgram;
}

CString CAudioParamRegistry::getProgramName(int32_t index)
{
  CRegistryGuard guard(this);
  if (!mMaster || index < 0 || index >= mSessionBank.getPresetCount())
    return CString();
  return mSessionBank.getPreset(index).getName();
}

CString CAudioParamRegistry::getCurrentProgramName()
{
  CRegistryGuard guard(this);
  if (!mMaster)
    return CString();
  return mSessionBank.getPreset(mCurrentProgram).getName();
}

int32_t CAudioParamRegistry::getPresetNames(bool factory, CStringArray& names)
{
  names.clear();
  if (!mMaster)
    return -1;
  if (factory) {
    for (int32_t i = 0; i < mFactoryBank.getPresetCount(); ++i)
      names.add(mFactoryBank.getPreset(i).getName());
    return -1;
  }
  CRegistryGuard guard(this);
  for (int32_t i = 0; i < mSessionBank.getPresetCount(); ++i)
    names.add(mSessionBank.getPreset(i).getName());
  return mCurrentProgram;
}

void CAudioParamRegistry::setCurrentProgram(int32_t index, const void* sender)
{
  if (!mMaster)
    return;
  CRegistryGuard guard(this);
  if (index < 0 || index == mCurrentProgram || index >= mSessionBank.getPresetCount())
    return;
  capturePreset(mSessionBank.getPreset(mCurrentProgram), -1);
  if (mUndo)
    mUndo->exchangeHistory(mProgramHistories[mCurrentProgram], mProgramHistories[index]);
  mCurrentProgram = index;
  const CAudioPreset program(mSessionBank.getPreset(index));
  CAudioParamChangeContext context;
  printError(applyState(program.getStates(), false, false, &context, -1, -1, false));
  if (mPresetNameParam) {
    CString prefix, visible;
    splitNamePrefix(program.getName(), prefix, visible);
    CAudioParamChangeContext nameContext;
    mPresetNameParam->setString(0, 0, visible, sender, nullptr, &nameContext);
  }
  notifyListeners(sender);
}

void CAudioParamRegistry::setPresetName(const CString& fullName, bool withUndo, bool storeInProgram, bool setParameter,
                                        const void* sender, CAudioParamUndoData* undoData, int32_t group)
{
  if (mMaster && storeInProgram) {
    // A program switch stores the name it just set again: no change, and
    // telling the listeners would echo a host's own switch back to it.
    CAudioPreset& program = mSessionBank.getPreset(mCurrentProgram);
    if (program.getName() != fullName) {
      program.setName(fullName);
      notifyListeners(sender);
    }
  }
  if (!setParameter || !mPresetNameParam)
    return;
  CString prefix, visible;
  splitNamePrefix(fullName, prefix, visible);
  const uint32_t g = uint32_t(group < 0 ? 0 : group);
  if (!undoData && withUndo) {
    CAudioParamUndoData* own = makeUndoData("Program name change");
    CAudioParamChangeContext context;
    context.undoData = own;
    mPresetNameParam->setString(g, 0, visible, this, nullptr, &context);
    submitUndoData(own);
    return;
  }
  CAudioParamChangeContext context;
  context.undoData = undoData;
  mPresetNameParam->setString(g, 0, visible, this, nullptr, &context);
}

void CAudioParamRegistry::renamePreset(int32_t index, const CString& visibleName, const void* sender)
{
  if (!mMaster)
    return;
  CRegistryGuard guard(this);
  const CString fullName = mId + ":" + visibleName;
  if (index == mCurrentProgram) {
    setPresetName(fullName, true, true, true, sender, nullptr, 0);
  } else if (index >= 0 && index < mSessionBank.getPresetCount()) {
    mSessionBank.getPreset(index).setName(fullName);
    notifyListeners(sender);
  }
}

void CAudioParamRegistry::storePendingName()
{
  CString name;
  {
    CMutexGuard names(&mNameMutex);
    if (!mNamePending)
      return;
    name = mPendingName;
    mNamePending = false;
  }
  setPresetName(name, false, true, false, this, nullptr, 0);
}

bool CAudioParamRegistry::hasPendingName()
{
  CMutexGuard names(&mNameMutex);
  return mNamePending;
}

void CAudioParamRegistryNameListener::onUpdate(const CUpdate* update)
{
  CAudioParamRegistry* registry = getOwner();
  const auto* u = static_cast<const CAudioParamUpdate*>(update);
  if (u->sender == registry)
    return;
  if (u->valueSet->group != 0)
    return;
  const CString name = registry->mId + ":" + u->param->getString(0, 0);
  {
    CMutexGuard names(&registry->mNameMutex);
    registry->mPendingName = name;
    registry->mNamePending = true;
  }
  // This runs under the parameter's lock: waiting for the registry mutex
  // here could close a cycle with a registry operation that waits for the
  // parameter. Parked first, so a holder that lets go afterwards sees it.
  CAudioParamRegistry::CRegistryGuard::releaseParked(registry);
}

} // namespace zan
