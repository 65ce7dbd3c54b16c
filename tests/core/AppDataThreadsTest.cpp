// Deferred writes of the application data stores while the store's writer
// thread and a second writer store files: no value goes back, and the file
// ends with the last one.

#include "tests/core/AppDataTestUtil.h"

#include <string>
#include <thread>

using zan::CByteBuffer;
using zan::gAppDataLocal;
using zan::kAppDataRawId;
using zantest::bytes;
using zantest::str;

namespace {

class AppDataThreadsTest : public ::testing::Test, public zantest::AppDataWorld
{
};

TEST_F(AppDataThreadsTest, DeferredWritesRaceTheWriterAndASynchronousWriter)
{
  constexpr int kWrites = 400;
  std::thread other([] {
    for (int i = 0; i < 40; ++i)
      gAppDataLocal->writeData("ccmap", bytes("map-" + std::to_string(i)), nullptr, kAppDataRawId);
  });
  for (int i = 0; i < kWrites; ++i) {
    const std::string value = "v" + std::to_string(i);
    gAppDataLocal->writeDataLater("palette", bytes(value), nullptr, kAppDataRawId);
    CByteBuffer read;
    gAppDataLocal->readData("palette", read, kAppDataRawId, i % 3 == 0);
    ASSERT_EQ(str(read), value);
    if (i % 50 == 0)
      gAppDataLocal->flushPendingWrites();
    usleep(500);
  }
  other.join();
  // Until the writer thread itself has stored a value (nothing else flushes
  // now), the main thread goes on writing and reloading beside it.
  bool writerStored = false;
  for (int i = 0; i < 5000 && !writerStored; ++i) {
    writerStored = zantest::fileItem(localFolder() / "palette", kAppDataRawId).rfind("w", 0) == 0;
    const std::string value = "w" + std::to_string(i);
    gAppDataLocal->writeDataLater("palette", bytes(value), nullptr, kAppDataRawId);
    CByteBuffer read;
    gAppDataLocal->readData("palette", read, kAppDataRawId, true);
    ASSERT_EQ(str(read), value);
    usleep(1000);
  }
  EXPECT_TRUE(writerStored);
  gAppDataLocal->flushPendingWrites();
  const std::string last = str([] {
    CByteBuffer read;
    gAppDataLocal->readData("palette", read, kAppDataRawId, false);
    return read;
  }());
  EXPECT_EQ(zantest::fileItem(localFolder() / "palette", kAppDataRawId), last);
  EXPECT_EQ(zantest::fileItem(localFolder() / "ccmap", kAppDataRawId), "map-39");
}

} // namespace
