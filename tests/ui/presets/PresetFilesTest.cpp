/*
 * Checks the preset and bank files: a twelve-byte little-endian header of block id, record size
 * and a checksum of that size, followed by a zlib stream of the saved record. Reads accept presets
 * whose name carries the plug-in's id or a compatible one, renaming the latter. A bank is refused
 * whole if any preset fails, and empty, cut, foreign, misread or non-file input fails without
 * touching the target. A failed write leaves the earlier file and no other entry. It also checks
 * the user-bank list, which replaces the held banks only when it reads whole, and the two-integer
 * selection text.
 */
#include "Sources/UI/Presets/PresetFiles.h"

#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tests/core/HangAlarm.h"
#include "tests/core/NonFileNodes.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <zlib.h>

namespace {

using zan::CAudioPreset;
using zan::CAudioPresetBank;
using zan::CByteBuffer;
using zan::CPresetFiles;
using zan::CString;

// The state bytes are measured with strlen, so a blob ends at its first zero byte and cannot
// contain one.
void addPreset(CAudioPresetBank& bank, const char* name, const char* key, const char* blob)
{
  CAudioPreset* preset = bank.addPreset();
  preset->setName(name);
  CByteBuffer& state = preset->findOrAddEntry(key)->value;
  state.resize(int32_t(std::strlen(blob)));
  std::memcpy(state.data(), blob, std::strlen(blob));
}

// Byte-for-byte form of a preset or bank, used to prove that a record read back equal or that a
// failed read changed nothing. A save error fails the test but still returns what was written.
template <class R>
std::string recordBytes(const R& record)
{
  zan::CWriteSeqBuffer sequence;
  EXPECT_EQ(record.save(sequence), nullptr);
  CByteBuffer bytes;
  sequence.getData(bytes);
  return std::string(bytes.chars(), bytes.size());
}

// A missing or unreadable file gives an empty string.
std::string fileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Little-endian: the bytes 01 00 00 00 give 1, because the loop starts from the highest byte at
// offset 3.
uint32_t u32At(const std::string& bytes, size_t at)
{
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = value << 8 | uint8_t(bytes[at + i]);
  return value;
}

CByteBuffer bufferOf(const std::string& bytes)
{
  CByteBuffer buffer;
  buffer.resize(int32_t(bytes.size()));
  // Empty input gives an empty buffer without copying.
  if (!bytes.empty())
    std::memcpy(buffer.data(), bytes.data(), bytes.size());
  return buffer;
}

class PresetFilesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // An empty path means the temporary folder could not be made, and every file path below would
    // be wrong.
    ASSERT_FALSE(folder.path().empty());
    bank.setName("Pads");
    addPreset(bank, "plug:Hall", "decay", "\x01\x02\x03");
    addPreset(bank, "plug:Room", "size", "\x04");
  }
  std::string pathOf(const char* name) const { return folder.path() + "/" + name; }

  zantest::TempFolder folder;
  CAudioPresetBank bank;
};

TEST_F(PresetFilesTest, FilesAreOneBlockThatReadsBackEqual)
{
  struct Case
  {
    const char* file;
    uint32_t id;
    std::string record;
  };
  // Each file is expected to hold the record bytes that the preset or bank itself saves.
  const Case cases[] = {{"one.cpf", CPresetFiles::kPresetBlockId, recordBytes(bank.getPreset(0))},
                        {"all.cbf", CPresetFiles::kBankBlockId, recordBytes(bank)}};
  ASSERT_EQ(CPresetFiles::writePresetFile(pathOf("one.cpf").c_str(), bank.getPreset(0)), nullptr);
  ASSERT_EQ(CPresetFiles::writeBankFile(pathOf("all.cbf").c_str(), bank), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = fileBytes(pathOf(c.file));
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(u32At(bytes, 0), c.id);
    EXPECT_EQ(u32At(bytes, 4), c.record.size());
    // The checksum covers only the four size bytes at offsets 4 to 7, seeded with zlib's starting
    // value 1.
    EXPECT_EQ(u32At(bytes, 8), adler32(1, reinterpret_cast<const Bytef*>(bytes.data() + 4), 4));
    // The output buffer is exactly the record size, so Z_OK also proves the stream expands to no
    // more than that size.
    std::string raw(c.record.size(), '\0');
    uLongf rawSize = uLongf(raw.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                         reinterpret_cast<const Bytef*>(bytes.data() + 12), uLong(bytes.size() - 12)),
              Z_OK);
    EXPECT_EQ(raw, c.record);
  }
  CAudioPreset preset;
  // Both files also load through the general resource loader into records equal to the ones
  // written.
  ASSERT_EQ(preset.loadFromResource(pathOf("one.cpf").c_str()), nullptr);
  EXPECT_EQ(recordBytes(preset), cases[0].record);
  CAudioPresetBank read;
  ASSERT_EQ(read.loadFromResource(pathOf("all.cbf").c_str()), nullptr);
  EXPECT_EQ(recordBytes(read), cases[1].record);
}

