/*
 * Unit tests for the string type: how it stores text inline or in pool blocks and switches between
 * 8-bit and 32-bit units, plus UTF-8 decoding and encoding, number formatting and parsing,
 * searching, splitting, comparison, wildcard matching and the help word printer. Most tests run a
 * table of cases in a loop. Many run each case on an 8-bit string and on a wide one built by
 * wideOf, so both storage widths must give the same answers. unitsOf reads any string back as
 * 32-bit units, so results compare whatever the width.
 */
#include "Sources/Core/Runtime/Arguments.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "tests/core/StringTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using zan::CByteBuffer;
using zan::CMemPool;
using zan::CString;
using zan::CStringArray;
using zantest::unitsOf;
using zantest::wideOf;

namespace {

// Keeps every byte, embedded zeros included, since toUTF8's buffer ends with its closing zero and
// the encoding tests compare it in full.
std::string bytesOf(const CByteBuffer& b)
{
  return std::string(b.chars(), b.size());
}

// Collects the elements as narrowed std::strings so a whole split result compares with one
// EXPECT_EQ.
std::vector<std::string> piecesOf(const CStringArray& a)
{
  std::vector<std::string> out;
  for (int32_t i = 0; i < a.count(); ++i)
    out.push_back(a[i].getNarrow().narrow());
  return out;
}

// --- storage -----------------------------------------------------------------

TEST(StringStorage, InlineUpTo27BytesThenExactBlock)
{
  // 26 bytes plus the closing zero stay inline. 27 need 28 bytes, which go to a block sized
  // exactly, and the pool rounds that up to its 32-byte class.
  CString n26(std::string(26, 'x').c_str());
  EXPECT_TRUE(n26.isInline());
  CString n27(std::string(27, 'x').c_str());
  EXPECT_FALSE(n27.isInline());
  EXPECT_EQ(n27.capacity(), 28u);
  EXPECT_EQ(CMemPool::blockSize(n27.narrow()), 32u); // a pool class block

  // Wide units take four bytes each: six units and a four-byte zero need 6 * 4 + 4 = 28, the same
  // 28 bytes that 27 narrow ones need.
  CString w5 = wideOf({1, 2, 3, 4, 5});
  EXPECT_TRUE(w5.isInline());
  CString w6 = wideOf({1, 2, 3, 4, 5, 6});
  EXPECT_FALSE(w6.isInline());
  EXPECT_EQ(w6.capacity(), 28u);

  // Copies allocate exactly what the text needs.
  CString copy27(n27);
  EXPECT_EQ(copy27.capacity(), 28u);
  CString copy6(w6);
  EXPECT_EQ(copy6.capacity(), 28u);
  EXPECT_TRUE(copy6.isWide());
}

TEST(StringStorage, GrowthAddsAQuarterAndAFewBytes)
{
  // Appends one unit at a time and records each new block capacity; inline steps are skipped, so
  // the lists start at the first block. Each expected narrow capacity adds a quarter, rounded
  // down, plus nine: 28 + 7 + 9 = 44, 89 + 22 + 9 = 120, 120 + 30 + 9 = 159.
  struct Case
  {
    bool wide;
    std::vector<uint32_t> capacities;
  } cases[] = {
      {false, {28, 44, 64, 89, 120, 159}},
      {true, {28, 68, 120, 184}},
  };
  for (const Case& c : cases) {
    CString s;
    // makeWide(0) switches the empty string to wide units before any append, so this case grows
    // 32-bit storage from the start.
    if (c.wide)
      s.makeWide(0);
    std::vector<uint32_t> seen;
    while (seen.size() < c.capacities.size()) {
      s.appendChar('a');
      if (!s.isInline() && (seen.empty() || seen.back() != s.capacity()))
        seen.push_back(s.capacity());
    }
    EXPECT_EQ(seen, c.capacities) << "wide " << c.wide;
    EXPECT_EQ(s.isWide(), c.wide);
    // Checks that no unit was lost while the text moved from block to block.
    for (int32_t i = 0; i < s.length(); ++i)
      ASSERT_EQ(s.unitAt(i), 'a');
  }
}

TEST(StringStorage, BlockNeverShrinksNorMovesBackInline)
{
  // 60 bytes force a block. Assigning a short text then keeps that block and its capacity, while a
  // copy, sized to its text, fits inline again.
  CString s(std::string(60, 'q').c_str());
  const uint32_t cap = s.capacity();
  s = "short";
  EXPECT_FALSE(s.isInline());
  EXPECT_EQ(s.capacity(), cap);
  EXPECT_TRUE(s == "short");
  CString copy(s);
  EXPECT_TRUE(copy.isInline());
}

TEST(StringStorage, WidthFollowsAssignment)
{
  // Assignment takes the source's width both ways: a wide source widens s, and a narrow CString or
  // a char literal narrows it again after it held wide text.
  CString s("abc");
  const CString w = wideOf({0x100, 'b'});
  s = w;
  EXPECT_TRUE(s.isWide());
  EXPECT_EQ(unitsOf(s), U"\u0100b");
  s = CString("plain");
  EXPECT_FALSE(s.isWide());
  EXPECT_TRUE(s == "plain");
  s = w;
  s = "text";
  EXPECT_FALSE(s.isWide());
  EXPECT_TRUE(s == "text");

  // makeWide of an inline text that then needs 28 bytes moves it to an exact block.
  CString six("abcdef");
  six.makeWide(six.length());
  EXPECT_FALSE(six.isInline());
  EXPECT_EQ(six.capacity(), 28u);
  EXPECT_EQ(unitsOf(six), U"abcdef");

  // getNarrow keeps only the low byte of each unit here: 0x141 becomes 0x41, and the result is
  // 8-bit.
  const CString narrowed = wideOf({0x141, 'A'}).getNarrow();
  EXPECT_FALSE(narrowed.isWide());
  EXPECT_EQ(unitsOf(narrowed), std::u32string({0x41, 'A'}));
}

TEST(StringStorage, AppendingAcrossWidths)
{
  CString s("ab");
  s.append(wideOf({0x20AC}));
  EXPECT_TRUE(s.isWide());
  EXPECT_EQ(unitsOf(s), U"ab\u20AC");
  s.append(CString("cd")).appendChar('/');
  EXPECT_EQ(unitsOf(s), U"ab\u20ACcd/");

  CString t("xy");
  // appendSubstring clips its count at the text's end and adds nothing from the end itself: "ell",
  // "lo", "o" and then nothing give xyellloo.
  t.appendSubstring(CString("hello"), 1, 3);
  t.appendSubstring(CString("hello"), 3, CString::kToEnd);
  t.appendSubstring(CString("hello"), 4, 100);
  t.appendSubstring(CString("hello"), 5, 2); // nothing left
  EXPECT_TRUE(t == "xyellloo");

  EXPECT_TRUE((CString("a") + "b" + CString("c")) == "abc");
  const CString wideLeft = wideOf({0x3A9}) + "\xE9";
  EXPECT_EQ(unitsOf(wideLeft), U"\u03A9\u00E9"); // zero-extended bytes
  EXPECT_TRUE(("pre" + CString("fix")) == "prefix");

  // The source is the same object as the target, and the text is still expected to come out
  // doubled.
  CString self("abc");
  self.append(self);
  EXPECT_TRUE(self == "abcabc");
}

// --- UTF-8 -------------------------------------------------------------------

TEST(StringUtf8, DecodesBytesTable)
{
  struct Case
  {
    std::string bytes;
    std::u32string units;
    bool wide;
  } cases[] = {
      {"\xC3\xA4", U"\u00E4", false},
      {"\xE2\x82\xAC", U"\u20AC", true},
      {"A\xC3", U"A", false},                     // a truncated sequence ends the text
      {"\xF0\x9F\x98\x80!", U"\U0001F600!", true},
      {"\x80" "A\xF8" "B", U"AB", false},         // stray bytes are skipped
      {std::string("A\0B", 3), U"A", false},      // a zero ends the text
      {"\xC0\x80" "A", U"", false},               // so does an overlong zero
      {"\xC1\x81", U"A", false},                  // other overlong forms are accepted
      {"", U"", false},
  };
  // Each case decodes twice, by setUTF8 with an explicit byte count and by assignUtf8 from
  // zero-ended text, into strings that already hold other text and width. So both must replace
  // content and width entirely.
  for (const Case& c : cases) {
    CString s("previous");
    s.setUTF8(reinterpret_cast<const uint8_t*>(c.bytes.data()), int32_t(c.bytes.size()));
    EXPECT_EQ(unitsOf(s), c.units) << c.bytes;
    EXPECT_EQ(s.isWide(), c.wide) << c.bytes;

    CString z(wideOf({0x100}));
    // For the case with an embedded zero, c_str makes assignUtf8 stop there by itself, while
    // setUTF8 receives all three bytes; both must end at the zero.
    z.assignUtf8(c.bytes.c_str());
    EXPECT_EQ(unitsOf(z), c.units) << c.bytes;
    EXPECT_EQ(z.isWide(), c.wide) << c.bytes;
  }
}

TEST(StringUtf8, DecodingWidensPartWayThroughALongText)
{
  // Forty narrow units pass the inline limit before the first unit that needs widening. Decoding
  // has to convert text already stored in 8 bits and then go on wide.
  std::string bytes(40, 'a');
  bytes += "\xE2\x82\xAC";
  bytes += std::string(30, 'b');
  std::u32string expected = std::u32string(40, U'a') + U"\u20AC" + std::u32string(30, U'b');
  CString s;
  s.assignUtf8(bytes.c_str());
  EXPECT_EQ(unitsOf(s), expected);
  EXPECT_TRUE(s.isWide());
  CString t;
  t.setUTF8(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
  EXPECT_EQ(unitsOf(t), expected);
}

TEST(StringUtf8, EncodesUnitsTable)
{
  struct Case
  {
    CString text;
    std::string bytes; // without the closing zero
  } cases[] = {
      {CString("abc"), "abc"},
      {CString("\xE4"), "\xC3\xA4"}, // an 8-bit unit above 0x7F takes two bytes
      {wideOf({0x20AC}), "\xE2\x82\xAC"},
      {wideOf({0x7FF, 0x800, 0xFFFF}), "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {wideOf({0x1F600, 0x10FFFF}), "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
      {wideOf({'a', 0xD800, 0xDFFF, 0x110000, 'b'}), "ab"},
      {wideOf({'a', 0, 'b'}), "a"},
      {CString(), ""},
  };
  // Every expected byte string gets one zero appended for toUTF8's closing zero. Per the wide
  // cases, surrogates and units above 0x10FFFF are dropped and a zero unit ends the output.
  for (const Case& c : cases) {
    const CByteBuffer b = c.text.toUTF8();
    EXPECT_EQ(bytesOf(b), c.bytes + std::string(1, '\0'));
  }
  // The size counts the closing zero: three letters give four bytes.
  EXPECT_EQ(CString("abc").toUTF8().size(), 4u);
}

TEST(StringUtf8, RoundTripsALongMixedText)
{
  std::u32string units;
  // Every third unit is an ASCII letter, the next an 8-bit unit from 0xE0 up, the third one above
  // 0xFFFF. So the text needs one-, two- and four-byte UTF-8 forms.
  for (int i = 0; i < 400; ++i)
    units += char32_t(i % 3 == 0 ? 'a' + i % 26 : (i % 3 == 1 ? 0xE0 + i % 20 : 0x1F300 + i));
  CString s;
  s.makeWide(0);
  // setLength hands back the unit array to fill; on a wide string it holds 32-bit units, so they
  // are written directly.
  int32_t* out = static_cast<int32_t*>(s.setLength(uint32_t(units.size()), false));
  for (char32_t u : units)
    *out++ = int32_t(u);
  const CByteBuffer b = s.toUTF8();
  CString back;
  // The byte count leaves out toUTF8's closing zero.
  back.setUTF8(b.data(), int32_t(b.size() - 1));
  EXPECT_EQ(unitsOf(back), units);
}

// --- numbers ---------------------------------------------------------------------

TEST(StringNumbers, FromIntTable)
{
  struct Case
  {
    int64_t value;
    uint32_t minDigits;
    int32_t radix;
    const char* text;
  } cases[] = {
      {0, 0, 10, "0"},
      {-42, 5, 10, "-0042"},
      {42, 5, 10, "00042"},
      {255, 0, 16, "FF"},
      {35, 0, 36, "Z"},
      {-2147483648LL, 0, 10, "-2147483648"},
      {5, 0, 2, "101"},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(CString::fromInt(int32_t(c.value), c.minDigits, c.radix) == c.text) << c.text;
  EXPECT_TRUE(CString::fromInt64(INT64_MIN) == "-9223372036854775808");
  EXPECT_TRUE(CString::fromInt16(-32768) == "-32768");
  // A huge minimum is capped: 500 requested digits give 129 units for 1 and for -1 alike, so the
  // total is 129 with or without a sign. Such a text needs a block, while INT32_MIN's eleven units
  // stay inline.
  EXPECT_EQ(CString::fromInt(1, 500).length(), 129); // minDigits is capped
  EXPECT_EQ(CString::fromInt(-1, 500).length(), 129);
  EXPECT_FALSE(CString::fromInt(1, 500).isInline());
  EXPECT_TRUE(CString::fromInt(INT32_MIN).isInline());
}

TEST(StringNumbers, FormatFixedPointTable)
{
  struct Case
  {
    int64_t value;
    uint32_t decimals;
    const char* text;
  } cases[] = {
      {12345, 2, "123.45"}, {100, 2, "1.00"},     {5, 2, "0.05"},          {-5, 2, "-0.05"},
      {0, 3, "0.000"},      {7, 1, "0.7"},        {-12345, 4, "-1.2345"},
      {INT64_MIN, 4, "-922337203685477.5808"},    {1, 25, "0.0000000000000000000000001"},
  };
  // Missing digits are filled with leading zeros: 5 with two decimals is 0.05. INT64_MIN, whose
  // magnitude no int64_t holds, is still printed whole.
  for (const Case& c : cases)
    EXPECT_TRUE(zan::formatFixedPoint(c.value, c.decimals) == c.text) << c.text;
}

TEST(StringNumbers, ToIntTable)
{
  struct Case
  {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0x1F", true, 31},   {"0X1f", true, 31}, {"#ff", true, 255},  {"-$10", true, -16},
      {"012", true, 12},    {"0", true, 0},     {"-0", true, 0},     {"-0x10", true, -16},
      {"2147483647", true, 2147483647},         {"-2147483648", true, INT32_MIN},
      {"#FFFFFFFF", true, -1},                  // colours rely on the wrap
      {"4294967297", true, 1},
      {"12 ", false, 7},    {" 12", false, 7},  {"", false, 7},      {"-", false, 7},
      {"0x", false, 7},     {"#", false, 7},    {"1a", false, 7},    {"0x1G", false, 7},
      {"+5", false, 7},
  };
  // ok starts opposite to the expected answer, so the check proves that toInt wrote it. Failures
  // return the default 7, and values wrap modulo 2^32: 4294967297 = 2^32 + 1 gives 1. Leading
  // zeros read as decimal, and '+' and spaces fail. The wide form is checked for its value only.
  for (const Case& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(CString(c.text).toInt(7, &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(wideOf(c.text).toInt(7), c.value) << c.text;
  }
}

TEST(StringNumbers, ParseHexIntTable)
{
  struct Case
  {
    const char* text;
    int32_t value;
  } cases[] = {
      {"ffa443", 0xffa443}, {"FFA443", 0xffa443}, {"0", 0},         {"00000a", 10},
      {"7fffffff", INT32_MAX}, {"80000000", INT32_MIN}, {"ffffffff", -1}, {"100000001", 1},
      {"", -1},             {"#ffa443", -1},      {"-10", -1},      {"0x10", -1},
      {"$10", -1},          {"ff a4", -1},        {" ff", -1},      {"fg", -1},
  };
  for (const Case& c : cases) {
    // parseHexInt takes bare hex digits only and returns -1 on any failure, which this table
    // cannot tell apart from "ffffffff". Digits beyond eight wrap, so 100000001 gives 1.
    EXPECT_EQ(zan::parseHexInt(CString(c.text)), c.value) << c.text;
    EXPECT_EQ(zan::parseHexInt(wideOf(c.text)), c.value) << c.text;
  }
}

TEST(StringNumbers, ToBoolTable)
{
  struct Case
  {
    const char* text;
    bool ok;
    bool value;
  } cases[] = {
      {"0", true, false},   {"false", true, false}, {"1", true, true},     {"true", true, true},
      {"0.5", true, true},  {"0.49", true, false},  {"-1", true, true},    {"-0.5", true, true},
      {"yes", false, true}, {"TRUE", false, true},  {"", false, true},
  };
  for (const Case& c : cases) {
    // Numeric texts count by value: 0.5 and -0.5 are true, 0.49 is false. Only the lowercase words
    // are known; the rest fail and return the default true.
    bool ok = !c.ok;
    EXPECT_EQ(CString(c.text).toBool(true, &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(wideOf(c.text).toBool(true), c.value) << c.text;
  }
}

TEST(StringNumbers, ParseDoubleTable)
{
  struct Case
  {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"12", true, 12},      {"12.5", true, 12.5},   {"1,5", true, 1.5},    {".5", true, 0.5},
      {"1e3", true, 1000},   {"1.5E2", true, 150},   {"1.5E-2", true, 0.015}, {"+2", true, 2},
      {"0.1234", true, 0.1234}, {"-3.25", true, -3.25},
      {"12.", false, 12},    {"1.E5", false, 1},     {"1e", false, 1},      {"1e-", false, 1},
      {"12.5x", false, 12},  {"1a", false, 1},       {" 1", false, 0},      {"", false, 0},
      {"-", false, -0.0},    {"E5", false, 0},
  };
  for (const Case& c : cases) {
    // Failing texts still return the number read so far, e.g. 12 for "12." and 1 for "1e-". A
    // comma counts as the decimal point.
    bool ok = !c.ok;
    EXPECT_EQ(zan::parseDouble(c.text, &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
    const CString w = wideOf(c.text);
    // The same text as 32-bit units must parse to the same value and ok.
    EXPECT_EQ(zan::parseDouble(w.wide(), &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  // EXPECT_EQ treats -0.0 as equal to 0, so the sign of the "-" result is checked apart.
  EXPECT_TRUE(std::signbit(zan::parseDouble("-")));
  // Beyond the range of a double: overflow gives inf, never NaN.
  const std::string nines(400, '9');
  const struct
  {
    std::string text;
    double value;
  } extremes[] = {
      {"0e400", 0},
      {",0e351", 0},
      {"1e400", HUGE_VAL},
      {"-1e400", -HUGE_VAL},
      {"1e-400", 0},
      {"0." + nines, 1},
      {nines, HUGE_VAL},
      {nines + "e-400", HUGE_VAL},
      {"0.000000000000000000000012345", 1.2345e-23},
  };
  for (const auto& c : extremes) {
    // Every extreme text is valid. EXPECT_DOUBLE_EQ allows a few units in the last place for long
    // mantissas, and the HUGE_VAL rows require overflow to give infinity.
    bool ok = false;
    const double v = zan::parseDouble(c.text.c_str(), &ok);
    EXPECT_TRUE(ok) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  // Four-decimal texts read back to the double they were printed from.
  for (int64_t v : {1LL, 3LL, 12345LL, -98765LL, 1000001LL}) {
    const CString text = zan::formatFixedPoint(v, 4);
    EXPECT_EQ(zan::parseDouble(text.narrow()), double(v) / 1e4) << text.narrow();
  }
}

// --- parts and searches -------------------------------------------------------------

TEST(StringSearch, FindTable)
{
  struct Case
  {
    CString text;
    CString needle;
    int32_t start;
    int32_t found;
    int32_t foundLast; // findLast from -1
  } cases[] = {
      {CString("hello"), CString("lo"), 0, 3, 3},
      {CString("hello"), CString("lo"), 4, -1, 3},
      {CString("hello"), CString(""), 0, -1, -1},
      {CString("abcabc"), CString("bc"), 2, 4, 4},
      {CString("abcabc"), CString("abcabcd"), 0, -1, -1},
      {wideOf("abcabc"), wideOf("ca"), 0, 2, 2},
      {wideOf({'x', 0x20AC, 'y', 0x20AC}), CString("y"), 0, 2, 2},
      {CString("xyzxyz"), wideOf("zx"), 1, 2, 2},
      {CString("abc"), wideOf({0x100}), 0, -1, -1},
  };
  // findLast uses its default start here, which gives the table's last column. Needles of either
  // width search text of either width, and a needle with a unit above 0xFF never matches 8-bit
  // text; an empty needle finds nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(c.text.find(c.needle, c.start), c.found) << c.text.getNarrow().narrow();
    EXPECT_EQ(c.text.findLast(c.needle), c.foundLast) << c.text.getNarrow().narrow();
  }
  // The start is the last position a match may begin at. From 2, the match at 3 is out of reach,
  // so 0 is found.
  EXPECT_EQ(CString("abcabc").findLast(CString("abc"), 2), 0);
  EXPECT_EQ(CString("abcabc").findLast(CString("abc"), 3), 3);
  EXPECT_EQ(CString("abcabc").findLast(CString("abc"), 5), 3); // past the end: from length - 3
}

TEST(StringSearch, SubstrTrimLowerReplace)
{
  const CString hello("hello");
  // substr clips its count at the end. An empty result is 8-bit even when taken from wide text,
  // while a non-empty one keeps the width.
  EXPECT_TRUE(hello.substr(1) == "ello");
  EXPECT_TRUE(hello.substr(1, 3) == "ell");
  EXPECT_TRUE(hello.substr(3, 100) == "lo");
  const CString atEnd = wideOf("abc").substr(3);
  EXPECT_TRUE(atEnd.isEmpty());
  EXPECT_FALSE(atEnd.isWide());
  EXPECT_TRUE(wideOf("abc").substr(1).isWide());

  // trim drops spaces, tabs and line ends from both ends only; as with substr, a text trimmed to
  // nothing is 8-bit.
  EXPECT_TRUE(CString(" \t a b \r\n").trim() == "a b");
  const CString blank = wideOf(" \n ").trim();
  EXPECT_TRUE(blank.isEmpty());
  EXPECT_FALSE(blank.isWide());
  EXPECT_TRUE(wideOf(" x ").trim().isWide());

  // toLower changes only ASCII letters; the byte 0xC4 and the unit 0x100 stay as they are.
  EXPECT_TRUE(CString("MiXed 123 \xC4").toLower() == "mixed 123 \xC4");
  EXPECT_EQ(unitsOf(wideOf({'A', 0x100, 'Z'}).toLower()), std::u32string({'a', 0x100, 'z'}));

  struct Case
  {
    const char* text;
    uint32_t start;
    uint32_t count;
    const char* other;
    const char* result;
  } cases[] = {
      {"hello world", 6, 5, "there", "hello there"},
      {"hello", 1, 3, "", "ho"},
      {"hello", 5, 2, "!", "hello!"},
      {"hello", 9, 0, "!", "hello!"},
      {"hello", 2, 100, "LP", "heLP"},
      {"ab", 1, 0, "xyz", "axyzb"},
  };
  // replace clips its count at the end, a start past the end appends ("hello" at 9 gives
  // "hello!"), and a count of 0 inserts.
  for (const Case& c : cases) {
    CString s(c.text);
    s.replace(c.start, c.count, CString(c.other));
    EXPECT_TRUE(s == c.result) << c.text << " -> " << s.narrow();
  }

  // replaceAll goes left to right without overlaps, so "aaaa" gets two replacements; an empty
  // needle leaves the text unchanged.
  EXPECT_TRUE(CString("a.b.c").replaceAll(CString("."), CString("::")) == "a::b::c");
  EXPECT_TRUE(CString("aaaa").replaceAll(CString("aa"), CString("b")) == "bb");
  EXPECT_TRUE(CString("abc").replaceAll(CString(""), CString("x")) == "abc");
  EXPECT_EQ(unitsOf(CString("a-b").replaceAll(CString("-"), wideOf({0x2014}))), U"a\u2014b");
}

TEST(StringSearch, CutAtNulKeepsWidthAndWhatPrecedes)
{
  CString narrow;
  // setLength gives five writable bytes, here with a zero in the middle, which a C-string
  // constructor could not hold.
  char* units = static_cast<char*>(narrow.setLength(5, false));
  std::memcpy(units, "ab\0cd", 5);
  // cutAtNul keeps what precedes the first zero unit and keeps the width. A leading zero leaves
  // the string empty, and a text without a zero stays whole.
  narrow.cutAtNul();
  EXPECT_TRUE(narrow == "ab");
  EXPECT_EQ(narrow.length(), 2);

  CString wide = wideOf({'x', 0x20AC, 0, 'y'});
  wide.cutAtNul();
  EXPECT_TRUE(wide.isWide());
  EXPECT_EQ(unitsOf(wide), std::u32string({'x', 0x20AC}));

  CString whole("whole");
  whole.cutAtNul();
  EXPECT_TRUE(whole == "whole");
  CString leading = wideOf({0, 'z'});
  leading.cutAtNul();
  EXPECT_TRUE(leading.isEmpty());
}

TEST(StringSearch, SplitTable)
{
  struct Case
  {
    CString text;
    int32_t separator;
    bool skipEmpty;
    std::vector<std::string> pieces;
  } cases[] = {
      {CString("a;b;"), ';', false, {"a", "b", ""}},
      {CString("a;b;"), ';', true, {"a", "b"}},
      {CString("a,,b"), ',', false, {"a", "", "b"}},
      {CString("a,,b"), ',', true, {"a", "b"}},
      {CString("a,"), ',', false, {"a", ""}},
      {CString(","), ',', false, {"", ""}},
      {CString(","), ',', true, {}},
      {CString(""), ',', false, {}},
      {CString("abc"), ',', false, {"abc"}},
      {CString("a\xC4" "b"), 0xC4, false, {"a", "b"}},
      {CString("a;b"), 0x13B, false, {"a;b"}},
      {wideOf({'a', 0x2014, 'b', 0x2014}), 0x2014, false, {"a", "b", ""}},
  };
  // True as the last argument empties the array first. The 0x13B row does not split "a;b" though
  // its low byte is 0x3B, the ';', so the separator is not cut to 8 bits against narrow text.
  for (const Case& c : cases) {
    CStringArray pieces;
    c.text.split(pieces, c.separator, c.skipEmpty, true);
    EXPECT_EQ(piecesOf(pieces), c.pieces) << c.text.getNarrow().narrow();
  }
  // With false, pieces are added after the existing "first"; with true, the array's earlier
  // contents are replaced.
  CStringArray kept;
  kept.add("first");
  CString("x;y").split(kept, ';', false, false);
  EXPECT_EQ(piecesOf(kept), (std::vector<std::string>{"first", "x", "y"}));
  CString("z").split(kept, ';', false, true);
  EXPECT_EQ(piecesOf(kept), (std::vector<std::string>{"z"}));
}

TEST(StringSearch, StartsWithAcrossWidths)
{
  struct Case
  {
    CString text;
    CString prefix;
    bool expected;
  } cases[] = {
      {CString("shared::audio"), CString("shared::"), true},
      {CString("shared:"), CString("shared::"), false},
      {CString("abc"), CString(""), true},
      {CString(""), CString(""), true},
      {CString(""), CString("a"), false},
      {CString("abc"), CString("abd"), false},
      {wideOf("shared::x"), CString("shared::"), true},
      {CString("shared::x"), wideOf("shared::"), true},
      {wideOf({'a', 0x100}), wideOf({'a', 0x100}), true},
      {CString("a\xC4"), wideOf({'a', 0x100}), false},
  };
  // Prefixes compare unit by unit across widths: the byte 0xC4 does not match the unit 0x100, and
  // an empty prefix matches any text, the empty one too.
  for (const Case& c : cases)
    EXPECT_EQ(c.text.startsWith(c.prefix), c.expected)
        << c.text.getNarrow().narrow() << " / " << c.prefix.getNarrow().narrow();
}

TEST(StringSearch, SplitNamePrefixTable)
{
  struct Case
  {
    CString name;
    const char* prefix;
    const char* rest;
  } cases[] = {
      {CString("12:Init"), "12", "Init"},
      {CString(":x"), "", "x"},
      {CString("a:"), "a", ""},
      {CString("abc"), "", "abc"},
      {CString("a:b:c"), "a", "b:c"},
      {CString(""), "", ""},
      {wideOf("7:Hall"), "7", "Hall"},
  };
  // Both outputs start as "stale", so each case shows that both are overwritten, the prefix set
  // empty when no colon is found. Only the first colon splits.
  for (const Case& c : cases) {
    CString prefix("stale");
    CString rest("stale");
    zan::splitNamePrefix(c.name, prefix, rest);
    EXPECT_TRUE(prefix == c.prefix) << c.name.getNarrow().narrow() << " -> " << prefix.getNarrow().narrow();
    EXPECT_TRUE(rest == c.rest) << c.name.getNarrow().narrow() << " -> " << rest.getNarrow().narrow();
  }
  // A zero unit ends the search in an 8-bit name: the whole name is the rest.
  CString withZero("ab:c");
  // Writing a zero into the narrow buffer keeps the length at 4, so the zero sits inside the text
  // before the colon.
  withZero.narrow()[1] = 0;
  CString prefix;
  CString rest;
  zan::splitNamePrefix(withZero, prefix, rest);
  EXPECT_TRUE(prefix.isEmpty());
  EXPECT_EQ(rest.length(), 4);
  // The name may be one of the outputs.
  CString name("9:Room");
  // name is both the input and the prefix output; the expected rest shows the input was read in
  // full despite that.
  zan::splitNamePrefix(name, name, rest);
  EXPECT_TRUE(name == "9");
  EXPECT_TRUE(rest == "Room");
}

// --- comparison ---------------------------------------------------------------------

TEST(StringCompare, SignsTable)
{
  struct Case
  {
    CString a;
    CString b;
    int sign;
  } cases[] = {
      {CString("abc"), CString("abd"), -1},   {CString("ab"), CString("abc"), -1},
      {CString("abc"), CString("ab"), 1},     {CString("abc"), CString("abc"), 0},
      {CString("abc"), wideOf("abc"), 0},     {wideOf("abc"), CString("abc"), 0},
      {wideOf("ab"), CString("abc"), -1},     {CString("abc"), wideOf("ab"), 1},
      {CString("\xE4"), wideOf({0x100}), -1}, {wideOf({0x100}), CString("\xFF"), 1},
      {wideOf({0x100, 1}), wideOf({0x100}), 1}, {CString(""), CString(""), 0},
      {CString("\x80"), CString("a"), 1},     // bytes compare unsigned
  };
  for (const Case& c : cases) {
    // compare may return any magnitude, so only its sign is checked. Narrow units rank as unsigned
    // values against wide ones: 0xE4 below 0x100, 0x100 above 0xFF.
    const int32_t r = c.a.compare(c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.getNarrow().narrow() << " vs " << c.b.getNarrow().narrow();
  }
  EXPECT_TRUE(wideOf("abc") == "abc");
  EXPECT_FALSE(wideOf("abc") == "ab");
  EXPECT_TRUE(wideOf({0x100}) != "\x01");
}

TEST(StringCompare, NarrowAndWideFormsSortTheSame)
{
  const char* words[] = {"beta", "alpha", "alp", "Zulu", "\xE9t\xE9", "a", "", "alpha2", "\x7F", "\xFF"};
  std::vector<CString> narrow;
  std::vector<CString> wide;
  for (const char* w : words) {
    narrow.emplace_back(w);
    wide.push_back(wideOf(w));
  }
  // Both lists are sorted with the same comparison; equal results at each position show that width
  // never changes the order.
  auto less = [](const CString& x, const CString& y) { return x.compare(y) < 0; };
  std::sort(narrow.begin(), narrow.end(), less);
  std::sort(wide.begin(), wide.end(), less);
  for (size_t i = 0; i < narrow.size(); ++i) {
    EXPECT_EQ(narrow[i].compare(wide[i]), 0) << i;
    EXPECT_EQ(unitsOf(narrow[i]), unitsOf(wide[i])) << i;
  }
  // Mixed pairs order like the pure ones.
  for (const char* x : words)
    for (const char* y : words) {
      // Each pair is compared once all-narrow and once with a wide right side, and the signs must
      // agree.
      const int32_t pure = CString(x).compare(CString(y));
      const int32_t mixed = CString(x).compare(wideOf(y));
      EXPECT_EQ((pure > 0) - (pure < 0), (mixed > 0) - (mixed < 0)) << x << " vs " << y;
    }
}

TEST(StringCompare, WildcardTable)
{
  struct Case
  {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"data.xml", "*.xml", true}, {"data.xm", "*.xml", false}, {"abc", "a?c", true},
      {"b", "**b", true},          {"", "", true},              {"a", "", false},
      {"", "*", true},             {"", "?", false},            {"abc", "*", true},
      {"abc", "a*", true},         {"abc", "*?", true},         {"abc", "*?c", true},
      {"ab", "a*?", true},         {"a", "a*?", false},         {"Data.XML", "*.xml", false},
      {"a.b.xml", "*.*.xml", true}, {"abcbd", "*b?", true},     {"abcbdx", "*b?", false},
      {"aaab", "*a*b", true},
  };
  // Every case runs four ways, narrow or wide text against a narrow or wide pattern. Matching is
  // case sensitive, '?' needs exactly one unit (so "a*?" fails on "a"), and "*" matches the empty
  // text.
  for (const Case& c : cases) {
    EXPECT_EQ(CString(c.text).matchWildcard(c.pattern), c.match) << c.text << " ~ " << c.pattern;
    EXPECT_EQ(wideOf(c.text).matchWildcard(c.pattern), c.match) << c.text << " ~ " << c.pattern;
    const CString widePattern = wideOf(c.pattern);
    EXPECT_EQ(CString(c.text).matchWildcard(widePattern.wide()), c.match) << c.text << " ~ " << c.pattern;
    EXPECT_EQ(wideOf(c.text).matchWildcard(widePattern), c.match) << c.text << " ~ " << c.pattern;
  }
  // The second argument starts matching at unit 2, past "x/", which the "data.*" case needs.
  EXPECT_TRUE(CString("x/data.xml").matchWildcard("*.xml", 2));
  EXPECT_TRUE(CString("x/data.xml").matchWildcard("data.*", 2));
  EXPECT_TRUE(wideOf({0x20AC, 'a'}).matchWildcard(wideOf({'?', 'a'})));
}

// --- help words ---------------------------------------------------------------------

TEST(StringHelpWords, WrapAndSentenceSpacing)
{
  struct Step
  {
    const char* word;
    int32_t columnBefore;
    bool indent;
    const char* printed;
    int32_t columnAfter;
  } steps[] = {
      {"abcdef", 75, false, "\nabcdef", 6},
      {"abcdef", 75, true, "\n  abcdef", 8},
      {"abcd", 75, false, "\nabcd", 4},   // 1 + 75 + 4 reaches 80
      {"abc", 75, false, " abc", 79},
      {"word", 0, false, "word", 4},
      {"end.", 10, false, " end.", -15},
      {"next", -15, false, "  next", 21},
      {"", 12, false, "", 12},
      {"\xE4x", 5, false, " \xC3\xA4x", 8},
  };
  // Each step starts from its own column and checks what printWord prints and where the column
  // ends. A word that would reach column 80 starts a new line, indented by two when asked: 1 + 75
  // + 4 = 80 wraps, 1 + 75 + 3 = 79 does not. A word ending in a period leaves the column negated
  // (10 + 1 + 4 = 15 stored as -15), and the next word gets two spaces: 15 + 2 + 4 = 21.
  for (const Step& s : steps) {
    int32_t column = s.columnBefore;
    // CaptureStdout gathers what printWord writes for comparison. The 8-bit unit is printed as two
    // bytes but counts as one column: 5 + 1 + 2 = 8.
    testing::internal::CaptureStdout();
    zan::CArguments::printWord(CString(s.word), column, s.indent);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), s.printed) << s.word;
    EXPECT_EQ(column, s.columnAfter) << s.word;
  }
}

} // namespace
