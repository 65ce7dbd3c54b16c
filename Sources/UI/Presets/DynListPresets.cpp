/*
 * Fills a preset popup list from two preset bank stores and the names a parameter registry
 * reports, and turns a chosen item back into a preset activation. initChilds starts registry
 * listening through the interface client, attaches the shared store (and, in flat mode, the user
 * store) with listeners keyed by the store name's address, then loads them; detachListeners undoes
 * the listening. onRegistryNames and onSharedBanksUpdate refresh the cached names or banks and
 * notify the list. getListItems and onActivatePreset share one numbering of lists and items, so a
 * change to one has to be made in the other.
 */
#include "Sources/UI/Presets/DynListPresets.h"

#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Presets/PresetManager.h"

namespace zan {

const char* const CDynListPresets::kSeparator = "[IMG=is.button#HR:Action]";

namespace {

// In bank mode lists 0 to 2 are fixed, and shared bank b is list b + 3.
const int32_t kFirstBankList = 3;

// Bounds-checks both indices; out stays unchanged when either is outside, so callers test the
// result.
bool presetAt(const CPresetBankStore::CBankArray& banks, int32_t bank, int32_t index, const CAudioPreset*& out)
{
  if (bank < 0 || bank >= banks.count())
    return false;
  const CAudioPresetBank& b = banks[bank];
  if (index < 0 || index >= b.getPresetCount())
    return false;
  out = &b.getPreset(index);
  return true;
}

} // namespace

CDynListPresets::CDynListPresets() : mSharedListener(this), mUserListener(this) {}

CDynListPresets::~CDynListPresets()
{
  mSharedListener.detach();
  mUserListener.detach();
}

CObject* CDynListPresets::createObject()
{
  return createInPool<CDynListPresets>();
}

void CDynListPresets::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  CEventMap& events = record->events;
  events.bindWithParams("activate-preset",
                        &controlParamStub<CDynListPresets, &CDynListPresets::onActivatePreset>);
  events.bindPlain("shared-banks-update",
                   &controlPlainStub<CDynListPresets, &CDynListPresets::onSharedBanksUpdate>);
}

CError* CDynListPresets::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mInterfaceClient.init(this, gEmptyString, gEmptyString, nullptr, CString("interface-client"));
  mInterfaceClient.required = 1;
  mCheckRouting = getAttrBool("is-check-routing-compatibility");
  mGlobalData = getAttrBool("is-global-data");
  // Mid-side counts as on when the attribute is absent or empty, and otherwise follows its boolean
  // value.
  mMidSide = getAttrString("is-mid-side").isEmpty() || getAttrBool("is-mid-side");
  mSidechain = getAttrBool("is-sidechain");
  mShowBanks = getAttrBool("is-show-banks");
  return nullptr;
}

CError* CDynListPresets::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  const CString& registry = getAttrString("param-registry");
  if (!registry.isEmpty())
    if (CParamInterfaceClient* c = mInterfaceClient.find())
      c->listenRegistry(registry, this, mRegistryListenId);
  mShared.attach(dataStore(), getAttrString("store-name"));
  // The listener is keyed by the address of the name held inside the store.
  if (mShared.isAttached())
    mSharedListener.setNotifier(dataStore(), uint64_t(uintptr_t(&mShared.getName())));
  // The user store is attached only for the flat list, where its first bank follows the separator.
  if (!mShowBanks) {
    mUser.attach(dataStore(), getAttrString("store-name-user"));
    if (mUser.isAttached())
      mUserListener.setNotifier(dataStore(), uint64_t(uintptr_t(&mUser.getName())));
  }
  // A first load and list notification once both stores are attached.
  if (CError* e = onSharedBanksUpdate())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CDynListPresets::detachListeners()
{
  mSharedListener.detach();
  mUserListener.detach();
  if (mRegistryListenId != kNoListen)
    if (CParamInterfaceClient* c = mInterfaceClient.find())
      c->unlistenRegistry(mRegistryListenId);
  // Reset so that onActivatePreset does nothing after detach.
  mRegistryListenId = kNoListen;
  CObject::detachListeners();
}

void CDynListPresets::onRegistryNames(bool factory, const CString& registryId, const CStringArray& names,
                                      uint32_t currentIndex)
{
  mRegistryId = registryId;
  // Factory names replace only the factory list; program names also bring the current index that
  // getListSelection reports for list 1.
  if (factory) {
    mFactoryNames = names;
  } else {
    mProgramNames = names;
    mCurrentProgram = int32_t(currentIndex);
  }
  if (CError* e = notifyListUpdated())
    CError::printAndDestroy(ZAN_ERROR_PASS(e, getFullName()));
}

int32_t CDynListPresets::getListSelection(int32_t listId)
{
  return mShowBanks && listId == 1 ? mCurrentProgram : -1;
}

