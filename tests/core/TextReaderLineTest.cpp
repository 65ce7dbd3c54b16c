// Line readers over real files in the four encodings, through buffers small
// enough that characters and lines straddle refills.

#include "Sources/Core/Streams/TextReaderLine.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using zan::CString;
using zan::CTextReaderLine;
using zantest::takeLines;

namespace {

// One line as readLine gave it: its code units widened to 32 bits, so narrow and wide lines
// compare alike, and the terminator readLine reported, which the cases expect as 10 after a line
// feed and 0 for the line closed by the end of the data.
struct Line
{
  std::u32string units;
  uint32_t terminator;

  bool operator==(const Line& o) const { return units == o.units && terminator == o.terminator; }
};

std::ostream& operator<<(std::ostream& out, const Line& line)
{
  out << "{";
  for (char32_t u : line.units)
    out << (u < 0x80 && u >= 0x20 ? std::string(1, char(u)) : "<" + std::to_string(uint32_t(u)) + ">");
  return out << ", " << line.terminator << "}";
}

// Copies the list's storage as it lies in memory, two bytes per unit in the host's byte order; the
// expected lines assume a little-endian host, where {'a', 0xFF21} becomes the bytes 'a', 0, 0x21,
// 0xFF.
std::string u16(std::initializer_list<uint16_t> units)
{
  return std::string(reinterpret_cast<const char*>(std::data(units)), units.size() * 2);
}

std::string u32(std::initializer_list<uint32_t> units)
{
  return std::string(reinterpret_cast<const char*>(std::data(units)), units.size() * 4);
}

class TextReaderLineTest : public ::testing::Test
{
protected:
  // Every test writes into the folder, so when it could not be made this fatal assertion stops the
  // test before its body runs.
  void SetUp() override { ASSERT_FALSE(temp.path().empty()); }

  // The counter gives each call a new file, lines1, lines2 and so on, so no case reads bytes
  // another case wrote.
  std::string make(const std::string& bytes) { return temp.writeFile("lines" + std::to_string(++files), bytes); }

  // Every line up to and including the one ended by the end of the data.
  static std::vector<Line> readAll(CTextReaderLine& reader)
  {
    std::vector<Line> out;
    for (;;) {
      CString line;
      // 99 is a value no case expects, so a line whose terminator readLine left untouched cannot
      // match.
      uint32_t terminator = 99;
      // Any message line from readLine's result counts as a failed read, which also ends the loop.
      if (!takeLines(reader.readLine(line, terminator)).empty()) {
        ADD_FAILURE() << "read failed";
        return out;
      }
      std::u32string units;
      for (int32_t i = 0; i < line.length(); ++i)
        units.push_back(char32_t(uint32_t(line.unitAt(i))));
      out.push_back(Line{units, terminator});
      // A zero terminator marks the line closed by the end of the data and the last one collected:
      // "a\nb" gives {a, 10} then {b, 0}, while "1;2\n3,4\n" ends with an empty line of terminator
      // 0.
      if (terminator == 0)
        return out;
    }
  }

