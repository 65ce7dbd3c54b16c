/*
 * Pins down how CAttrValue types a text on setText and what each reader (getBool, getInt,
 * getDouble, getString, getPointer) returns for every stored form. getFlags holds one bit per form
 * the value has, set as 1 << type by a store and added when a reader converts successfully. Owner
 * bits kQueued and kHandlerResolved sit beside these, survive stores and are dropped by copies.
 * CAttrList is checked for narrow and wide key lookup, findOrInsert and both deep-copy paths.
 */
#include "Sources/Core/Objects/AttrValue.h"
#include "tests/core/StringTestUtil.h"

#include <gtest/gtest.h>

#include <string>

using zan::CAttrList;
using zan::CAttrValue;
using zan::CString;

namespace {

// Reads through getString and narrows the result to std::string so expectations can be plain
// literals.
std::string textOf(CAttrValue& v)
{
  return v.getString().getNarrow().narrow();
}

TEST(AttrValue, SetTextChoosesTheType)
{
  struct Case
  {
    const char* text;
    uint8_t type;
  };
  // Only a canonical decimal within int32 range becomes kInt: leading zeros, a plus sign, "-0",
  // hex, a leading space or 2147483648 keep the text a string, as do fractions and exponents. Only
  // lowercase "true" and "false" become kBool, and empty text becomes kEmpty.
  const Case cases[] = {
      {"12", CAttrValue::kInt},          {"-7", CAttrValue::kInt},          {"2147483647", CAttrValue::kInt},
      {"-2147483648", CAttrValue::kInt}, {"007", CAttrValue::kString},      {"012", CAttrValue::kString},
      {"+5", CAttrValue::kString},       {"-0", CAttrValue::kString},       {"0x10", CAttrValue::kString},
      {"#FF", CAttrValue::kString},      {" 1", CAttrValue::kString},       {"2147483648", CAttrValue::kString},
      {"", CAttrValue::kEmpty},          {"true", CAttrValue::kBool},       {"false", CAttrValue::kBool},
      {"True", CAttrValue::kString},     {"1.5", CAttrValue::kString},      {"1e3", CAttrValue::kString},
  };
  for (const Case& c : cases) {
    CAttrValue v;
    v.setText(c.text);
    EXPECT_EQ(v.getType(), c.type) << c.text;
    // A store sets only its own form bit, such as 1 << kInt after "12"; kEmpty sets none, so its
    // flags are 0.
    EXPECT_EQ(v.getFlags(), c.type == CAttrValue::kEmpty ? 0 : 1 << c.type) << c.text;
  }
  // Wide texts are typed by the same rules.
  CAttrValue wideTrue;
  wideTrue.setText(zantest::wideOf("true"));
  EXPECT_EQ(wideTrue.getType(), CAttrValue::kBool);
  EXPECT_TRUE(wideTrue.getBool());
}

TEST(AttrValue, ConversionTable)
{
  // Each row: the stored text, then what each reader gets.
  struct Case
  {
    const char* text;
    bool b;
    int32_t i;
    double d;
    const char* s;
  };
  // The bool column agrees with the double reading rounded to a whole number: 0.4 gives false, 1.5
  // true. The int reading is separate: "1.5" gives 0, while "0x10" gives 16 with a double of 0 and
  // bool false.
  const Case cases[] = {
      {"007", true, 7, 7.0, "007"},
      {"2147483648", true, INT32_MIN, 2147483648.0, "2147483648"}, // the int reading wraps, as hex colours need
      {"1.5", true, 0, 1.5, "1.5"},
      {"0.4", false, 0, 0.4, "0.4"},
      {"abc", false, 0, 0.0, "abc"},
      {"0x10", false, 16, 0.0, "0x10"},
      {"true", true, 1, 0.0, "true"},
      {"false", false, 0, 0.0, "false"},
      {"-3", true, -3, -3.0, "-3"},
      {"0", false, 0, 0.0, "0"},
      {"", false, 0, 0.0, ""},
  };
  for (const Case& c : cases) {
    CAttrValue v;
    v.setText(c.text);
    EXPECT_EQ(v.getBool(), c.b) << c.text;
    EXPECT_EQ(v.getDouble(), c.d) << c.text;
    EXPECT_EQ(textOf(v), c.s) << c.text;
    EXPECT_EQ(v.getInt(), c.i) << c.text;
    EXPECT_EQ(v.getPointer(), nullptr);
  }
}

TEST(AttrValue, DoubleForms)
{
  struct Case
  {
    double d;
    const char* s;
    int32_t i;
    bool b;
  };
  // Text always shows four decimals with halves rounded away from zero, and -0.00004 shows as
  // "0.0000" without a sign. getInt rounds halves away too: -2.5 gives -3, -1.25 gives -1, and
  // bool is true when that int is nonzero.
  const Case cases[] = {
      {0.00005, "0.0001", 0, false},  {-0.00004, "0.0000", 0, false}, {-2.5, "-2.5000", -3, true},
      {2.5, "2.5000", 3, true},       {0.49, "0.4900", 0, false},     {0.5, "0.5000", 1, true},
      {-0.5, "-0.5000", -1, true},    {3, "3.0000", 3, true},         {12345.6789, "12345.6789", 12346, true},
      {-1.25, "-1.2500", -1, true},
  };
  for (const Case& c : cases) {
    CAttrValue v;
    v.setDouble(c.d);
    EXPECT_EQ(textOf(v), c.s) << c.d;
    EXPECT_EQ(v.getInt(), c.i) << c.d;
    EXPECT_EQ(v.getBool(), c.b) << c.d;
  }
  // Beyond 64 bits the rounding saturates instead of overflowing.
  CAttrValue huge;
  huge.setText("1e300");
  EXPECT_EQ(huge.getDouble(), 1e300);
  EXPECT_EQ(textOf(huge), "1e300");
  // Text from setText stays as given, but setDouble formats a saturated 64-bit count of
  // ten-thousandths: INT64_MAX, 9223372036854775807, with four decimals is 922337203685477.5807.
  huge.setDouble(1e300);
  EXPECT_EQ(textOf(huge), "922337203685477.5807");
}

TEST(AttrValue, BoolAndIntAndEmptyForms)
{
  CAttrValue v;
  v.setBool(true);
  EXPECT_EQ(textOf(v), "true");
  EXPECT_EQ(v.getInt(), 1);
  EXPECT_EQ(v.getDouble(), 0.0); // bool has no double form
  v.setInt(-42);
  EXPECT_EQ(textOf(v), "-42");
  EXPECT_EQ(v.getDouble(), -42.0);
  EXPECT_TRUE(v.getBool());
  int marker = 0;
  v.setPointer(&marker);
  EXPECT_EQ(v.getPointer(), &marker);
  EXPECT_EQ(v.findString(), nullptr);
  // A pointer has no string form: getString returns the shared gEmptyString and getBool reads
  // false.
  EXPECT_EQ(&v.getString(), &zan::gEmptyString);
  EXPECT_FALSE(v.getBool());
  v.setEmpty();
  EXPECT_EQ(v.getType(), CAttrValue::kEmpty);
  EXPECT_EQ(textOf(v), "");
  EXPECT_EQ(v.getPointer(), nullptr);
}

TEST(AttrValue, StoresKeepOnlyTheOwnerBits)
{
  CAttrValue v;
  v.setText("1.5");
  EXPECT_EQ(v.getInt(), 0); // not convertible: the flag stays clear
  EXPECT_EQ(v.getFlags() & (1 << CAttrValue::kInt), 0);
  v.getDouble();
  v.markQueued();
  // resolveHandler(nullptr) still sets kHandlerResolved; with kQueued these owner bits outlive
  // setInt, which drops the string and double bits.
  v.resolveHandler(nullptr);
  v.setInt(3);
  EXPECT_EQ(v.getFlags(), CAttrValue::kQueued | CAttrValue::kHandlerResolved | (1 << CAttrValue::kInt));
  v.getString();
  // 0x1F masks the form bits; reading the string of an int adds the string bit beside the int bit.
  EXPECT_EQ(v.getFlags() & 0x1F, (1 << CAttrValue::kInt) | (1 << CAttrValue::kString));

  // A copy is neither queued nor resolved; copyFrom keeps the target's bits.
  const CAttrValue copy(v);
  EXPECT_EQ(copy.getFlags(), (1 << CAttrValue::kInt) | (1 << CAttrValue::kString));
  CAttrValue target;
  target.markQueued();
  target.copyFrom(copy);
  EXPECT_EQ(target.getFlags(), CAttrValue::kQueued | (1 << CAttrValue::kInt) | (1 << CAttrValue::kString));
  EXPECT_EQ(target.getInt(), 3);
  EXPECT_EQ(textOf(target), "3");
}

TEST(AttrList, FindsNarrowAndWideKeysByCString)
{
  CAttrList list;
  list.findOrInsert("alpha")->value.setText("1");
  list.findOrInsert(zantest::wideOf({'w', 0xE9}))->value.setText("2");
  list.findOrInsert(zantest::wideOf("beta"))->value.setText("3");
  ASSERT_NE(list.find("alpha"), nullptr);
  ASSERT_NE(list.find("beta"), nullptr);
  EXPECT_EQ(list.find("beta")->value.getInt(), 3);
  // Lookup compares characters across widths, so narrow "w\xE9" finds the wide key {'w', 0xE9}; it
  // needs the whole key, so "bet" misses "beta".
  EXPECT_NE(list.find("w\xE9"), nullptr);
  EXPECT_EQ(list.find("bet"), nullptr);
  EXPECT_EQ(list.find("gamma"), nullptr);
  EXPECT_EQ(list.findOrInsert("alpha"), list.find("alpha"));
  EXPECT_EQ(list.count(), 3u);
  CAttrValue& fresh = list.findOrInsert("new")->value;
  EXPECT_EQ(fresh.getType(), CAttrValue::kEmpty);
  EXPECT_EQ(fresh.getFlags(), 0);

  // A deep copy holds equal values and no owner bits.
  list.find("alpha")->value.markQueued();
  CAttrList copy(list);
  EXPECT_EQ(copy.count(), 4u);
  EXPECT_EQ(copy.find("alpha")->value.getInt(), 1);
  EXPECT_FALSE(copy.find("alpha")->value.isQueued());

  CAttrList replaced;
  replaced.findOrInsert("stale")->value.setText("x");
  // copyNodes discards the target's own nodes, so "stale" is gone, and like the copy constructor
  // drops owner bits such as kQueued.
  replaced.copyNodes(list);
  EXPECT_EQ(replaced.count(), 4u);
  EXPECT_EQ(replaced.find("stale"), nullptr);
  EXPECT_EQ(replaced.root()->key, list.root()->key);
  EXPECT_EQ(replaced.find("beta")->value.getInt(), 3);
  EXPECT_FALSE(replaced.find("alpha")->value.isQueued());
}

} // namespace
