// Preset and bank records: key order and repeated keys, counts of 0 and
// below, deep copies and the name sort, loading from embedded blocks, and
// banks claiming more presets than their bytes hold.

#include "Sources/Audio/Params/AudioPreset.h"
#include "Sources/Audio/Params/AudioPresetBank.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Streams/ByteOrder.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "tests/audio/ParamInfoTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

using zan::CAudioPreset;
using zan::CAudioPresetBank;
using zan::CMemoryReader;
using zan::CWriteSeqBuffer;
using zantest::Bytes;
using zantest::firstLine;
using zantest::putString;
using zantest::putU32;
using zantest::text;

namespace {

// Round-trips preset and bank records through save and load, covering key order, repeated keys,
// counts of zero and below, truncated records, claimed lengths and counts larger than the bytes,
// deep copies, sorting, and loading from registered compressed blocks. Helpers build records by
// hand so the tests can feed bytes that save would never write, while loadInto and recordOf turn
// results into first error lines or byte vectors. kBankId is the block id a bank record is
// compressed under, distinct from kAppDataPresetId used for a single preset.
constexpr uint32_t kBankId = zan::makeBlockId("abnk");

std::string blobText(const CAudioPreset& p, const char* key)
{
  const CAudioPreset::CEntry* e = p.findEntry(key);
  return e ? std::string(e->value.chars(), e->value.size()) : "<none>";
}

// findOrAddEntry makes the key when it is missing; the blob is resized to the value's length
// first, and an empty value leaves a zero-length blob with nothing copied.
void setBlob(CAudioPreset& p, const char* key, const std::string& value)
{
  zan::CByteBuffer& b = p.findOrAddEntry(key)->value;
  b.setSize(uint32_t(value.size()));
  if (!value.empty())
    std::memcpy(b.data(), value.data(), value.size());
}

// Keys come out in the state map's iteration order, which the first preset test shows is sorted by
// key, not by insertion.
std::vector<std::string> keysOf(const CAudioPreset& p)
{
  std::vector<std::string> out;
  for (auto& e : p.getStates())
    out.push_back(text(e.key));
  return out;
}

std::vector<std::string> namesOf(const CAudioPresetBank& b)
{
  std::vector<std::string> out;
  // Names are read by index up to getPresetCount, so an unnamed preset shows as an empty string.
  for (int32_t i = 0; i < b.getPresetCount(); ++i)
    out.push_back(text(b.getPreset(i).getName()));
  return out;
}

template <class R>
Bytes recordOf(const R& r)
{
  CWriteSeqBuffer out;
  // A failing save is recorded as a test failure, but the bytes written so far are still returned.
  EXPECT_EQ(firstLine(r.save(out)), "");
  return zantest::bytesOf(out);
}

template <class R>
std::string loadInto(R& r, const Bytes& b)
{
  CMemoryReader reader(b.data(), int32_t(b.size()));
  // Gives "" on success, otherwise the first line of the error, which the tests match against
  // message prefixes.
  return firstLine(r.load(reader));
}

// A stream that cannot tell its size, as a pipe.
class UnsizedReader : public zan::CInputStream
{
public:
  explicit UnsizedReader(const Bytes& b) : mReader(b.data(), int32_t(b.size())) {}
  // Only read is forwarded, so the loader sees the bytes without the memory reader's size and
  // cannot check a claimed count against what is left.
  zan::CError* read(void* buffer, int32_t count) override { return mReader.read(buffer, count); }

private:
  CMemoryReader mReader;
};

// A preset record from hand-written entries, in the order given.
Bytes presetRecord(const char* name, const std::vector<std::pair<const char*, std::string>>& entries,
                   int64_t count = INT64_MIN)
{
  // Layout: the name string and a 32-bit entry count, then for each entry a key string, a 32-bit
  // blob length and the raw blob bytes.
  Bytes b;
  putString(b, name);
  // INT64_MIN means write the true number of entries. Any other count is written as given while
  // the entries still follow, so -5 goes out as the unsigned value 4294967291.
  putU32(b, uint32_t(count == INT64_MIN ? int64_t(entries.size()) : count));
  for (auto& e : entries) {
    putString(b, e.first);
    putU32(b, uint32_t(e.second.size()));
    b.insert(b.end(), e.second.begin(), e.second.end());
  }
  return b;
}

TEST(AudioPreset, EntriesSaveInKeyOrderAndARepeatedKeyKeepsItsLastBlob)
{
  // Keys arrive out of order and "groupsel" comes twice, so the loaded map must sort them and keep
  // the second blob.
  const Bytes in = presetRecord("tbqz:Default", {{"modBrindlehall.damphi", "d"},
                                                 {"groupsel", "first"},
                                                 {"bypass-enable", "b"},
                                                 {"groupsel", "last"}});
  CAudioPreset p;
  setBlob(p, "stale", "x"); // load empties the map first
  ASSERT_EQ(loadInto(p, in), "");
  EXPECT_EQ(text(p.getName()), "tbqz:Default");
  EXPECT_EQ(keysOf(p), (std::vector<std::string>{"bypass-enable", "groupsel", "modBrindlehall.damphi"}));
  EXPECT_EQ(blobText(p, "groupsel"), "last");
  // The saved record equals a hand-built one with sorted keys and one "groupsel", so save writes
  // from the map rather than echoing its input.
  EXPECT_EQ(recordOf(p), presetRecord("tbqz:Default", {{"bypass-enable", "b"},
                                                       {"groupsel", "last"},
                                                       {"modBrindlehall.damphi", "d"}}));
}

TEST(AudioPreset, EmptyPresetsAndCountsBelowOneLoadWithoutEntries)
{
  CAudioPreset empty;
  empty.setName("tbqz:Init");
  // An empty preset saves as its name followed by a count of 0.
  EXPECT_EQ(recordOf(empty), presetRecord("tbqz:Init", {}));
  for (int32_t count : {0, -5}) {
    CAudioPreset p;
    // One entry still follows the count, yet a count of 0 or -5 loads with no error and reads none
    // of it.
    ASSERT_EQ(loadInto(p, presetRecord("n", {{"k", "v"}}, count)), "") << count;
    EXPECT_EQ(p.getEntryCount(), 0u) << count;
  }
}

TEST(AudioPreset, CopiesAreDeep)
{
  CAudioPreset p;
  p.setName("a");
  setBlob(p, "k", "one");
  // Both copies are taken before p changes; if either shared blob storage with p, the later "two"
  // would show through.
  CAudioPreset copy(p);
  CAudioPreset::CStateMap tree;
  CAudioPreset::copyStateTree(p.getStates(), tree);
  setBlob(p, "k", "two");
  p.setName("b");
  EXPECT_EQ(text(copy.getName()), "a");
  EXPECT_EQ(blobText(copy, "k"), "one");
  EXPECT_EQ(std::string(tree.find("k")->value.chars(), 3), "one");
}

TEST(AudioPreset, DamagedRecordsFailAndKeepWhatWasRead)
{
  Bytes b = presetRecord("n", {{"a", "1"}, {"b", "22"}});
  // Dropping the last byte cuts the "22" blob short, so load fails after "a" and "b" are already
  // in the map.
  b.resize(b.size() - 1);
  CAudioPreset p;
  EXPECT_NE(loadInto(p, b), "");
  EXPECT_EQ(keysOf(p), (std::vector<std::string>{"a", "b"}));
  // A blob longer than the record is refused before it is sized.
  Bytes huge;
  putString(huge, "n");
  putU32(huge, 1);
  putString(huge, "k");
  // The message gives this length in decimal, 2147483632, and the allocation watch bounds what
  // load may reserve while refusing it.
  putU32(huge, 0x7FFFFFF0u);
  zantest::LargestAllocation watch;
  EXPECT_EQ(loadInto(p, huge).rfind("Buffer length 2147483632 beyond", 0), 0u);
  EXPECT_LT(watch.largest(), size_t(1) << 20);
}

// Banks --------------------------------------------------------------------------------------------

TEST(AudioPresetBank, RecordsRoundTripAndCountsBelowOneGiveNoPresets)
{
  CAudioPresetBank bank;
  bank.setName("Bank");
  bank.addPreset()->setName("tbqz:A");
  setBlob(*bank.addPreset(), "k", "v");
  const Bytes b = recordOf(bank);
  CAudioPresetBank back;
  back.setPresetCount(5); // presets past the record's count go
  ASSERT_EQ(loadInto(back, b), "");
  // The second preset was never named, so it comes back with an empty name.
  EXPECT_EQ(namesOf(back), (std::vector<std::string>{"tbqz:A", ""}));
  EXPECT_EQ(blobText(back.getPreset(1), "k"), "v");
  // Saving the loaded bank gives back the same bytes.
  EXPECT_EQ(recordOf(back), b);

  for (int32_t count : {0, -5}) {
    Bytes r;
    putString(r, "Named");
    // No preset bytes follow the count. A count of 0 or -5 still loads, takes the name and leaves
    // back, which held two presets, with none.
    putU32(r, uint32_t(count));
    ASSERT_EQ(loadInto(back, r), "") << count;
    EXPECT_EQ(text(back.getName()), "Named");
    EXPECT_EQ(back.getPresetCount(), 0) << count;
  }
}

TEST(AudioPresetBank, ClaimedPresetCountsBeyondTheBytesAllocateNothing)
{
  // 20 bytes: an empty name, the count and room for one empty preset.
  Bytes b;
  putString(b, "");
  putU32(b, 0x7FFFFFFFu);
  putString(b, "");
  putU32(b, 0);
  putU32(b, 0);
  // Three 32-bit words and two empty strings make 20 bytes, so each empty string takes 4. After
  // the name and count 12 bytes remain, and at 8 bytes per preset a count of 2147483647 cannot
  // fit.
  ASSERT_EQ(b.size(), 20u);
  CAudioPresetBank bank;
  {
    zantest::LargestAllocation watch;
    // With a sized reader the count is refused up front, and the message gives the per-entry size
    // and the bytes left.
    EXPECT_EQ(loadInto(bank, b).rfind("Count 2147483647 of 8-byte entries beyond the 12 bytes left.", 0), 0u);
    EXPECT_LT(watch.largest(), size_t(1) << 20);
  }
  // A stream that cannot tell its size grows the bank preset by preset and
  // fails at its end.
  zantest::LargestAllocation watch;
  UnsizedReader unsized(b);
  // The 12 bytes hold one empty preset and part of another, so load fails on a short read; the
  // presets made before that may stay, and the test bounds them at 3.
  EXPECT_NE(firstLine(bank.load(unsized)), "");
  EXPECT_LE(bank.getPresetCount(), 3);
  EXPECT_LT(watch.largest(), size_t(1) << 20);
}

TEST(AudioPresetBank, CopiesAreDeepAndSortedByFoldedName)
{
  CAudioPresetBank source;
  source.setName("Factory ROM");
  for (const char* n : {"tbqz:b", "tbqz:A", "tbqz:c"}) {
    CAudioPreset* p = source.addPreset();
    p->setName(n);
    setBlob(*p, "k", n);
  }

  CAudioPresetBank sorted;
  sorted.addPreset()->setName("old");
  // copySorted replaces the destination's name and presets, so "old" is gone, and it leaves the
  // source's order as it was.
  CAudioPresetBank::copySorted(source, sorted);
  EXPECT_EQ(text(sorted.getName()), "Factory ROM");
  EXPECT_EQ(namesOf(sorted), (std::vector<std::string>{"tbqz:A", "tbqz:b", "tbqz:c"}));
  EXPECT_EQ(namesOf(source), (std::vector<std::string>{"tbqz:b", "tbqz:A", "tbqz:c"}));
  // Each blob travels with its preset through the sort.
  EXPECT_EQ(blobText(sorted.getPreset(0), "k"), "tbqz:A");

  CAudioPresetBank five;
  five.setName("Session Bank");
  five.setPresetCount(5);
  // copyPresets replaces five's five presets with the source's three but keeps five's own name.
  CAudioPresetBank::copyPresets(five.presets(), source);
  EXPECT_EQ(text(five.getName()), "Session Bank");
  EXPECT_EQ(namesOf(five), namesOf(source));
  source.getPreset(0).setName("changed");
  setBlob(source.getPreset(0), "k", "changed");
  // Edits to the source after the copy do not reach it, so the copy is deep.
  EXPECT_EQ(text(five.getPreset(0).getName()), "tbqz:b");
  EXPECT_EQ(blobText(five.getPreset(0), "k"), "tbqz:b");

  // In place, the same order.
  CAudioPresetBank::copySorted(sorted, sorted);
  // Source and destination were the same bank, and the sorted order survives the copy onto itself.
  EXPECT_EQ(namesOf(sorted), (std::vector<std::string>{"tbqz:A", "tbqz:b", "tbqz:c"}));
}

// Embedded blocks ------------------------------------------------------------------------------------

// Registers zlib blocks as embedded resources, as the build's table does, and
// removes them again.
class EmbeddedBlocks : public ::testing::Test
{
protected:
  void TearDown() override
  {
    // Removes every name embed registered, so later tests cannot load these blocks.
    for (const std::string& n : mNames)
      zan::gResourceMap.removeKey(n.c_str());
  }

