#pragma once
// "ui:quick-preset-selector": a button showing the current setting of one
// parameter registry (the text of its ".ui-param-title", or "forced-title"
// while that text matches "forced-title-filter") whose popup lists the
// presets of two stored-bank items: the first bank of "store-name", then a
// rule and the first bank of "store-name-user". A pick, or a step of the
// extra mouse buttons, activates that preset through the interface client;
// "save-preset" and "load-preset" move the registry's state to and from a
// preset file through the file dialog. Main thread only.

#include "Sources/Audio/Interface/ParamInterfaceClient.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Controls/Button.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Presets/PresetBankStore.h"
#include "Sources/UI/Presets/PresetRequest.h"

#include <cstdint>

namespace zan {

class CAppData;
class CQuickPresetSelector;

using CQuickPresetSelectorListListener = CSharedBanksListener<CQuickPresetSelector>;

class CQuickPresetSelector : public CButton, public CDynList, public CParamInterfaceRegistryListener
{
public:
  static constexpr uint32_t kNoListen = 0xFFFFFFFFu;
  static const char* const kSeparator; // "[IMG=is.button#HR:Action]"

  CQuickPresetSelector();
  ~CQuickPresetSelector() override;

  static CObject* createObject();
  // The button's names, then "forced-title", "forced-title-filter" and the
  // events "load-preset", "perform-load-preset", "perform-save-preset",
  // "save-preset", "shared-banks-update".
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  // Listens to the registry, follows both items and loads them.
  [[nodiscard]] CError* initChilds() override;
  void detachListeners() override;

  // List 0: the presets, then (with user presets) the rule and those.
  void getListItems(int32_t listId, CStringArray& titles) override;
  // "selected-list" ("preset-list" or "preset-list-user") and
  // "selected-index" of a row; the rule's row gives index -1.
  [[nodiscard]] CError* getListItemParams(int32_t listId, int32_t item, CStringMap& params) override;

  // "popup-text-source" (a path from the selector; "." for itself) names
  // the popup's list as the absolute "text-source" the popup list reads.
  [[nodiscard]] CError* onPopupToggle(CAttrList& parameters) override;
  [[nodiscard]] CError* onPopupResult(CAttrList& parameters) override;
  [[nodiscard]] CError* onRegisteredUIParamChange(CUIParamChange& change) override;
  // Steps from the entry named by the title, wrapping at both ends.
  [[nodiscard]] CError* selectNextItem(int32_t step, bool combine) override;

  void onRegistryReady() override {}
  // The answer to a save request: written to its file.
  [[nodiscard]] CError* onPresetData(uint32_t tag, CAudioPreset& preset) override;

  [[nodiscard]] virtual CError* attrForcedTitle(CAttrValue& value);
  [[nodiscard]] virtual CError* attrForcedTitleFilter(CAttrValue& value);
  [[nodiscard]] virtual CError* onLoadPreset();
  [[nodiscard]] virtual CError* onPerformLoadPreset(CAttrList& parameters);
  [[nodiscard]] virtual CError* onPerformSavePreset(CAttrList& parameters);
  [[nodiscard]] virtual CError* onSavePreset();
  [[nodiscard]] virtual CError* onSharedBanksUpdate();

  uint32_t registryListenId() const { return mRegistryListenId; }
  const CStringArray& presetNames() const { return mPresetNames; }
  const CStringArray& userPresetNames() const { return mUserPresetNames; }
  int32_t currentIndex() const { return mCurrentIndex; }
  int32_t pendingSaves() const { return mPendingSaves.count(); }

private:
  CAppData* dataStore() const;
  // The title parameter while the declared parameters are linked and
  // active; null otherwise.
  CUIParam* titleParam() const;
  CString titleText() const;
  [[nodiscard]] CError* updateTitle();
  // Reloads both items (re-reading the files with reload) and rebuilds the
  // names from their first banks.
  [[nodiscard]] CError* loadPresetLists(bool reload);
  [[nodiscard]] CError* showDialog(bool save);

  CTarget<CParamInterfaceClient*> mInterfaceClient;
  uint32_t mRegistryListenId = kNoListen;
  int32_t mTitleParamId = -1;
  bool mGlobalData = false;
  CPresetRequestList mPendingSaves{1};
  CStringArray mPresetNames;
  CStringArray mUserPresetNames;
  CPresetBankStore mPresets;
  CPresetBankStore mUserPresets;
  CQuickPresetSelectorListListener mPresetsListener;
  CQuickPresetSelectorListListener mUserPresetsListener;
  int32_t mCurrentIndex = -1;
};

} // namespace zan
