/*
 * Reads preset tables and writes the banks they describe. readTableLines splits each line of a
 * text file into a leading word and the rest. readPresetTable turns those lines into the presets
 * of a bank, with each key's value becoming a blob from makeValueBlob. writeBankFile and
 * writeListItem store the bank as a bank file or as a list's block file. List presets, from a
 * table with a registry, are named "registry:name" and also carry their name as the value of the
 * mode-name key.
 */
#include "tools/presets/PresetTable.h"

#include "Sources/Audio/Params/AudioParamData.h"
#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/UI/Presets/PresetFiles.h"
#include "tools/common/Utf8Text.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

namespace zanpresets {

// Key of the entry in which a list preset stores its own name as a string.
const char* const kModeNameKey = "mode-name";

namespace {

// Strips spaces, tabs and carriage returns from both ends; an all-blank text gives an empty
// string.
std::string trim(const std::string& text)
{
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos)
    return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// One number with its optional unit; false for anything else.
bool parseNumber(const std::string& piece, double& value)
{
  // Units are tried in the order dB, ms, % and must follow at least one character. For example,
  // "-6dB" gives 10^(-6/20) ≈ 0.501, "15ms" gives 0.015 and "50%" gives 0.5. A bare "dB" is not
  // taken as a unit.
  std::string number = trim(piece);
  // Dividing by an exact 1000 or 100 gives the double nearest the written
  // seconds or fraction ("15ms" is 0.015 to the bit).
  double divisor = 1.0;
  bool decibels = false;
  auto unit = [&number](const char* suffix) {
    const std::string s(suffix);
    if (number.size() <= s.size() || number.compare(number.size() - s.size(), s.size(), s) != 0)
      return false;
    number = trim(number.substr(0, number.size() - s.size()));
    return true;
  };
  if (unit("dB"))
    decibels = true;
  else if (unit("ms"))
    divisor = 1000.0;
  else if (unit("%"))
    divisor = 100.0;
  bool ok = false;
  const double read = zan::parseDouble(number.c_str(), &ok);
  if (!ok || !std::isfinite(read))
    return false;
  value = decibels ? std::pow(10.0, read / 20.0) : read / divisor;
  return true;
}

// Returns true when there was an error, after printing and destroying it.
bool printed(zan::CError* e)
{
  if (!e)
    return false;
  zan::CError::print(e);
  zan::CError::destroy(e);
  return true;
}

// The blob of one group of values (item ids for text and raw data).
bool makeBlob(const std::string& definitionName, const zan::CAudioParamLayout& layout, std::vector<double>& values,
              zan::CAudioParamData& items, zan::CByteBuffer& blob)
{
  // The values are applied to a fresh storage laid out as given, as one set covering the whole
  // storage with truncate on.
  zan::CAudioParamStorage storage;
  storage.setLayout(layout);
  zan::CAudioParamValueSet set;
  set.group = zan::CAudioParamValueSet::kWholeStorage;
  set.count = int32_t(values.size());
  set.truncate = true;
  set.layout = layout;
  set.values = values.data();
  set.items = &items;
  storage.applyValues(set);

  zan::CWriteSeqBuffer out;
  zan::CError* e = out.writeString(zan::CString(definitionName.c_str()));
  // The blob is the definition name as a string, followed by the storage saved with -1.
  if (!e)
    e = storage.save(out, -1);
  // On an error, blob is left untouched.
  if (printed(e))
    return false;
  blob.setSize(out.getSize());
  out.copyTo(blob.data());
  return true;
}

} // namespace

// Always returns false, so callers can return its result directly.
bool tableError(const std::string& path, int line, const char* what)
{
  std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, what);
  return false;
}

bool readTableLines(const std::string& path, const TableLineVisitor& visit, int& lastLine)
{
  // lastLine counts every line, blank and comment lines included, so messages give the file's own
  // line numbers; on a visit failure it stays at the failing line.
  lastLine = 0;
  std::ifstream in(path);
  if (!in)
    return tableError(path, 0, "cannot open the table");
  std::string raw;
  while (std::getline(in, raw)) {
    ++lastLine;
    const std::string text = trim(raw);
    if (text.empty() || text[0] == '#')
      continue;
    // The word ends at the first space or tab; a one-word line such as "invert-lightness" gets an
    // empty rest.
    const size_t blank = text.find_first_of(" \t");
    const std::string word = text.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : trim(text.substr(blank));
    if (!visit(lastLine, word, rest))
      return false;
  }
  return true;
}

// For example, "plugin.osc" becomes "audio.osc." and "ui.main" becomes "ui.main.".
std::string definitionPrefix(const std::string& hierarchy)
{
  const std::string instance = "plugin.";
  if (hierarchy.compare(0, instance.size(), instance) == 0)
    return "audio." + hierarchy.substr(instance.size()) + ".";
  return hierarchy + ".";
}

