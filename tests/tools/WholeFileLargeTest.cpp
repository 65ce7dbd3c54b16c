// The tools' whole-file writer with a file of 2 GiB and more: the writer
// takes a count below 2 GiB at a time.

#include "tests/LackingSkip.h"
#include "tests/core/TempFolder.h"
#include "tools/common/UserFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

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
  // Bytes of their own at the start, on both sides of each GiB the writer
  // takes at a time, and at the end: a piece written at the wrong place
  // reads back otherwise.
  constexpr size_t kGiB = size_t(1) << 30;
  const std::pair<size_t, uint8_t> marks[] = {{0, 0x01},        {kGiB - 1, 0x02},     {kGiB, 0x03},
                                              {kGiB + 1, 0x04}, {2 * kGiB - 1, 0x05}, {2 * kGiB, 0x06},
                                              {size - 1, 0x07}};
  std::vector<uint8_t> bytes(size, 0x5A);
  for (const auto& [at, value] : marks)
    bytes[at] = value;
  const std::string path = folder.path() + "/big.state";
  EXPECT_EQ(zan::replaceWholeFile(path, bytes, zan::EStar::kFileName), "");
  bytes = std::vector<uint8_t>();
  struct stat written{};
  ASSERT_EQ(::stat(path.c_str(), &written), 0);
  EXPECT_EQ(uint64_t(written.st_size), uint64_t(size));
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  for (const auto& [at, value] : marks) {
    uint8_t read = 0;
    EXPECT_EQ(::pread(file, &read, 1, off_t(at)), 1) << at;
    EXPECT_EQ(read, value) << "byte " << at;
  }
  ::close(file);
}

} // namespace
