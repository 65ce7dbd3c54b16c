// Parameter storages: default texts, the merge of value sets, clamping, and
// the storage and value-set records with what they refuse.

#include "Sources/Audio/Params/AudioParamStorage.h"
#include "tests/audio/ParamInfoTestUtil.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using zan::CAudioParamInfo;
using zan::CAudioParamLayout;
using zan::CAudioParamStorage;
using zan::CAudioParamValueSet;
using zan::CMemoryReader;
using zan::CWriteSeqBuffer;
using zantest::Bytes;
using zantest::firstLine;
using zantest::putF64;
using zantest::putU32;
using zantest::text;

namespace {

using Groups = std::vector<std::vector<double>>;

// Every group's values, element-major.
Groups groupsOf(const CAudioParamStorage& s)
{
  Groups out;
  for (int32_t g = 0; g < s.getGroupCount(); ++g) {
    const int32_t n = s.getElementCount(g) * s.getLayout().elementSize;
    out.emplace_back(s.getGroupValues(g), s.getGroupValues(g) + n);
  }
  return out;
}

// The texts of group g's string elements.
std::vector<std::string> textsOf(const CAudioParamStorage& s, int32_t g)
{
  std::vector<std::string> out;
  for (int32_t k = 0; k < s.getElementCount(g); ++k)
    out.push_back(text(s.getItems().getString(uint32_t(s.getGroupValues(g)[k]))));
  return out;
}

CAudioParamLayout layoutOf(int32_t elementSize, uint32_t dataType = zan::kParamFloat)
{
  CAudioParamLayout l;
  l.elementSize = elementSize;
  l.dataType = dataType;
  return l;
}

// count is in elements, not doubles: values must hold count times layout.elementSize entries.
// items and changer stay at their defaults unless a test sets them afterwards.
CAudioParamValueSet valueSet(uint32_t group, uint32_t first, int32_t count, bool truncate, const double* values,
                             const CAudioParamLayout& layout)
{
  CAudioParamValueSet v;
  v.group = group;
  v.first = first;
  v.count = count;
  v.truncate = truncate;
  v.values = values;
  v.layout = layout;
  return v;
}

class ParamStorage : public zantest::ParamWorld
{
protected:
  // A float storage of element size 1 holding groups, base values = group 0.
  void fill(CAudioParamStorage& s, const Groups& groups, int32_t elementSize = 1)
  {
    s.setLayout(layoutOf(elementSize));
    for (size_t g = 0; g < groups.size(); ++g) {
      // truncate is true, so each group ends exactly at the given values. The element count is the
      // group size divided by the element size.
      const auto v = valueSet(uint32_t(g), 0, int32_t(groups[g].size()) / elementSize, true, groups[g].data(),
                              s.getLayout());
      s.applyValues(v);
    }
    // Base values come from group 0 once all groups are in. Later sets fill gap elements from
    // them.
    s.setBaseFromFirstGroup();
  }

  Bytes record(const CAudioParamStorage& s, int32_t group)
  {
    CWriteSeqBuffer out;
    // -1 as group saves every group. Any save error fails the calling test here rather than at the
    // comparison.
    EXPECT_EQ(firstLine(s.save(out, group)), "");
    return zantest::bytesOf(out);
  }

