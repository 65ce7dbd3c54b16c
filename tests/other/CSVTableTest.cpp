// The CSV table: cells read from files, rows sorted by a numeric column and
// written back as CSV text.

#include "Sources/Other/CSVTable.h"
#include "tests/core/ConsoleCapture.h"
#include "tests/core/HangAlarm.h"
#include "tests/core/NonFileNodes.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zan::CCSVTable;
using zan::CString;
using zan::CStringArray;
using zantest::takeLines;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Cells as UTF-8 (8-bit cells as their bytes).
Rows rowsOf(const CCSVTable& table)
{
  // Wide cells are converted to UTF-8, while 8-bit cells are taken byte for byte with their stored
  // length. This is why the byte-order mark test compares raw bytes.
  Rows rows;
  for (int32_t r = 0; r < table.count(); ++r) {
    std::vector<std::string> cells;
    for (int32_t i = 0; i < table[r].count(); ++i) {
      const CString& cell = table[r][i];
      cells.push_back(cell.isWide() ? std::string(cell.toUTF8().chars()) : std::string(cell.narrow(), size_t(cell.length())));
    }
    rows.push_back(cells);
  }
  return rows;
}

void addRow(CCSVTable& table, std::initializer_list<const char*> cells)
{
  CStringArray* row = table.addNew();
  for (const char* cell : cells)
    row->add(cell);
}

class CSVTableTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_FALSE(temp.path().empty()); }

  // Each call writes a new numbered file, so a test that reads several files does not overwrite
  // one it still uses.
  CString make(const std::string& bytes)
  {
    return CString(temp.writeFile("table" + std::to_string(++files) + ".csv", bytes).c_str());
  }

  zantest::TempFolder temp;
  int files = 0;
};

TEST_F(CSVTableTest, ReadsCells)
{
  struct Case
  {
    const char* what;
    std::string bytes;
    Rows rows;
  } cases[] = {
      {"two rows, no row for the empty end", "1;2\n3,4\n", {{"1", "2"}, {"3", "4"}}},
      {"empty middle cell", "a;;b\n", {{"a", "", "b"}}},
      {"blank and comment lines", "  \n# note\n", {{""}, {""}}},
      {"comment after cells", "1;2 # x;y\n", {{"1", "2"}}},
      {"quoted separators and #", "\"a;b\";\"c,#d\"\n", {{"a;b", "c,#d"}}},
      {"doubled quotes", "\"say \"\"hi\"\"\"\n", {{"say \"hi\""}}},
      {"text around a quoted part", "x\"a;b\"y;z\n", {{"xa;by", "z"}}},
      {"trimmed, also inside quotes", " a ;\"  b \"\t\n", {{"a", "b"}}},
      {"byte-order mark stays in the first cell", "\xEF\xBB\xBF" "1;2\n", {{"\xEF\xBB\xBF" "1", "2"}}},
      {"carriage returns", "1;2\r\n3;4\r\n", {{"1", "2"}, {"3", "4"}}},
      {"last line without a line feed is a row", "1;2\n3;4", {{"1", "2"}, {"3", "4"}}},
      {"blank last line without a line feed", "1\n  ", {{"1"}, {""}}},
      {"empty file", "", {}},
      {"a zero byte ends the data", std::string("1;2\n3\0;4\n5\n", 11), {{"1", "2"}, {"3"}}},
      {"quoted line feeds, also of CR LF lines", "\"a\r\nb\";c\r\n\"x\n\n\"\"y\"\"\"\n", {{"a\nb", "c"}, {"x\n\n\"y\""}}},
      {"separators and # on a quoted cell's later lines", "1;\"a\n;b,#\";2\n3\n", {{"1", "a\n;b,#", "2"}, {"3"}}},
      {"an unclosed quote runs to the end of the data", "\"a;b\nc\n", {{"a;b\nc"}}},
      {"unclosed quote in a last line without a line feed", "1\n\"a", {{"1"}, {"a"}}},
  };
  for (const Case& c : cases) {
    CCSVTable table;
    // A null report means the read succeeded; the case name is printed with any failure.
    ASSERT_EQ(table.readFromFile(make(c.bytes)), nullptr) << c.what;
    EXPECT_EQ(rowsOf(table), c.rows) << c.what;
  }
}

TEST_F(CSVTableTest, ReadingAppendsAndAMissingFileChangesNothing)
{
  CCSVTable table;
  ASSERT_EQ(table.readFromFile(make("a\n")), nullptr);
  ASSERT_EQ(table.readFromFile(make("b;c\n")), nullptr);
  // Reading a second file appends its rows after those already held.
  EXPECT_EQ(rowsOf(table), (Rows{{"a"}, {"b", "c"}}));

  const std::string missing = temp.path() + "/missing.csv";
  const std::vector<std::string> lines = takeLines(table.readFromFile(CString(missing.c_str())));
  // The report has the message first and then lines naming the source files it passed through; the
  // table keeps its two rows.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Unable to open file '" + missing + "' for reading (error 2).");
  EXPECT_NE(lines[2].find("Sources/Core/Streams/TextReaderLine.cpp( "), std::string::npos);
  EXPECT_NE(lines[3].find("Sources/Other/CSVTable.cpp( "), std::string::npos);
  EXPECT_EQ(table.count(), 2);

  // An import picked in a dialog may be no file: refused before a byte is
  // read, so a FIFO or a pipe without data cannot hold the editor.
  const zantest::HangAlarm alarm(10, "CSVTableTest.ReadingAppendsAndAMissingFileChangesNothing");
  zantest::NodeMaker maker;
  for (const zantest::NodeKind& kind : zantest::nonFileNodes()) {
    SCOPED_TRACE(kind.what);
    const std::string node = temp.path() + "/node" + std::to_string(int(kind.node));
    ASSERT_EQ(maker.make(kind.node, node), "");
    // For each kind of node that is not a regular file, the read is refused and no row is added.
    EXPECT_EQ(zantest::takeMessage(table.readFromFile(CString(node.c_str()))),
              "Unable to read '" + node + "': it is " + kind.named + ", not a file.");
    EXPECT_EQ(table.count(), 2);
  }
}

