// The data-set base around a small subclass whose form is a version word and
// a SQZR block, as the image sets' is.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/DataSet.h"
#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/Core/Runtime/String.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using zan::CByteBuffer;
using zan::CError;
using zan::CString;
using zantest::bufferOf;
using zantest::bytesOf;
using zantest::takeLines;
using zantest::takeMessage;

namespace {

using Bytes = std::vector<uint8_t>;

// A minimal data set whose form is a 32-bit version of 1 and then the compressed payload;
// failAfterVersion makes write fail once the version is written, so tests can check that a partial
// write is thrown away.
class CPayloadSet : public zan::CDataSet
{
public:
  Bytes payload;
  bool failAfterVersion = false;

  uint32_t getTypeTag() const override { return 0x74736574; } // "test"

  CError* read(zan::CInputStream* stream) override
  {
    uint32_t version = 0;
    if (CError* e = stream->readValue(version))
      return ZAN_ERROR_PASS(e, zan::gEmptyString);
    // Any version other than 1 is refused, with the number in the message.
    if (version != 1)
      return ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_read_Version Unknown version %1.",
                           CString::fromInt64(version));
    CByteBuffer data;
    if (CError* e = stream->readCompressedDataSQZR(data, 0))
      return ZAN_ERROR_PASS(e, zan::gEmptyString);
    payload = bytesOf(data);
    return nullptr;
  }

  CError* write(zan::COutputStream* stream) override
  {
    if (CError* e = stream->writeValue(uint32_t(1)))
      return ZAN_ERROR_PASS(e, zan::gEmptyString);
    if (failAfterVersion)
      return ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_write_Halfway Stopped halfway.");
    if (CError* e = stream->writeCompressedDataSQZR(bufferOf(payload), 0))
      return ZAN_ERROR_PASS(e, zan::gEmptyString);
    return nullptr;
  }
};

// Reads a whole file as bytes; a missing file gives an empty vector.
Bytes fileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Lists a folder's entries without "." and ".."; tests use it to spot temporary files left behind.
std::vector<std::string> folderEntries(const std::string& folder)
{
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
        names.push_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

class DataSetFiles : public ::testing::Test
{
protected:
  void SetUp() override
  {
    folder = temp.path();
    ASSERT_FALSE(folder.empty());
  }

  zantest::TempFolder temp;
  std::string folder;
};

// 5000 bytes in which each 251-byte stretch starts with 100 'q' bytes followed by values of i %
// 13, so the compressed form differs clearly from the raw bytes.
CPayloadSet sample()
{
  CPayloadSet set;
  for (int i = 0; i < 5000; ++i)
    set.payload.push_back(uint8_t(i % 251 < 100 ? 'q' : i % 13));
  return set;
}

TEST(DataSet, BufferRoundTrip)
{
  CPayloadSet set = sample();
  CByteBuffer buffer = bufferOf({1, 2, 3});
  ASSERT_EQ(set.saveToBuffer(buffer), nullptr);
  ASSERT_GE(buffer.size(), 4u + 16u);
  // Saving replaces the buffer's old 3 bytes; version 1 comes first as four little-endian bytes.
  EXPECT_EQ(Bytes(buffer.data(), buffer.data() + 4), Bytes({1, 0, 0, 0})) << "the version, never the tag";
  CPayloadSet back;
  ASSERT_EQ(back.loadFromMemory(buffer), nullptr);
  EXPECT_EQ(back.payload, set.payload);

  set.failAfterVersion = true;
  CByteBuffer untouched = bufferOf({1, 2, 3});
  // A failed save leaves the target buffer's 3 bytes as they were.
  EXPECT_EQ(takeMessage(set.saveToBuffer(untouched)), "Stopped halfway.");
  EXPECT_EQ(bytesOf(untouched), Bytes({1, 2, 3}));
}

TEST_F(DataSetFiles, SaveReplacesTheFileWhole)
{
  CPayloadSet set = sample();
  CByteBuffer expected;
  ASSERT_EQ(set.saveToBuffer(expected), nullptr);
  const std::string path = folder + "/set.bin";
  writeFile(path, Bytes(100000, 0x77)); // longer than the new form
  // The file ends exactly where the new form does, so none of the 100000 old bytes remain.
  ASSERT_EQ(set.save(CString(path.c_str())), nullptr);
  EXPECT_EQ(fileBytes(path), bytesOf(expected));
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"set.bin"}) << "no temporary file left";
  CPayloadSet back;
  ASSERT_EQ(back.load(CString(path.c_str())), nullptr);
  EXPECT_EQ(back.payload, set.payload);
}

// A data set saved again keeps the file's mode: a private file stays
// private, through a link too, and the link stays.
TEST_F(DataSetFiles, SaveKeepsTheModeOfTheFileItReplaces)
{
  struct stat status{};
  // Two different modes show the file keeps its own mode, whichever it had.
  for (mode_t mode : {mode_t(0600), mode_t(0640)}) {
    SCOPED_TRACE(mode);
    const std::string path = folder + "/set-" + std::to_string(mode) + ".bin";
    writeFile(path, Bytes{1});
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    const std::string link = path + ".link";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    // Saving by the link's name must rewrite the file it points to and leave the link in place.
    for (const std::string& named : {path, link}) {
      ASSERT_EQ(sample().save(CString(named.c_str())), nullptr);
      ASSERT_EQ(::stat(path.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, mode) << named;
      EXPECT_NE(fileBytes(path), Bytes{1}) << named;
    }
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
  }
}

TEST_F(DataSetFiles, FailedSaveKeepsTheEarlierFile)
{
  const std::string path = folder + "/set.bin";
  const Bytes earlier = {9, 8, 7, 6};
  writeFile(path, earlier);
  CPayloadSet set = sample();
  set.failAfterVersion = true;
  // The cause comes first in the report, followed by at least one more line.
  const std::vector<std::string> lines = takeLines(set.save(CString(path.c_str())));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Stopped halfway.");
  EXPECT_EQ(fileBytes(path), earlier);
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"set.bin"});

  // A missing folder makes the save fail when the file is opened, and the message gives the
  // system's error number.
  const std::string missingFolder = folder + "/none/set.bin";
  const std::string message = takeMessage(sample().save(CString(missingFolder.c_str())));
  EXPECT_NE(message.find("for rewriting (error 2)"), std::string::npos) << message;
}

// The blob size, 31, counts the bytes after it: 4 for the version, 16 for the header and 11 after
// the header.
const uint8_t kEmbedded[] = {
    31, 0, 0, 0,                                                  // blob size
    1, 0, 0, 0,                                                   // version
    0, 0, 0, 0, 3, 0, 0, 0, 11, 0, 0, 0, 0x0F, 0x00, 0x4C, 0x00,  // SQZR header, ID 0
    0x35, 0x03, 'x', 'y', 'z', 0, 0, 0, 0, 0, 0,
};

TEST(DataSet, LoadsEmbeddedBeforeFiles)
{
  // The table ends at a row of nulls; the name must match exactly, including case.
  static const zan::CResourceRow table[] = {{kEmbedded, "../../../Gfx/Fonts/test.fnt"}, {nullptr, nullptr}};
  zan::registerResourceTable(table);
  CPayloadSet set;
  ASSERT_EQ(takeMessage(set.load("../../../Gfx/Fonts/test.fnt")), "");
  EXPECT_EQ(set.payload, Bytes({'x', 'y', 'z'}));
  EXPECT_FALSE(takeMessage(set.load("../../../Gfx/Fonts/TEST.fnt")).empty()) << "other case: a file, missing";
}

} // namespace
