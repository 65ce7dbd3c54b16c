/*
 * Shows the current session program's name in a read-out and lets the user step through or rename
 * programs, all through the interface client. init binds the client and the read-out, whose
 * "text-changed" reaches onTextChanged. initChilds subscribes to the registry named by
 * "param-registry", and the listen id it gets gates every later message. onRegistryNames keeps the
 * session list and index and refreshes the read-out; detachListeners drops the subscription before
 * the view's own listeners.
 */
#include "Sources/UI/Presets/InstancePresetSelector.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Presets/PresetManager.h"
#include "Sources/UI/Text/ReadOut.h"

namespace zan {

CObject* CInstancePresetSelector::createObject()
{
  return createInPool<CInstancePresetSelector>();
}

void CInstancePresetSelector::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  using C = CInstancePresetSelector;
  record->events.bindPlain("next-preset", &controlPlainStub<C, &C::onNextPreset>);
  record->events.bindPlain("prev-preset", &controlPlainStub<C, &C::onPrevPreset>);
  record->events.bindPlain("text-changed", &controlPlainStub<C, &C::onTextChanged>);
}

CError* CInstancePresetSelector::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mInterfaceClient.init(this, gEmptyString, gEmptyString, nullptr, CString("interface-client"));
  mInterfaceClient.required = 1;
  mReadout.init(this, gEmptyString, gEmptyString, nullptr, CString("preset-name-readout"));
  mReadout.required = 1;
  mReadout.listen(CString("text-changed"), CString("text-changed"));
  return nullptr;
}

CError* CInstancePresetSelector::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  // Without "param-registry" no listen id is set, so stepping and renaming do nothing.
  const CString& registry = getAttrString("param-registry");
  if (!registry.isEmpty())
    if (CParamInterfaceClient* c = mInterfaceClient.find())
      c->listenRegistry(registry, this, mRegistryListenId);
  return nullptr;
}

void CInstancePresetSelector::detachListeners()
{
  // Resetting the id afterwards makes a second detach send no unlisten.
  if (mRegistryListenId != kNoListen)
    if (CParamInterfaceClient* c = mInterfaceClient.find())
      c->unlistenRegistry(mRegistryListenId);
  mRegistryListenId = kNoListen;
  CView::detachListeners();
}

void CInstancePresetSelector::onRegistryNames(bool factory, const CString& registryId, const CStringArray& names,
                                              uint32_t currentIndex)
{
  // Factory lists also arrive here; returning leaves the session list, index and read-out
  // untouched by them.
  if (factory)
    return;
  mRegistryId = registryId;
  mProgramNames = names;
  mCurrentProgram = int32_t(currentIndex);
  // This callback has no caller to return an error to, so the error is printed and destroyed.
  if (CError* e = updateReadout())
    CError::printAndDestroy(e);
}

CError* CInstancePresetSelector::updateReadout()
{
  CString title;
  // An index outside the list (-1 before any names arrive, or past the end) leaves the title
  // empty.
  if (mCurrentProgram >= 0 && mCurrentProgram < mProgramNames.count())
    title = CPresetManager::titleOf(mProgramNames[mCurrentProgram]);
  CReadOut* readout = mReadout.find();
  if (!readout)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CInstancePresetSelector_updateReadout_NoReadout No read-out found.");
  if (CError* e = readout->setAttribute(CString("title"), title, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CInstancePresetSelector::step(int32_t delta)
{
  const int32_t count = mProgramNames.count();
  if (mRegistryListenId == kNoListen || count == 0)
    return;
  // Example: with 4 programs, next from 3 gives 0 and previous from 0 gives 3; from -1 (none known
  // yet) next gives 0 and previous wraps to 3.
  int32_t i = mCurrentProgram + delta;
  if (i < 0)
    i = count - 1;
  else if (i >= count)
    i = 0;
  // mCurrentProgram is not changed here; only onRegistryNames sets it.
  if (CParamInterfaceClient* c = mInterfaceClient.find())
    c->setCurrentProgram(mRegistryListenId, uint32_t(i));
}

CError* CInstancePresetSelector::onNextPreset()
{
  step(1);
  return nullptr;
}

CError* CInstancePresetSelector::onPrevPreset()
{
  step(-1);
  return nullptr;
}

CError* CInstancePresetSelector::onTextChanged()
{
  CReadOut* readout = mReadout.find();
  CParamInterfaceClient* c = mInterfaceClient.find();
  // Edits made before any program is known, or without a registry subscription, are dropped.
  if (!readout || !c || mRegistryListenId == kNoListen || mCurrentProgram < 0)
    return nullptr;
  // The read-out's current title is sent as the new name of the current program.
  c->renamePreset(mRegistryListenId, uint32_t(mCurrentProgram), readout->getAttrString("title"));
  return nullptr;
}

} // namespace zan