TEST_F(CSVTableTest, SortsByTheNumberInAColumn)
{
  struct Case
  {
    int32_t column;
    bool ascending;
    Rows sorted;
  } cases[] = {
      {0, true, {{"x", "b"}, {"2", "c"}, {"10", "a"}}},
      {0, false, {{"10", "a"}, {"2", "c"}, {"x", "b"}}},
      // Keys of rows without the column, or with text, are 0; equal keys keep their order.
      {1, true, {{"10", "a"}, {"x", "b"}, {"2", "c"}}},
      {5, true, {{"10", "a"}, {"x", "b"}, {"2", "c"}}},
      {-1, false, {{"10", "a"}, {"x", "b"}, {"2", "c"}}},
  };
  for (const Case& c : cases) {
    CCSVTable table;
    addRow(table, {"10", "a"});
    addRow(table, {"x", "b"});
    addRow(table, {"2", "c"});
    table.sortByColumn(c.column, c.ascending);
    EXPECT_EQ(rowsOf(table), c.sorted) << c.column << (c.ascending ? " ascending" : " descending");
  }

  CCSVTable numbers;
  addRow(numbers, {"-1.5"});
  addRow(numbers, {"1e3"});
  addRow(numbers, {"0,25"});
  addRow(numbers, {"3x"});
  numbers.sortByColumn(0, true);
  // Worked keys: "-1.5" gives −1.5, "3x" counts as text and gives 0, "0,25" reads with a comma
  // decimal point as 0.25, and "1e3" gives 1000.
  EXPECT_EQ(rowsOf(numbers), (Rows{{"-1.5"}, {"3x"}, {"0,25"}, {"1e3"}}));

  CCSVTable empty;
  empty.sortByColumn(0, true);
  EXPECT_EQ(empty.count(), 0);
}

TEST_F(CSVTableTest, WritesQuotedWhereNeeded)
{
  CCSVTable table;
  addRow(table, {"a", "b;c", "\"hi\""});
  addRow(table, {"1,5", "# x", ""});
  addRow(table, {"two\nlines", "cr\r"});
  addRow(table, {});
  CString wide;
  wide.appendUnit(0x20AC);
  table.addNew()->add(wide);
  zantest::RecordingOutput out;
  table.write(out);
  const std::vector<uint8_t> bytes = out.bytes();
  // Cells are joined by ";" and rows end in CR LF. A cell containing ";", ",", a quote, "#", LF or
  // CR is quoted, with inner quotes doubled. An empty cell is written bare, an empty row is just
  // CR LF, and the wide cell 0x20AC is written as its UTF-8 bytes.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "a;\"b;c\";\"\"\"hi\"\"\"\r\n"
            "\"1,5\";\"# x\";\r\n"
            "\"two\nlines\";\"cr\r\"\r\n"
            "\r\n"
            "\xE2\x82\xAC\r\n");
}

TEST_F(CSVTableTest, WrittenTableReadsBack)
{
  CCSVTable table;
  addRow(table, {"20", "say \"hi\"; now", "#tag"});
  addRow(table, {"", "a,b", "plain"});
  addRow(table, {"two\nlines", "\"quoted\"\n# not a comment\n\n;,", "x"});
  addRow(table, {"last"});
  zantest::RecordingOutput out;
  table.write(out);
  const std::vector<uint8_t> bytes = out.bytes();
  CCSVTable back;
  ASSERT_EQ(back.readFromFile(make(std::string(bytes.begin(), bytes.end()))), nullptr);
  // Quotes, separators, "#" and line breaks inside cells must all survive writing and reading back
  // unchanged.
  EXPECT_EQ(rowsOf(back), rowsOf(table));
}

TEST_F(CSVTableTest, WriteFailureIsPrintedAndTheOtherRowsFollow)
{
  CCSVTable table;
  addRow(table, {"1"});
  addRow(table, {"2"});
  addRow(table, {"3"});
  zantest::RecordingOutput out;
  // From the second piece on, every write fails. The two printed failures and the single recorded
  // piece show that write goes on to the later rows instead of stopping at the first failure.
  out.failAt = 1;
  ConsoleCapture console;
  table.write(out);
  EXPECT_EQ(console.count("Target full."), 2);
  ASSERT_EQ(out.pieces.size(), 1u);
}

} // namespace
