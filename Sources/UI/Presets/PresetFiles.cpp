/*
 * Turns presets, banks, the user-bank list and the selection into bytes or text and back. A preset
 * or bank file is one compressed block tagged with a block id. Writers serialize the record into a
 * sequence buffer and hand it to CFileReplacement. Readers unpack the block from a file or from
 * memory, load the record into a local, check every preset's registry prefix, and only then copy
 * into the caller's target. The bank list and the selection text are parsed into locals the same
 * way, and change the outputs only at the end.
 */
#include "Sources/UI/Presets/PresetFiles.h"

#include "Sources/Core/Streams/FileReplacement.h"
#include "Sources/Core/Streams/FileWriter.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"

#include <cstdio>
#include <string>

namespace zan {

namespace {

// The least a bank record takes: an empty name and a zero count.
constexpr uint64_t kMinBankBytes = 4 + 4;

// Serializes any record with a save(COutputStream&) into bytes; on error bytes is left as it was.
template <class R>
CError* recordBytes(const R& record, CByteBuffer& bytes)
{
  CWriteSeqBuffer sequence;
  if (CError* e = record.save(sequence))
    return ZAN_ERROR_PASS(e, gEmptyString);
  sequence.getData(bytes);
  return nullptr;
}

// Moves every bank of from to the end of to, without copies.
void moveBanks(CPresetFiles::CBankArray& from, CPresetFiles::CBankArray& to)
{
  // The owned array is viewed as its plain pointer array, so pointers move instead of banks;
  // clearing from leaves it holding none of them.
  CArray<CAudioPresetBank*>& pointers = from;
  for (int32_t i = 0; i < pointers.count(); ++i)
    static_cast<CArray<CAudioPresetBank*>&>(to).add(pointers[i]);
  pointers.clear();
}

// An optional '-' and 1 to 9 digits from text[at]; at moves past them.
bool parseDecimal(const std::string& text, size_t& at, int32_t& value)
{
  bool negative = false;
  if (at < text.size() && text[at] == '-') {
    negative = true;
    ++at;
  }
  const size_t first = at;
  int64_t result = 0;
  // At most nine digits are taken so the value fits int32_t; "1234567890" stops after nine and
  // then fails below on the tenth digit.
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - first < 9)
    result = result * 10 + (text[at++] - '0');
  // Fails with no digit at all, e.g. a lone "-", or with more digits after the ninth.
  if (at == first || (at < text.size() && text[at] >= '0' && text[at] <= '9'))
    return false;
  value = int32_t(negative ? -result : result);
  return true;
}

} // namespace

CError* CPresetFiles::writeBlockFile(const CString& path, const CByteBuffer& record, uint32_t id)
{
  CError* e = CFileReplacement::replaceWhole(
      path, [&](CFileWriter& file) { return file.writeCompressedData(record, id); });
  return e ? ZAN_ERROR_PASS(e, gEmptyString) : nullptr;
}

CError* CPresetFiles::writePresetFile(const CString& path, const CAudioPreset& preset)
{
  CByteBuffer bytes;
  CError* e = recordBytes(preset, bytes);
  if (!e)
    e = writeBlockFile(path, bytes, kPresetBlockId);
  return e ? ZAN_ERROR_PASS(e, gEmptyString) : nullptr;
}

CError* CPresetFiles::writeBankFile(const CString& path, const CAudioPresetBank& bank)
{
  CByteBuffer bytes;
  CError* e = recordBytes(bank, bytes);
  if (!e)
    e = writeBlockFile(path, bytes, kBankBlockId);
  return e ? ZAN_ERROR_PASS(e, gEmptyString) : nullptr;
}

bool CPresetFiles::acceptPresetId(CAudioPreset& preset, const CString& registryId, const CString& compatId)
{
  CString id;
  CString name;
  splitNamePrefix(preset.getName(), id, name);
  // With registryId "eq" and compatId "old": "old:Warm" becomes "eq:Warm" and passes, "eq:Warm"
  // passes unchanged, and "x:Warm" fails.
  if (!compatId.isEmpty() && id == compatId) {
    preset.setName(registryId + ":" + name);
    return true;
  }
  return id == registryId;
}

namespace {

// Turns an error into false and destroys it, so the readers report only success or failure.
bool consumed(CError* e)
{
  if (!e)
    return true;
  CError::destroy(e);
  return false;
}

bool filePayload(const CString& path, uint32_t id, CByteBuffer& payload)
{
  return consumed(CAudioPreset::readResourceBlock(path, id, payload));
}

bool blockPayload(const CByteBuffer& block, uint32_t id, CByteBuffer& payload)
{
  CMemoryReader reader(block.data(), int32_t(block.size()));
  return consumed(reader.readCompressedData(payload, id));
}

template <class R>
bool loadRecord(const CByteBuffer& payload, R& record)
{
  CMemoryReader reader(payload.data(), int32_t(payload.size()));
  return consumed(record.load(reader));
}

} // namespace

