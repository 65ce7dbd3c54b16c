// The preset manager's preset ("cpf") and bank ("cbf") files: the dialogs
// that ask for them, the imports with their preset-id check, the exports
// (built-in banks are asked of the registry first) and the error events.

#include "Sources/UI/Presets/PresetManager.h"

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Presets/FileDialog.h"
#include "Sources/UI/Presets/PresetFiles.h"
#include "Sources/UI/Text/TextView.h"

#include <algorithm>

namespace zan {

CError* CPresetManager::showDialog(bool save, bool bank, const CString& fileName)
{
  CFileDialogParams params;
  params.mode = save ? CFileDialogParams::kSave : CFileDialogParams::kOpen;
  params.fileName = fileName;
  params.fileTypes.findOrAdd(CString(bank ? "cbf" : "cpf"))->value =
      CString(bank ? "Compressed bank files" : "Compressed preset files");
  // Each of the four dialogs gets its own result event, and bank and preset dialogs get separate
  // folder keys.
  params.resultEvent = bank ? (save ? "on-bank-save" : "on-bank-load") : (save ? "on-preset-save" : "on-preset-load");
  params.folderKey = bank ? "defpath-bank" : "defpath-preset";
  if (CError* e = CFileDialog::show(this, params))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CPresetManager::onBankLoad()
{
  return showDialog(false, true, CString());
}

CError* CPresetManager::onBankSave()
{
  // The suggested file name is the filename-prefix attribute followed by the selected bank's
  // title.
  return showDialog(true, true, getAttrString("filename-prefix") + selectedTitle(mBankList));
}

CError* CPresetManager::onPresetLoad()
{
  return showDialog(false, false, CString());
}

CError* CPresetManager::onPresetSave()
{
  return showDialog(true, false, getAttrString("filename-prefix") + selectedTitle(mPresetList));
}

CString CPresetManager::fullPath(CAttrList& parameters)
{
  // An empty or missing filename yields an empty path, which every caller treats as nothing
  // chosen.
  CAttrList::Node* name = parameters.find("filename");
  if (!name || name->value.getString().isEmpty())
    return CString();
  CAttrList::Node* folder = parameters.find("path");
  // The folder and the name are joined as they are, with no separator added.
  return (folder ? folder->value.getString() : CString()) + name->value.getString();
}

int32_t CPresetManager::intParameter(CAttrList& parameters, const char* name, int32_t fallback)
{
  CAttrList::Node* node = parameters.find(name);
  if (!node)
    return fallback;
  bool ok = false;
  // The value is trimmed and then parsed. "  7 " gives 7, while text that does not parse, or a
  // missing parameter, gives fallback.
  const int32_t read = node->value.getString().trim().toInt(fallback, &ok);
  return ok ? read : fallback;
}

CError* CPresetManager::runErrorEvent(const char* event)
{
  // Only a failure to run the event command itself is returned.
  if (CError* e = runCommand(CString(event), nullptr))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CPresetManager::writePresetFile(const CString& path, const CAudioPreset& preset)
{
  // The write error is discarded and the error event runs instead. If that event runs, nullptr is
  // returned, so callers carry on as after a success.
  if (CError* e = CPresetFiles::writePresetFile(path, preset)) {
    CError::destroy(e);
    return runErrorEvent("error-preset-save");
  }
  return nullptr;
}

CError* CPresetManager::writeBankFile(const CString& path, const CAudioPresetBank& bank)
{
  if (CError* e = CPresetFiles::writeBankFile(path, bank)) {
    CError::destroy(e);
    return runErrorEvent("error-bank-save");
  }
  return nullptr;
}

CError* CPresetManager::onPerformBankLoad(CAttrList& parameters)
{
  const CString path = fullPath(parameters);
  if (path.isEmpty())
    return nullptr;
  CPresetBankStore::CBankArray& banks = mStore.banks();
  // Below the selected user bank; at the front from the built-in banks.
  const int32_t below = std::min(std::max(userBankIndex(), -1), banks.count() - 1);
  CAudioPresetBank loaded;
  // The file is read into a local bank first, so a failed read leaves the stored banks untouched.
  if (!CPresetFiles::readBankFile(path, mRegistryId, getAttrString("preset-id-compat"), loaded))
    return runErrorEvent("error-bank-load");
  CAudioPresetBank* bank = insertNewAt(banks, below + 1);
  bank->setName(loaded.getName());
  CAudioPresetBank::copyPresets(bank->presets(), loaded);
  storeBanks();
  if (mBankList)
    selectBank(below + 3, true);
  return nullptr;
}

CError* CPresetManager::onPerformPresetLoad(CAttrList& parameters)
{
  const CString path = fullPath(parameters);
  if (path.isEmpty())
    return nullptr;
  CAudioPreset loaded;
  if (!CPresetFiles::readPresetFile(path, mRegistryId, getAttrString("preset-id-compat"), loaded))
    return runErrorEvent("error-preset-load");
  const int32_t p = presetParagraph();
  const int32_t b = userBankIndex();
  if (b == -2) {
    // Into the current program.
    if (CAudioInterfaceClient* c = hasRegistry() ? client() : nullptr)
      if (!c->activatePreset(mRegistryListenId, loaded, CParamInterfaceClient::kNone))
        return runErrorEvent("error-preset-type");
    return nullptr;
  }
  CAudioPresetBank* bank = userBank(b);
  // The loaded preset goes after the selected one. With no selection, p = -1, it goes to the
  // front; a selection past the end adds nothing.
  if (!bank || p >= bank->getPresetCount())
    return nullptr;
  *insertNewAt(bank->presets(), p + 1) = loaded;
  storeBanks();
  selectPreset(p + 1, true);
  return nullptr;
}

CError* CPresetManager::onPerformBankSave(CAttrList& parameters)
{
  const CString path = fullPath(parameters);
  if (path.isEmpty())
    return nullptr;
  const int32_t b = userBankIndex();
  if (b < 0) {
    CAudioInterfaceClient* c = hasRegistry() ? client() : nullptr;
    if (!c)
      return nullptr;
    CPresetRequest& request = mRequests.create();
    request.saveBankToFile = true;
    request.path = path;
    // The file is written when the bank arrives in onBankData. Factory is source 1 and the current
    // programs are source 0.
    c->requestBank(mRegistryListenId, request.id, b == -1 ? 1 : 0);
    return nullptr;
  }
  // A user bank is written at once, without a request.
  if (CAudioPresetBank* bank = userBank(b))
    return writeBankFile(path, *bank);
  return nullptr;
}

CError* CPresetManager::onPerformPresetSave(CAttrList& parameters)
{
  const CString path = fullPath(parameters);
  const int32_t p = presetParagraph();
  if (path.isEmpty() || p < 0)
    return nullptr;
  const int32_t b = userBankIndex();
  if (b < 0) {
    // The file is written when the preset arrives in onPresetData.
    requestBuiltInPreset(b == -1, p, &path);
    return nullptr;
  }
  CAudioPresetBank* bank = userBank(b);
  if (bank && p < bank->getPresetCount())
    return writePresetFile(path, bank->getPreset(p));
  return nullptr;
}

CError* CPresetManager::onBankData(uint32_t tag, CAudioPresetBank& bank)
{
  // A tag with no open request is ignored.
  CPresetRequest* request = mRequests.find(tag);
  if (!request)
    return nullptr;
  // Only an error from the error event returns early and leaves the request open.
  if (request->saveBankToFile)
    if (CError* e = writeBankFile(request->path, bank))
      return ZAN_ERROR_PASS(e, getFullName());
  mRequests.remove(tag);
  return nullptr;
}

} // namespace zan
