// Damaged audio files: every fixture cut at every byte and with every byte
// changed opens or fails with a report, never walks back over its chunks,
// and reads no frame that is not there.

#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/TempFolder.h"
#include "tests/other/WaveTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using zantest::Bytes;

struct Outcome
{
  bool opened = false;
  bool hung = false;
  int backSeeks = 0;
  bool framesBeyondData = false;
};

// Opens the file and, once open, reads it all in small steps, skips and
// repositions.
Outcome exercise(const Bytes& bytes)
{
  Outcome outcome;
  zantest::WatchedReader reader(bytes);
  zan::CWaveFile file;
  zan::CError* report = file.openFile(&reader);
  outcome.opened = report == nullptr;
  zan::CError::destroy(report);
  outcome.backSeeks = zantest::backwardWalkSeeks(reader, outcome.opened);
  if (outcome.opened) {
    outcome.framesBeyondData = file.frameCount() * int64_t(file.blockAlign()) > file.dataSize();
    std::vector<std::vector<double>> channels(size_t(file.channelCount()), std::vector<double>(7));
    std::vector<double*> out;
    for (auto& channel : channels)
      out.push_back(channel.data());
    int64_t total = 0;
    uint32_t delivered = 0;
    for (int call = 0; call < 100000; ++call) {
      zan::CError* e = file.readSamples(out.data(), 7, delivered);
      const bool failed = e != nullptr;
      zan::CError::destroy(e);
      if (failed || delivered == 0xFFFFFFFFu)
        break;
      total += delivered;
    }
    outcome.framesBeyondData = outcome.framesBeyondData || total > file.frameCount();
    uint32_t skipped = 0;
    zan::CError::destroy(file.setSamplePos(file.frameCount() / 2));
    zan::CError::destroy(file.skipSamples(3, skipped));
    zan::CError::destroy(file.readSamples(out.data(), 7, delivered));
  }
  outcome.hung = reader.exhausted;
  return outcome;
}

void expectSound(const Outcome& outcome, const std::string& what)
{
  EXPECT_FALSE(outcome.hung) << what;
  EXPECT_EQ(outcome.backSeeks, 0) << what;
  EXPECT_FALSE(outcome.framesBeyondData) << what;
}

TEST(WaveFileDamage, SeedsOpenWhole)
{
  for (const auto& seed : zantest::seedFiles()) {
    const Outcome outcome = exercise(seed.second);
    EXPECT_TRUE(outcome.opened) << seed.first;
    expectSound(outcome, seed.first);
  }
}

TEST(WaveFileDamage, EveryCut)
{
  for (const auto& seed : zantest::seedFiles())
    for (size_t size = 0; size < seed.second.size(); ++size)
      expectSound(exercise(Bytes(seed.second.begin(), seed.second.begin() + long(size))),
                  seed.first + " cut at " + std::to_string(size));
}

TEST(WaveFileDamage, EveryByteChanged)
{
  // All bits, the top bit (sizes turn huge or negative), the low bit (off
  // by one), and zero (sizes below their header).
  const struct
  {
    uint8_t mask;
    uint8_t keep;
  } changes[] = {{0xFF, 0xFF}, {0x80, 0xFF}, {0x01, 0xFF}, {0x00, 0x00}};
  for (const auto& seed : zantest::seedFiles())
    for (size_t at = 0; at < seed.second.size(); ++at)
      for (const auto& change : changes) {
        Bytes changed = seed.second;
        changed[at] = uint8_t((changed[at] & change.keep) ^ change.mask);
        expectSound(exercise(changed), seed.first + " byte " + std::to_string(at) + " changed by " +
                                           std::to_string(change.mask) + "/" + std::to_string(change.keep));
      }
}

// AIFF-C files whose sound chunk claims 64 MiB of their few bytes: the open
// answers alike whether the bytes come from memory, whose reader cannot be
// placed beyond its end, or from a file, whose reader can.
TEST(WaveFileDamage, AChunkBeyondTheEndOpensAlikeFromMemoryAndFromAFile)
{
  const std::pair<const char*, Bytes> cases[] = {
      {"the chunk's end beyond the stream's",
       {0x46, 0x4F, 0x52, 0x4D, 0x29, 0x00, 0x00, 0x40, 0x41, 0x49, 0x46, 0x43, 0x43, 0x4F, 0x4D, 0x4D, 0x00,
        0x00, 0x00, 0x17, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x18, 0x40, 0x0E, 0xAC, 0x44, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x73, 0x6F, 0x77, 0x74, 0x00, 0x00, 0x53, 0x53, 0x4E, 0x44, 0x04, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFD, 0x01, 0x02,
        0x03, 0x04, 0x05, 0x06}},
      // Its offset (0x6966) puts the first sample beyond the stream's end.
      {"the samples' start beyond the stream's end",
       {0x46, 0x4F, 0x52, 0x4D, 0x29, 0x00, 0x00, 0x40, 0x41, 0x49, 0x46, 0x43, 0x43, 0x4F, 0x4D, 0x4D, 0x00,
        0x00, 0x00, 0x17, 0x00, 0x02, 0x04, 0x00, 0x00, 0x02, 0x00, 0x18, 0x40, 0x0E, 0xAC, 0x44, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x73, 0x6F, 0x77, 0x74, 0x00, 0x00, 0x53, 0x53, 0x4E, 0x44, 0x04, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFD, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    zantest::WatchedReader reader(c.second);
    zan::CWaveFile fromMemory;
    zan::CError* memoryReport = fromMemory.openFile(&reader);
    zantest::TempFolder folder;
    const std::string path = folder.writeFile("beyond.aif", std::string(c.second.begin(), c.second.end()));
    zan::CWaveFile fromFile;
    zan::CError* fileReport = fromFile.openFile(zan::CString(path.c_str()));
    EXPECT_EQ(memoryReport == nullptr, fileReport == nullptr);
    if (memoryReport == nullptr && fileReport == nullptr) {
      EXPECT_EQ(fromMemory.frameCount(), fromFile.frameCount());
    }
    zan::CError::destroy(memoryReport);
    zan::CError::destroy(fileReport);
  }
}

} // namespace
