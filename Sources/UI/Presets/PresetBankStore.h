#pragma once
// The user banks of a preset manager as held from their application-data
// item, and the selection item every manager with two lists shares.

#include "Sources/Core/Objects/AttrValue.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/UI/Presets/PresetFiles.h"

#include <cstdint>

namespace zan {

class CAppData;

class CPresetBankStore
{
public:
  using CBankArray = CPresetFiles::CBankArray;

  static const char* const kSelectionItem;

  // store null or name empty: banks are neither read nor written.
  void attach(CAppData* store, const CString& name);
  bool isAttached() const { return mStore && !mName.isEmpty(); }
  const CString& getName() const { return mName; }

  // No item: no banks. A damaged item keeps the banks held, prints one
  // console line and is left as it is until the next save.
  void load(bool reload);
  void save(const void* sender);

  CBankArray& banks() { return mBanks; }
  const CBankArray& getBanks() const { return mBanks; }

  // False, with the outputs untouched, for no item; a damaged one also
  // prints one console line.
  static bool readSelection(CAppData& localStore, int32_t& bankParagraph, int32_t& presetParagraph);
  static void writeSelection(CAppData& localStore, int32_t bankParagraph, int32_t presetParagraph,
                             const void* sender);

private:
  CAppData* mStore = nullptr;
  CString mName;
  CBankArray mBanks;
};

// Posts "shared-banks-update" to its owner on every write of a bank item,
// its own included; the owner reloads later, on its own thread.
template <class Owner>
class CSharedBanksListener : public CAppDataListener<Owner>
{
public:
  explicit CSharedBanksListener(Owner* owner) : CAppDataListener<Owner>(owner) {}
  ~CSharedBanksListener() override { this->detach(); }
  void onUpdate(const CUpdate*) override
  {
    CAttrList parameters;
    this->getOwner()->postEventBridged(gEmptyString, CString("shared-banks-update"), parameters);
  }
};

} // namespace zan