// The root list -1 has its item open list 0. In bank mode, item i of list 0 opens list i + 1: item
// 0 opens list 1 (session), item 1 opens list 2 (factory), and item 2 opens list 3, the first
// shared bank. -1 means no sub-list.
int32_t CDynListPresets::getListItemFlags(int32_t parentListId, int32_t parentItem)
{
  if (parentListId == -1)
    return 0;
  if (mShowBanks && parentListId == 0)
    return parentItem + 1;
  return -1;
}

void CDynListPresets::appendBankTitles(const CAudioPresetBank& bank, int32_t listId, CStringArray& titles)
{
  for (int32_t i = 0; i < bank.getPresetCount(); ++i) {
    const CAudioPreset& preset = bank.getPreset(i);
    CString title = CPresetManager::titleOf(preset.getName());
    if (mCheckRouting && !CAudioParamRegistry::checkPresetRouting(preset.getStates(), mMidSide, mSidechain)) {
      // Marked at titles.count() before the title is added, so the record's index is the index
      // this title gets.
      itemRecord(listId, titles.count()).unavailable = 1;
      title = "(n/a) " + title;
    }
    titles.add(title);
  }
}

void CDynListPresets::getListItems(int32_t listId, CStringArray& titles)
{
  const CPresetBankStore::CBankArray& shared = mShared.getBanks();
  // Flat mode answers only list 0, and gives nothing at all when there is no shared bank.
  if (!mShowBanks) {
    if (listId != 0 || shared.count() == 0)
      return;
    appendBankTitles(shared[0], listId, titles);
    const CPresetBankStore::CBankArray& user = mUser.getBanks();
    if (user.count() > 0 && user[0].getPresetCount() > 0) {
      // Example: five shared presets take items 0 to 4, the separator takes item 5, and the first
      // user preset is item 6.
      titles.add(CString(kSeparator));
      appendBankTitles(user[0], listId, titles);
    }
    return;
  }
  switch (listId) {
  case 0:
    titles.add(CString("Session Bank"));
    titles.add(CString("Factory ROM"));
    for (int32_t b = 0; b < shared.count(); ++b)
      titles.add(shared[b].getName());
    return;
  case 1:
  case 2: {
    const CStringArray& names = listId == 1 ? mProgramNames : mFactoryNames;
    for (int32_t i = 0; i < names.count(); ++i)
      titles.add(CPresetManager::titleOf(names[i]));
    return;
  }
  default:
    break;
  }
  // Negative ids other than the fixed ones end here and get no items.
  if (listId < kFirstBankList)
    return;
  const int32_t bank = listId - kFirstBankList;
  // Example: list 4 shows shared bank 1; with two shared banks, list 5 gets one unavailable title.
  if (bank < shared.count()) {
    appendBankTitles(shared[bank], listId, titles);
    return;
  }
  itemRecord(listId, titles.count()).unavailable = 1;
  titles.add("Invalid list identifier " + CString::fromInt(listId));
}

CError* CDynListPresets::onActivatePreset(CAttrList& parameters)
{
  // Nothing is activated until the registry listen has succeeded, bank presets included.
  if (mRegistryListenId == kNoListen)
    return nullptr;
  CParamInterfaceClient* c = mInterfaceClient.find();
  if (!c)
    return nullptr;
  const int32_t listId = CPresetManager::intParameter(parameters, "list-id", -1);
  const int32_t index = CPresetManager::intParameter(parameters, "index", -1);
  const CPresetBankStore::CBankArray& shared = mShared.getBanks();
  const CAudioPreset* preset = nullptr;
  if (mShowBanks) {
    if (listId == 1 && index >= 0)
      c->setCurrentProgram(mRegistryListenId, uint32_t(index));
    else if (listId == 2 && index >= 0)
      c->activateFactoryPreset(mRegistryListenId, uint32_t(index));
    else if (listId >= kFirstBankList && presetAt(shared, listId - kFirstBankList, index, preset))
      activate(*preset);
    return nullptr;
  }
  if (presetAt(shared, 0, index, preset)) {
    activate(*preset);
    return nullptr;
  }
  // Subtracts the first bank's presets and the separator: with five shared presets, item 6 gives
  // user index 0, while the separator item 5 gives -1, which presetAt refuses.
  const int32_t afterSeparator = index - ((shared.count() > 0 ? shared[0].getPresetCount() : 0) + 1);
  // Requires a shared bank, since without one getListItems shows no user presets either.
  if (shared.count() > 0 && presetAt(mUser.getBanks(), 0, afterSeparator, preset))
    activate(*preset);
  return nullptr;
}

void CDynListPresets::activate(const CAudioPreset& preset)
{
  if (CParamInterfaceClient* c = mInterfaceClient.find())
    c->activatePreset(mRegistryListenId, preset, 0xFFFFFFFFu);
}

CError* CDynListPresets::onSharedBanksUpdate()
{
  // The stores keep what they held when an item does not read whole.
  mShared.load(false);
  mUser.load(false);
  return notifyListUpdated();
}

CAppData* CDynListPresets::dataStore() const
{
  // "is-global-data" picks the global store for both preset stores.
  if (mGlobalData)
    return gAppDataGlobal;
  return gAppDataLocal;
}

} // namespace zan
