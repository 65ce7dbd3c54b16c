// Two processes writing one item: every read in either sees a whole item.

#include "tests/core/AppDataTestUtil.h"

#include "Sources/Core/Streams/FileReader.h"

#include <sys/wait.h>
#include <unistd.h>

using zan::CByteBuffer;
using zan::gAppDataLocal;
using zan::kAppDataRawId;
using zantest::bytes;
using zantest::str;

namespace {

constexpr int kChildWrites = 200;
constexpr int kMaxParentRounds = 20000;

// Payloads of several sizes, each one byte repeated, so a torn or mixed item
// shows as bytes that differ.
std::string payload(int round, char who)
{
  return std::string(size_t(100 + (round * 37) % 3000), char(who + round % 7));
}

bool isWhole(const std::string& item)
{
  return !item.empty() && item.find_first_not_of(item[0]) == std::string::npos;
}

class AppDataProcesses : public ::testing::Test, public zantest::AppDataWorld
{
};

TEST_F(AppDataProcesses, ASecondProcessWritingNeverShowsATornItem)
{
  gAppDataLocal->writeData("shared-item", bytes(payload(0, 'a')), nullptr, kAppDataRawId);
  const std::string path = (localFolder() / "shared-item").string();

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = 0; i < kChildWrites; ++i)
      gAppDataLocal->writeData("shared-item", bytes(payload(i, 'k')), nullptr, kAppDataRawId);
    _exit(0);
  }

  int bad = 0;
  int rounds = 0;
  bool childDone = false;
  int status = 0;
  for (; rounds < kMaxParentRounds && !childDone; ++rounds) {
    CByteBuffer data;
    gAppDataLocal->readData("shared-item", data, kAppDataRawId, true);
    if (!isWhole(str(data)))
      ++bad;
    // The file itself, not the cache the store falls back on.
    zan::CFileReader file;
    zan::CError* e = file.open(path.c_str(), false);
    if (!e)
      e = file.readCompressedData(data, kAppDataRawId);
    if (e || !isWhole(str(data)))
      ++bad;
    zan::CError::destroy(e);
    if (rounds % 16 == 0)
      gAppDataLocal->writeData("shared-item", bytes(payload(rounds, 'p')), nullptr, kAppDataRawId);
    childDone = waitpid(child, &status, WNOHANG) == child;
  }
  if (!childDone) {
    ASSERT_EQ(waitpid(child, &status, 0), child);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(bad, 0) << "in " << rounds << " rounds";
  EXPECT_GT(rounds, 1);
}

} // namespace
