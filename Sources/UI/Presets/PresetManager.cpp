/*
 * Builds and keeps up the two lists and the buttons of a preset window. initChilds finds the lists
 * and buttons, listens to the registry and to the shared bank item, loads the banks and rebuilds.
 * Later changes, such as registry names, a store notice or a selection change, all end in
 * onPresetUpdate. It refills the bank list, then the preset list from the selected bank, then the
 * button states. The user banks live in mStore; the built-in banks come from the name arrays that
 * onRegistryNames fills. The selection is written to the local store on detach and read back once
 * after the first rebuild.
 */
#include "Sources/UI/Presets/PresetManager.h"

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Presets/FileDialog.h"
#include "Sources/UI/Logic/ParamGroupSelector.h"
#include "Sources/UI/Text/TextView.h"

namespace zan {

const char* const CPresetManager::kDefaultPresetItem = "default-preset";

namespace {

// Bank paragraphs 0 and 1 always carry these titles; user banks start at paragraph 2.
const char* const kSessionBank = "Session Bank";
const char* const kFactoryRom = "Factory ROM";

// The dialogs' results, each answered by its perform event.
const char* const kResultEvents[][2] = {{"on-bank-load", "perform-bank-load"},
                                        {"on-bank-save", "perform-bank-save"},
                                        {"on-preset-load", "perform-preset-load"},
                                        {"on-preset-save", "perform-preset-save"}};

// Null when there is no list, no text-source attribute, or an object of another type;
// onPresetUpdate then skips rebuilding that list.
CValueList* valueListOf(CTextView* list)
{
  if (!list)
    return nullptr;
  const CString& path = list->getAttrString("text-source");
  return path.isEmpty() ? nullptr : dynamic_cast<CValueList*>(list->findObject(path));
}

} // namespace

CPresetManager::CPresetManager() : mListener(this) {}

CPresetManager::~CPresetManager()
{
  // Also detached here, for a manager destroyed without detachListeners having run.
  mListener.detach();
}

CObject* CPresetManager::createObject()
{
  return createZeroedInPool<CPresetManager>();
}

void CPresetManager::initObjectClass(CObjectClass* record)
{
  CFrame::initObjectClass(record);
  CEventMap& events = record->events;
  events.bindWithParams("bank-add", &controlParamStub<CPresetManager, &CPresetManager::onBankAdd>);
  events.bindPlain("bank-can-rename", &controlPlainStub<CPresetManager, &CPresetManager::onBankCanRename>);
  events.bindPlain("bank-delete", &controlPlainStub<CPresetManager, &CPresetManager::onBankDelete>);
  events.bindPlain("bank-load", &controlPlainStub<CPresetManager, &CPresetManager::onBankLoad>);
  events.bindPlain("bank-rename", &controlPlainStub<CPresetManager, &CPresetManager::onBankRename>);
  events.bindPlain("bank-save", &controlPlainStub<CPresetManager, &CPresetManager::onBankSave>);
  events.bindPlain("bank-sort", &controlPlainStub<CPresetManager, &CPresetManager::onBankSort>);
  events.bindWithParams("perform-bank-load", &controlParamStub<CPresetManager, &CPresetManager::onPerformBankLoad>);
  events.bindWithParams("perform-bank-save", &controlParamStub<CPresetManager, &CPresetManager::onPerformBankSave>);
  events.bindWithParams("perform-preset-load",
                        &controlParamStub<CPresetManager, &CPresetManager::onPerformPresetLoad>);
  events.bindWithParams("perform-preset-save",
                        &controlParamStub<CPresetManager, &CPresetManager::onPerformPresetSave>);
  CFileDialog::bindStartFailure(events);
  events.bindPlain("preset-activate", &controlPlainStub<CPresetManager, &CPresetManager::onPresetActivate>);
  events.bindWithParams("preset-add", &controlParamStub<CPresetManager, &CPresetManager::onPresetAdd>);
  events.bindPlain("preset-can-rename", &controlPlainStub<CPresetManager, &CPresetManager::onPresetCanRename>);
  events.bindPlain("preset-delete", &controlPlainStub<CPresetManager, &CPresetManager::onPresetDelete>);
  events.bindPlain("preset-load", &controlPlainStub<CPresetManager, &CPresetManager::onPresetLoad>);
  events.bindWithParams("preset-rename", &controlParamStub<CPresetManager, &CPresetManager::onPresetRename>);
  events.bindPlain("preset-replace", &controlPlainStub<CPresetManager, &CPresetManager::onPresetReplace>);
  events.bindPlain("preset-save", &controlPlainStub<CPresetManager, &CPresetManager::onPresetSave>);
  events.bindPlain("preset-set-default", &controlPlainStub<CPresetManager, &CPresetManager::onPresetSetDefault>);
  events.bindPlain("preset-update", &controlPlainStub<CPresetManager, &CPresetManager::onPresetUpdate>);
  events.bindPlain("shared-banks-update", &controlPlainStub<CPresetManager, &CPresetManager::onSharedBanksUpdate>);
}

CError* CPresetManager::init()
{
  if (CError* e = CWinDrag::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mInterfaceClient.init(this, gEmptyString, gEmptyString, nullptr, CString("interface-client"));
  mInterfaceClient.required = 1;
  if (CError* e = findObjectByAttr(mGroupSelector, CString("group-selector"), false))
    return ZAN_ERROR_PASS(e, getFullName());
  mGlobalData = getAttrBool("is-global-data");
  mCheckRouting = getAttrBool("is-check-routing-compatibility");
  mMidSide = getAttrBool("is-mid-side");
  mSidechain = getAttrBool("is-sidechain");
  // Each dialog result raised on this object is answered by its perform event, pairing as in
  // kResultEvents.
  for (const auto& pair : kResultEvents)
    listenObject(getFullName(), CString(pair[0]), CString(pair[1]));
  CFileDialog::listenForStartFailure(this);
  return nullptr;
}

CError* CPresetManager::initChilds()
{
  if (CError* e = CWinDrag::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  auto findList = [this](const char* attr) -> CTextView* {
    const CString& path = getAttrString(attr);
    // Attribute paths are taken relative to this object by a leading '.'; an empty attribute
    // yields no list.
    return path.isEmpty() ? nullptr : dynamic_cast<CTextView*>(findObject("." + path));
  };
  mBankList = findList("bank-list-path");
  mPresetList = findList("preset-list-path");
  // Only the preset list is required; without a bank list the manager works on user bank 0.
  if (!mPresetList)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CPresetManager_initChilds_NoPresetList No preset list view found.");

  const CString& presets = mPresetList->getFullName();
  // A selection change in either list rebuilds through preset-update; a double click activates,
  // and an edited paragraph renames.
  listenObject(presets, CString("selected-paragraph-changed"), CString("preset-update"));
  listenObject(presets, CString("paragraph-dbl-clicked"), CString("preset-activate"));
  listenObject(presets, CString("paragraph-text-changed"), CString("preset-rename"));
  if (mBankList) {
    listenObject(mBankList->getFullName(), CString("selected-paragraph-changed"), CString("preset-update"));
    listenObject(mBankList->getFullName(), CString("paragraph-text-changed"), CString("bank-rename"));
  }

  static const char* const kBankButtons[] = {"add", "delete", "load", "save"};
  static const char* const kPresetButtons[] = {"add", "delete", "replace", "load", "save", "activate", "set-default"};
  const CString bankHolder = "." + getAttrString("bank-buttons-path") + ".";
  const CString presetHolder = "." + getAttrString("preset-buttons-path") + ".";
  int32_t slot = 0;
  // slot follows the Button enum, first the four bank buttons and then the seven preset buttons; a
  // button not found stays null and updateButtons skips it.
  for (const char* name : kBankButtons)
    mButtons[slot++] = dynamic_cast<CView*>(findObject(bankHolder + name));
  for (const char* name : kPresetButtons)
    mButtons[slot++] = dynamic_cast<CView*>(findObject(presetHolder + name));

  const CString& registry = getAttrString("param-registry");
  if (!registry.isEmpty())
    if (CAudioInterfaceClient* c = client())
      c->listenRegistry(registry, this, mRegistryListenId);

  mStore.attach(dataStore(), getAttrString("store-name"));
  // The listener is bound to the store only when the item can be read and written.
  if (mStore.isAttached())
    mListener.setNotifier(dataStore(), uint64_t(uintptr_t(&mStore.getName())));
  mStore.load(true);
  // The rebuild must come before restoreSelection, which checks the stored bank paragraph against
  // the filled bank list.
  if (CError* e = onPresetUpdate())
    return ZAN_ERROR_PASS(e, getFullName());
  if (mBankList)
    if (CError* e = restoreSelection())
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CPresetManager::detachListeners()
{
  // Saved first, while both lists still exist.
  saveSelection();
  mListener.detach();
  if (hasRegistry())
    if (CAudioInterfaceClient* c = mInterfaceClient.find())
      c->unlistenRegistry(mRegistryListenId);
  // Reset even without a client, so hasRegistry is false from here on.
  mRegistryListenId = kNoListen;
  CWinDrag::detachListeners();
}

// Registry listener ---------------------------------------------------------------

void CPresetManager::onRegistryNames(bool factory, const CString& registryId, const CStringArray& names,
                                     uint32_t currentIndex)
{
  mRegistryId = registryId;
  // Factory names replace only mFactoryNames. Program names also bring the current program, shown
  // later as the session bank's active paragraph.
  if (factory) {
    mFactoryNames = names;
  } else {
    mProgramNames = names;
    mCurrentProgram = int32_t(currentIndex);
  }
  if (CError* e = onPresetUpdate())
    CError::printAndDestroy(ZAN_ERROR_PASS(e, getFullName()));
}

// Helpers ---------------------------------------------------------------------------

CString CPresetManager::titleOf(const CString& name)
{
  CString prefix, rest;
  splitNamePrefix(name, prefix, rest);
  return rest;
}

CString CPresetManager::userPresetTitle(const CAudioPreset& preset, bool checkRouting, bool midSide,
                                        bool sidechain)
{
  CString title = titleOf(preset.getName());
  // Routing is checked only with the routing check on; a preset that fails gets the unavailable
  // mark before its title.
  if (checkRouting && !CAudioParamRegistry::checkPresetRouting(preset.getStates(), midSide, sidechain))
    return CString("[N/A](n/a) ") + title;
  return title;
}

CAppData* CPresetManager::dataStore() const
{
  if (mGlobalData)
    return gAppDataGlobal;
  return gAppDataLocal;
}

CAudioInterfaceClient* CPresetManager::client()
{
  return mInterfaceClient.find();
}

int32_t CPresetManager::groupIndex()
{
  return mGroupSelector ? mGroupSelector->getGroupIndex() : -1;
}

int32_t CPresetManager::bankParagraph() const
{
  // Without a bank list, 2 stands for user bank 0, so userBankIndex gives 0.
  return mBankList ? mBankList->layout()->SelectedParagraph : 2;
}

int32_t CPresetManager::presetParagraph() const
{
  // -1 also when the list shows no items, whatever selection its layout holds.
  if (!mPresetList || mPresetList->hasNoItems() || mPresetList->layout()->paragraphCount() == 0)
    return -1;
  return mPresetList->layout()->SelectedParagraph;
}

int32_t CPresetManager::userBankIndex() const
{
  return bankParagraph() - 2;
}

CAudioPresetBank* CPresetManager::userBank(int32_t b)
{
  CPresetBankStore::CBankArray& banks = mStore.banks();
  // Null outside the banks; with Session Bank selected userBankIndex is -2, giving null.
  return b >= 0 && b < banks.count() ? &banks[b] : nullptr;
}

void CPresetManager::storeBanks()
{
  mStore.save(this);
}

void CPresetManager::storeDefaultPreset(const CAudioPreset& preset)
{
  CWriteSeqBuffer sequence;
  if (CError* e = preset.save(sequence)) {
    CError::printAndDestroy(ZAN_ERROR_PASS(e, getFullName()));
    return;
  }
  CByteBuffer data;
  sequence.getData(data);
  if (CAppData* store = dataStore())
    store->writeData(CString(kDefaultPresetItem), data, this, kAppDataPresetId);
}

void CPresetManager::userBankTitles(int32_t b, CStringArray& titles)
{
  if (CAudioPresetBank* bank = userBank(b))
    for (int32_t i = 0; i < bank->getPresetCount(); ++i)
      titles.add(userPresetTitle(bank->getPreset(i), mCheckRouting, mMidSide, mSidechain));
}

CError* CPresetManager::setListValues(CTextView* list, const CStringArray& values)
{
  // setValues changes only the source; updateFromTextSource takes the values in now, so paragraph
  // counts read right after match them.
  if (CError* e = valueListOf(list)->setValues(values))
    return ZAN_ERROR_PASS(e, getFullName());
  // The list follows its source by event; the manager reads it at once.
  if (CError* e = list->updateFromTextSource())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CPresetManager::selectPreset(int32_t p, bool reveal)
{
  mPresetList->layout()->selectParagraph(p);
  // Highlights follow the new selection; a reveal error is printed, not returned.
  mPresetList->updateHighlightAreas();
  if (reveal)
    CError::printAndDestroy(mPresetList->revealSelectedParagraph());
}

void CPresetManager::selectBank(int32_t k, bool reveal)
{
  mBankList->layout()->selectParagraph(k);
  mBankList->updateHighlightAreas();
  if (reveal)
    CError::printAndDestroy(mBankList->revealSelectedParagraph());
}

CString CPresetManager::selectedTitle(CTextView* list) const
{
  if (!list || list->hasNoItems())
    return CString();
  const int32_t p = list->layout()->SelectedParagraph;
  // A selection outside the paragraphs gives an empty title.
  if (p < 0 || p >= list->layout()->paragraphCount())
    return CString();
  return list->layout()->paragraphAt(p).RawText;
}

// The rebuild ---------------------------------------------------------------------------

CError* CPresetManager::onPresetUpdate()
{
  if (!valueListOf(mPresetList))
    return nullptr;
  // The active mark is cleared here and set again below only for the session bank.
  mPresetList->layout()->setActiveParagraph(-1);
  CStringArray titles;
  bool session = false;
  if (valueListOf(mBankList)) {
    CStringArray bankTitles;
    bankTitles.add(kSessionBank);
    bankTitles.add(kFactoryRom);
    for (const CAudioPresetBank* bank : mStore.getBanks())
      bankTitles.add(bank->getName());
    if (CError* e = setListValues(mBankList, bankTitles))
      return e;
    if (CError* e = mBankList->applySelectedParagraph(false))
      return ZAN_ERROR_PASS(e, getFullName());
    const int32_t k = mBankList->layout()->SelectedParagraph;
    // k >= 2 lists user bank k - 2; built-in names are listed only with a registry. k = 3 lists
    // user bank 1, and k = -1 lists the session programs.
    if (k >= 2) {
      userBankTitles(k - 2, titles);
    } else if (hasRegistry()) {
      // Session Bank (also for no selection) or Factory ROM.
      session = k != 1;
      for (const CString* name : session ? mProgramNames : mFactoryNames)
        titles.add(titleOf(*name));
    }
  } else {
    // Without a bank list user bank 0 is listed; while there are no banks the list stays empty.
    userBankTitles(0, titles);
  }
  if (CError* e = setListValues(mPresetList, titles))
    return e;
  if (CError* e = mPresetList->applySelectedParagraph(false))
    return ZAN_ERROR_PASS(e, getFullName());
  if (session)
    mPresetList->layout()->setActiveParagraph(mCurrentProgram);
  // A pending selection waits for a rebuild that has titles, and an index past them is dropped:
  // pending 7 with 4 titles is cleared without selecting.
  if (mPendingPresetSelection >= 0 && !titles.isEmpty()) {
    if (mPendingPresetSelection < titles.count())
      selectPreset(mPendingPresetSelection, true);
    mPendingPresetSelection = -1;
  }
  mPresetList->updateHighlightAreas();
  mPresetList->invalidate();
  if (CError* e = updateButtons())
    return e;
  // A list opens a requested editor at its next layout pass; a rebuild
  // after the store's notice comes with no input that would run one.
  CTextView* edited = nullptr;
  // Each flag is used by one rebuild only; if both are set, the preset list is the one whose
  // layout is run below.
  if (mRenameNewBank) {
    mRenameNewBank = false;
    edited = mBankList;
    if (mBankList)
      if (CError* e = mBankList->requestParagraphEdit(-1, true))
        return ZAN_ERROR_PASS(e, getFullName());
  }
  if (mRenameNewPreset) {
    mRenameNewPreset = false;
    edited = mPresetList;
    if (CError* e = mPresetList->requestParagraphEdit(-1, true))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (edited && edited->isEditBoxRequested())
    if (CError* e = edited->updateLayout())
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CPresetManager::updateButtons()
{
  const int32_t k = bankParagraph();
  const bool userBank = !mBankList || k >= 2;
  const bool factory = mBankList && k == 1;
  const bool session = !mBankList || k == 0;
  const int32_t p = presetParagraph();
  const bool selected = p >= 0;
  // Preset load is enabled for a user bank, always disabled for Factory ROM, and otherwise needs a
  // selection.
  bool loadDisabled = !userBank && (factory || !selected);
  // With the session bank, or without a bank list, the selection must also be the active
  // paragraph: p = 3 with active paragraph 3 enables load, p = 4 disables it.
  if (session && !(selected && p == mPresetList->layout()->ActiveParagraph))
    loadDisabled = true;
  // Entries follow the Button enum. Bank delete and preset add need a user bank, preset delete and
  // replace need a user bank and a selection, and save, activate and set-default need a selection.
  // Bank add, load and save stay enabled.
  const bool disabled[kButtonCount] = {false,
                                       !userBank,
                                       false,
                                       false,
                                       !userBank,
                                       !(userBank && selected),
                                       !(userBank && selected),
                                       loadDisabled,
                                       !selected,
                                       !selected,
                                       !selected};
  for (int32_t i = 0; i < kButtonCount; ++i)
    if (mButtons[i])
      if (CError* e = mButtons[i]->setDisabled(disabled[i]))
        CError::printAndDestroy(ZAN_ERROR_PASS(e, getFullName()));
  // The sort button hides with fewer than two presets or with a built-in bank selected.
  const bool hideSort = mPresetList->hasNoItems() || mPresetList->layout()->paragraphCount() < 2 ||
                        (mBankList && k < 2);
  if (CError* e = setAttrInt(CString("is-sort-button-hidden"), hideSort ? 1 : 0, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// The store and the selection ---------------------------------------------------------

CError* CPresetManager::onSharedBanksUpdate()
{
  // The item is read again, then both lists are rebuilt; errors are printed, and the event still
  // succeeds.
  mStore.load(false);
  if (CError* e = onPresetUpdate())
    CError::printAndDestroy(ZAN_ERROR_PASS(e, getFullName()));
  return nullptr;
}

CError* CPresetManager::restoreSelection()
{
  int32_t b = -1, p = -1;
  if (!gAppDataLocal || !CPresetBankStore::readSelection(*gAppDataLocal, b, p))
    return nullptr;
  const int32_t count = mBankList->hasNoItems() ? 0 : mBankList->layout()->paragraphCount();
  // The bank paragraph must exist in the filled bank list; the preset paragraph is bounded only
  // later, against the rebuilt titles.
  if (b < 0 || b >= count || p < 0)
    return nullptr;
  selectBank(b, true);
  // The preset index is kept pending because the preset list still shows the previous bank until
  // onPresetUpdate refills it.
  mPendingPresetSelection = p;
  if (CError* e = onPresetUpdate())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CPresetManager::saveSelection()
{
  if (!mBankList || !mPresetList || !gAppDataLocal)
    return;
  // Paragraphs are stored as they are, -1 included; restoreSelection ignores a negative one.
  CPresetBankStore::writeSelection(*gAppDataLocal, mBankList->layout()->SelectedParagraph,
                                   mPresetList->layout()->SelectedParagraph, this);
}

} // namespace zan
