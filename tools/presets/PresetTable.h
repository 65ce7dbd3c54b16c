#pragma once
// The preset tables of resources/ read into bank records, and the files the
// build writes from them: the factory bank (one "abnk" block) and the
// product's preset lists (application-data items, one "alst" block holding
// one bank). zan_bankgen writes both kinds; zan_palettegen writes the colour
// schemes' list through the same writers.
//
// A table, UTF-8 text: optional "registry ID" and "hierarchy PATH" lines,
// "bank NAME", then per preset "preset NAME" and one line per stored
// parameter, its key (relative to the hierarchy, "plugin.modMain" when none
// is given) and its value: a quoted text, or numbers separated by ',' in the
// module's units. A number may carry its display unit, converted as the
// parameter's converter stores it: "dB" (linear factor), "ms" (seconds), "%"
// (fraction). '#' starts a comment line.
//
// A table with a registry is a preset list: its presets are named
// "<registry>:<name>" and each holds the registry's "mode-name" set to its
// own name, written by the reader (a table that writes it is refused), so a
// selector's title names the preset once it is active.

#include "Sources/Audio/Params/AudioPresetBank.h"
#include "Sources/Core/Runtime/ByteBuffer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zanpresets {

// The key of a preset list's name parameter, below the registry's hierarchy.
extern const char* const kModeNameKey;

struct PresetTable
{
  zan::CAudioPresetBank bank;
  std::string registryId;
  std::string hierarchy = "plugin.modMain";
};

// The definitions' name prefix of an instance hierarchy: an instance's
// "plugin." is its definitions' "audio.", and a "." closes the prefix.
std::string definitionPrefix(const std::string& hierarchy);

// The lines of a table file: blank lines and '#' comment lines skipped, each
// other line split into its first word and the rest, both trimmed. visit
// returns false after reporting through tableError; false also when the
// file does not open. lastLine is the number of the last line read.
using TableLineVisitor = std::function<bool(int line, const std::string& word, const std::string& rest)>;
bool readTableLines(const std::string& path, const TableLineVisitor& visit, int& lastLine);
// One line "path:line: what" on stderr; false.
bool tableError(const std::string& path, int line, const char* what);

// False after one line "path:line: what" on stderr.
bool readPresetTable(const std::string& path, PresetTable& table);

// A parameter's state blob: the definition's name, then a storage of one
// group. valueText as a table writes it; false when it does not read.
bool makeValueBlob(const std::string& definitionName, const std::string& valueText, zan::CByteBuffer& blob);
// The same for a raw parameter holding one item of bytes.
bool makeRawBlob(const std::string& definitionName, const zan::CByteBuffer& bytes, zan::CByteBuffer& blob);

// "<registry>:<name>" and its "mode-name" entry, for a preset of a list.
bool nameListPreset(zan::CAudioPreset& preset, const std::string& registryId, const std::string& hierarchy,
                    const std::string& name);

// The factory bank file, or the list item of one bank, each one compressed
// block written beside the target and renamed over it; false after a line on
// stderr.
bool writeBankFile(const zan::CAudioPresetBank& bank, const std::string& path);
bool writeListItem(const zan::CAudioPresetBank& bank, const std::string& path);

} // namespace zanpresets