TEST_F(PresetFilesTest, FailedWriteKeepsTheEarlierFileAndLeavesNoTemporary)
{
  // A folder in the target's place: the rename over it fails.
  std::filesystem::create_directory(pathOf("taken.cpf"));
  // The write fails, yet the file inside the folder is untouched.
  const std::string kept = folder.writeFile("taken.cpf/inside", "earlier");
  zan::CError* e = CPresetFiles::writePresetFile(pathOf("taken.cpf").c_str(), bank.getPreset(0));
  ASSERT_NE(e, nullptr);
  zan::CError::destroy(e);
  EXPECT_EQ(fileBytes(kept), "earlier");
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    (void)entry;
    ++entries;
  }
  // The only entry left is the folder itself, so the failed write left nothing behind.
  EXPECT_EQ(entries, 1);

  // A missing parent folder also makes the write fail.
  e = CPresetFiles::writeBankFile(pathOf("missing/x.cbf").c_str(), bank);
  ASSERT_NE(e, nullptr);
  zan::CError::destroy(e);

  // Rewriting replaces the whole earlier file.
  ASSERT_EQ(CPresetFiles::writeBankFile(pathOf("b.cbf").c_str(), bank), nullptr);
  bank.setPresetCount(1);
  // The second write, with one preset, replaces the two-preset file entirely, so one preset reads
  // back.
  ASSERT_EQ(CPresetFiles::writeBankFile(pathOf("b.cbf").c_str(), bank), nullptr);
  CAudioPresetBank read;
  ASSERT_EQ(read.loadFromResource(pathOf("b.cbf").c_str()), nullptr);
  EXPECT_EQ(read.getPresetCount(), 1);
}