  zantest::TempFolder temp;
  int files = 0;
};

TEST_F(TextReaderLineTest, EncodingsAndTerminators)
{
  struct Case
  {
    const char* what;
    std::string bytes;
    // One of the reader's encoding constants or any other value; the last case shows 7 is read as
    // 32-bit units.
    int32_t encoding;
    std::vector<Line> lines;
  } cases[] = {
      {"lines and the empty end", "1;2\n3,4\n", CTextReaderLine::kBytes8, {{U"1;2", 10}, {U"3,4", 10}, {U"", 0}}},
      {"last line without a line feed", "a\nb", CTextReaderLine::kBytes8, {{U"a", 10}, {U"b", 0}}},
      {"carriage returns anywhere", "a\rb\r\n\r", CTextReaderLine::kBytes8, {{U"ab", 10}, {U"", 0}}},
      {"8-bit keeps UTF-8 bytes", "\xEF\xBB\xBFx\xE9", CTextReaderLine::kBytes8, {{U"\u00EF\u00BB\u00BFx\u00E9", 0}}},
      {"8-bit zero byte ends the data", std::string("ab\0cd\n", 6), CTextReaderLine::kBytes8, {{U"ab", 0}}},
      {"utf-8", "\xC3\xA9\xE2\x82\xAC\n\xF0\x9F\x98\x80", CTextReaderLine::kUtf8, {{U"\u00E9\u20AC", 10}, {U"\U0001F600", 0}}},
      {"utf-8 stray bytes and one zero byte skipped", std::string("a\x80\xFF\0b", 5), CTextReaderLine::kUtf8,
       {{U"ab", 0}}},
      {"utf-8 two zero bytes end the data", std::string("a\0\0b", 4), CTextReaderLine::kUtf8, {{U"a", 0}}},
      {"utf-8 cut by the end", "ab\n\xF0\x9F\x98", CTextReaderLine::kUtf8, {{U"ab", 10}, {U"", 0}}},
      {"16-bit", u16({'a', 0xFF21, '\n', 0xD83D}), CTextReaderLine::kUnits16,
       {{U"a\uFF21", 10}, {std::u32string(1, char32_t(0xD83D)), 0}}},
      {"16-bit of odd length", u16({'a', 'b'}) + "c", CTextReaderLine::kUnits16, {{U"ab", 0}}},
      {"32-bit", u32({'a', 0x1F600, '\n', 'b'}) + "xyz", CTextReaderLine::kUnits32, {{U"a\U0001F600", 10}, {U"b", 0}}},
      {"other values are 32-bit", u32({'a'}), 7, {{U"a", 0}}},
  };
  for (const Case& c : cases) {
    // Buffers of 4 and 5 bytes split multi-byte UTF-8 sequences and 16- and 32-bit units across
    // refills at different offsets, while 16384 holds every file whole; each size must give the
    // same lines.
    for (uint32_t bufferSize : {4u, 5u, 16384u}) {
      CTextReaderLine reader;
      ASSERT_EQ(reader.open(CString(make(c.bytes).c_str()), c.encoding, bufferSize), nullptr) << c.what;
      EXPECT_EQ(readAll(reader), c.lines) << c.what << ", buffer " << bufferSize;
    }
  }
}

TEST_F(TextReaderLineTest, PassedOverBytesUpToTheBufferEndDoNotEndTheData)
{
  // The first refill leaves stray bytes up to the buffer's end, the second
  // ends the buffer with a cut sequence: the rest of the file still follows.
  const std::string bytes = "ab" + std::string(13, '\x80') + "\xC3\xA9\n" + "next";
  CTextReaderLine reader;
  // The file is 22 bytes; with 8-byte buffers the first refill holds "ab" and six stray bytes, the
  // second seven stray bytes and the lead byte 0xC3 alone, so the é must be completed from the
  // third refill.
  ASSERT_EQ(reader.open(CString(make(bytes).c_str()), CTextReaderLine::kUtf8, 8), nullptr);
  EXPECT_EQ(readAll(reader), (std::vector<Line>{{U"ab\u00E9", 10}, {U"next", 0}}));
}

TEST_F(TextReaderLineTest, LongLinesGrowAndWidenInPlace)
{
  std::string narrow(1000, 'x');
  std::u32string narrowUnits(1000, U'x');
  // A wide character late in a long line widens what came before it.
  const std::string wide = std::string(300, 'y') + "\xE2\x82\xAC" + std::string(200, 'z');
  const std::u32string wideUnits = std::u32string(300, U'y') + U"\u20AC" + std::u32string(200, U'z');
  CTextReaderLine reader;
  // A 64-byte buffer makes both lines span many refills, so the line's storage grows while it is
  // filled.
  ASSERT_EQ(reader.open(CString(make(narrow + "\n" + wide).c_str()), CTextReaderLine::kUtf8, 64), nullptr);
  CString line;
  uint32_t terminator = 0;
  ASSERT_EQ(reader.readLine(line, terminator), nullptr);
  EXPECT_FALSE(line.isWide());
  EXPECT_EQ(line.length(), 1000);
  ASSERT_EQ(reader.readLine(line, terminator), nullptr);
  EXPECT_TRUE(line.isWide());
  std::u32string units;
  for (int32_t i = 0; i < line.length(); ++i)
    units.push_back(char32_t(line.unitAt(i)));
  EXPECT_EQ(units, wideUnits);
  // The next line starts narrow again.
  ASSERT_EQ(reader.readLine(line, terminator), nullptr);
  EXPECT_FALSE(line.isWide());
  // Past the line closed by the end of the data, readLine still succeeds and reports terminator 0.
  EXPECT_EQ(terminator, 0u);
}

TEST_F(TextReaderLineTest, ReopenKeepsOrReplacesTheLineReader)
{
  const std::string path = make(u16({'a', '\n'}));
  CTextReaderLine reader;
  EXPECT_EQ(reader.encoding(), -1);
  ASSERT_EQ(reader.open(CString(path.c_str()), CTextReaderLine::kUnits16, 16), nullptr);
  // reader() gives the reader used for the current encoding; reopening with the same encoding and
  // only another buffer size keeps that object.
  const auto* first = reader.reader();
  ASSERT_EQ(reader.open(CString(path.c_str()), CTextReaderLine::kUnits16, 32), nullptr);
  EXPECT_EQ(reader.reader(), first);
  EXPECT_EQ(readAll(reader), (std::vector<Line>{{U"a", 10}, {U"", 0}}));
  // Read as 8-bit, the little-endian bytes 'a', 0, '\n', 0 end at the zero byte, so only "a"
  // remains, as in the 8-bit zero byte case.
  ASSERT_EQ(reader.open(CString(path.c_str()), CTextReaderLine::kBytes8, 16), nullptr);
  EXPECT_EQ(reader.encoding(), CTextReaderLine::kBytes8);
  EXPECT_EQ(readAll(reader), (std::vector<Line>{{U"a", 0}}));
}

TEST_F(TextReaderLineTest, Failures)
{
  CTextReaderLine unopened;
  CString line;
  uint32_t terminator = 0;
  // readLine on a reader never opened fails with its own message instead of reading.
  EXPECT_EQ(zantest::takeMessage(unopened.readLine(line, terminator)), "Line reader used before open.");

  CTextReaderLine reader;
  const std::string missing = temp.path() + "/missing.csv";
  // A missing file gives three message lines: the open failure with the path and an error number,
  // then location lines, of which the third names TextReaderLine.cpp.
  const std::vector<std::string> lines = takeLines(reader.open(CString(missing.c_str()), CTextReaderLine::kUtf8, 64));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Unable to open file '" + missing + "' for reading (error 2).");
  EXPECT_NE(lines[2].find("Sources/Core/Streams/TextReaderLine.cpp( "), std::string::npos);
}

} // namespace
