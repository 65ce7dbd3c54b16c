// The profiler list: ids read from its file under the file lock, new names
// numbered on, the list written back in id order; and the text writer under
// it.

#include "Sources/Core/Streams/FileReader.h"
#include "Sources/Core/Streams/ProfilerList.h"
#include "Sources/Core/Streams/TextWriter.h"
#include "tests/core/LockingChild.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using zan::CFileReader;
using zan::CProfilerList;
using zan::CString;
using zan::CTextWriter;
using zantest::takeLines;
using zantest::takeMessage;

namespace {

std::string contentOf(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ProfilerListTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_FALSE(temp.path().empty());
    path = temp.path() + "/profiler-list.txt";
  }

  zantest::TempFolder temp;
  std::string path;
};

TEST_F(ProfilerListTest, NumbersNewNamesOnAndSavesInIdOrder)
{
  for (int32_t timeout : {0, -1}) {
    temp.writeFile("profiler-list.txt", "3;alpha\n7;beta\n5;gamma");
    CProfilerList list(CString(path.c_str()));
    ASSERT_EQ(list.open(timeout), nullptr) << timeout;
    EXPECT_EQ(list.maxId(), 7) << timeout;
    EXPECT_EQ(list.count(), 3u) << timeout;
    EXPECT_EQ(list.getId("delta"), 8) << timeout;
    EXPECT_EQ(list.getId("beta"), 7) << timeout;
    EXPECT_EQ(list.getId("delta"), 8) << timeout;
    // getId writes nothing.
    EXPECT_EQ(contentOf(path), "3;alpha\n7;beta\n5;gamma") << timeout;
    ASSERT_EQ(list.save(), nullptr) << timeout;
    EXPECT_EQ(contentOf(path), "3;alpha\n5;gamma\n7;beta\n8;delta\n") << timeout;
  }
}

TEST_F(ProfilerListTest, LineForms)
{
  temp.writeFile("profiler-list.txt", "4;name;extra\n9\nx;zero\n\n  6;lead\n2; spaced \r\n;noid\n");
  CProfilerList list(CString(path.c_str()));
  ASSERT_EQ(list.open(0), nullptr);
  EXPECT_EQ(list.maxId(), 9);
  EXPECT_EQ(list.getId(" spaced "), 2);
  EXPECT_EQ(list.getId("lead"), 6);
  EXPECT_EQ(list.getId(""), 9);
  ASSERT_EQ(list.save(), nullptr);
  // "zero" and "noid" both have id 0: the id names the later one.
  EXPECT_EQ(contentOf(path), "0;noid\n2; spaced \n4;name\n6;lead\n9;\n");
}

TEST_F(ProfilerListTest, WideNamesRoundTrip)
{
  temp.writeFile("profiler-list.txt", "1;\xE2\x82\xAC");
  CProfilerList list(CString(path.c_str()));
  ASSERT_EQ(list.open(0), nullptr);
  CString euro;
  euro.appendUnit(0x20AC);
  EXPECT_EQ(list.getId(euro), 1);
  ASSERT_EQ(list.save(), nullptr);
  EXPECT_EQ(contentOf(path), "1;\xE2\x82\xAC\n");
}

TEST_F(ProfilerListTest, MissingFileIsCreatedEmpty)
{
  CProfilerList list(CString(path.c_str()));
  ASSERT_EQ(list.open(0), nullptr);
  EXPECT_EQ(list.maxId(), -1);
  EXPECT_EQ(contentOf(path), "");
  EXPECT_EQ(list.getId("first"), 0);
  ASSERT_EQ(list.save(), nullptr);
  EXPECT_EQ(contentOf(path), "0;first\n");
}

TEST_F(ProfilerListTest, SaveCutsALongerOldFile)
{
  temp.writeFile("profiler-list.txt", "1;a\n1;a\n1;a\n");
  CProfilerList list(CString(path.c_str()));
  ASSERT_EQ(list.open(0), nullptr);
  ASSERT_EQ(list.save(), nullptr);
  EXPECT_EQ(contentOf(path), "1;a\n");
}

TEST_F(ProfilerListTest, LockIsHeldFromOpenToSave)
{
  temp.writeFile("profiler-list.txt", "1;a\n");
  CProfilerList list(CString(path.c_str()));
  ASSERT_EQ(list.open(0), nullptr);
  EXPECT_FALSE(zantest::lockableElsewhere(path));
  ASSERT_EQ(list.save(), nullptr);
  EXPECT_TRUE(zantest::lockableElsewhere(path));

  // A negative timeout reads and lets go at once.
  ASSERT_EQ(list.open(-1), nullptr);
  EXPECT_TRUE(zantest::lockableElsewhere(path));
}

