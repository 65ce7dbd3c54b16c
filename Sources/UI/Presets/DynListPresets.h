#pragma once
// "ui:dynlist-presets": the items of a preset popup list, from one
// parameter registry and the user banks of the preset manager's stores.
//
// With "is-show-banks" a two-level menu:
//   list -1  the root; its item 0 opens list 0
//   list 0   "Session Bank", "Factory ROM", the shared banks; item i opens i + 1
//   list 1   the session programs (selected: the current one)
//   list 2   the factory presets
//   list n   the presets of shared bank n - 3; beyond the banks one disabled
//            "Invalid list identifier n"
// Without it one flat list 0: the first shared bank's presets, then (when
// the first bank of "store-name-user" has presets) a separator and those.
// "activate-preset" (list-id, index) activates the item's preset through
// the interface client. Main thread only.

#include "Sources/Audio/Interface/ParamInterfaceClient.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Presets/PresetBankStore.h"

#include <cstdint>

namespace zan {

class CAppData;
class CDynListPresets;

using CDynListPresetsListListener = CSharedBanksListener<CDynListPresets>;

class CDynListPresets : public CDynListObject, public CParamInterfaceRegistryListener
{
public:
  static constexpr uint32_t kNoListen = 0xFFFFFFFFu;
  static const char* const kSeparator; // "[IMG=is.button#HR:Action]"

  CDynListPresets();
  ~CDynListPresets() override;

  static CObject* createObject();
  // CObject's names, then "activate-preset" and "shared-banks-update".
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  // Listens to the registry, follows the stores and loads them.
  [[nodiscard]] CError* initChilds() override;
  void detachListeners() override;

  void onRegistryReady() override {}
  void onRegistryNames(bool factory, const CString& registryId, const CStringArray& names,
                       uint32_t currentIndex) override;

  int32_t getListSelection(int32_t listId) override;
  int32_t getListItemFlags(int32_t parentListId, int32_t parentItem) override;
  void getListItems(int32_t listId, CStringArray& titles) override;

  [[nodiscard]] virtual CError* onActivatePreset(CAttrList& parameters);
  [[nodiscard]] virtual CError* onSharedBanksUpdate();

  uint32_t registryListenId() const { return mRegistryListenId; }
  int32_t currentProgram() const { return mCurrentProgram; }
  const CPresetBankStore::CBankArray& banks() const { return mShared.getBanks(); }
  const CPresetBankStore::CBankArray& userBanks() const { return mUser.getBanks(); }

private:
  CAppData* dataStore() const;
  // Appends the titles of a bank's presets to list listId, from position at.
  void appendBankTitles(const CAudioPresetBank& bank, int32_t listId, CStringArray& titles);
  void activate(const CAudioPreset& preset);

  CTarget<CParamInterfaceClient*> mInterfaceClient;
  uint32_t mRegistryListenId = kNoListen;
  int32_t mCurrentProgram = -1;
  CString mRegistryId;
  CStringArray mProgramNames;
  CStringArray mFactoryNames;
  CPresetBankStore mShared;
  CPresetBankStore mUser;
  CDynListPresetsListListener mSharedListener;
  CDynListPresetsListListener mUserListener;
  bool mGlobalData = false;
  bool mShowBanks = false;
  bool mCheckRouting = false;
  bool mMidSide = true;
  bool mSidechain = false;
};

} // namespace zan