TEST(PresetIdCheck, AcceptsOwnAndCompatibleIdsOnly)
{
  struct Case
  {
    const char* name;
    const char* compat;
    bool accepted;
    const char* after;
  };
  // The preset's own id "plug" passes unchanged. The compatible id passes and is replaced by
  // "plug" up to the first colon only, as in "old:a:b" becoming "plug:a:b". With no compatible id,
  // "old" fails. "plugin:Hall" shows that the prefix must match up to the colon, not merely start
  // the name. A name without a prefix, or with an empty one, fails, and a refused name is left
  // unchanged.
  const Case cases[] = {
      {"plug:Hall", "", true, "plug:Hall"},
      {"plug:Hall", "old", true, "plug:Hall"},
      {"old:Hall", "old", true, "plug:Hall"},
      {"old:a:b", "old", true, "plug:a:b"},
      {"old:Hall", "", false, "old:Hall"},
      {"other:Hall", "old", false, "other:Hall"},
      {"plugin:Hall", "", false, "plugin:Hall"},
      {"Hall", "", false, "Hall"},
      {":Hall", "", false, ":Hall"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAudioPreset preset;
    preset.setName(c.name);
    EXPECT_EQ(CPresetFiles::acceptPresetId(preset, "plug", c.compat), c.accepted);
    EXPECT_EQ(preset.getName(), CString(c.after));
  }
}

TEST_F(PresetFilesTest, BankFileIsCheckedWhole)
{
  CAudioPresetBank target;
  target.setName("Before");
  addPreset(target, "plug:Kept", "k", "x");
  const std::string before = recordBytes(target);

  // Compatible presets are re-prefixed.
  CAudioPresetBank compat;
  compat.setName("Old");
  addPreset(compat, "old:A", "k", "1");
  addPreset(compat, "plug:B", "k", "2");
  ASSERT_EQ(CPresetFiles::writeBankFile(pathOf("compat.cbf").c_str(), compat), nullptr);
  CAudioPresetBank read;
  ASSERT_TRUE(CPresetFiles::readBankFile(pathOf("compat.cbf").c_str(), "plug", "old", read));
  ASSERT_EQ(read.getPresetCount(), 2);
  EXPECT_EQ(read.getName(), CString("Old"));
  // The compatible preset is renamed and the own one kept, while the bank's own name is left as
  // stored.
  EXPECT_EQ(read.getPreset(0).getName(), CString("plug:A"));
  EXPECT_EQ(read.getPreset(1).getName(), CString("plug:B"));

  // One preset of a third registry refuses the bank.
  addPreset(compat, "third:C", "k", "3");
  ASSERT_EQ(CPresetFiles::writeBankFile(pathOf("mixed.cbf").c_str(), compat), nullptr);
  // Adding one preset with a third id makes the read fail, and the target bank keeps its earlier
  // bytes.
  EXPECT_FALSE(CPresetFiles::readBankFile(pathOf("mixed.cbf").c_str(), "plug", "old", target));
  EXPECT_EQ(recordBytes(target), before);
}

TEST_F(PresetFilesTest, BadFilesFailAndChangeNothing)
{
  ASSERT_EQ(CPresetFiles::writePresetFile(pathOf("good.cpf").c_str(), bank.getPreset(0)), nullptr);
  ASSERT_EQ(CPresetFiles::writeBankFile(pathOf("good.cbf").c_str(), bank), nullptr);
  const std::string preset = fileBytes(pathOf("good.cpf"));
  const std::string wholeBank = fileBytes(pathOf("good.cbf"));
  CAudioPreset foreign = bank.getPreset(0);
  foreign.setName("third:Hall");
  ASSERT_EQ(CPresetFiles::writePresetFile(pathOf("foreign.cpf").c_str(), foreign), nullptr);

  struct Case
  {
    const char* what;
    std::string bytes;
  };
  // "bank as preset" carries the bank block id, and "other registry" is a sound file whose preset
  // has a third id. "bad adler" flips one bit of the stored checksum. The stream cut keeps the
  // header plus half the compressed bytes.
  const Case cases[] = {
      {"empty", ""},
      {"cut header", preset.substr(0, 6)},
      {"cut stream", preset.substr(0, 12 + (preset.size() - 12) / 2)},
      {"bank as preset", wholeBank},
      {"other registry", fileBytes(pathOf("foreign.cpf"))},
      {"bad adler", [&] {
         std::string b = preset;
         b[8] ^= 1;
         return b;
       }()},
  };
  CAudioPreset target;
  target.setName("plug:Target");
  const std::string before = recordBytes(target);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.writeFile("bad.cpf", c.bytes);
    EXPECT_FALSE(CPresetFiles::readPresetFile(path.c_str(), "plug", "", target));
    // Each case fails both as a file and as an in-memory block, and the target's bytes stay as
    // they were.
    EXPECT_FALSE(CPresetFiles::readPresetBlock(bufferOf(c.bytes), "plug", "", target));
    EXPECT_EQ(recordBytes(target), before);
  }
  EXPECT_FALSE(CPresetFiles::readPresetFile(pathOf("absent.cpf").c_str(), "plug", "", target));
  // A preset block is refused as a bank, as is a bank stream cut in half, and the bank keeps its
  // two presets.
  EXPECT_FALSE(CPresetFiles::readBankBlock(bufferOf(preset), "plug", "", bank));
  EXPECT_FALSE(CPresetFiles::readBankBlock(bufferOf(wholeBank.substr(0, 12 + (wholeBank.size() - 12) / 2)), "plug", "", bank));
  EXPECT_EQ(bank.getPresetCount(), 2);

  // The good block does read into the same target, so the failures above came from the input, not
  // the target.
  ASSERT_TRUE(CPresetFiles::readPresetBlock(bufferOf(preset), "plug", "", target));
  EXPECT_EQ(recordBytes(target), recordBytes(bank.getPreset(0)));
}

