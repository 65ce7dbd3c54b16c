// The preset manager's bank and preset commands and the arrival of the
// presets it asked the registry for.

#include "Sources/UI/Presets/PresetManager.h"

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Text/TextView.h"

#include <algorithm>

namespace zan {

namespace {

// A missing parameter reads as false, the same as one whose value is false.
bool boolParameter(CAttrList& parameters, const char* name)
{
  CAttrList::Node* node = parameters.find(name);
  return node && node->value.getBool();
}

} // namespace

// Banks ------------------------------------------------------------------------------------

CError* CPresetManager::onBankAdd(CAttrList& parameters)
{
  // Without a bank list there is no bank paragraph to insert at or select.
  if (!mBankList)
    return nullptr;
  CPresetBankStore::CBankArray& banks = mStore.banks();
  int32_t paragraph;
  CAudioPresetBank* bank;
  if (boolParameter(parameters, "is-insert")) {
    // Before the selected user bank; at the front from the built-in banks.
    const int32_t at = std::min(std::max(bankParagraph(), 2) - 2, banks.count());
    bank = insertNewAt(banks, at);
    paragraph = at + 2;
  } else {
    // Taken before addNew, so it is the new bank's paragraph: with 3 user banks it is 5.
    paragraph = 2 + banks.count();
    bank = banks.addNew();
  }
  bank->setName(getAttrString("defbankname"));
  storeBanks();
  selectBank(paragraph, true);
  mRenameNewBank = true;
  return nullptr;
}

CError* CPresetManager::onBankCanRename()
{
  // Only user bank paragraphs, 2 and up, can be edited.
  if (!mBankList || bankParagraph() < 2)
    return nullptr;
  if (CError* e = mBankList->requestParagraphEdit(-1, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CPresetManager::onBankRename()
{
  CAudioPresetBank* bank = mBankList ? userBank(userBankIndex()) : nullptr;
  if (!bank)
    return nullptr;
  // The new name is read back from the edited paragraph text in the bank list layout.
  bank->setName(mBankList->layout()->paragraphAt(bankParagraph()).RawText);
  storeBanks();
  return nullptr;
}

CError* CPresetManager::onBankDelete()
{
  const int32_t b = userBankIndex();
  if (!mBankList || !userBank(b))
    return nullptr;
  // The bank list selection is not changed here.
  mStore.banks().removeAt(b);
  storeBanks();
  return nullptr;
}

CError* CPresetManager::onBankSort()
{
  const int32_t b = userBankIndex();
  if (!userBank(b))
    return nullptr;
  CPresetBankStore::CBankArray& banks = mStore.banks();
  // The empty bank is appended first so copySorted has a target. The pointer swap then moves the
  // sorted copy to slot b and the original to the end, where removeAt discards it, so no other
  // bank moves.
  CAudioPresetBank* sorted = banks.addNew();
  CAudioPresetBank::copySorted(banks[b], *sorted);
  // The sorted copy takes the bank's place.
  std::swap(banks.data()[b], banks.data()[banks.count() - 1]);
  banks.removeAt(banks.count() - 1);
  storeBanks();
  return nullptr;
}

// Presets ------------------------------------------------------------------------------------

CError* CPresetManager::onPresetActivate()
{
  const int32_t p = presetParagraph();
  CAudioInterfaceClient* c = hasRegistry() && p >= 0 ? client() : nullptr;
  if (!c)
    return nullptr;
  const int32_t k = bankParagraph();
  // Paragraph 1 activates factory preset p, paragraph 0 sets program p, and every later paragraph
  // is a user bank.
  if (k == 1) {
    c->activateFactoryPreset(mRegistryListenId, uint32_t(p));
  } else if (k == 0) {
    c->setCurrentProgram(mRegistryListenId, uint32_t(p));
  } else if (CAudioPresetBank* bank = userBank(k - 2)) {
    // A preset paragraph past the bank's presets is ignored.
    if (p < bank->getPresetCount())
      c->activatePreset(mRegistryListenId, bank->getPreset(p), uint32_t(groupIndex()));
  }
  return nullptr;
}

CError* CPresetManager::requestCurrentState(bool insert, bool replace)
{
  // With a bank list, the state can only go into a user bank paragraph. An empty registry id is
  // refused because stored names are prefixed with it in onPresetData.
  if (!hasRegistry() || (mBankList && bankParagraph() < 2) || mRegistryId.isEmpty())
    return nullptr;
  CAudioInterfaceClient* c = client();
  if (!c)
    return nullptr;
  // A window without bank list starts its one bank here.
  if (mStore.getBanks().isEmpty())
    mStore.banks().addNew();
  // The request records where the answer must go. The registry's reply arrives in onPresetData
  // under request.id, which asks for source 0 with no preset index.
  const int32_t b = userBankIndex();
  if (!userBank(b))
    return nullptr;
  CPresetRequest& request = mRequests.create();
  request.storeInBank = true;
  request.insert = insert;
  request.replace = replace;
  request.bankIndex = b;
  request.presetIndex = presetParagraph();
  c->requestPreset(mRegistryListenId, request.id, 0, CParamInterfaceClient::kNone, uint32_t(groupIndex()));
  return nullptr;
}

void CPresetManager::requestBuiltInPreset(bool factory, int32_t p, const CString* path)
{
  CAudioInterfaceClient* c = hasRegistry() ? client() : nullptr;
  if (!c)
    return;
  CPresetRequest& request = mRequests.create();
  // With a path the answer is written to that file; without one it becomes the default preset.
  if (path) {
    request.savePresetToFile = true;
    request.path = *path;
  } else {
    request.setDefault = true;
  }
  // The factory set is source 1 and the other built-in set is source 0, as in onPerformBankSave.
  c->requestPreset(mRegistryListenId, request.id, factory ? 1 : 0, uint32_t(p), CParamInterfaceClient::kNone);
}

CError* CPresetManager::onPresetAdd(CAttrList& parameters)
{
  return requestCurrentState(boolParameter(parameters, "is-insert"), false);
}

CError* CPresetManager::onPresetReplace()
{
  return requestCurrentState(false, true);
}

CError* CPresetManager::onPresetCanRename()
{
  // Factory presets cannot be renamed. Paragraph 0 can, and its new name goes to the registry.
  if (mBankList && bankParagraph() == 1)
    return nullptr;
  if (CError* e = mPresetList->requestParagraphEdit(-1, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CPresetManager::onPresetRename(CAttrList& parameters)
{
  // The edited paragraph comes from the editor's parameters, not from the current selection.
  CAttrList::Node* node = parameters.find("paragraph-index");
  const int32_t i = node ? node->value.getInt() : -1;
  if (i < 0 || i >= mPresetList->layout()->paragraphCount())
    return nullptr;
  const CString& text = mPresetList->layout()->paragraphAt(i).RawText;
  const int32_t b = userBankIndex();
  // The current program set is renamed on the registry side, not in the store.
  if (b == -2) {
    if (CAudioInterfaceClient* c = hasRegistry() ? client() : nullptr)
      c->renamePreset(mRegistryListenId, uint32_t(i), text);
    return nullptr;
  }
  CAudioPresetBank* bank = userBank(b);
  if (!bank || i >= bank->getPresetCount())
    return nullptr;
  CAudioPreset& preset = bank->getPreset(i);
  CString prefix, rest;
  // The prefix found by splitNamePrefix is kept and joined to the new text with a colon, the same
  // form onPresetData stores.
  splitNamePrefix(preset.getName(), prefix, rest);
  preset.setName(prefix + ":" + text);
  storeBanks();
  return nullptr;
}

CError* CPresetManager::onPresetDelete()
{
  CAudioPresetBank* bank = userBank(userBankIndex());
  const int32_t p = presetParagraph();
  if (!bank || p < 0 || p >= bank->getPresetCount())
    return nullptr;
  bank->presets().removeAt(p);
  storeBanks();
  // Rebuilds the preset list so it no longer shows the removed preset.
  if (CError* e = onPresetUpdate())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CPresetManager::onPresetSetDefault()
{
  const int32_t p = presetParagraph();
  if (p < 0)
    return nullptr;
  const int32_t b = userBankIndex();
  // A built-in preset has to be fetched from the registry first; b == -1 selects the factory set.
  if (b < 0) {
    requestBuiltInPreset(b == -1, p, nullptr);
    return nullptr;
  }
  CAudioPresetBank* bank = userBank(b);
  if (bank && p < bank->getPresetCount())
    storeDefaultPreset(bank->getPreset(p));
  return nullptr;
}

CError* CPresetManager::onPresetData(uint32_t tag, CAudioPreset& preset)
{
  // A tag with no open request, for example one already removed, is ignored.
  CPresetRequest* request = mRequests.find(tag);
  if (!request)
    return nullptr;
  if (!request->storeInBank) {
    if (request->savePresetToFile) {
      // A failed write keeps the request: nothing of it was done.
      if (CError* e = writePresetFile(request->path, preset))
        return ZAN_ERROR_PASS(e, getFullName());
    } else if (request->setDefault) {
      storeDefaultPreset(preset);
    }
    mRequests.remove(tag);
    return nullptr;
  }
  // The bank index was fixed when the request was made. If userBank no longer finds it, the answer
  // is dropped.
  CAudioPresetBank* bank = userBank(request->bankIndex);
  if (!bank) {
    mRequests.remove(tag);
    return nullptr;
  }
  // The paragraph selected when it was asked for, not the one selected now.
  const int32_t p = request->presetIndex;
  const bool onSelected = p >= 0 && p < bank->getPresetCount();
  bool replace = request->replace && onSelected;
  int32_t at;
  CAudioPreset* target;
  // Insert and replace need a valid remembered paragraph; otherwise the preset is appended. With p
  // = 2 in a 5-preset bank, an insert puts it at 2 and shifts the old 2 to 4 down to 3 to 5. With
  // p = -1 it is appended at 5.
  if (request->insert && onSelected) {
    target = insertNewAt(bank->presets(), p);
    at = p;
  } else if (replace) {
    target = &bank->getPreset(p);
    at = p;
  } else {
    target = bank->addPreset();
    at = bank->getPresetCount() - 1;
  }
  // The name is taken before *target = preset overwrites the target's name. A replace keeps the
  // old title, even an empty one; a new preset takes its own title, or defpresetname when that
  // title is empty.
  CString name = titleOf(replace ? target->getName() : preset.getName());
  if (name.isEmpty() && !replace)
    name = getAttrString("defpresetname");
  *target = preset;
  target->setName(mRegistryId + ":" + name);
  mRequests.remove(tag);
  storeBanks();
  // A new preset is selected like a new bank in onBankAdd and marked for renaming. A replaced one
  // keeps its place and name.
  selectPreset(at, !replace);
  if (!replace)
    mRenameNewPreset = true;
  return nullptr;
}

} // namespace zan
