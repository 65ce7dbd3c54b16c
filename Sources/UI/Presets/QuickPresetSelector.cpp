/*
 * A button whose popup lists the presets of the first bank of two data stores, the shared one and
 * then the user one. It shows a title read from a registered UI parameter, and sends the chosen
 * preset to the registry through the interface client. It also opens preset files and saves the
 * registry's current state to a file. init registers the title parameter and listens for the
 * dialog results. initChilds then joins the registry, attaches both stores and builds the lists,
 * and detachListeners undoes both. A file save is a request kept in mPendingSaves until
 * onPresetData answers it under the same id.
 */
#include "Sources/UI/Presets/QuickPresetSelector.h"

#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Presets/FileDialog.h"
#include "Sources/UI/Presets/PresetFiles.h"
#include "Sources/UI/Presets/PresetManager.h"
#include "Sources/UI/Views/ViewConsoleLine.h"

namespace zan {

// Item text placed between the shared and the user presets. It takes one list index, which
// getListItemParams skips.
const char* const CQuickPresetSelector::kSeparator = "[IMG=is.button#HR:Action]";

namespace {

const char* const kPresetList = "preset-list";
const char* const kUserPresetList = "preset-list-user";

void setListPosition(CAttrList& parameters, const char* list, int32_t index)
{
  parameters.findOrInsert("selected-list")->value.setString(CString(list));
  parameters.findOrInsert("selected-index")->value.setInt(index);
}

// names := the titles of the presets of the store's first bank.
void firstBankTitles(const CPresetBankStore& store, CStringArray& names)
{
  names.clear();
  if (store.getBanks().count() == 0)
    return;
  const CAudioPresetBank& bank = store.getBanks()[0];
  for (int32_t i = 0; i < bank.getPresetCount(); ++i)
    names.add(CPresetManager::titleOf(bank.getPreset(i).getName()));
}

} // namespace

// Both store listeners are bound to this selector and are detached again in the destructor and in
// detachListeners.
CQuickPresetSelector::CQuickPresetSelector() : mPresetsListener(this), mUserPresetsListener(this) {}

CQuickPresetSelector::~CQuickPresetSelector()
{
  mPresetsListener.detach();
  mUserPresetsListener.detach();
}

CObject* CQuickPresetSelector::createObject()
{
  return createInPool<CQuickPresetSelector>();
}

void CQuickPresetSelector::initObjectClass(CObjectClass* record)
{
  CButton::initObjectClass(record);
  using C = CQuickPresetSelector;
  // Changing either attribute rebuilds the title.
  record->attrHandlers.bind("forced-title", &controlAttrStub<C, &C::attrForcedTitle>);
  record->attrHandlers.bind("forced-title-filter", &controlAttrStub<C, &C::attrForcedTitleFilter>);
  CEventMap& events = record->events;
  CFileDialog::bindStartFailure(events);
  events.bindPlain("load-preset", &controlPlainStub<C, &C::onLoadPreset>);
  // The perform events are raised on this object by the listenObject calls in init, when the
  // dialog reports its on-load-preset or on-save-preset result.
  events.bindWithParams("perform-load-preset", &controlParamStub<C, &C::onPerformLoadPreset>);
  events.bindWithParams("perform-save-preset", &controlParamStub<C, &C::onPerformSavePreset>);
  events.bindPlain("save-preset", &controlPlainStub<C, &C::onSavePreset>);
  events.bindPlain("shared-banks-update", &controlPlainStub<C, &C::onSharedBanksUpdate>);
}

CError* CQuickPresetSelector::init()
{
  if (CError* e = CButton::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mInterfaceClient.init(this, gEmptyString, gEmptyString, nullptr, CString("interface-client"));
  // The interface client is marked as required, and every registry call is made through it.
  mInterfaceClient.required = 1;
  // Without a title the button still opens its list.
  mTitleParamId = registerUIParam(".ui-param-title", true);
  allowAbsent = 1;
  // Chooses once, at init, between the global and the local app data for both stores.
  mGlobalData = getAttrBool("is-global-data");
  listenObject(getFullName(), CString("on-load-preset"), CString("perform-load-preset"));
  listenObject(getFullName(), CString("on-save-preset"), CString("perform-save-preset"));
  CFileDialog::listenForStartFailure(this);
  return nullptr;
}

CError* CQuickPresetSelector::initChilds()
{
  if (CError* e = CButton::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  const CString& registry = getAttrString("param-registry");
  // The selector joins the registry only when param-registry is set and the client is found;
  // otherwise mRegistryListenId stays kNoListen and activations and saves do nothing.
  if (!registry.isEmpty())
    if (CParamInterfaceClient* c = mInterfaceClient.find())
      c->listenRegistry(registry, this, mRegistryListenId);
  mPresets.attach(dataStore(), getAttrString("store-name"));
  if (mPresets.isAttached())
    mPresetsListener.setNotifier(dataStore(), uint64_t(uintptr_t(&mPresets.getName())));
  mUserPresets.attach(dataStore(), getAttrString("store-name-user"));
  if (mUserPresets.isAttached())
    mUserPresetsListener.setNotifier(dataStore(), uint64_t(uintptr_t(&mUserPresets.getName())));
  // A failed list load is printed and dropped, so initialisation still succeeds.
  if (CError* e = loadPresetLists(true))
    CError::printAndDestroy(ZAN_ERROR_PASS(e, getFullName()));
  return nullptr;
}

void CQuickPresetSelector::detachListeners()
{
  mPresetsListener.detach();
  mUserPresetsListener.detach();
  if (mRegistryListenId != kNoListen)
    if (CParamInterfaceClient* c = mInterfaceClient.find())
      c->unlistenRegistry(mRegistryListenId);
  // The id is reset even without a client, so later activations see kNoListen and stop.
  mRegistryListenId = kNoListen;
  CButton::detachListeners();
}

CAppData* CQuickPresetSelector::dataStore() const
{
  if (mGlobalData)
    return gAppDataGlobal;
  return gAppDataLocal;
}

// Lists ---------------------------------------------------------------------------------

CError* CQuickPresetSelector::loadPresetLists(bool reload)
{
  // A store keeps the banks it held when its item does not read whole, and
  // says so on the console once; the names follow the banks held.
  mPresets.load(reload);
  mUserPresets.load(reload);
  firstBankTitles(mPresets, mPresetNames);
  firstBankTitles(mUserPresets, mUserPresetNames);
  // The cached items are cleared so the popup rebuilds them from the new names.
  itemCache.clear();
  if (CError* e = runEventBridged(CString("dynamic-list-updated"), false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CQuickPresetSelector::onSharedBanksUpdate()
{
  // Called on store notifications; reloads without forcing and prints errors instead of returning
  // them.
  if (CError* e = loadPresetLists(false))
    CError::printAndDestroy(ZAN_ERROR_PASS(e, getFullName()));
  return nullptr;
}

void CQuickPresetSelector::getListItems(int32_t listId, CStringArray& titles)
{
  // Only list 0 is filled.
  if (listId != 0)
    return;
  for (int32_t i = 0; i < mPresetNames.count(); ++i)
    titles.add(mPresetNames[i]);
  // The separator is added only when there are user presets.
  if (mUserPresetNames.count() == 0)
    return;
  titles.add(CString(kSeparator));
  for (int32_t i = 0; i < mUserPresetNames.count(); ++i)
    titles.add(mUserPresetNames[i]);
}

CError* CQuickPresetSelector::getListItemParams(int32_t listId, int32_t item, CStringMap& params)
{
  params.clear();
  if (listId != 0 || item < 0)
    return nullptr;
  const int32_t count = mPresetNames.count();
  // Any index at or past the shared count counts as user. With 3 shared presets, item 3 is the
  // separator and item 4 is user index 0; the separator itself maps to -1, which onPopupResult
  // rejects.
  const bool user = item >= count;
  params.findOrAdd(CString("selected-list"))->value = CString(user ? kUserPresetList : kPresetList);
  params.findOrAdd(CString("selected-index"))->value = CString::fromInt(user ? item - count - 1 : item);
  return nullptr;
}

// Title ---------------------------------------------------------------------------------

CUIParam* CQuickPresetSelector::titleParam() const
{
  // Gives null while the control is inactive, so the title and the selection then fall back or
  // fail.
  return active ? getRegisteredParam(mTitleParamId) : nullptr;
}

CString CQuickPresetSelector::titleText() const
{
  CString text;
  if (CUIParam* param = titleParam())
    param->getValueText(0, text, kDisplayFull);
  return text;
}

CError* CQuickPresetSelector::updateTitle()
{
  const CString& forced = getAttrString("forced-title");
  // Without a title parameter the forced title is used, even when it is empty.
  CString title = forced;
  if (titleParam()) {
    title = titleText();
    // The parameter text is replaced by the forced title only when a forced title is set and the
    // text matches forced-title-filter.
    if (!forced.isEmpty() && title.matchWildcard(getAttrString("forced-title-filter")))
      title = forced;
  }
  if (CError* e = setAttribute(CString("title"), title, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CQuickPresetSelector::attrForcedTitle(CAttrValue&)
{
  return updateTitle();
}

CError* CQuickPresetSelector::attrForcedTitleFilter(CAttrValue&)
{
  return updateTitle();
}

CError* CQuickPresetSelector::onRegisteredUIParamChange(CUIParamChange& change)
{
  if (CError* e = CButton::onRegisteredUIParamChange(change))
    return ZAN_ERROR_PASS(e, getFullName());
  // Only a change of the title parameter rebuilds the title.
  if (change.id == mTitleParamId)
    if (CError* e = updateTitle())
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CQuickPresetSelector::onPopupToggle(CAttrList& parameters)
{
  CAttrList::Node* source = parameters.find("popup-text-source");
  // Nothing is rewritten when no popup source is given or a text source is already set.
  if (!source || parameters.find("text-source"))
    return CButton::onPopupToggle(parameters);
  // The popup window is made elsewhere in the tree: a relative path would
  // not lead back here.
  CObject* list = findObject(source->value.getString());
  CAttrList withSource(parameters);
  // When the source path finds nothing, this selector's own full name is used.
  withSource.findOrInsert("text-source")->value.setString((list ? list : this)->getFullName());
  if (CError* e = CButton::onPopupToggle(withSource))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Activation ----------------------------------------------------------------------------

CError* CQuickPresetSelector::onPopupResult(CAttrList& parameters)
{
  // The base popup handling runs first, and its error stops the activation.
  if (CError* e = CButton::onPopupResult(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  CUIParam* title = titleParam();
  if (!title)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CQuickPresetSelector_onPopupResult_NoParam No 'title' parameter.");
  CAttrList::Node* list = parameters.find("selected-list");
  const bool user = list && list->value.getString() == kUserPresetList;
  // The chosen store follows selected-list; any other value means the shared presets.
  const CPresetBankStore::CBankArray& banks = (user ? mUserPresets : mPresets).getBanks();
  CParamInterfaceClient* c = mInterfaceClient.find();
  if (mRegistryListenId == kNoListen || !c || banks.count() == 0)
    return nullptr;
  // A missing or unparsable index reads as -1 and is ignored.
  const int32_t index = CPresetManager::intParameter(parameters, "selected-index", -1);
  if (index < 0 || index >= banks[0].getPresetCount())
    return nullptr;
  // A parameter with one value for every group takes the preset in all.
  const CParamBridge* bridge = title->getBridge();
  // All groups are used only when the title parameter was active and its bridge reports a single
  // group; otherwise the preset goes to the title parameter's group.
  const bool allGroups = bridge && title->wasActive() && bridge->isSingleGroup();
  const uint32_t group = allGroups ? CParamInterfaceClient::kNone : uint32_t(title->getGroup());
  // Whether the registry takes it shows in the title.
  c->activatePreset(mRegistryListenId, banks[0].getPreset(index), group);
  return nullptr;
}

CError* CQuickPresetSelector::selectNextItem(int32_t step, bool combine)
{
  CStringArray names;
  // Shared and user names are searched as one list, without the separator.
  names = mPresetNames;
  for (int32_t i = 0; i < mUserPresetNames.count(); ++i)
    names.add(mUserPresetNames[i]);
  if (!titleParam())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CQuickPresetSelector_selectNextItem_NoParam No 'title' parameter.");
  const CString text = titleText();
  const int32_t count = names.count();
  // The remembered index is reused while its name still matches the title. Otherwise the first
  // name equal to the title is used, or 0 when none is, so a step of 1 from an unknown title lands
  // on index 1.
  if (mCurrentIndex < 0 || mCurrentIndex >= count || names[mCurrentIndex] != text) {
    mCurrentIndex = 0;
    for (int32_t i = 0; i < count; ++i)
      if (names[i] == text) {
        mCurrentIndex = i;
        break;
      }
  }
  mCurrentIndex += step;
  // Wrapping jumps to the opposite end rather than taking a modulo: with 5 names, index 4 and step
  // 2 give 0, and index 0 and step -1 give 4.
  if (mCurrentIndex < 0)
    mCurrentIndex = count - 1;
  else if (mCurrentIndex >= count)
    mCurrentIndex = 0;
  CAttrList parameters;
  parameters.findOrInsert("index")->value.setInt(mCurrentIndex);
  parameters.findOrInsert("combine-changes")->value.setInt(combine ? 1 : 0);
  // Indexes past the shared names are made relative to the user list, with no separator offset
  // since the index is set here directly.
  if (mCurrentIndex < mPresetNames.count())
    setListPosition(parameters, kPresetList, mCurrentIndex);
  else
    setListPosition(parameters, kUserPresetList, mCurrentIndex - mPresetNames.count());
  // The selection is made through the same popup-result path a click takes.
  if (CError* e = runEvent(CString("popup-result"), parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Preset files --------------------------------------------------------------------------

CError* CQuickPresetSelector::showDialog(bool save)
{
  CFileDialogParams params;
  params.mode = save ? CFileDialogParams::kSave : CFileDialogParams::kOpen;
  if (save)
    params.fileName = titleText();
  // The file type, its description and the folder key all come from attributes.
  params.fileTypes.findOrAdd(getAttrString("preset-file-ext"))->value = getAttrString("preset-file-descr");
  params.resultEvent = save ? "on-save-preset" : "on-load-preset";
  params.folderKey = getAttrString("preset-file-defpath");
  if (CError* e = CFileDialog::show(this, params))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CQuickPresetSelector::onLoadPreset()
{
  return showDialog(false);
}

CError* CQuickPresetSelector::onSavePreset()
{
  return showDialog(true);
}

CError* CQuickPresetSelector::onPerformLoadPreset(CAttrList& parameters)
{
  const CString path = CPresetManager::fullPath(parameters);
  if (path.isEmpty())
    return nullptr;
  CAudioPreset loaded;
  // A file that does not load is returned as an error, unlike a refused preset below.
  if (CError* e = loaded.loadFromResource(path))
    return ZAN_ERROR_PASS(e, getFullName());
  CParamInterfaceClient* c = mInterfaceClient.find();
  if (mRegistryListenId == kNoListen || !c)
    return nullptr;
  // The audio side refuses a preset of another registry; the file itself
  // was fine, so the event succeeds.
  if (!c->activatePreset(mRegistryListenId, loaded, CParamInterfaceClient::kNone))
    writeViewConsoleLine(getFullName(), "Error loading preset");
  return nullptr;
}

CError* CQuickPresetSelector::onPerformSavePreset(CAttrList& parameters)
{
  const CString path = CPresetManager::fullPath(parameters);
  CParamInterfaceClient* c = mInterfaceClient.find();
  if (path.isEmpty() || mRegistryListenId == kNoListen || !c)
    return nullptr;
  // The path is kept in the request until the registry sends the current state to onPresetData.
  CPresetRequest& request = mPendingSaves.create();
  request.savePresetToFile = true;
  request.path = path;
  // Asks for source 0 with no preset index and no group.
  c->requestPreset(mRegistryListenId, request.id, 0, CParamInterfaceClient::kNone, CParamInterfaceClient::kNone);
  return nullptr;
}

CError* CQuickPresetSelector::onPresetData(uint32_t tag, CAudioPreset& preset)
{
  CPresetRequest* request = mPendingSaves.find(tag);
  // Tags not made by this selector are ignored.
  if (!request)
    return nullptr;
  if (request->savePresetToFile)
    // A failed write keeps the request and the earlier file.
    if (CError* e = CPresetFiles::writePresetFile(request->path, preset))
      return ZAN_ERROR_PASS(e, getFullName());
  mPendingSaves.remove(tag);
  return nullptr;
}

} // namespace zan