// A preset or bank picked in a dialog may be no file; none is waited on.
TEST_F(PresetFilesTest, NodesThatAreNoFilesAreRefusedAtOnceAndChangeNothing)
{
  // The alarm covers the whole loop, since a read that waited on such a node would not return.
  const zantest::HangAlarm alarm(10, "PresetFilesTest.NodesThatAreNoFilesAreRefusedAtOnceAndChangeNothing");
  CAudioPreset target;
  target.setName("plug:Target");
  const std::string before = recordBytes(target);
  const std::string bankBefore = recordBytes(bank);
  zantest::NodeMaker maker;
  for (const zantest::NodeKind& kind : zantest::nonFileNodes()) {
    SCOPED_TRACE(kind.what);
    const std::string path = pathOf("node");
    // Each kind of node is made afresh at the same path, so the path is cleared first.
    std::filesystem::remove(path);
    ASSERT_EQ(maker.make(kind.node, path), "");
    EXPECT_FALSE(CPresetFiles::readPresetFile(path.c_str(), "plug", "", target));
    EXPECT_FALSE(CPresetFiles::readBankFile(path.c_str(), "plug", "", bank));
    EXPECT_EQ(recordBytes(target), before);
    // Neither reader changes its target for any kind of node.
    EXPECT_EQ(recordBytes(bank), bankBefore);
  }
}

TEST_F(PresetFilesTest, UserBanksReplaceOnlyWhenWholeItemReads)
{
  CPresetFiles::CBankArray banks;
  banks.addNew()->setName("First");
  CAudioPresetBank::copyPresets(banks[0].presets(), bank);
  banks.addNew()->setName("Second");
  zan::CWriteSeqBuffer sequence;
  ASSERT_EQ(CPresetFiles::saveBanks(sequence, banks), nullptr);
  CByteBuffer item;
  sequence.getData(item);

  CPresetFiles::CBankArray read;
  zan::CMemoryReader reader(item.data(), int32_t(item.size()));
  ASSERT_EQ(CPresetFiles::loadBanks(reader, read), nullptr);
  ASSERT_EQ(read.count(), 2);
  EXPECT_EQ(read[0].getName(), CString("First"));
  EXPECT_EQ(recordBytes(read[0]), recordBytes(banks[0]));
  // The second bank was saved with no presets and reads back with none.
  EXPECT_EQ(read[1].getPresetCount(), 0);

  const std::string whole(item.chars(), item.size());
  struct Case
  {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"cut in the second bank", whole.substr(0, whole.size() - 3)},
      {"cut in the first bank", whole.substr(0, 20)},
      {"four billion banks", std::string("\x00\x28\x6b\xee", 4) + whole.substr(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zan::CMemoryReader bad(c.bytes.data(), int32_t(c.bytes.size()));
    zan::CError* e = CPresetFiles::loadBanks(bad, read);
    ASSERT_NE(e, nullptr);
    zan::CError::destroy(e);
    // Each failed load keeps the two banks read earlier, unchanged byte for byte.
    ASSERT_EQ(read.count(), 2);
    EXPECT_EQ(recordBytes(read[0]), recordBytes(banks[0]));
  }
}

TEST(PresetSelection, ParsesTwoIntegersWithOneBlank)
{
  struct Case
  {
    const char* text;
    bool ok;
    int32_t bank;
    int32_t preset;
  };
  // Exactly two decimal integers with one blank between them, where the second may be negative. A
  // lone number, three numbers, an empty string, a double blank, letters, trailing junk, a leading
  // blank, a bare minus or a value beyond int32 all fail and leave both outputs at 7.
  const Case cases[] = {
      {"2 3", true, 2, 3},   {"0 -1", true, 0, -1}, {"2", false, 7, 7},      {"2 3 4", false, 7, 7},
      {"", false, 7, 7},     {"2  3", false, 7, 7}, {"a b", false, 7, 7},    {"2 3x", false, 7, 7},
      {" 2 3", false, 7, 7}, {"- 3", false, 7, 7},  {"99999999999 1", false, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t bank = 7;
    int32_t preset = 7;
    EXPECT_EQ(CPresetFiles::parseSelection(c.text, bank, preset), c.ok);
    EXPECT_EQ(bank, c.bank);
    EXPECT_EQ(preset, c.preset);
  }
  int32_t bank = 0;
  int32_t preset = 0;
  // formatSelection produces text that parseSelection reads back, shown here with 4 and -1.
  ASSERT_TRUE(CPresetFiles::parseSelection(CPresetFiles::formatSelection(4, -1), bank, preset));
  EXPECT_EQ(bank, 4);
  EXPECT_EQ(preset, -1);
}

} // namespace
