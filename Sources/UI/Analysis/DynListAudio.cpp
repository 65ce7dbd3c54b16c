/*
 * Keeps a table of UI parameters declared by key and attaches each registered parameter to the
 * declared entry with its name. initChilds fails when a required entry never got one. Activation
 * changes recompute whether every tracked entry is active, and the list is notified only when that
 * flag flips; value changes always notify.
 */
#include "Sources/UI/Analysis/DynListAudio.h"

#include "Sources/UI/Logic/UIParam.h"

namespace zan {

CError* CDynListAudio::initChilds()
{
  if (CError* e = CDynListObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  for (const auto& entry : mDeclaredParams)
    if (entry.value.required && !entry.value.param)
      return ZAN_ERROR_NEW(getFullName(),
                           "@zanstr_CDynListAudio_initChilds_NoParam Required UI parameter '%1' is not attached.",
                           entry.value.name);
  return nullptr;
}

void CDynListAudio::declareParam(int32_t key, const CString& name, bool tracked, bool required)
{
  CDeclaredParam& entry = mDeclaredParams.findOrAdd(key)->value;
  // Redeclaring a key starts from a fresh entry, dropping any parameter or activity it held
  // before.
  entry = CDeclaredParam();
  entry.name = name;
  entry.tracked = tracked;
  entry.required = required;
}

const CDynListAudio::CDeclaredParam* CDynListAudio::findDeclared(int32_t key) const
{
  const auto* node = mDeclaredParams.find(key);
  return node ? &node->value : nullptr;
}

void CDynListAudio::performRegisterUIParam(CUIParam* param)
{
  const CString name = param->getName();
  // The first entry found with this name takes the parameter; a name no entry declares is ignored.
  for (auto& entry : mDeclaredParams)
    if (entry.value.name == name) {
      entry.value.param = param;
      return;
    }
}

CError* CDynListAudio::updateActivity(CUIParam* param, bool active)
{
  const bool wasAllActive = mAllActive;
  // Only tracked entries decide the flag; untracked ones may stay inactive.
  bool allActive = true;
  for (auto& entry : mDeclaredParams) {
    if (entry.value.param == param)
      entry.value.active = active;
    if (entry.value.tracked && !entry.value.active)
      allActive = false;
  }
  mAllActive = allActive;
  // Notifies only on a flip, e.g. when the last inactive tracked parameter activates.
  if (mAllActive != wasAllActive)
    if (CError* e = notifyListUpdated())
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CDynListAudio::onUIParamActivate(CUIParam* param)
{
  CError::printAndDestroy(updateActivity(param, true));
}

void CDynListAudio::onUIParamDeactivate(CUIParam* param)
{
  CError::printAndDestroy(updateActivity(param, false));
}

CError* CDynListAudio::onUIParamChange(CUIParam*, int32_t, int32_t)
{
  // Every value change notifies, whichever parameter changed.
  if (CError* e = notifyListUpdated())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
