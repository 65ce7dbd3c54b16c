// Writes the factory bank: the text table of resources/FactoryBank.txt into
// one "abnk" zlib block holding the bank record, through the same writers the
// registry's banks and the parameters' state blobs use.
//
//   zan_bankgen <table.txt> <FactoryROM.cbf>
//
// The table: "bank NAME", then per preset "preset NAME" and one line per
// stored parameter, its key (relative to "plugin.modMain.") and its value: a
// quoted text, or numbers separated by ',' in the module's units. A number
// may carry its display unit, converted as the parameter's converter stores
// it: "dB" (linear factor), "ms" (seconds), "%" (fraction). '#' starts a
// comment line.

#include "Sources/Audio/Params/AudioParamData.h"
#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Audio/Params/AudioPresetBank.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/ByteOrder.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Blob names are the definitions' full names.
const char* const kDefinitionPrefix = "audio.modMain.";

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

// The state blob of a parameter: its definition's name, then a storage of
// element size 1 holding one group.
bool makeBlob(const std::string& key, const std::string& valueText, zan::CByteBuffer& blob)
{
  zan::CAudioParamLayout layout;
  zan::CAudioParamData items;
  std::vector<double> values;
  if (!valueText.empty() && valueText.front() == '"') {
    if (valueText.size() < 2 || valueText.back() != '"')
      return false;
    layout.dataType = zan::kParamString;
    values.push_back(double(items.addString(zan::CString(valueText.substr(1, valueText.size() - 2).c_str()))));
  } else {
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
  zan::CError* e = out.writeString(zan::CString((kDefinitionPrefix + key).c_str()));
  if (!e)
    e = storage.save(out, -1);
  if (e) {
    zan::CError::print(e);
    zan::CError::destroy(e);
    return false;
  }
  blob.setSize(out.getSize());
  out.copyTo(blob.data());
  return true;
}

bool fail(const std::string& path, int line, const char* what)
{
  std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, what);
  return false;
}

bool readTable(const std::string& path, zan::CAudioPresetBank& bank)
{
  std::ifstream in(path);
  if (!in)
    return fail(path, 0, "cannot open the table");
  std::string raw;
  int line = 0;
  zan::CAudioPreset* preset = nullptr;
  while (std::getline(in, raw)) {
    ++line;
    const std::string text = trim(raw);
    if (text.empty() || text[0] == '#')
      continue;
    const size_t blank = text.find_first_of(" \t");
    const std::string word = text.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : trim(text.substr(blank));
    if (word == "bank") {
      bank.setName(zan::CString(rest.c_str()));
    } else if (word == "preset") {
      preset = bank.addPreset();
      preset->setName(zan::CString(rest.c_str()));
    } else if (!preset) {
      return fail(path, line, "a value before the first preset");
    } else {
      const zan::CString key(word.c_str());
      if (preset->findEntry(key))
        return fail(path, line, "a key given twice in one preset");
      if (rest.empty() || !makeBlob(word, rest, preset->findOrAddEntry(key)->value))
        return fail(path, line, "unreadable value");
    }
  }
  if (bank.getName().isEmpty() || bank.getPresetCount() == 0)
    return fail(path, line, "no bank name or no preset");
  return true;
}

bool writeBank(const zan::CAudioPresetBank& bank, const std::string& path)
{
  zan::CWriteSeqBuffer record;
  zan::CError* e = bank.save(record);
  zan::CWriteSeqBuffer block;
  if (!e) {
    zan::CByteBuffer payload;
    payload.setSize(record.getSize());
    record.copyTo(payload.data());
    e = block.writeCompressedData(payload, zan::makeBlockId("abnk"));
  }
  if (e) {
    zan::CError::print(e);
    zan::CError::destroy(e);
    return false;
  }
  zan::CByteBuffer bytes;
  bytes.setSize(block.getSize());
  block.copyTo(bytes.data());
  // A temporary file renamed over the target, so a failed run leaves no
  // half-written bank behind.
  const std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file)
    return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: zan_bankgen TABLE OUTPUT\n");
    return 2;
  }
  zan::CAudioPresetBank bank;
  if (!readTable(argv[1], bank))
    return 1;
  if (!writeBank(bank, argv[2])) {
    std::fprintf(stderr, "%s: cannot write the bank\n", argv[2]);
    return 1;
  }
  return 0;
}