  std::string load(CAudioParamStorage& s, const Bytes& b)
  {
    // load reports only the first line of its error text, empty on success.
    CMemoryReader reader(b.data(), int32_t(b.size()));
    return firstLine(s.load(reader));
  }
};

// "def-values" -------------------------------------------------------------------------------

TEST_F(ParamStorage, DefaultTextsBuildGroupsElementsAndSubValues)
{
  struct Case
  {
    const char* text;
    int32_t elementSize;
    const char* failure; // "" for success
    Groups groups;
  };
  // Spaces separate values within an element, commas separate elements, and semicolons separate
  // groups. On failure the groups parsed so far remain. With "1 2,3" at size 2, the short second
  // element is padded with 0 to {1, 2, 3, 0}. With "1 2 3", only the complete first element
  // survives.
  const Case cases[] = {
      {"1 2,3 4;5 6,7 8", 2, "", {{1, 2, 3, 4}, {5, 6, 7, 8}}},
      {"0;0", 1, "", {{0}, {0}}},
      {"-3.5,2", 1, "", {{-3.5, 2}}},
      {"1 2,3", 2, "Not enough default elements at pos 5.", {{1, 2, 3, 0}}},
      {"1 2;3", 2, "Not enough default elements at pos 5.", {{1, 2}, {3, 0}}},
      {"1 2 3", 2, "Default values parsing error.", {{1, 2}}},
      {"1,x", 1, "Default values parsing error.", {{1}}},
  };
  for (const Case& c : cases) {
    CAudioParamInfo info;
    describe(info, c.elementSize);
    CAudioParamStorage s;
    EXPECT_EQ(firstLine(s.parseDefValues(c.text, info)), c.failure) << c.text;
    EXPECT_EQ(groupsOf(s), c.groups) << c.text;
    // The storage counts as initialised even after a failed parse.
    EXPECT_TRUE(s.isInitialised());
    // Base values are checked only on success, where they equal group 0.
    if (!*c.failure) {
      EXPECT_EQ(std::vector<double>(s.getBaseValues().begin(), s.getBaseValues().end()), c.groups[0]) << c.text;
    }
  }
}

TEST_F(ParamStorage, DefaultTextsOfStringParametersKeepBlanks)
{
  CAudioParamInfo info;
  describe(info, 1, nullptr, zan::kParamString, "shared::text");
  CAudioParamStorage s;
  // For string parameters the whole text between separators is one value, so "Default" is one
  // element.
  ASSERT_EQ(firstLine(s.parseDefValues("Default", info)), "");
  ASSERT_EQ(s.getGroupCount(), 1);
  EXPECT_EQ(textsOf(s, 0), std::vector<std::string>{"Default"});
  // A blank belongs to a value of element size 1.
  ASSERT_EQ(firstLine(s.parseDefValues("Log Up,Flat;", info)), "");
  // "Log Up" keeps its inner space. The trailing semicolon opens a second group holding one empty
  // text.
  EXPECT_EQ(textsOf(s, 0), (std::vector<std::string>{"Log Up", "Flat"}));
  EXPECT_EQ(textsOf(s, 1), std::vector<std::string>{""});
}

// Merging value sets --------------------------------------------------------------------------

TEST_F(ParamStorage, ValueSetsCreateGroupsFillGapsAndTruncate)
{
  const double one[] = {9};
  {
    CAudioParamStorage s;
    fill(s, {{1}});
    // A set for group 3 creates groups 1 and 2 as empty groups. Gap groups get no elements.
    s.applyValues(valueSet(3, 0, 1, false, one, s.getLayout()));
    EXPECT_EQ(groupsOf(s), (Groups{{1}, {}, {}, {9}}));
    EXPECT_EQ(s.getGroupValues(1), nullptr);
  }
  {
    // One base element: every gap element is a copy of it.
    CAudioParamStorage s;
    fill(s, {{7}});
    const double two[] = {1, 2};
    s.applyValues(valueSet(0, 0, 2, true, two, s.getLayout()));
    // Elements 2 to 4 lie in the gap, so with base {7} they become 7, giving six elements ending
    // in 9.
    s.applyValues(valueSet(0, 5, 1, false, one, s.getLayout()));
    EXPECT_EQ(groupsOf(s), (Groups{{1, 2, 7, 7, 7, 9}}));
  }
  {
    // Base elements by index where there are, base element 0 beyond.
    CAudioParamStorage s;
    fill(s, {{10, 11, 12}});
    // Group 1 is created here. Gap elements 0 to 2 take base elements 10, 11 and 12, element 3 is
    // past the base and takes base element 0, which is 10, and the set writes 9 at element 4.
    s.applyValues(valueSet(1, 4, 1, false, one, s.getLayout()));
    EXPECT_EQ(groupsOf(s)[1], (std::vector<double>{10, 11, 12, 10, 9}));
  }
  for (bool truncate : {true, false}) {
    CAudioParamStorage s;
    fill(s, {{1, 2, 3, 4}});
    // With truncate the group ends after the set's last element; without it the later elements 2,
    // 3 and 4 stay.
    s.applyValues(valueSet(0, 0, 1, truncate, one, s.getLayout()));
    EXPECT_EQ(groupsOf(s), (truncate ? Groups{{9}} : Groups{{9, 2, 3, 4}}));
  }
}

TEST_F(ParamStorage, WholeStorageSetsReplaceLayoutGroupsAndBase)
{
  CAudioParamStorage s;
  fill(s, {{1}, {2}, {3}});
  const double six[] = {1, 2, 3, 4, 5, 6};
  // A whole-storage set brings its own layout. Three elements of size 2 replace the three old
  // groups with one group of six values, and the base values too.
  s.applyValues(valueSet(CAudioParamValueSet::kWholeStorage, 0, 3, false, six, layoutOf(2)));
  EXPECT_EQ(s.getLayout(), layoutOf(2));
  EXPECT_EQ(groupsOf(s), (Groups{{1, 2, 3, 4, 5, 6}}));
  EXPECT_EQ(std::vector<double>(s.getBaseValues().begin(), s.getBaseValues().end()),
            (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ParamStorage, SetsOfAnotherLayoutOrBeforeALayoutChangeNothing)
{
  const double v[] = {5};
  CAudioParamStorage fresh;
  // A storage that never had a layout ignores the set and stays without groups.
  fresh.applyValues(valueSet(0, 0, 1, false, v, layoutOf(1)));
  EXPECT_EQ(fresh.getGroupCount(), 0);

  CAudioParamStorage s;
  fill(s, {{1}});
  CAudioParamLayout other = s.getLayout();
  // Each of the three sets below differs from the storage's layout in a single field:
  // singleElement, singleGroup, or the data type. None of them changes group 0.
  other.singleElement = true;
  s.applyValues(valueSet(0, 0, 1, false, v, other));
  other = s.getLayout();
  other.singleGroup = true;
  s.applyValues(valueSet(0, 0, 1, false, v, other));
  s.applyValues(valueSet(0, 0, 1, false, v, layoutOf(1, zan::kParamRaw)));
  EXPECT_EQ(groupsOf(s), (Groups{{1}}));
}

TEST_F(ParamStorage, StringValuesAreCopiedAndReleasedWithTheirElements)
{
  CAudioParamInfo info;
  describe(info, 1, "base", zan::kParamString, "shared::text");
  CAudioParamStorage s;
  // -1 and -1 take every default group at full length. Here the default text "base" gives one
  // group of one element.
  s.copyDefaults(info, -1, -1);
  zan::CAudioParamData theirs;
  // These ids belong to another collection. applyValues reads their strings through set.items and
  // adds copies to the storage's own items.
  const double ids[] = {double(theirs.addString("a")), double(theirs.addString("b"))};
  auto set = valueSet(0, 3, 2, false, ids, s.getLayout());
  set.items = &theirs;
  s.applyValues(set);
  // First 3 and count 2 leave elements 1 and 2 as gap elements, filled with copies of the base
  // text.
  EXPECT_EQ(textsOf(s, 0), (std::vector<std::string>{"base", "base", "base", "a", "b"}));
  // Every element holds its own item: base, copy of base (2), a, b, and
  // the base values' own one.
  EXPECT_EQ(s.getItems().getItemCount(), 6u);

  // Truncating at first 1 replaces element 1 with "a" and drops the rest. That leaves items for
  // "base", "a" and the base values.
  set = valueSet(0, 1, 1, true, ids, s.getLayout());
  set.items = &theirs;
  s.applyValues(set);
  EXPECT_EQ(textsOf(s, 0), (std::vector<std::string>{"base", "a"}));
  EXPECT_EQ(s.getItems().getItemCount(), 3u);
  // Removing every group releases each element's item. Only the item held by the base values
  // stays.
  s.setGroupCount(0);
  EXPECT_EQ(s.getItems().getItemCount(), 1u); // the base values' item
}

TEST_F(ParamStorage, CopyDefaultsTakesAllGroupsOrOneCutToMaxElement)
{
  CAudioParamInfo info;
  describe(info, 1, "1,2,3;4,5");
  CAudioParamStorage all;
  // The defaults "1,2,3;4,5" give groups of three and two elements.
  all.copyDefaults(info, -1, -1);
  EXPECT_EQ(groupsOf(all), (Groups{{1, 2, 3}, {4, 5}}));
  CAudioParamStorage cut;
  // The third argument caps the element index: 0 keeps only element 0 of each group.
  cut.copyDefaults(info, -1, 0);
  EXPECT_EQ(groupsOf(cut), (Groups{{1}, {4}}));
  CAudioParamStorage one;
  // The second argument picks group 1 alone. Group 0 still exists but is empty, so group 1 keeps
  // its index, while the base values stay the three elements of default group 0.
  one.copyDefaults(info, 1, -1);
  EXPECT_EQ(groupsOf(one), (Groups{{}, {4, 5}}));
  EXPECT_EQ(one.getBaseValues().count(), 3);
}

TEST_F(ParamStorage, ClampKeepsValuesInRangeAndTurnsNaNIntoTheLowerBound)
{
  CAudioParamInfo info;
  // With element size 2, each range applies to one value position within an element.
  info.setLayout(layoutOf(2));
  info.addRange(0, 1);
  // The range for the second position is given as 10 then -10.
  info.addRange(10, -10); // the minimum may be the larger bound
  CAudioParamStorage s;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Per pair: (NaN, NaN) becomes (0, -10), taking the smaller bound of each range. (2, 20) clamps
  // to (1, 10), (-1, -inf) to (0, -10), and (0.5, 3) is already in range.
  fill(s, {{nan, nan, 2, 20, -1, -inf, 0.5, 3}}, 2);
  s.clampValues(info);
  EXPECT_EQ(groupsOf(s), (Groups{{0, -10, 1, 10, 0, -10, 0.5, 3}}));
}

// Storage records --------------------------------------------------------------------------------

TEST_F(ParamStorage, OneGroupOfManySavesAsOneGroup)
{
  CAudioParamStorage s;
  fill(s, {{1}, {2, 3}, {4}, {5}});
  // The record of group 1 alone carries a group count of 1. The header is four uint32 fields:
  // version, element size, data type, group count.
  const Bytes one = record(s, 1);
  EXPECT_EQ(zantest::u32At(one, 0), 1u);  // version
  EXPECT_EQ(zantest::u32At(one, 12), 1u); // group count
  CAudioParamStorage back;
  back.setLayout(s.getLayout());
  ASSERT_EQ(load(back, one), "");
  // A single saved group loads as group 0.
  EXPECT_EQ(groupsOf(back), (Groups{{2, 3}}));

  // All groups, into a storage that had more: the surplus goes.
  fill(back, {{0}, {0}, {0}, {0}, {0}, {0}});
  // Loading all four groups into a storage of six leaves exactly the four.
  ASSERT_EQ(load(back, record(s, -1)), "");
  EXPECT_EQ(groupsOf(back), groupsOf(s));
}

TEST_F(ParamStorage, StringRecordsNumberTheirIdsFromOne)
{
  CAudioParamInfo info;
  describe(info, 1, "x,y,z", zan::kParamString, "shared::text");
  CAudioParamStorage s;
  s.copyDefaults(info, -1, -1);
  // Ids in memory run far from 1 and 2 after these changes.
  const double third[] = {s.getGroupValues(0)[2]};
  auto set = valueSet(0, 0, 1, false, third, s.getLayout());
  set.items = &s.getItems();
  s.applyValues(set);
  s.applyValues(valueSet(0, 2, 0, true, nullptr, s.getLayout()));
  ASSERT_EQ(textsOf(s, 0), (std::vector<std::string>{"z", "y"}));
  ASSERT_NE(s.getGroupValues(0)[0], 1.0);

  const Bytes b = record(s, -1);
  // version, esize, dtype, groups, the collection (count, then id, type,
  // text per item), then the group: count and ids.
  EXPECT_EQ(zantest::u32At(b, 16), 2u);
  EXPECT_EQ(zantest::u32At(b, 20), 1u);
  // The record ends with the group: an element count and two ids, three uint32 fields in all.
  // Offset 16 is the item count 2 and offset 20 the first item's id 1.
  const size_t group = b.size() - 12;
  EXPECT_EQ(zantest::u32At(b, group), 2u);
  EXPECT_EQ(zantest::u32At(b, group + 4), 1u);
  EXPECT_EQ(zantest::u32At(b, group + 8), 2u);

  CAudioParamStorage back;
  back.setLayout(s.getLayout());
  ASSERT_EQ(load(back, b), "");
  // Record ids 1 and 2 map back to items added to back's own collection, so the texts come out
  // unchanged.
  EXPECT_EQ(textsOf(back, 0), (std::vector<std::string>{"z", "y"}));
}

TEST_F(ParamStorage, RecordsOfAnotherVersionOrFormatAreRefused)
{
  CAudioParamStorage floats;
  fill(floats, {{1}});
  Bytes b = record(floats, -1);

  CAudioParamStorage strings;
  strings.setLayout(layoutOf(1, zan::kParamString));
  // The message gives the record's format first, then the target's. Float is dtype 0 and string is
  // dtype 1.
  EXPECT_EQ(load(strings, b), "Unsupported storage format (esize=1, dtype=0; should be: esize=1, dtype=1).");
  CAudioParamStorage pairs;
  pairs.setLayout(layoutOf(2));
  EXPECT_EQ(load(pairs, b), "Unsupported storage format (esize=1, dtype=0; should be: esize=2, dtype=0).");
  // Overwriting the version field's first byte turns version 1 into 2.
  b[0] = 2;
  EXPECT_EQ(load(floats, b), "Unsupported data set version 2.");
}

TEST_F(ParamStorage, ClaimedCountsBeyondTheRecordAreRefusedBeforeAllocating)
{
  struct Case
  {
    const char* what;
    uint32_t groups, elements, dataType;
  };
  const Case cases[] = {
      {"groups", 1000000000u, 0, zan::kParamFloat},
      {"groups", 0xFFFFFFFFu, 0, zan::kParamFloat},
      {"elements", 1, 1000000000u, zan::kParamFloat},
      {"elements", 1, 0xFFFFFFFFu, zan::kParamFloat},
      {"string elements", 1, 1000000000u, zan::kParamString},
  };
  for (const Case& c : cases) {
    Bytes b;
    // The header declares version 1, element size 1, the case's data type and the claimed group
    // count.
    for (uint32_t v : {1u, 1u, c.dataType, c.groups})
      putU32(b, v);
    // String records carry an item collection before their groups, empty here.
    if (c.dataType != zan::kParamFloat)
      putU32(b, 0); // an empty collection
    // The first group claims c.elements elements but is followed by one double at most, far short
    // of any claimed count.
    putU32(b, c.elements);
    putF64(b, 1.0);
    CAudioParamStorage s;
    s.setLayout(layoutOf(1, c.dataType));
    zantest::LargestAllocation watch;
    EXPECT_NE(load(s, b), "") << c.what;
    // Nothing larger than 1 MiB may be allocated, so load must compare each claimed count with the
    // bytes left before reserving space.
    EXPECT_LT(watch.largest(), size_t(1) << 20) << c.what;
  }
}

TEST_F(ParamStorage, IdsMissingFromTheRecordsItemsAreRefused)
{
  Bytes b;
  // Version 1, element size 1, string type, one group.
  for (uint32_t v : {1u, 1u, 1u, 1u})
    putU32(b, v);
  putU32(b, 1); // one item: id 4, a string
  putU32(b, 4);
  putU32(b, 1);
  zantest::putString(b, "kept");
  putU32(b, 2); // two elements: 4 and 5
  putU32(b, 4);
  putU32(b, 5);
  CAudioParamStorage s;
  s.setLayout(layoutOf(1, zan::kParamString));
  // Id 5 has no entry among the record's items, so the whole load fails.
  EXPECT_EQ(load(s, b), "Item id 5 missing from the record's items.");
  b.resize(b.size() - 4);
  // After dropping id 5, the last eight bytes are the element count and id 4. The count's low byte
  // is rewritten from 2 to 1.
  b[b.size() - 8] = 1;
  ASSERT_EQ(load(s, b), "");
  EXPECT_EQ(textsOf(s, 0), std::vector<std::string>{"kept"});
}

// Value-set records ---------------------------------------------------------------------------------

TEST_F(ParamStorage, ValueSetRecordsRoundTripWithIdsFromOne)
{
  zan::CAudioParamData theirs;
  theirs.addString("gone");
  theirs.remove(1);
  const double ids[] = {double(theirs.addString("p")), double(theirs.addString("q"))};
  auto set = valueSet(2, 1, 2, true, ids, layoutOf(1, zan::kParamString));
  set.items = &theirs;
  set.layout.singleElement = true;
  CWriteSeqBuffer out;
  ASSERT_EQ(firstLine(CAudioParamStorage::saveValueSet(set, out)), "");
  const Bytes b = zantest::bytesOf(out);
  // String values follow the 32-byte header as uint32 ids renumbered from 1: p is written as 1 and
  // q as 2.
  EXPECT_EQ(zantest::u32At(b, 32), 1u);
  EXPECT_EQ(zantest::u32At(b, 36), 2u);

  zan::CAudioParamValueHolder holder;
  CAudioParamValueSet back;
  CMemoryReader reader(b.data(), int32_t(b.size()));
  // The changer pointer is not part of the record. loadValueSet stores the one it is passed into
  // the loaded set.
  int changer = 0;
  ASSERT_EQ(firstLine(CAudioParamStorage::loadValueSet(holder, reader, back, &changer)), "");
  EXPECT_EQ(back.changer, &changer);
  EXPECT_EQ(back.group, 2u);
  EXPECT_EQ(back.first, 1u);
  EXPECT_EQ(back.count, 2);
  EXPECT_TRUE(back.truncate);
  EXPECT_EQ(back.layout, set.layout);
  EXPECT_EQ(text(back.items->getString(uint32_t(back.values[0]))), "p");
  EXPECT_EQ(text(back.items->getString(uint32_t(back.values[1]))), "q");

  const double floats[] = {0.25, -4, 1e300, 7};
  // Two elements of size 2 make four doubles, including 1e300, which must come back exactly.
  set = valueSet(CAudioParamValueSet::kWholeStorage, 0, 2, false, floats, layoutOf(2));
  CWriteSeqBuffer out2;
  ASSERT_EQ(firstLine(CAudioParamStorage::saveValueSet(set, out2)), "");
  const Bytes f = zantest::bytesOf(out2);
  CMemoryReader reader2(f.data(), int32_t(f.size()));
  ASSERT_EQ(firstLine(CAudioParamStorage::loadValueSet(holder, reader2, back, nullptr)), "");
  EXPECT_EQ(std::vector<double>(back.values, back.values + 4), std::vector<double>(floats, floats + 4));
  // Float sets carry no item collection.
  EXPECT_EQ(back.items, nullptr);
  CAudioParamStorage s;
  s.applyValues(back);
  EXPECT_EQ(groupsOf(s), (Groups{{0.25, -4, 1e300, 7}}));
}

TEST_F(ParamStorage, ValueSetRecordsThatCannotBeMeantAreRefused)
{
  struct Case
  {
    const char* what;
    uint32_t header[8];
    const char* failure;
  };
  const Case cases[] = {
      {"count beyond the record", {0, 0, 1000000000u, 0, 1, 0, 0, 0}, "Count 1000000000 of 8-byte entries beyond"},
      {"element size beyond the record", {0, 0, 2, 0, 0x40000000u, 0, 0, 0}, "Count 2 of 8589934592-byte"},
      {"element size 0", {0, 0, 1, 0, 0, 0, 0, 0}, "Unsupported value set"},
      {"strings of size 2", {0, 0, 1, 0, 2, 1, 0, 0}, "Unsupported value set"},
      {"group past 9999", {10000, 0, 0, 0, 1, 0, 0, 0}, "Unsupported value set"},
      {"first far away", {0, 0x7FFFFFFFu, 0, 0, 1, 0, 0, 0}, "Unsupported value set"},
      {"gap of wide elements", {0, 40000, 0, 0, 2, 0, 0, 0}, "Unsupported value set"},
      {"id without item", {0, 0, 1, 0, 1, 1, 0, 0}, "Item id 3 missing from the record's items."},
  };
  for (const Case& c : cases) {
    Bytes b;
    // Header fields: 0 is the group, 1 the first element, 2 the count, 4 the element size and 5
    // the data type. Refused cases include group 10000, first 0x7FFFFFFF, and first 40000 with
    // size-2 elements. Entry size is element size times 8, so 0x40000000 gives 8589934592 bytes.
    for (uint32_t v : c.header)
      putU32(b, v);
    // The single payload word is read as part of a float value, or as id 3 for string cases, where
    // no item backs it.
    putU32(b, 3);  // a value, or id 3
    putU32(b, 0);  // an empty collection
    zan::CAudioParamValueHolder holder;
    CAudioParamValueSet set;
    CMemoryReader reader(b.data(), int32_t(b.size()));
    zantest::LargestAllocation watch;
    const std::string failure = firstLine(CAudioParamStorage::loadValueSet(holder, reader, set, nullptr));
    // rfind at position 0 checks only that the message starts with the expected text.
    EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << c.what << ": " << failure;
    EXPECT_LT(watch.largest(), size_t(1) << 20) << c.what;
  }
}

} // namespace