TEST_F(ProfilerListTest, LockHeldElsewhere)
{
  temp.writeFile("profiler-list.txt", "1;a\n");
  zantest::LockingChild child;
  ASSERT_TRUE(child.start(path, 0));

  CProfilerList list(CString(path.c_str()));
  const std::vector<std::string> lines = takeLines(list.open(0));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "File was not locked.");
  EXPECT_NE(lines[1].find("Sources/Core/Streams/ProfilerList.cpp( "), std::string::npos);
  EXPECT_EQ(list.maxId(), -1);

  EXPECT_EQ(takeMessage(list.open(100)), "Lock wait timeout after 0.100 seconds.");
  EXPECT_EQ(list.count(), 0u);

  // Holding no file, a save rewrites the list without the lock.
  ASSERT_EQ(list.save(), nullptr);
  EXPECT_EQ(contentOf(path), "");
  child.letGo();
  EXPECT_EQ(child.finish(), 0);
}

TEST_F(ProfilerListTest, SecondSaveNeedsAnOpen)
{
  CProfilerList list(CString(path.c_str()));
  ASSERT_EQ(list.open(0), nullptr);
  ASSERT_EQ(list.save(), nullptr);
  const std::vector<std::string> lines = takeLines(list.save());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Unable to inherit file - file not open.");
  int fromList = 0;
  for (const std::string& line : lines)
    fromList += line.find("Sources/Core/Streams/ProfilerList.cpp( ") != std::string::npos;
  EXPECT_EQ(fromList, 1);
}

TEST(ProfilerListPath, ListFileLivesInTheBuildTree)
{
  const std::string path = CProfilerList::defaultPath().toUTF8().chars();
  EXPECT_EQ(path.front(), '/');
  EXPECT_EQ(path.substr(path.size() - 18), "/profiler-list.txt");
  EXPECT_EQ(CProfilerList().path(), CProfilerList::defaultPath());
}

// --- text writer --------------------------------------------------------------------

TEST_F(ProfilerListTest, TextWriterWritesUtf8Lines)
{
  CTextWriter writer;
  EXPECT_EQ(takeMessage(writer.writeText("early", false)), "Output stream written before it was opened.");
  ASSERT_EQ(writer.open(CString(path.c_str())), nullptr);
  CString wide("x");
  wide.appendUnit(0x1F600);
  ASSERT_EQ(writer.writeText("a\xE9", true), nullptr);
  ASSERT_EQ(writer.writeText(wide, false), nullptr);
  ASSERT_EQ(writer.writeText("", true), nullptr);
  ASSERT_EQ(writer.close(false), nullptr);
  EXPECT_EQ(contentOf(path), "a\xC3\xA9\nx\xF0\x9F\x98\x80\n");

  // Reopening rewrites from empty; the destructor flushes what is left.
  {
    CTextWriter again;
    ASSERT_EQ(again.open(CString(path.c_str())), nullptr);
    ASSERT_EQ(again.writeText("b", true), nullptr);
  }
  EXPECT_EQ(contentOf(path), "b\n");
}

TEST_F(ProfilerListTest, TextWriterInheritsDescriptorAndLock)
{
  temp.writeFile("profiler-list.txt", "0123456789");
  CFileReader reader;
  ASSERT_EQ(reader.open(CString(path.c_str()), true), nullptr);
  bool acquired = false;
  ASSERT_EQ(reader.lock(acquired, 0, 10), nullptr);
  ASSERT_TRUE(acquired);
  char skipped[4];
  ASSERT_EQ(reader.read(skipped, 4), nullptr);

  CTextWriter writer;
  ASSERT_EQ(writer.inherit(reader), nullptr);
  EXPECT_EQ(reader.descriptor(), -1);
  ASSERT_EQ(writer.writeText("ab", false), nullptr);
  EXPECT_FALSE(zantest::lockableElsewhere(path));
  ASSERT_EQ(writer.close(true), nullptr);
  // Written from the start, cut after the text, lock released.
  EXPECT_EQ(contentOf(path), "ab");
  EXPECT_TRUE(zantest::lockableElsewhere(path));

  CFileReader readOnly;
  ASSERT_EQ(readOnly.open(CString(path.c_str()), false), nullptr);
  CTextWriter refused;
  EXPECT_EQ(takeMessage(refused.inherit(readOnly)), "Unable to inherit file '" + path + "' - file is not writable.");
}

} // namespace