  // Compresses the payload under id and prefixes the block with its 32-bit size to form a row. The
  // row is kept alive in mBlobs and registered as a one-row table ended by a null row.
  void embed(const char* name, const Bytes& payload, uint32_t id)
  {
    zan::CByteBuffer data;
    data.setSize(uint32_t(payload.size()));
    std::memcpy(data.data(), payload.data(), payload.size());
    CWriteSeqBuffer out;
    ASSERT_EQ(firstLine(out.writeCompressedData(data, id)), "");
    Bytes block = zantest::bytesOf(out);
    Bytes row;
    putU32(row, uint32_t(block.size()));
    row.insert(row.end(), block.begin(), block.end());
    mBlobs.push_back(std::move(row));
    mNames.push_back(name);
    const zan::CResourceRow table[] = {{mBlobs.back().data(), name}, {nullptr, nullptr}};
    zan::registerResourceTable(table);
  }

  static bool fileExists(const char* name)
  {
    struct stat st;
    // stat succeeding means a file of that name exists in the working directory.
    return ::stat(name, &st) == 0;
  }

  std::vector<Bytes> mBlobs; // moving a row keeps its bytes where they are
  std::vector<std::string> mNames;
};

TEST_F(EmbeddedBlocks, BanksAndPresetsLoadFromTheirBlocksByName)
{
  CAudioPresetBank bank;
  bank.setName("Bank");
  setBlob(*bank.addPreset(), "groupsel", "g");
  bank.getPreset(0).setName("tbqz:Default");
  // The bank and the single preset go into blocks with different ids: the bank under kBankId and
  // the preset under the preset id.
  embed("TestFactory.cbf", recordOf(bank), kBankId);
  embed("TestPreset.aprs", recordOf(bank.getPreset(0)), zan::kAppDataPresetId);
  // With no such file on disk, a successful load can only come from the registered block.
  ASSERT_FALSE(fileExists("TestFactory.cbf"));

  CAudioPresetBank loaded;
  ASSERT_EQ(firstLine(loaded.loadFromResource("TestFactory.cbf")), "");
  EXPECT_EQ(text(loaded.getName()), "Bank");
  EXPECT_EQ(namesOf(loaded), std::vector<std::string>{"tbqz:Default"});
  EXPECT_EQ(blobText(loaded.getPreset(0), "groupsel"), "g");

  CAudioPreset preset;
  ASSERT_EQ(firstLine(preset.loadFromResource("TestPreset.aprs")), "");
  EXPECT_EQ(text(preset.getName()), "tbqz:Default");

  // Each record wants its own block.
  const std::string wrong = firstLine(preset.loadFromResource("TestFactory.cbf"));
  // The bank block carries kBankId, not the preset id, so the preset load refuses it by its id.
  EXPECT_EQ(wrong.rfind("Invalid ID encountered when reading compressed data", 0), 0u) << wrong;
  // A name that is neither registered nor on disk fails.
  EXPECT_NE(firstLine(loaded.loadFromResource("NoSuchBank.cbf")), "");
}

} // namespace
