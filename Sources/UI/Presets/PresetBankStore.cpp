/*
 * Keeps a manager's user banks in step with one application-data item. attach names the store and
 * the item. load parses the item's bytes into the held banks through CPresetFiles::loadBanks, and
 * save writes them back through saveBanks. Both do nothing until attach has given a store and a
 * non-empty name. The selection helpers are static and work on whichever store they are given,
 * storing the two paragraphs as text under kSelectionItem.
 */
#include "Sources/UI/Presets/PresetBankStore.h"

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"

namespace zan {

const char* const CPresetBankStore::kSelectionItem = "preset-manager-selection";

void CPresetBankStore::attach(CAppData* store, const CString& name)
{
  mStore = store;
  mName = name;
}

void CPresetBankStore::load(bool reload)
{
  if (!isAttached())
    return;
  CByteBuffer data;
  mStore->readData(mName, data, kAppDataListId, reload);
  // An empty read clears the banks, so a removed item shows no banks.
  if (data.size() == 0) {
    mBanks.clear();
    return;
  }
  CMemoryReader reader(data.data(), int32_t(data.size()));
  // loadBanks replaces mBanks only when the whole item read, which is how a damaged item keeps the
  // banks already held.
  if (CError* e = CPresetFiles::loadBanks(reader, mBanks)) {
    // One line says it; the reader's own report adds nothing for the user.
    CError::destroy(e);
    CError::printAndDestroy(ZAN_ERROR_NEW(
        gEmptyString, "@zanstr_CPresetBankStore_load_Damaged User banks '%1' are damaged; kept as held.", mName));
  }
}

void CPresetBankStore::save(const void* sender)
{
  if (!isAttached())
    return;
  CWriteSeqBuffer sequence;
  // On a serialization error nothing is written, so the stored item keeps its last good bytes.
  if (CError* e = CPresetFiles::saveBanks(sequence, mBanks)) {
    CError::printAndDestroy(e);
    return;
  }
  CByteBuffer data;
  sequence.getData(data);
  mStore->writeData(mName, data, sender, kAppDataListId);
}

bool CPresetBankStore::readSelection(CAppData& localStore, int32_t& bankParagraph, int32_t& presetParagraph)
{
  CString text;
  localStore.getString(text, kSelectionItem, gEmptyString);
  if (text.isEmpty())
    return false;
  if (CPresetFiles::parseSelection(text, bankParagraph, presetParagraph))
    return true;
  CError::printAndDestroy(ZAN_ERROR_NEW(
      gEmptyString, "@zanstr_CPresetBankStore_readSelection_Damaged Preset selection '%1' ignored.", text));
  return false;
}

void CPresetBankStore::writeSelection(CAppData& localStore, int32_t bankParagraph, int32_t presetParagraph,
                                      const void* sender)
{
  localStore.setString(kSelectionItem, CPresetFiles::formatSelection(bankParagraph, presetParagraph), sender);
}

} // namespace zan
