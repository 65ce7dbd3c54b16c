#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/System.h"
#include "tests/core/StringTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zan::CArray;
using zan::CError;
using zan::CString;
using zan::CSystem;
using zan::gEmptyString;
using zantest::unitsOf;
using zantest::wideOf;

namespace {

std::vector<std::string> linesOf(const CError* report)
{
  std::vector<std::string> out;
  for (int32_t i = 0; i < report->lines().count(); ++i)
    out.push_back(report->lines()[i].getNarrow().narrow());
  return out;
}

bool isLocationLine(const std::string& line)
{
  const size_t open = line.find("( ");
  return open != std::string::npos && line.find(" )", open) != std::string::npos;
}

// Collects console texts for the length of a test.
struct CapturingSink : zan::CConsole
{
  std::vector<std::string> texts;
  int clears = 0;
  CapturingSink() { zan::setConsoleSink(this); }
  ~CapturingSink() override { zan::setConsoleSink(nullptr); }
  void clear() override { ++clears; }
  void addText(const char* text) override { texts.emplace_back(text); }
};

// The failure chain of three callers over one detecting function.
CError* readString(int32_t length)
{
  if (length > 61440)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CInputStream_readString_StringDataTooLong String length %1 too long in readString().",
                         CString::fromInt(length));
  return nullptr;
}
CError* readName(int32_t length)
{
  if (CError* e = readString(length))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}
CError* readPreset(int32_t length)
{
  if (CError* e = readName(length))
    return ZAN_ERROR_ADD(e, CString("plugin.modMain"), "@zanstr_CPreset_load_Failed Preset not loaded.");
  return nullptr;
}
CError* loadBank(int32_t length)
{
  if (CError* e = readPreset(length))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

TEST(Error, ChainListsInnermostFirst)
{
  EXPECT_EQ(loadBank(10), nullptr);
  CError* e = loadBank(70000);
  ASSERT_NE(e, nullptr);
  const std::vector<std::string> lines = linesOf(e);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "String length 70000 too long in readString().");
  EXPECT_TRUE(isLocationLine(lines[1])); // readString
  EXPECT_TRUE(isLocationLine(lines[2])); // readName
  EXPECT_EQ(lines[3], "Preset not loaded.");
  EXPECT_TRUE(isLocationLine(lines[4])); // readPreset
  EXPECT_TRUE(isLocationLine(lines[5])); // loadBank
  EXPECT_EQ(lines[4].substr(lines[4].size() - 20), " ) // plugin.modMain");
  EXPECT_NE(lines[1], lines[2]);
  CError::destroy(e);
}

TEST(Error, LineShapes)
{
  CError* e = CError::add(nullptr, CString("path"), 42, gEmptyString, gEmptyString);
  EXPECT_EQ(linesOf(e), (std::vector<std::string>{"", "path( 42 )"}));
  // A second empty message adds no further empty line.
  EXPECT_EQ(CError::add(e, CString("path"), -7, CString("root.child"), gEmptyString), e);
  EXPECT_EQ(linesOf(e), (std::vector<std::string>{"", "path( 42 )", "path( -7 ) // root.child"}));
  CError::destroy(e);

  struct Case
  {
    const char* message;
    const char* line;
  } cases[] = {
      {"@zanstr_X_y_Z Text %1 and %2.", "Text A and B."},
      {"@nokeyblank", "@nokeyblank"},        // no blank: formatted whole
      {"plain %2%%", "plain B%"},
      {"@zanstr_X_y_Z  two blanks", " two blanks"},
  };
  for (const Case& c : cases) {
    CError* r = CError::add(nullptr, CString("f"), 1, gEmptyString, CString(c.message), CString("A"), CString("B"));
    EXPECT_EQ(linesOf(r)[0], c.line) << c.message;
    CError::destroy(r);
  }
}

