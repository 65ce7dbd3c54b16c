/*
 * Turns the A/B, copy and reset commands into single interface-client messages for the registry
 * named by "param-registry", and keeps the stored default preset in step with that registry. init
 * loads the preset and subscribes to the registry. initChilds attaches the application-data
 * listener, whose updates come back as "default-preset-update" and reload, then resend, the
 * preset. onRegistryReady also sends it. Every command and send needs the listen id, which
 * detachListeners clears after unsubscribing.
 */
#include "Sources/UI/Presets/PluginControl.h"

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Presets/PresetManager.h"

namespace zan {

void CPluginControlDefPresetListener::onUpdate(const CUpdate*)
{
  // The update is only turned into a posted event; the reload happens later in the owner's
  // handler, not inside this callback.
  CAttrList parameters;
  getOwner()->postEventBridged(gEmptyString, CString("default-preset-update"), parameters);
}

// The listener is built with this object as its owner; it is attached to the item only in
// initChilds.
CPluginControl::CPluginControl() : mListener(this) {}

CPluginControl::~CPluginControl()
{
  // Detaching here also covers an object destroyed without detachListeners having run.
  mListener.detach();
}

CObject* CPluginControl::createObject()
{
  return createInPool<CPluginControl>();
}

void CPluginControl::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  CEventMap& events = record->events;
  events.bindPlain("on-ab", &controlPlainStub<CPluginControl, &CPluginControl::onAb>);
  events.bindPlain("on-copy", &controlPlainStub<CPluginControl, &CPluginControl::onCopy>);
  events.bindPlain("on-reset", &controlPlainStub<CPluginControl, &CPluginControl::onReset>);
  events.bindPlain("default-preset-update",
                   &controlPlainStub<CPluginControl, &CPluginControl::onDefaultPresetUpdate>);
}

CError* CPluginControl::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mInterfaceClient.init(this, gEmptyString, gEmptyString, nullptr, CString("interface-client"));
  mInterfaceClient.required = 1;
  // Cleared before loading so that a missing or unreadable item leaves no default to send.
  mDefaultPreset = CAudioPreset();
  mHasDefaultPreset = false;
  loadDefaultPreset();
  const CString& registry = getAttrString("param-registry");
  if (!registry.isEmpty())
    if (CParamInterfaceClient* c = client())
      c->listenRegistry(registry, this, mRegistryListenId);
  return nullptr;
}

CError* CPluginControl::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  // The notifier key is the address of this function-local static, so every instance follows the
  // item under the same key.
  static const CString kItem(CPresetManager::kDefaultPresetItem);
  mListener.setNotifier(gAppDataLocal, uint64_t(uintptr_t(&kItem)));
  return nullptr;
}

void CPluginControl::detachListeners()
{
  // The app-data listener goes first, so no further "default-preset-update" is posted while the
  // registry subscription ends.
  mListener.detach();
  if (mRegistryListenId != kNoListen)
    if (CParamInterfaceClient* c = client())
      c->unlistenRegistry(mRegistryListenId);
  mRegistryListenId = kNoListen;
  CObject::detachListeners();
}

void CPluginControl::onRegistryReady()
{
  sendDefaultPreset();
}

CError* CPluginControl::onAb()
{
  if (mRegistryListenId != kNoListen)
    if (CParamInterfaceClient* c = client())
      c->exchangeShadowPreset(mRegistryListenId);
  return nullptr;
}

CError* CPluginControl::onCopy()
{
  if (mRegistryListenId != kNoListen)
    if (CParamInterfaceClient* c = client())
      c->updateShadowPreset(mRegistryListenId);
  return nullptr;
}

CError* CPluginControl::onReset()
{
  if (mRegistryListenId != kNoListen)
    if (CParamInterfaceClient* c = client())
      c->activateDefaultPreset(mRegistryListenId);
  return nullptr;
}

CError* CPluginControl::onDefaultPresetUpdate()
{
  loadDefaultPreset();
  sendDefaultPreset();
  return nullptr;
}

void CPluginControl::loadDefaultPreset()
{
  // Without a local application-data store there is nothing to read, and the held preset stays.
  if (!gAppDataLocal)
    return;
  CByteBuffer data;
  gAppDataLocal->readData(CString(CPresetManager::kDefaultPresetItem), data, kAppDataPresetId, false);
  // An empty or absent item leaves both the held preset and mHasDefaultPreset as they were.
  if (data.size() == 0)
    return;
  CAudioPreset loaded;
  CMemoryReader reader(data.data(), int32_t(data.size()));
  if (CError* e = loaded.load(reader)) {
    // A damaged item is the preset manager's to report; the held preset stays.
    CError::destroy(e);
    return;
  }
  mDefaultPreset = loaded;
  mHasDefaultPreset = true;
}

void CPluginControl::sendDefaultPreset()
{
  // Nothing is sent before the registry subscription exists or before a preset has loaded;
  // onRegistryReady and each later item update send it again.
  if (mRegistryListenId == kNoListen || !mHasDefaultPreset)
    return;
  if (CParamInterfaceClient* c = client())
    c->setDefaultPreset(mRegistryListenId, mDefaultPreset);
}

} // namespace zan
