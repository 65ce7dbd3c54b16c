#pragma once
// "ui:preset-manager": the content of a preset window. It lists the banks of
// one parameter registry ("Session Bank": the registry's programs; "Factory
// ROM": its factory presets) and the user banks of one application-data item,
// shared by every manager of that item in the process and kept between runs,
// and the presets of the selected bank. Everything that touches the session
// goes to the registry through the audio interface client; preset data of the
// registry comes back later as answers to numbered requests.
//
// Bank paragraphs: 0 "Session Bank", 1 "Factory ROM", k >= 2 user bank k - 2.
// Without a bank list the manager works on user bank 0, made by the first
// preset-add. Presets are named "<registry id>:<name>"; lists show the name.
//
// Every store of the user banks comes back, later, as "shared-banks-update"
// (the store's notice, posted through the event bridge), which reloads and
// rebuilds: operations that store rely on it to refresh the lists.
//
// Files: PresetManager.cpp (object, lists, buttons, store, selection),
// PresetManagerActions.cpp (bank and preset commands, arriving presets),
// PresetManagerFiles.cpp (preset and bank files, their dialogs and errors).
// Main thread only; no locks of its own.

#include "Sources/Audio/Interface/ParamInterfaceClient.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/UI/Controls/WinDrag.h"
#include "Sources/UI/Presets/PresetBankStore.h"
#include "Sources/UI/Presets/PresetRequest.h"

#include <cstdint>

namespace zan {

class CAppData;
class CAudioInterfaceClient;
class CParamGroupSelector;
class CPresetManager;
class CTextView;
class CValueList;

using CPresetManagerListListener = CSharedBanksListener<CPresetManager>;

class CPresetManager : public CWinDrag, public CParamInterfaceRegistryListener
{
public:
  // The buttons, in the order the button states are set.
  enum Button : int32_t
  {
    kBankAdd,
    kBankDelete,
    kBankLoad,
    kBankSave,
    kPresetAdd,
    kPresetDelete,
    kPresetReplace,
    kPresetLoad,
    kPresetSave,
    kPresetActivate,
    kPresetSetDefault,
    kButtonCount
  };
  static constexpr uint32_t kNoListen = 0xFFFFFFFFu;
  static const char* const kDefaultPresetItem; // "default-preset"

  CPresetManager();
  ~CPresetManager() override;

  static CObject* createObject();
  // The frame's names, then the 22 events in alphabetical order.
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  // Finds the lists and buttons, listens to the registry and the store,
  // loads the banks, rebuilds and restores the selection. Fails without a
  // preset list.
  [[nodiscard]] CError* initChilds() override;
  // Saves the selection, leaves the store and the registry.
  void detachListeners() override;

  // Registry listener.
  void onRegistryReady() override {}
  void onRegistryNames(bool factory, const CString& registryId, const CStringArray& names,
                       uint32_t currentIndex) override;
  [[nodiscard]] CError* onPresetData(uint32_t tag, CAudioPreset& preset) override;
  [[nodiscard]] CError* onBankData(uint32_t tag, CAudioPresetBank& bank) override;

  // Events, alphabetical.
  [[nodiscard]] virtual CError* onBankAdd(CAttrList& parameters);
  [[nodiscard]] virtual CError* onBankCanRename();
  [[nodiscard]] virtual CError* onBankDelete();
  [[nodiscard]] virtual CError* onBankLoad();
  [[nodiscard]] virtual CError* onBankRename();
  [[nodiscard]] virtual CError* onBankSave();
  [[nodiscard]] virtual CError* onBankSort();
  [[nodiscard]] virtual CError* onPerformBankLoad(CAttrList& parameters);
  [[nodiscard]] virtual CError* onPerformBankSave(CAttrList& parameters);
  [[nodiscard]] virtual CError* onPerformPresetLoad(CAttrList& parameters);
  [[nodiscard]] virtual CError* onPerformPresetSave(CAttrList& parameters);
  [[nodiscard]] virtual CError* onPresetActivate();
  [[nodiscard]] virtual CError* onPresetAdd(CAttrList& parameters);
  [[nodiscard]] virtual CError* onPresetCanRename();
  [[nodiscard]] virtual CError* onPresetDelete();
  [[nodiscard]] virtual CError* onPresetLoad();
  [[nodiscard]] virtual CError* onPresetRename(CAttrList& parameters);
  [[nodiscard]] virtual CError* onPresetReplace();
  [[nodiscard]] virtual CError* onPresetSave();
  [[nodiscard]] virtual CError* onPresetSetDefault();
  [[nodiscard]] virtual CError* onPresetUpdate();
  [[nodiscard]] virtual CError* onSharedBanksUpdate();