bool CPresetFiles::takePreset(const CByteBuffer& payload, const CString& registryId, const CString& compatId,
                              CAudioPreset& preset)
{
  CAudioPreset loaded;
  // Loaded and checked in a local, so a damaged or foreign record leaves preset as it was.
  if (!loadRecord(payload, loaded) || !acceptPresetId(loaded, registryId, compatId))
    return false;
  preset = loaded;
  return true;
}

bool CPresetFiles::takeBank(const CByteBuffer& payload, const CString& registryId, const CString& compatId,
                            CAudioPresetBank& bank)
{
  CAudioPresetBank loaded;
  if (!loadRecord(payload, loaded))
    return false;
  // One preset of another registry rejects the whole bank; compatible ones are renamed inside
  // loaded, so the copy below carries registryId.
  for (int32_t i = 0; i < loaded.getPresetCount(); ++i)
    if (!acceptPresetId(loaded.getPreset(i), registryId, compatId))
      return false;
  bank.setName(loaded.getName());
  CAudioPresetBank::copyPresets(bank.presets(), loaded);
  return true;
}

bool CPresetFiles::readPresetFile(const CString& path, const CString& registryId, const CString& compatId,
                                  CAudioPreset& preset)
{
  CByteBuffer payload;
  return filePayload(path, kPresetBlockId, payload) && takePreset(payload, registryId, compatId, preset);
}

bool CPresetFiles::readBankFile(const CString& path, const CString& registryId, const CString& compatId,
                                CAudioPresetBank& bank)
{
  CByteBuffer payload;
  return filePayload(path, kBankBlockId, payload) && takeBank(payload, registryId, compatId, bank);
}

bool CPresetFiles::readPresetBlock(const CByteBuffer& block, const CString& registryId, const CString& compatId,
                                   CAudioPreset& preset)
{
  CByteBuffer payload;
  return blockPayload(block, kPresetBlockId, payload) && takePreset(payload, registryId, compatId, preset);
}

bool CPresetFiles::readBankBlock(const CByteBuffer& block, const CString& registryId, const CString& compatId,
                                 CAudioPresetBank& bank)
{
  CByteBuffer payload;
  return blockPayload(block, kBankBlockId, payload) && takeBank(payload, registryId, compatId, bank);
}

CError* CPresetFiles::saveBanks(COutputStream& stream, const CBankArray& banks)
{
  // The count goes first; the loop stops at the first failing bank.
  CError* e = stream.writeValue(uint32_t(banks.count()));
  for (int32_t i = 0; !e && i < banks.count(); ++i)
    e = banks[i].save(stream);
  return e ? ZAN_ERROR_PASS(e, gEmptyString) : nullptr;
}

CError* CPresetFiles::loadBanks(CInputStream& stream, CBankArray& banks)
{
  uint32_t count = 0;
  CError* e = stream.readValue(count);
  if (!e)
    e = stream.checkCountLeft(count, kMinBankBytes);
  CBankArray fresh;
  for (uint32_t i = 0; !e && i < count; ++i)
    e = fresh.addNew()->load(stream);
  if (e)
    return ZAN_ERROR_PASS(e, gEmptyString);
  // banks is cleared and refilled only after every record read.
  banks.clear();
  moveBanks(fresh, banks);
  return nullptr;
}

bool CPresetFiles::parseSelection(const CString& text, int32_t& bankParagraph, int32_t& presetParagraph)
{
  const CByteBuffer utf8 = text.toUTF8();
  // The size counts the closing zero.
  const std::string chars(utf8.chars(), utf8.size() - 1);
  size_t at = 0;
  int32_t bank = 0;
  int32_t preset = 0;
  // "3 12" gives bank 3 and preset 12. "3  12" fails because the second number starts at a blank,
  // and "3 12 " fails because text remains.
  if (!parseDecimal(chars, at, bank) || at >= chars.size() || chars[at] != ' ')
    return false;
  ++at;
  if (!parseDecimal(chars, at, preset) || at != chars.size())
    return false;
  bankParagraph = bank;
  presetParagraph = preset;
  return true;
}

CString CPresetFiles::formatSelection(int32_t bankParagraph, int32_t presetParagraph)
{
  // Produces the form parseSelection reads, e.g. 3 and 12 as "3 12"; a negative value keeps its
  // '-', which parseDecimal accepts.
  return CString::fromInt(bankParagraph) + " " + CString::fromInt(presetParagraph);
}

} // namespace zan
