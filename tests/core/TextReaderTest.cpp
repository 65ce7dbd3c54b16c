// The text reader over real files: characters with their lines and columns in
// four encodings, comments, escapes and the tokens with their messages.

#include "Sources/Core/Streams/FileReader.h"
#include "Sources/Core/Streams/TextReader.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using zan::CError;
using zan::CFileReader;
using zan::CString;
using zan::CTextPos;
using zan::CTextReader;
using zantest::takeLines;
using zantest::takeMessage;

namespace {

// One character from getChar with what the reader reports right after it: the 1-based line and
// column, and whether it is the first character kept on its line.
struct Char
{
  uint32_t c;
  uint32_t line;
  uint32_t position;
  bool first;

  bool operator==(const Char& o) const { return c == o.c && line == o.line && position == o.position && first == o.first; }
};

std::ostream& operator<<(std::ostream& out, const Char& ch)
{
  return out << "{" << ch.c << ", " << ch.line << ", " << ch.position << ", " << ch.first << "}";
}

// Converts through UTF-8, so identifiers and strings compare against plain narrow literals.
std::string text(const CString& s)
{
  return s.toUTF8().chars();
}

// Widens every unit, so a wide string compares unit by unit with a u32string.
std::u32string unitsOf(const CString& s)
{
  std::u32string out;
  for (int32_t i = 0; i < s.length(); ++i)
    out.push_back(char32_t(s.unitAt(i)));
  return out;
}

class TextReaderTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_FALSE(temp.path().empty()); }

  // Opens reader on a fresh file holding bytes.
  ::testing::AssertionResult load(CTextReader& reader, const std::string& bytes,
                                  uint32_t encoding = CTextReader::kUtf8, bool commentsOff = false)
  {
    // Each load writes a new numbered file and stores its path, which at() and withPath() put into
    // expected messages, so those must be built after the load they describe.
    path = temp.writeFile("text" + std::to_string(++files) + ".txt", bytes);
    CFileReader file;
    const std::string opened = takeMessage(file.open(CString(path.c_str()), false));
    if (!opened.empty())
      return ::testing::AssertionFailure() << opened;
    // Both failures return their message inside the AssertionFailure, so ASSERT_TRUE(load(...))
    // shows why it failed.
    const std::string read = takeMessage(reader.open(file, commentsOff, encoding));
    if (!read.empty())
      return ::testing::AssertionFailure() << read;
    return ::testing::AssertionSuccess();
  }

  // "(file '<path>', line L, pos P)."
  std::string at(uint32_t line, uint32_t position) const
  {
    return "(file '" + path + "', line " + std::to_string(line) + ", pos " + std::to_string(position) + ").";
  }

  // The message with "%" standing for the file's path.
  std::string withPath(const std::string& message) const
  {
    // Only the first "%" is replaced, and an empty message stays empty, which is what takeMessage
    // gives for a call that succeeded.
    const size_t mark = message.find('%');
    return mark == std::string::npos ? message : message.substr(0, mark) + path + message.substr(mark + 1);
  }

  static std::vector<Char> allChars(CTextReader& reader)
  {
    std::vector<Char> out;
    // getChar returns 0 at the end; line, column and flag are read after each call, so they belong
    // to the character just returned.
    for (uint32_t c = reader.getChar(); c != 0; c = reader.getChar())
      out.push_back(Char{c, reader.line(), reader.position(), reader.firstOnLine()});
    return out;
  }

  // readChar until the end or a failure, whose message comes back.
  static std::u32string readAll(CTextReader& reader, std::string& failure)
  {
    std::u32string out;
    for (;;) {
      uint32_t c = 0;
      // readChar is the path that turns comments and escapes into text and reports their errors;
      // an error ends the list and keeps the characters read before it.
      CError* e = reader.readChar(c);
      if (e) {
        failure = takeMessage(e);
        return out;
      }
      // A zero character without an error is the end of the text.
      if (c == 0)
        return out;
      out.push_back(char32_t(c));
    }
  }

  zantest::TempFolder temp;
  std::string path;
  int files = 0;
};

// --- characters --------------------------------------------------------------------

