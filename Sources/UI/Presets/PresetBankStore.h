#pragma once
// The user banks of a preset manager as held from their application-data
// item, and the selection item every manager with two lists shares.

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

} // namespace zan