  // Readers for tests and the selectors that share the stores.
  CTextView* bankList() const { return mBankList; }
  CTextView* presetList() const { return mPresetList; }
  CView* button(Button b) const { return mButtons[b]; }
  uint32_t registryListenId() const { return mRegistryListenId; }
  const CString& registryId() const { return mRegistryId; }
  const CStringArray& programNames() const { return mProgramNames; }
  const CStringArray& factoryNames() const { return mFactoryNames; }
  int32_t currentProgram() const { return mCurrentProgram; }
  const CPresetBankStore::CBankArray& banks() const { return mStore.getBanks(); }
  CPresetRequestList& requests() { return mRequests; }
  int32_t pendingPresetSelection() const { return mPendingPresetSelection; }
  // The selected bank paragraph (-1 for none); without a bank list the one
  // user bank, paragraph 2.
  int32_t bankParagraph() const;
  // The selected preset paragraph, -1 when none or the list shows no items.
  int32_t presetParagraph() const;

  // The list title of a stored name: the part after the first ':'.
  static CString titleOf(const CString& name);
  // "path" followed by "filename" of a file-dialog result; empty without a
  // file name.
  static CString fullPath(CAttrList& parameters);
  // An event parameter as an integer; fallback when absent or not one.
  static int32_t intParameter(CAttrList& parameters, const char* name, int32_t fallback);
  // A user preset's title; with the routing check on, one whose routing
  // the instance does not offer is listed unavailable, marked "(n/a) ".
  static CString userPresetTitle(const CAudioPreset& preset, bool checkRouting, bool midSide, bool sidechain);

private:
  // The user banks' store: global with is-global-data, else local.
  CAppData* dataStore() const;
  CAudioInterfaceClient* client();
  bool hasRegistry() const { return mRegistryListenId != kNoListen; }
  int32_t groupIndex();
  // k - 2 for the bank list's selection, 0 without a bank list.
  int32_t userBankIndex() const;
  CAudioPresetBank* userBank(int32_t b);

  void loadBanks(bool reload);
  void storeBanks();
  void storeDefaultPreset(const CAudioPreset& preset);
  [[nodiscard]] CError* updateButtons();
  // The titles of user bank b; none outside the banks.
  void userBankTitles(int32_t b, CStringArray& titles);
  // Sets a list's values and takes them over at once.
  [[nodiscard]] CError* setListValues(CTextView* list, const CStringArray& values);
  void selectPreset(int32_t p, bool reveal);
  void selectBank(int32_t k, bool reveal);
  [[nodiscard]] CError* restoreSelection();
  void saveSelection();
  // A new request of the registry for the current state (preset-add and
  // preset-replace).
  [[nodiscard]] CError* requestCurrentState(bool insert, bool replace);
  // A new record at index, the later ones moved up.
  template <class R>
  static R* insertNewAt(COwnedArray<R>& array, int32_t index)
  {
    R* record = array.addNew();
    R** slots = array.data();
    for (int32_t i = array.count() - 1; i > index; --i)
      slots[i] = slots[i - 1];
    slots[index] = record;
    return record;
  }
  // Asks the registry for session program or factory preset p, to be
  // written to *path, or stored as the default preset without one.
  void requestBuiltInPreset(bool factory, int32_t p, const CString* path);
  // A title of the list's selected paragraph, or its empty default.
  CString selectedTitle(CTextView* list) const;

  [[nodiscard]] CError* showDialog(bool save, bool bank, const CString& fileName);
  [[nodiscard]] CError* runErrorEvent(const char* event);
  [[nodiscard]] CError* writePresetFile(const CString& path, const CAudioPreset& preset);
  [[nodiscard]] CError* writeBankFile(const CString& path, const CAudioPresetBank& bank);

  CTextView* mBankList = nullptr;
  CTextView* mPresetList = nullptr;
  CView* mButtons[kButtonCount] = {};
  uint32_t mRegistryListenId = kNoListen;
  CString mRegistryId;
  CStringArray mProgramNames;
  int32_t mCurrentProgram = -1;
  CStringArray mFactoryNames;
  CPresetBankStore mStore;
  CPresetRequestList mRequests;
  bool mRenameNewBank = false;
  bool mRenameNewPreset = false;
  int32_t mPendingPresetSelection = -1;
  CParamGroupSelector* mGroupSelector = nullptr;
  CTarget<CAudioInterfaceClient*> mInterfaceClient;
  CPresetManagerListListener mListener;
  bool mGlobalData = false;
  bool mCheckRouting = false;
  bool mMidSide = false;
  bool mSidechain = false;
};

} // namespace zan