TEST_F(TextReaderTest, LinesColumnsAndNewlines)
{
  CTextReader reader;
  ASSERT_TRUE(load(reader, "ab\r\ncd"));
  // Newlines are skipped after open, as the second load on the same reader shows; with skipping
  // off getChar returns the line feed.
  reader.setSkipNewlines(false);
  // The carriage return takes column 3 but is never returned.
  EXPECT_EQ(allChars(reader), (std::vector<Char>{{'a', 1, 1, true}, {'b', 1, 2, false}, {'\n', 1, 4, false},
                                                  {'c', 2, 1, true}, {'d', 2, 2, false}}));
  // At the end getChar keeps giving 0 and the line stays the last one.
  EXPECT_EQ(reader.getChar(), 0u);
  EXPECT_EQ(reader.line(), 2u);

  ASSERT_TRUE(load(reader, "ab\r\ncd"));
  EXPECT_EQ(allChars(reader), (std::vector<Char>{{'a', 1, 1, true}, {'b', 1, 2, false}, {'c', 2, 1, true},
                                                  {'d', 2, 2, false}}));
}

TEST_F(TextReaderTest, IndentationIsDroppedAndTabsStopEveryFourColumns)
{
  struct Case
  {
    const char* bytes;
    std::vector<Char> chars;
  } cases[] = {
      {"\tx", {{'x', 1, 5, true}}},
      {"  x", {{'x', 1, 3, true}}},
      {" \t x", {{'x', 1, 6, true}}},
      {"a\tb", {{'a', 1, 1, true}, {'\t', 1, 4, false}, {'b', 1, 5, false}}},
      {"a b\n  c", {{'a', 1, 1, true}, {' ', 1, 2, false}, {'b', 1, 3, false}, {'c', 2, 3, true}}},
  };
  // A tab moves to the next column of the form 4k+1: in " \t x" the tab covers columns 2 to 4, the
  // space takes 5 and x lands on 6; in "a\tb" the tab is reported at 4, the last column it covers,
  // and b lands on 5. Leading blanks are never returned and only move the first character's
  // column.
  for (const Case& c : cases) {
    CTextReader reader;
    ASSERT_TRUE(load(reader, c.bytes));
    EXPECT_EQ(allChars(reader), c.chars) << c.bytes;
  }
}

