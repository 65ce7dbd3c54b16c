#pragma once
// Preset ("cpf") and bank ("cbf") files, the user-bank item and the
// selection item of the preset manager. Every reader leaves its target
// untouched unless the whole input read and checked.

#include "Sources/Audio/Params/AudioPreset.h"
#include "Sources/Audio/Params/AudioPresetBank.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Streams/ByteOrder.h"

#include <cstdint>

namespace zan {

class CPresetFiles
{
public:
  using CBankArray = COwnedArray<CAudioPresetBank>;

  static constexpr uint32_t kPresetBlockId = makeBlockId("aprs");
  static constexpr uint32_t kBankBlockId = makeBlockId("abnk");
  static constexpr uint32_t kBankListBlockId = makeBlockId("alst");

  // record as one zlib block with id, replacing path whole
  // (CFileReplacement): a failed write keeps the earlier file, a replaced
  // file its mode, and a file the user may not write is refused.
  [[nodiscard]] static CError* writeBlockFile(const CString& path, const CByteBuffer& record, uint32_t id);
  [[nodiscard]] static CError* writePresetFile(const CString& path, const CAudioPreset& preset);
  [[nodiscard]] static CError* writeBankFile(const CString& path, const CAudioPresetBank& bank);

  // A preset of registryId passes as it is; one of compatId (when not
  // empty) passes renamed into registryId. Any other fails, unrenamed.
  static bool acceptPresetId(CAudioPreset& preset, const CString& registryId, const CString& compatId);

  // Reads and checks a file; preset or bank changes only on success.
  static bool readPresetFile(const CString& path, const CString& registryId, const CString& compatId,
                             CAudioPreset& preset);
  static bool readBankFile(const CString& path, const CString& registryId, const CString& compatId,
                           CAudioPresetBank& bank);
  // The same checks on a block in memory, as a file holds it.
  static bool readPresetBlock(const CByteBuffer& block, const CString& registryId, const CString& compatId,
                              CAudioPreset& preset);
  static bool readBankBlock(const CByteBuffer& block, const CString& registryId, const CString& compatId,
                            CAudioPresetBank& bank);

  // The user-bank item: u32 bank count, then the bank records.
  [[nodiscard]] static CError* saveBanks(COutputStream& stream, const CBankArray& banks);
  // Reads into a new list that replaces banks only when all of it read; no
  // count from the bytes sizes an allocation.
  [[nodiscard]] static CError* loadBanks(CInputStream& stream, CBankArray& banks);

  // "<bank paragraph> <preset paragraph>"; anything but two integers with
  // one blank between them fails and leaves both alone.
  static bool parseSelection(const CString& text, int32_t& bankParagraph, int32_t& presetParagraph);
  static CString formatSelection(int32_t bankParagraph, int32_t presetParagraph);

private:
  // The record of payload, checked, into preset or bank.
  static bool takePreset(const CByteBuffer& payload, const CString& registryId, const CString& compatId,
                         CAudioPreset& preset);
  static bool takeBank(const CByteBuffer& payload, const CString& registryId, const CString& compatId,
                       CAudioPresetBank& bank);
};

} // namespace zan
