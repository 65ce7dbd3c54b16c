#include "Sources/UI/Logic/UIParamUndoGroup.h"

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/UIParam.h"

namespace zan {

namespace {

bool containsText(const CStringArray& texts, const CString& text)
{
  for (int32_t i = 0; i < texts.count(); ++i)
    if (texts[i] == text)
      return true;
  return false;
}

} // namespace

void CUIParamUndoGroup::init(CAudioInterfaceClient* client)
{
  mClient = client;
  open(false);
}

int32_t CUIParamUndoGroup::open(bool mergeable)
{
  if (!mClient)
    return -1;
  mUndoId = int32_t(mClient->createUndoData(CString(), mergeable ? 1 : 0, CParamInterfaceClient::kNone));
  return mUndoId;
}

void CUIParamUndoGroup::addParam(CUIParam* param)
{
  if (!mClient || !param || !param->getBridge() || mParams.indexOf(param) >= 0)
    return;
  mParams.add(param);
  if (!param->getBridge()->isSingleGroup())
    mSingleGroupOnly = 0;
  param->getBridge()->setUndoId(mUndoId);
}

void CUIParamUndoGroup::submit(const CString& defaultName)
{
  submitWith(defaultName, false);
}

void CUIParamUndoGroup::submitAndReopen()
{
  submitWith(CString(), true);
}

void CUIParamUndoGroup::submitWith(const CString& defaultName, bool mergeableNext)
{
  if (!mClient)
    return;
  mChangedNames.clear();
  if (mUndoId != -1) {
    // An edit sends every component it holds (a band's whole point), so the
    // title names the parameters whose values changed; only when every send
    // repeated the values already held does it name the senders.
    collectChangedNames(true);
    if (mChangedNames.isEmpty())
      collectChangedNames(false);
    finish(defaultName);
    mUndoId = -1;
  }
  detachParams();
  open(mergeableNext);
}

void CUIParamUndoGroup::collectChangedNames(bool valuesOnly)
{
  for (CUIParam* param : mParams) {
    CParamBridge* bridge = param->getBridge();
    if (!bridge || !bridge->getInfo() || !(valuesOnly ? bridge->isValueChanged() : bridge->isChanged()))
      continue;
    CStringArray& names = mChangedNames.findOrAdd(mClient->getGroupName(param->getGroup()))->value;
    const CString& name = bridge->getInfo()->getVisualName();
    if (!containsText(names, name))
      names.add(name);
  }
}

void CUIParamUndoGroup::reset()
{
  if (!mClient)
    return;
  mChangedNames.clear();
  if (mUndoId != -1) {
    finish(CString());
    mUndoId = -1;
  }
  detachParams();
  open(false);
}

void CUIParamUndoGroup::detachParams()
{
  for (CUIParam* param : mParams)
    if (CParamBridge* bridge = param->getBridge())
      bridge->setUndoId(-1);
  mParams.clear();
  mSingleGroupOnly = 1;
}

void CUIParamUndoGroup::finish(const CString& defaultName)
{
  if (mChangedNames.isEmpty())
    mClient->removeUndoData(uint32_t(mUndoId));
  else
    mClient->submitUndoData(uint32_t(mUndoId), buildName(defaultName));
}

CString CUIParamUndoGroup::buildName(const CString& defaultName) const
{
  CString title = defaultName;
  const auto* first = mChangedNames.first();
  if (first && first->value.count() >= 1 && (defaultName.isEmpty() || first->value.count() == 1)) {
    title = first->value[0];
    title.append(" change");
  }
  if (!mSingleGroupOnly)
    for (const auto& group : mChangedNames) {
      title.append(" (");
      title.append(group.key);
      title.append(")");
    }
  return title;
}

} // namespace zan