TEST(Error, FormatMessageTable)
{
  CString a1("one"), a2("two"), a3("3"), a4("4"), a5("5");
  CArray<const CString*> args;
  for (const CString* a : {&a1, &a2, &a3, &a4, &a5})
    args.add(a);
  struct Case
  {
    const char* text;
    const char* result;
  } cases[] = {
      {"%1-%2", "one-two"}, {"100%%", "100%"},   {"x%6y", "xy"},      {"x%xy", "xy"},
      {"end%", "end"},      {"%5%4%3", "543"},   {"%0", ""},          {"", ""},
      {"no placeholders", "no placeholders"},
  };
  for (const Case& c : cases) {
    const CString r = CSystem::formatMessage(CString(c.text), args);
    EXPECT_TRUE(r == c.result) << c.text << " -> " << r.getNarrow().narrow();
    EXPECT_FALSE(r.isWide());
  }

  const CString euro = wideOf({0x20AC});
  CArray<const CString*> wideArgs;
  wideArgs.add(&euro);
  const CString widened = CSystem::formatMessage(CString("cost: %1!"), wideArgs);
  EXPECT_TRUE(widened.isWide());
  EXPECT_EQ(unitsOf(widened), U"cost: \u20AC!");

  // A wide template whose units all fit stays 8-bit; one above 255 widens.
  EXPECT_FALSE(CSystem::formatMessage(wideOf("a%1b"), args).isWide());
  const CString w = CSystem::formatMessage(wideOf({'%', '1', 0x3A9}), args);
  EXPECT_TRUE(w.isWide());
  EXPECT_EQ(unitsOf(w), U"one\u03A9");
}

TEST(Error, TextForms)
{
  CString text("stale");
  EXPECT_FALSE(CError::takeText(nullptr, text, true));
  EXPECT_TRUE(text.isEmpty());

  CError* e = CError::add(nullptr, CString("p"), 1, gEmptyString, CString("first"));
  EXPECT_EQ(CError::add(e, CString("q"), 2, gEmptyString, CString("second")), e);
  EXPECT_TRUE(CError::getText(e) == "first\np( 1 )\nsecond\nq( 2 )\n");
  EXPECT_TRUE(CError::takeText(e, text, false));
  EXPECT_TRUE(text == "first\n");

  e = CError::add(nullptr, CString("p"), 1, gEmptyString, wideOf({0xE4, 0x20AC}));
  EXPECT_TRUE(CError::takeText(e, text, true));
  EXPECT_EQ(unitsOf(text), U"\u00E4\u20AC\np( 1 )\n");

  e = CError::add(nullptr, CString("p"), 3, gEmptyString, wideOf({0xE4, 0x20AC}));
  testing::internal::CaptureStdout();
  CError::printStdout(e);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\xC3\xA4\xE2\x82\xAC\np( 3 )\n");
  CError::destroy(e);
}

TEST(Error, PrintCutsLinesAt1023Bytes)
{
  CapturingSink sink;
  const std::string longLine(2000, 'x');
  CError* e = CError::add(nullptr, CString("p"), 9, gEmptyString, CString(longLine.c_str()));
  EXPECT_EQ(CError::add(e, CString("p"), 10, gEmptyString, wideOf({'a', 0x141, 'b'})), e);
  CError::print(e);
  ASSERT_EQ(sink.texts.size(), 4u);
  EXPECT_EQ(sink.texts[0], std::string(1023, 'x'));
  EXPECT_EQ(sink.texts[1], "p( 9 )");
  EXPECT_EQ(sink.texts[2], "aAb"); // wide units keep their low 8 bits
  EXPECT_EQ(sink.texts[3], "p( 10 )");
  CError::destroy(e);
}

// Boundary checks: a value-returning and a void function, as entry points use them.
constexpr int kCountCheckLine = __LINE__ + 3;
int32_t doubledCount(int32_t count)
{
  ZAN_CHECK_RETURN(count >= 0 && count < 100, -1);
  return 2 * count;
}
void storeNonZero(int32_t value, int32_t& out)
{
  ZAN_CHECK_RETURN(value != 0);
  out = value;
}

TEST(Error, BoundaryCheckLogsTheConditionAndReturnsTheValue)
{
  CapturingSink sink;
  EXPECT_EQ(doubledCount(7), 14);
  int32_t stored = 5;
  storeNonZero(3, stored);
  EXPECT_EQ(stored, 3);
  EXPECT_TRUE(sink.texts.empty());

  EXPECT_EQ(doubledCount(100), -1);
  storeNonZero(0, stored);
  EXPECT_EQ(stored, 3);
  ASSERT_EQ(sink.texts.size(), 2u);
  EXPECT_EQ(sink.texts[0], std::string(__FILE__) + "( " + std::to_string(kCountCheckLine) +
                               " ) // Check failed: count >= 0 && count < 100");
  EXPECT_EQ(sink.texts[1].rfind(std::string(__FILE__) + "( ", 0), 0u);
  EXPECT_NE(sink.texts[1].find(" ) // Check failed: value != 0"), std::string::npos);
}

} // namespace