bool makeValueBlob(const std::string& definitionName, const std::string& valueText, zan::CByteBuffer& blob)
{
  zan::CAudioParamLayout layout;
  zan::CAudioParamData items;
  std::vector<double> values;
  // A value in double quotes is one string item, stored as the id addString returns; a lone quote
  // or a missing closing quote fails.
  if (!valueText.empty() && valueText.front() == '"') {
    if (valueText.size() < 2 || valueText.back() != '"')
      return false;
    layout.dataType = zan::kParamString;
    values.push_back(double(items.addString(zan::utf8String(valueText.substr(1, valueText.size() - 2)))));
  } else {
    // Otherwise the value is a comma list of numbers: "1,2" gives two values, and a trailing comma
    // adds one more, empty, piece for parseNumber.
    size_t start = 0;
    while (start <= valueText.size()) {
      size_t comma = valueText.find(',', start);
      if (comma == std::string::npos)
        comma = valueText.size();
      double value = 0.0;
      if (!parseNumber(valueText.substr(start, comma - start), value))
        return false;
      values.push_back(value);
      start = comma + 1;
    }
  }
  return makeBlob(definitionName, layout, values, items, blob);
}

bool makeRawBlob(const std::string& definitionName, const zan::CByteBuffer& bytes, zan::CByteBuffer& blob)
{
  zan::CAudioParamLayout layout;
  layout.dataType = zan::kParamRaw;
  zan::CAudioParamData items;
  // The bytes become one raw item, and the single value is that item's id.
  std::vector<double> values{double(items.addRaw(bytes))};
  return makeBlob(definitionName, layout, values, items, blob);
}

bool nameListPreset(zan::CAudioPreset& preset, const std::string& registryId, const std::string& hierarchy,
                    const std::string& name)
{
  // For example, registry "r" and name "Warm" give the preset name "r:Warm" and a mode-name entry
  // holding the string "Warm".
  preset.setName(zan::utf8String(registryId + ":" + name));
  const std::string quoted = "\"" + name + "\"";
  return makeValueBlob(definitionPrefix(hierarchy) + kModeNameKey, quoted,
                       preset.findOrAddEntry(zan::CString(kModeNameKey))->value);
}

bool readPresetTable(const std::string& path, PresetTable& table)
{
  zan::CAudioPreset* preset = nullptr;
  auto visit = [&](int line, const std::string& word, const std::string& rest) {
    if (word == "registry" || word == "hierarchy") {
      // Names and keys of presets already read would not follow.
      if (preset)
        return tableError(path, line, "a list setting after the first preset");
      // Setting values may hold no space, tab or colon, since the registry ID is joined to preset
      // names with ':'.
      if (rest.empty() || rest.find_first_of(" \t:") != std::string::npos)
        return tableError(path, line, "unreadable list setting");
      (word == "registry" ? table.registryId : table.hierarchy) = rest;
    } else if (word == "bank") {
      // The bank name may be set anywhere and the last one wins; an empty name is caught after
      // reading.
      table.bank.setName(zan::utf8String(rest));
    } else if (word == "preset") {
      preset = table.bank.addPreset();
      // Without a registry the preset keeps the plain name, even an empty one; with a registry it
      // needs a name and gets a mode-name entry.
      if (table.registryId.empty())
        preset->setName(zan::utf8String(rest));
      else if (rest.empty() || !nameListPreset(*preset, table.registryId, table.hierarchy, rest))
        return tableError(path, line, "unreadable preset name");
    } else if (!preset) {
      return tableError(path, line, "a value before the first preset");
    } else {
      const zan::CString key(word.c_str());
      // In a list table nameListPreset has already written mode-name, so the key cannot be given
      // again.
      if (!table.registryId.empty() && word == kModeNameKey)
        return tableError(path, line, "a list's mode name is the preset's own");
      if (preset->findEntry(key))
        return tableError(path, line, "a key given twice in one preset");
      if (rest.empty() ||
          !makeValueBlob(definitionPrefix(table.hierarchy) + word, rest, preset->findOrAddEntry(key)->value))
        return tableError(path, line, "unreadable value");
    }
    return true;
  };
  int line = 0;
  if (!readTableLines(path, visit, line))
    return false;
  // A table needs a bank name and at least one preset; the message names the last line read.
  if (table.bank.getName().isEmpty() || table.bank.getPresetCount() == 0)
    return tableError(path, line, "no bank name or no preset");
  return true;
}

bool writeBankFile(const zan::CAudioPresetBank& bank, const std::string& path)
{
  // printed is false when writeBankFile returned no error, which means success.
  if (!printed(zan::CPresetFiles::writeBankFile(zan::utf8String(path), bank)))
    return true;
  std::fprintf(stderr, "%s: cannot write the bank\n", path.c_str());
  return false;
}

bool writeListItem(const zan::CAudioPresetBank& bank, const std::string& path)
{
  zan::CPresetFiles::CBankArray banks;
  // The bank is copied preset by preset into a one-bank array, saved with saveBanks and written as
  // a block file tagged kAppDataListId.
  zan::CAudioPresetBank* copy = banks.addNew();
  copy->setName(bank.getName());
  for (int32_t i = 0; i < bank.getPresetCount(); ++i)
    copy->addPresetCopy(bank.getPreset(i));
  zan::CWriteSeqBuffer record;
  zan::CError* e = zan::CPresetFiles::saveBanks(record, banks);
  if (!e) {
    zan::CByteBuffer payload;
    record.getData(payload);
    e = zan::CPresetFiles::writeBlockFile(zan::utf8String(path), payload, zan::kAppDataListId);
  }
  if (!printed(e))
    return true;
  std::fprintf(stderr, "%s: cannot write the list\n", path.c_str());
  return false;
}

} // namespace zanpresets