TEST_F(TextReaderTest, FourEncodings)
{
  const auto u16 = [](std::initializer_list<uint16_t> units) {
    return std::string(reinterpret_cast<const char*>(std::data(units)), units.size() * 2);
  };
  const auto u32 = [](std::initializer_list<uint32_t> units) {
    return std::string(reinterpret_cast<const char*>(std::data(units)), units.size() * 4);
  };
  struct Case
  {
    const char* what;
    std::string bytes;
    // The reader's constants or any other value; the "other values" case shows 9 is read as 16-bit
    // units.
    uint32_t encoding;
    std::u32string chars;
  } cases[] = {
      {"utf-8 of 1 to 4 bytes", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", CTextReader::kUtf8, U"a\u00E9\u20AC\U0001F600"},
      {"stray bytes skipped", "a\x80\xBF\xF8z", CTextReader::kUtf8, U"az"},
      {"utf-8 cut by the end", "ab\xE2\x82", CTextReader::kUtf8, U"ab"},
      {"NUL ends the text", std::string("ab\0cd", 5), CTextReader::kUtf8, U"ab"},
      {"16-bit", u16({'a', 0xFF21, 0xD83D}), CTextReader::kUnits16, U"a\uFF21" + std::u32string(1, char32_t(0xD83D))},
      {"16-bit of odd length", u16({'a', 'b'}) + "c", CTextReader::kUnits16, U"ab"},
      {"other values are 16-bit", u16({'a', 'b'}), 9, U"ab"},
      {"32-bit", u32({'a', 0x1F600}) + "xy", CTextReader::kUnits32, U"a\U0001F600"},
      {"8-bit", "a\xE9\xFF", CTextReader::kBytes8, U"a\u00E9\u00FF"},
  };
  // A lone surrogate such as 0xD83D comes through as it is, while bytes that cannot start or
  // continue a UTF-8 sequence are dropped and a sequence cut by the end of the file is lost.
  for (const Case& c : cases) {
    CTextReader reader;
    ASSERT_TRUE(load(reader, c.bytes, c.encoding));
    std::u32string got;
    for (uint32_t ch = reader.getChar(); ch != 0; ch = reader.getChar())
      got.push_back(char32_t(ch));
    EXPECT_EQ(got, c.chars) << c.what;
    EXPECT_EQ(reader.getChar(), 0u) << c.what; // the end stays the end
  }
}

TEST_F(TextReaderTest, LargeFileLeavesTheInlineBuffer)
{
  std::string bytes;
  // 5000 bytes of the alphabet repeated, so a byte lost or doubled anywhere shifts everything
  // after it and the comparison fails.
  for (int i = 0; i < 5000; ++i)
    bytes += char('a' + i % 26);
  CTextReader reader;
  ASSERT_TRUE(load(reader, bytes));
  std::string got;
  for (uint32_t c = reader.getChar(); c != 0; c = reader.getChar())
    got.push_back(char(c));
  EXPECT_EQ(got, bytes);
  // Reopening on a small file goes back to the inline buffer.
  ASSERT_TRUE(load(reader, "xy"));
  EXPECT_EQ(reader.getChar(), uint32_t('x'));
}

TEST_F(TextReaderTest, OpenFailsOnAClosedFile)
{
  CFileReader closed;
  CTextReader reader;
  // Opening on a file reader that was never opened fails instead of giving an empty text.
  EXPECT_FALSE(takeLines(reader.open(closed, false, CTextReader::kUtf8)).empty());
}

// --- comments and escapes ---------------------------------------------------------

TEST_F(TextReaderTest, Comments)
{
  struct Case
  {
    const char* bytes;
    bool commentsOff;
    std::u32string chars;
  } cases[] = {
      {"a/b", false, U"a/b"},
      {"a// note\nb", false, U"ab"},
      {"a//\nb", false, U"ab"},
      {"a/* x\n y */b", false, U"ab"},
      {"a/**/b", false, U"ab"},
      {"a/* ** /***/b", false, U"ab"},
      {"a/* x */   b", false, U"ab"}, // blanks after a block comment go like indentation
      {"a/", false, U"a/"},
      {"a// no newline", false, U"a"},
      {"a//b\nc", true, U"a//bc"},
  };
  // A slash starts a comment only when / or * follows it; a line comment takes its newline along,
  // so "a// note\nb" gives "ab", and with comments off "a//b\nc" keeps the slashes but still loses
  // the newline, which is skipped after open.
  for (const Case& c : cases) {
    CTextReader reader;
    ASSERT_TRUE(load(reader, c.bytes, CTextReader::kUtf8, c.commentsOff));
    std::string failure;
    EXPECT_EQ(readAll(reader, failure), c.chars) << c.bytes;
    EXPECT_EQ(failure, "") << c.bytes;
  }
}

TEST_F(TextReaderTest, SlashKeepsItsOwnPositionAndNewlinesStaySkipped)
{
  CTextReader reader;
  ASSERT_TRUE(load(reader, "ab/\ncd"));
  uint32_t c = 0;
  ASSERT_EQ(reader.readChar(c), nullptr);
  ASSERT_EQ(reader.readChar(c), nullptr);
  ASSERT_EQ(reader.readChar(c), nullptr);
  EXPECT_EQ(c, uint32_t('/'));
  EXPECT_EQ(reader.line(), 1u);
  // The reader looked past the slash to see whether a comment starts, yet reports the slash's own
  // column 3.
  EXPECT_EQ(reader.position(), 3u);
  // The newline read ahead is dropped as newlines are after open.
  ASSERT_EQ(reader.readChar(c), nullptr);
  EXPECT_EQ(c, uint32_t('c'));
  EXPECT_EQ(reader.line(), 2u);
  EXPECT_EQ(reader.position(), 1u);
  EXPECT_TRUE(reader.firstOnLine());
}

TEST_F(TextReaderTest, UnfinishedCommentNamesItsSlash)
{
  CTextReader reader;
  ASSERT_TRUE(load(reader, "ab\n  x /* never\nclosed"));
  std::string failure;
  EXPECT_EQ(readAll(reader, failure), U"abx ");
  EXPECT_EQ(failure, "Unfinished comment " + at(2, 5));
}

// A text reader whose readDirective hook records what follows "//$" up to the end of that line,
// and returns an error when fail is set.
struct DirectiveReader : CTextReader
{
  std::u32string seen;

  [[nodiscard]] CError* readDirective() override
  {
    // Comments are off here: the slashes are plain characters.
    for (uint32_t c = 0; readChar(c) == nullptr && c != '\n' && c != 0;)
      seen.push_back(char32_t(c));
    return fail ? ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_directive Bad directive.") : nullptr;
  }
  bool fail = false;
};

TEST_F(TextReaderTest, DirectiveLinesGoToTheHook)
{
  DirectiveReader reader;
  ASSERT_TRUE(load(reader, "a//$include // x\nb"));
  std::string failure;
  EXPECT_EQ(readAll(reader, failure), U"ab");
  // The hook received the rest of the directive line, the second // included, and nothing of that
  // line reached the characters; b on the next line is read as usual.
  EXPECT_EQ(reader.seen, U"include // x");

  DirectiveReader failing;
  failing.fail = true;
  ASSERT_TRUE(load(failing, "//$x\nb"));
  uint32_t c = 0;
  // The hook's error surfaces through readChar with three message lines, the third naming
  // TextReader.cpp.
  const std::vector<std::string> lines = takeLines(failing.readChar(c));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Bad directive.");
  EXPECT_NE(lines[2].find("Sources/Core/Streams/TextReader.cpp( "), std::string::npos);
}

TEST_F(TextReaderTest, Escapes)
{
  struct Case
  {
    const char* bytes;
    std::u32string chars;
    std::string failure; // message without the location part
    uint32_t line;
    uint32_t position;
  } cases[] = {
      {"\\x41z", U"Az", "", 0, 0},
      {"\\x1F600", U"\U0001F600", "", 0, 0},
      {"\\x41:", U"A:", "", 0, 0},
      {"\\U0001F600z", U"\U0001F600z", "", 0, 0},
      {"\\u00e9\\u20AC", U"\u00E9\u20AC", "", 0, 0},
      {"\\b\\n\\r\\t\\\\\\\"\\q", U"\b\n\r\t\\\"q", "", 0, 0},
      {"a\\\n  b", U"ab", "", 0, 0},
      {"a\\ \nb", U"ab", "", 0, 0},
      {"\\xz", U"", "Empty hexadecimal value ", 1, 1},
      {"ab \\x", U"ab ", "Empty hexadecimal value ", 1, 4},
      {"\\u41 z", U"", "Invalid hexadecimal value ", 1, 1},
      {"x\\U0001F60", U"x", "Invalid hexadecimal value ", 1, 2},
      {"ab\\", U"ab", "Premature end of file ", 1, 3},
  };
  for (const Case& c : cases) {
    CTextReader reader;
    ASSERT_TRUE(load(reader, c.bytes));
    std::string failure;
    EXPECT_EQ(readAll(reader, failure), c.chars) << c.bytes;
    EXPECT_EQ(failure, c.failure.empty() ? "" : c.failure + at(c.line, c.position)) << c.bytes;
  }
}

TEST_F(TextReaderTest, EscapedCharactersAreMarked)
{
  CTextReader reader;
  ASSERT_TRUE(load(reader, "a\\b"));
  uint32_t c = 0;
  ASSERT_EQ(reader.readChar(c), nullptr);
  // escaped() describes the last character read: the plain 'a' is not escaped, the \b read as code
  // 8 is.
  EXPECT_FALSE(reader.escaped());
  ASSERT_EQ(reader.readChar(c), nullptr);
  EXPECT_EQ(c, 8u);
  EXPECT_TRUE(reader.escaped());
}

TEST_F(TextReaderTest, ReportCarriesItsLocationLine)
{
  CTextReader reader;
  ASSERT_TRUE(load(reader, "/*"));
  uint32_t c = 0;
  // An error from readChar has three lines: the message with its place in the text, then two
  // locations in TextReader.cpp.
  const std::vector<std::string> lines = takeLines(reader.readChar(c));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Unfinished comment " + at(1, 1));
  EXPECT_NE(lines[1].find("Sources/Core/Streams/TextReader.cpp( "), std::string::npos);
  EXPECT_NE(lines[2].find("Sources/Core/Streams/TextReader.cpp( "), std::string::npos);
}

// --- tokens ---------------------------------------------------------------------------

TEST_F(TextReaderTest, Identifiers)
{
  struct Case
  {
    const char* bytes;
    uint32_t extra1;
    std::string id;
    uint32_t line;
    uint32_t position;
    std::string failure;
  } cases[] = {
      {"  name2-x", '-', "name2-x", 1, 3, ""},
      {"_a1 rest", '.', "_a1", 1, 1, ""},
      {"a\\x41_z", '.', "aA_z", 1, 1, ""},
      {"ab/* c */d", '.', "abd", 1, 1, ""},
      // Newlines are seen while an identifier is looked for.
      {"\n  id", '.', "", 0, 0, "Premature end of file (file '%', line 1, pos 1)."},
      {"2a", '.', "", 0, 0, "Invalid character '50' encountered (file '%', line 1, pos 1)."},
      {"(", '.', "", 0, 0, "Premature end of file (file '%', line 1, pos 1)."},
      {"", '.', "", 0, 0, "Premature end of file (file '%', line 1, pos 0)."},
  };
  for (const Case& c : cases) {
    CTextReader reader;
    ASSERT_TRUE(load(reader, c.bytes));
    CString id;
    CTextPos pos;
    EXPECT_EQ(takeMessage(reader.parseId(id, &pos, c.extra1, '_')), withPath(c.failure)) << c.bytes;
    if (!c.failure.empty())
      continue;
    EXPECT_EQ(text(id), c.id) << c.bytes;
    EXPECT_EQ(pos.line, c.line) << c.bytes;
    EXPECT_EQ(pos.position, c.position) << c.bytes;
    // pos points at the reader's own file name rather than a copy, so it must not outlive the
    // reader.
    EXPECT_EQ(pos.fileName, &reader.fileName()) << c.bytes;
  }
}

TEST_F(TextReaderTest, IdentifierLeavesWhatEndsIt)
{
  CTextReader reader;
  ASSERT_TRUE(load(reader, "key=value\nnext"));
  CString id;
  // A null pos is accepted when the place is not wanted; the identifier stops before '=', which
  // stays for readChar.
  ASSERT_EQ(reader.parseId(id, nullptr, '-', '-'), nullptr);
  EXPECT_EQ(text(id), "key");
  uint32_t c = 0;
  ASSERT_EQ(reader.readChar(c), nullptr);
  EXPECT_EQ(c, uint32_t('='));
  ASSERT_EQ(reader.parseId(id, nullptr, '-', '-'), nullptr);
  EXPECT_EQ(text(id), "value");
  // The newline that ended it is consumed while newlines are skipped.
  ASSERT_EQ(reader.parseId(id, nullptr, '-', '-'), nullptr);
  EXPECT_EQ(text(id), "next");

  // With newlines returned it stays for the caller.
  ASSERT_TRUE(load(reader, "key\nx"));
  reader.setSkipNewlines(false);
  ASSERT_EQ(reader.parseId(id, nullptr, '-', '-'), nullptr);
  ASSERT_EQ(reader.readChar(c), nullptr);
  EXPECT_EQ(c, uint32_t('\n'));
}

TEST_F(TextReaderTest, WideIdentifier)
{
  CTextReader reader;
  ASSERT_TRUE(load(reader, "a\\u0100b c"));
  CString id;
  // Only the extra characters reach beyond ASCII.
  ASSERT_EQ(reader.parseId(id, nullptr, 0x100, '-'), nullptr);
  // The identifier ends at the blank and holds wide units once U+0100 is in it.
  EXPECT_TRUE(id.isWide());
  EXPECT_EQ(unitsOf(id), U"a\u0100b");
}

TEST_F(TextReaderTest, Strings)
{
  struct Case
  {
    const char* bytes;
    bool allowUnquoted;
    std::u32string str;
    uint32_t line;
    uint32_t position;
    // The full expected message, "%" standing for the path; a newline inside quotes is reported at
    // its own column, 4 in "\"ab\n", and a quote after a backslash cannot open a string.
    std::string failure;
  } cases[] = {
      {"\"ab\" \"cd\"", false, U"ab" U"cd", 1, 1, ""},
      {"  'a\\\"b'", false, U"a\"b", 1, 3, ""},
      {"'a' \"b\"", false, U"a", 1, 1, ""},
      {"\"a // b /* c\"", false, U"a // b /* c", 1, 1, ""},
      {"\"a\" /* gap */ \"b\"", false, U"ab", 1, 1, ""},
      {"\"ab\"\n  \"cd\"", false, U"abcd", 1, 1, ""},
      {"\"\\u20AC\\x41\"", false, U"\u20ACA", 1, 1, ""},
      {"abc", true, U"abc", 1, 1, ""},
      {"  a-b_1+", true, U"a-b_1", 1, 3, ""},
      {"", true, U"", 1, 0, ""},
      {"\"ab\n", false, U"", 0, 0, "Unfinished line when reading string (file '%', line 1, pos 4)."},
      {"\"ab", false, U"", 0, 0, "Premature end of file when reading string (file '%', line 1, pos 3)."},
      {"abc", false, U"", 0, 0, "String's starting quote expected (file '%', line 1, pos 1)."},
      {"\\\"ab\"", false, U"", 0, 0, "String's starting quote expected (file '%', line 1, pos 2)."},
  };
  // Quoted parts with the same quote join across blanks, comments and, while newlines are skipped,
  // line breaks, but "'a' \"b\"" stops after a; comment marks inside quotes are text. With
  // allowUnquoted bare text stops before '+', and an empty file gives an empty string at column 0.
  for (const Case& c : cases) {
    CTextReader reader;
    ASSERT_TRUE(load(reader, c.bytes));
    CString str;
    CTextPos pos;
    EXPECT_EQ(takeMessage(reader.parseStr(str, &pos, c.allowUnquoted)), withPath(c.failure)) << c.bytes;
    if (!c.failure.empty())
      continue;
    EXPECT_EQ(unitsOf(str), c.str) << c.bytes;
    EXPECT_EQ(pos.line, c.line) << c.bytes;
    EXPECT_EQ(pos.position, c.position) << c.bytes;
  }
}

TEST_F(TextReaderTest, StringEndsBeforeWhatFollowsIt)
{
  CTextReader reader;
  ASSERT_TRUE(load(reader, "\"ab\"; // x\n\"cd\"\n"));
  reader.setSkipNewlines(false);
  CString str;
  // With newlines returned the string ends at its closing quote, and what follows is left for
  // readChar.
  ASSERT_EQ(reader.parseStr(str, nullptr, false), nullptr);
  EXPECT_EQ(text(str), "ab");
  std::string failure;
  // Comments are recognised again after the closing quote.
  // The line comment takes its newline along.
  EXPECT_EQ(readAll(reader, failure), U"; \"cd\"\n");
  EXPECT_EQ(failure, "");

  // With newlines returned, a part on the next line is another string.
  ASSERT_TRUE(load(reader, "\"ab\"\n\"cd\""));
  reader.setSkipNewlines(false);
  ASSERT_EQ(reader.parseStr(str, nullptr, false), nullptr);
  EXPECT_EQ(text(str), "ab");
  // The line feed between the parts comes back, so "cd" was not joined to "ab".
  uint32_t c = 0;
  ASSERT_EQ(reader.readChar(c), nullptr);
  EXPECT_EQ(c, uint32_t('\n'));
}

TEST_F(TextReaderTest, UnquotedTextStopsAtOtherCharacters)
{
  CTextReader reader;
  ASSERT_TRUE(load(reader, "ab-1;cd\nef"));
  CString str;
  CTextPos pos;
  // Unquoted text takes letters, digits and '-' and stops before ';', which stays for readChar.
  ASSERT_EQ(reader.parseUnquoted(str, &pos), nullptr);
  EXPECT_EQ(text(str), "ab-1");
  uint32_t c = 0;
  ASSERT_EQ(reader.readChar(c), nullptr);
  EXPECT_EQ(c, uint32_t(';'));
  ASSERT_EQ(reader.parseUnquoted(str, &pos), nullptr);
  EXPECT_EQ(text(str), "cd");
  // The newline ended it and was consumed.
  ASSERT_EQ(reader.parseUnquoted(str, &pos), nullptr);
  EXPECT_EQ(text(str), "ef");
}

} // namespace
