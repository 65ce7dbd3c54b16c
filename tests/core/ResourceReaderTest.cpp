// Resources embedded by the build step (zan_embed_resources in this folder's
// CMakeLists) and the reader that opens them by name.

#include "Sources/Core/Streams/FileReader.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "tests/core/StreamTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace zan {
// The table the embedding step produces. Its rows run until one whose blob is null, as the first
// test walks it.
extern const CResourceRow gTestResources[];
}

using zan::CResourceReader;
using zan::CString;
using zantest::takeLines;

namespace {

using Bytes = std::vector<uint8_t>;

// The whole file read as bytes, with no newline translation. A file that cannot be opened gives an
// empty vector.
Bytes fileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder of source files that the embedded rows are compared against.
const std::string kResources = ZAN_TEST_RESOURCE_DIR;

class ResourceReaderTest : public ::testing::Test
{
protected:
  // Registered once for the suite, so every test can open the table's names.
  static void SetUpTestSuite() { zan::registerResourceTable(zan::gTestResources); }

  // Reads everything in one readAvailable with room for one byte more than getSize reports, so a
  // reader that gives too many bytes shows up as a longer vector. count comes back as the number
  // read; for a 33-byte resource the buffer is 34 long and is cut back to 33.
  static Bytes readAll(CResourceReader& reader)
  {
    uint64_t size = 0;
    EXPECT_EQ(reader.getSize(size), nullptr);
    Bytes bytes(size_t(size) + 1);
    int32_t count = int32_t(bytes.size());
    EXPECT_EQ(reader.readAvailable(bytes.data(), count), nullptr);
    bytes.resize(size_t(count));
    return bytes;
  }
};

// Each blob is a 4-byte native-order size followed by that many bytes. Row 2 is named as a font
// but holds binary.bin.
TEST_F(ResourceReaderTest, TableRowsAreSizePlusBytesEndingInANullRow)
{
  const zan::CResourceRow* row = zan::gTestResources;
  std::vector<std::string> names;
  for (; row->blob; ++row)
    names.push_back(row->name);
  EXPECT_STREQ(row->name, "");
  EXPECT_EQ(names, (std::vector<std::string>{"greeting.txt", "SharedData.xml", "../../../Gfx/Fonts/base.fnt",
                                             "odd \"name\"\\?", "dup", "dup"}));

  const Bytes binary = fileBytes(kResources + "/binary.bin");
  const uint8_t* blob = zan::gTestResources[2].blob;
  uint32_t size = 0;
  std::memcpy(&size, blob, 4);
  ASSERT_EQ(size, binary.size());
  EXPECT_EQ(Bytes(blob + 4, blob + 4 + size), binary);
}

// The SharedData.xml row holds greeting.txt's bytes. It is served by a static memory reader that
// points into the table, and getData answers null once readAll has consumed it.
TEST_F(ResourceReaderTest, EmbeddedNameReadsInPlace)
{
  CResourceReader reader;
  ASSERT_EQ(reader.open(CString("SharedData.xml")), nullptr);
  EXPECT_NE(dynamic_cast<zan::CMemoryReaderStatic*>(reader.heldStream()), nullptr);
  // The bytes are read where the table holds them.
  EXPECT_EQ(reader.getData(), zan::gTestResources[1].blob + 4);
  EXPECT_EQ(readAll(reader), fileBytes(kResources + "/greeting.txt"));
  EXPECT_EQ(reader.getData(), nullptr);

  // Names with parent steps, quotes, a backslash and a question mark open as written, with no path
  // handling.
  ASSERT_EQ(reader.open(CString("../../../Gfx/Fonts/base.fnt")), nullptr);
  EXPECT_EQ(readAll(reader), fileBytes(kResources + "/binary.bin"));
  ASSERT_EQ(reader.open(CString("odd \"name\"\\?")), nullptr);
  EXPECT_EQ(readAll(reader), fileBytes(kResources + "/binary.bin"));
}

// Two rows are named "dup", and the later, empty one is what opens: size 0, no data, and a read of
// one byte succeeds with count 0.
TEST_F(ResourceReaderTest, LaterRowOfTheSameNameWins)
{
  CResourceReader reader;
  ASSERT_EQ(reader.open(CString("dup")), nullptr);
  uint64_t size = 1;
  ASSERT_EQ(reader.getSize(size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(reader.getData(), nullptr);
  uint8_t byte = 0;
  int32_t count = 1;
  ASSERT_EQ(reader.readAvailable(&byte, count), nullptr);
  EXPECT_EQ(count, 0);
}

// The name differs from SharedData.xml only in case, so no row matches and the reader opens a file
// of that name from the working directory. The test works in a fresh temporary folder and changes
// back afterwards.
TEST_F(ResourceReaderTest, OtherCaseFallsBackToAFile)
{
  char dir[] = "/tmp/zan_resources_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  {
    std::ofstream("shareddata.xml") << "from the file";
    CResourceReader reader;
    ASSERT_EQ(reader.open(CString("shareddata.xml")), nullptr);
    EXPECT_NE(dynamic_cast<zan::CFileReader*>(reader.heldStream()), nullptr);
    EXPECT_EQ(reader.getData(), nullptr);
    const Bytes bytes = readAll(reader);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "from the file");
  }
  std::remove("shareddata.xml");
  ASSERT_EQ(chdir(previous), 0);
  rmdir(dir);
}

// The error is the file reader's: the backslash shows as a slash, error 2 is a missing file, and
// one line follows for each source the error passed through.
TEST_F(ResourceReaderTest, MissingNameReportsTheFileReader)
{
  CResourceReader reader;
  const std::vector<std::string> lines = takeLines(reader.open(CString("no\\such-resource.bin")));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Unable to open file 'no/such-resource.bin' for reading (error 2).");
  EXPECT_NE(lines[1].find("Sources/Core/Streams/FileReader.cpp( "), std::string::npos);
  EXPECT_NE(lines[2].find("Sources/Core/Streams/ResourceReader.cpp( "), std::string::npos);

  // The closed file reader stays held; its operations fail as a file's do.
  uint8_t byte = 0;
  // The held reader never opened a file, so a read fails with error 9, a bad descriptor.
  const std::vector<std::string> readLines = takeLines(reader.read(&byte, 1));
  ASSERT_EQ(readLines.size(), 3u);
  EXPECT_EQ(readLines[0], "Error reading from file 'no/such-resource.bin', required 1 bytes (error 9).");
  EXPECT_NE(readLines[2].find("Sources/Core/Streams/ResourceReader.cpp( "), std::string::npos);
}

// A failed open, with its error destroyed, does not block later opens. Each open drops the stream
// held before it.
TEST_F(ResourceReaderTest, ReopeningReplacesTheHeldStream)
{
  CResourceReader again;
  zan::CError::destroy(again.open(CString("missing.bin")));
  ASSERT_EQ(again.open(CString("greeting.txt")), nullptr);
  EXPECT_EQ(readAll(again), fileBytes(kResources + "/greeting.txt"));
  ASSERT_EQ(again.open(CString("SharedData.xml")), nullptr);
  uint8_t past[64];
  const std::vector<std::string> lines = takeLines(again.read(past, 64));
  ASSERT_EQ(lines.size(), 3u);
  // Asking for 64 of SharedData.xml's 33 bytes is an error, not a short read.
  EXPECT_EQ(lines[0], "Premature end of memory resource while reading (pos 0, count 64, size 33).");
  EXPECT_NE(lines[2].find("Sources/Core/Streams/ResourceReader.cpp( "), std::string::npos);
}

// Before any open there is no stream: getData is null and getSize reports the misuse.
TEST_F(ResourceReaderTest, UnopenedReaderRefuses)
{
  CResourceReader reader;
  EXPECT_EQ(reader.getData(), nullptr);
  uint64_t size = 0;
  EXPECT_EQ(zantest::takeMessage(reader.getSize(size)), "Resource reader used before open.");
}

} // namespace
