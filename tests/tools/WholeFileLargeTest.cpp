// The tools' whole-file writer with a file of 2 GiB and more: the writer
// takes a count below 2 GiB at a time.

#include "tests/LackingSkip.h"
#include "tests/core/TempFolder.h"
#include "tools/common/UserFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// A state this large was written empty, or cut, and said to be written.
TEST(WholeFileLarge, AFileOf2GiBOrMoreIsWrittenWhole)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const size_t size = (size_t(1) << 31) + 3;
  struct statvfs space{};
  ASSERT_EQ(::statvfs(folder.path().c_str(), &space), 0);
  if (uint64_t(space.f_bavail) * space.f_frsize < size + (uint64_t(1) << 30))
    ZAN_SKIP_LACKING("3 GiB of free disk") << folder.path() << " has " << uint64_t(space.f_bavail) * space.f_frsize
                                           << " bytes free";
  std::vector<uint8_t> bytes(size, 0x5A);
  bytes.back() = 0xA5;
  const std::string path = folder.path() + "/big.state";
  EXPECT_EQ(zan::replaceWholeFile(path, bytes, zan::EStar::kFileName), "");
  struct stat written{};
  ASSERT_EQ(::stat(path.c_str(), &written), 0);
  EXPECT_EQ(uint64_t(written.st_size), uint64_t(size));
}

} // namespace
