// The data items of string and raw parameters: ids, kinds, copies and the
// collection record.

#include "Sources/Audio/Params/AudioParamData.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tests/core/StreamTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zan::CAudioParamData;
using zan::CByteBuffer;
using zan::CString;
using zantest::bufferOf;
using zantest::bytesOf;
using zantest::takeLines;
using zantest::takeMessage;

namespace {

// A collection record written by hand.
struct Record
{
  std::vector<uint8_t> bytes;

  Record& u32(uint32_t v)
  {
    for (int i = 0; i < 4; ++i)
      bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Record& text(const std::string& s)
  {
    u32(uint32_t(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  Record& string(uint32_t id, const std::string& s) { return u32(id).u32(1).text(s); }
  Record& raw(uint32_t id, const std::vector<uint8_t>& b)
  {
    u32(id).u32(2).u32(uint32_t(b.size()));
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
};

zan::CError* load(CAudioParamData& data, const Record& record)
{
  zan::CMemoryReader reader(record.bytes.data(), int32_t(record.bytes.size()));
  return data.load(reader);
}

std::vector<uint8_t> saved(const CAudioParamData& data)
{
  zantest::RecordingOutput out;
  EXPECT_EQ(takeMessage(data.save(out)), "");
  return out.bytes();
}

std::string textOf(const CString& s)
{
  return s.getNarrow().narrow();
}

TEST(AudioParamData, IdsAreHandedOutOnceAndReadByKind)
{
  CAudioParamData data;
  EXPECT_EQ(data.addString("one"), 1u);
  EXPECT_EQ(data.addRaw(bufferOf({1, 2, 3})), 2u);
  EXPECT_EQ(data.addEmptyRaw(), 3u);
  data.remove(2);
  data.remove(42); // not stored: nothing happens
  EXPECT_EQ(data.getItemCount(), 2u);
  EXPECT_EQ(data.addString("four"), 4u);

  EXPECT_EQ(textOf(data.getString(1)), "one");
  EXPECT_EQ(textOf(data.getString(3)), "");      // a raw item
  EXPECT_EQ(data.getRaw(1).size(), 0u);           // a string item
  EXPECT_EQ(data.getRaw(2).size(), 0u);           // removed
  EXPECT_EQ(data.getRaw(3).size(), 0u);
  EXPECT_EQ(textOf(data.getString(0)), "");       // id 0 is never handed out
}

TEST(AudioParamData, RawBytesAreCopiedOrTakenOver)
{
  CAudioParamData data;
  CByteBuffer small = bufferOf({7, 8});
  const uint32_t copied = data.addRaw(small);
  EXPECT_EQ(small.size(), 2u); // the copying form leaves the source alone
  CByteBuffer big;
  big.setSize(1000);
  big.data()[999] = 5;
  const uint8_t* block = big.data();
  const uint32_t moved = data.addRaw(std::move(big));
  EXPECT_EQ(big.size(), 0u);
  EXPECT_EQ(big.data(), nullptr);
  EXPECT_EQ(data.getRaw(moved).data(), block); // taken over, not copied
  EXPECT_EQ(data.getRaw(moved).data()[999], 5);
  EXPECT_EQ(bytesOf(data.getRaw(copied)), (std::vector<uint8_t>{7, 8}));
}

TEST(AudioParamData, CopiesAreIndependentClones)
{
  CAudioParamData data;
  const uint32_t name = data.addString("Hall");
  const uint32_t bytes = data.addRaw(bufferOf({1, 2}));

  // Within one collection: a new id, the same value.
  const uint32_t again = data.copyItem(data, name);
  EXPECT_EQ(again, 3u);
  EXPECT_EQ(textOf(data.getString(again)), "Hall");

  CAudioParamData other;
  other.addString("x");
  EXPECT_EQ(other.copyItem(data, bytes), 2u);
  EXPECT_EQ(bytesOf(other.getRaw(2)), (std::vector<uint8_t>{1, 2}));
  // An id the source lacks stores nothing and hands out no id.
  EXPECT_EQ(other.copyItem(data, 99), 0u);
  EXPECT_EQ(other.getLastId(), 2u);
  EXPECT_EQ(other.getItemCount(), 2u);

  // Assignment: every item cloned under its id, the last id taken over.
  data.remove(name);
  other = data;
  EXPECT_EQ(other.getLastId(), 3u);
  EXPECT_EQ(other.getItemCount(), 2u);
  EXPECT_EQ(textOf(other.getString(1)), "");
  EXPECT_EQ(textOf(other.getString(3)), "Hall");
  EXPECT_NE(other.getRaw(bytes).data(), data.getRaw(bytes).data());
  const CAudioParamData copy(other);
  EXPECT_EQ(saved(copy), saved(data));
  EXPECT_EQ(other.addString("next"), 4u);
}

TEST(AudioParamData, RecordRoundTripsInIdOrder)
{
  CAudioParamData data;
  data.addString("Default");
  data.addRaw(bufferOf({9, 8, 7}));
  data.addString("");
  const std::vector<uint8_t> expected =
      Record().u32(3).string(1, "Default").raw(2, {9, 8, 7}).string(3, "").bytes;
  EXPECT_EQ(saved(data), expected);

  CAudioParamData back;
  back.addString("replaced");
  back.addString("replaced");
  back.addString("replaced");
  back.addString("replaced");
  ASSERT_EQ(takeMessage(load(back, Record{expected})), "");
  EXPECT_EQ(back.getLastId(), 3u);
  EXPECT_EQ(back.getItemCount(), 3u);
  EXPECT_EQ(saved(back), expected);

  // A failing write is passed on.
  zantest::RecordingOutput full;
  full.failAt = 3;
  const std::vector<std::string> lines = takeLines(data.save(full));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Target full.");
  EXPECT_NE(lines.back().find("AudioParamData.cpp( "), std::string::npos) << lines.back();
}

TEST(AudioParamData, LoadingRecords)
{
  struct Case
  {
    const char* what;
    Record record;
    const char* failure;
    uint32_t lastId = 0; // after a load that succeeds
    uint32_t count = 0;
  } cases[] = {
      {"ids 5 and 3", Record().u32(2).string(5, "a").string(3, "b"), "", 5, 2},
      {"one blank reads as empty", Record().u32(2).string(1, " ").string(2, "  "), "", 2, 2},
      {"the same id twice", Record().u32(2).string(4, "first").raw(4, {1}), "", 4, 1},
      {"an id with the top bit set", Record().u32(1).string(0xFFFFFFFFu, "a"), "", 0, 1},
      {"no items", Record().u32(0), "", 0, 0},
      {"type 3 after one item", Record().u32(2).string(1, "kept").u32(2).u32(3), "Unknown data type 3 encountered"},
      {"raw bytes beyond the record", Record().u32(1).u32(1).u32(2).u32(100).u32(0), "Buffer length 100 beyond the 4 bytes left."},
      {"a raw count no stream holds", Record().u32(1).u32(1).u32(2).u32(0x7FFFFFF0u),
       "Buffer length 2147483632 beyond the 0 bytes left."},
      {"a string too long", Record().u32(1).u32(1).u32(1).u32(61441), "String length 61441 too long in readString()."},
      {"items missing", Record().u32(3).string(1, "a"), "Premature end of memory resource while reading (pos 17, count 4, size 17)."},
  };
  for (Case& c : cases) {
    CAudioParamData data;
    data.addString("earlier"); // a load replaces it
    data.addString("gone");
    data.remove(2);
    const std::vector<uint8_t> before = saved(data);
    zan::CError* report = load(data, c.record);
    const std::vector<std::string> lines = takeLines(report);
    if (*c.failure) {
      ASSERT_FALSE(lines.empty()) << c.what;
      EXPECT_EQ(lines[0], c.failure) << c.what;
      EXPECT_NE(lines.back().find("Sources/Audio/Params/AudioParamData.cpp( "), std::string::npos) << c.what;
      // A failed load changes nothing.
      EXPECT_EQ(saved(data), before) << c.what;
      EXPECT_EQ(data.addEmptyRaw(), 3u) << c.what;
    } else {
      EXPECT_TRUE(lines.empty()) << c.what << ": " << lines[0];
      EXPECT_EQ(data.getLastId(), c.lastId) << c.what;
      EXPECT_EQ(data.getItemCount(), c.count) << c.what;
      EXPECT_EQ(data.addEmptyRaw(), c.lastId + 1) << c.what;
    }
  }

  CAudioParamData data;
  ASSERT_EQ(takeMessage(load(data, Record().u32(3).string(1, " ").string(2, "  ").raw(3, {}))), "");
  EXPECT_EQ(textOf(data.getString(1)), "");
  EXPECT_EQ(textOf(data.getString(2)), "  ");
  ASSERT_EQ(takeMessage(load(data, Record().u32(2).string(4, "first").raw(4, {6}))), "");
  EXPECT_EQ(bytesOf(data.getRaw(4)), std::vector<uint8_t>{6});
}

TEST(AudioParamData, ALoadCutAnywhereChangesNothing)
{
  const Record record = Record().u32(3).string(1, "Default").raw(2, {9, 8, 7}).string(7, "x");
  const uint64_t blocks = zan::CMemPool::countLiveBlocks();
  for (size_t cut = 0; cut < record.bytes.size(); ++cut) {
    CAudioParamData data;
    data.addRaw(bufferOf({1, 2}));
    data.addString("kept");
    data.remove(1);
    const std::vector<uint8_t> before = saved(data);
    const Record part{std::vector<uint8_t>(record.bytes.begin(), record.bytes.begin() + long(cut))};
    EXPECT_NE(takeMessage(load(data, part)), "") << "cut at " << cut;
    EXPECT_EQ(saved(data), before) << "cut at " << cut;
    EXPECT_EQ(data.getLastId(), 2u) << "cut at " << cut;
  }
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), blocks);
  CAudioParamData whole;
  ASSERT_EQ(takeMessage(load(whole, record)), "");
  EXPECT_EQ(saved(whole), record.bytes);
}

TEST(AudioParamData, ItemsGoBackToThePool)
{
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  {
    CAudioParamData data;
    data.addString(CString(std::string(100, 's').c_str()));
    CByteBuffer big;
    big.setSize(500);
    data.addRaw(std::move(big));
    data.addRaw(bufferOf({1}));
    data.remove(1);
    CAudioParamData copy(data);
    copy = data;
    ASSERT_EQ(takeMessage(load(copy, Record().u32(1).raw(2, std::vector<uint8_t>(300, 1)))), "");
  }
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before);
}

} // namespace
