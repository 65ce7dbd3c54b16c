// Outside bytes as an audio file through a positioned memory stream: the
// open either fails with a report or leaves a consistent reader, the chunk
// walk never goes back, and reading, skipping and positioning stay inside
// the data. What opened is written again with its format and metadata, and
// that file opens with the same frames, markers and loops. What did not open
// is named by the tools' one line, which never runs past the line.

#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzTempFile.h"
#include "tests/other/WaveTestUtil.h"
#include "tools/common/UserFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using zanfuzz::check;
using zanfuzz::ok;

namespace {

// Texts the readers took that the writer may make too long to read again
// (a line more of coding history, an AIFF text of any length as INFO).
bool textsFitAgain(const zan::CWaveFile& file)
{
  constexpr int32_t kRoom = 65536;
  const zan::CString* texts[] = {&file.infoName(), &file.infoAuthor(), &file.infoCopyright(), &file.infoComment(),
                                 &file.infoSoftware()};
  for (const zan::CString* text : texts)
    if (text->length() >= kRoom)
      return false;
  for (const auto& item : file.infoOther())
    if (item.value.length() >= kRoom)
      return false;
  for (const zan::CWaveFile::CMarker* marker : file.markers())
    if (marker->label.length() >= kRoom)
      return false;
  return !file.broadcastInfo() || file.broadcastInfo()->codingHistory.length() < kRoom;
}

void writeAgain(const zan::CWaveFile& read)
{
  static const std::string path = zanfuzz::newTempFilePath();
  zan::CWaveFile copy;
  copy.copyFormat(read);
  copy.copyInfo(read);
  copy.copyMetadata(read);
  // A rate of 0 or beyond 32 bits is refused, and nothing is made.
  if (!ok(copy.createFile(zan::CString(path.c_str()))))
    return;
  const int32_t frames = int32_t(read.frameCount() < 64 ? read.frameCount() : 64);
  std::vector<double> zeros(64, 0.0);
  std::vector<const double*> in(size_t(read.channelCount()), zeros.data());
  check(ok(copy.writeSamples(in.data(), frames)));
  check(ok(copy.finishFile()));

  zan::CWaveFile again;
  const bool reopened = ok(again.openFile(zan::CString(path.c_str())));
  // Every file the writer makes opens, one without frames too.
  check(reopened || !textsFitAgain(read));
  if (!reopened)
    return;
  check(again.frameCount() == frames);
  check(again.markers().count() == read.markers().count());
  check((again.sampler() != nullptr) == (read.sampler() != nullptr));
  if (read.sampler()) {
    check(again.sampler()->loopCount() == read.sampler()->loopCount());
    check(again.sampler()->samplerDataSize() == read.sampler()->samplerDataSize());
  }
  check((again.broadcastInfo() != nullptr) == (read.broadcastInfo() != nullptr));
  check(again.infoName() == read.infoName() || read.infoName().isWide());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 1 << 20)
    return 0;
  zantest::WatchedReader reader(zantest::Bytes(data, data + size));
  zan::CWaveFile file;
  const bool opened = ok(file.openFile(&reader));
  check(!reader.exhausted);
  check(zantest::backwardWalkSeeks(reader, opened) == 0);
  if (!opened) {
    const std::string& path = zanfuzz::writeTempFile(data, size);
    zan::CWaveFile byPath;
    zan::CError* refusal = byPath.openFile(zan::CString(path.c_str()));
    check(refusal != nullptr);
    const std::string line = zan::audioInputFailure(path, refusal);
    check(line.find(path) != std::string::npos && line.find('\n') == std::string::npos);
    return 0;
  }

  check(file.hasFormat() && file.hasData() && file.blockAlign() >= 1);
  check(file.channelCount() >= 1 && file.channelCount() <= 256);
  check(file.frameCount() >= 0 && file.frameCount() * int64_t(file.blockAlign()) <= file.dataSize());
  const int64_t frames = file.frameCount();

  constexpr uint32_t kStep = 5;
  std::vector<std::vector<double>> channels(size_t(file.channelCount()), std::vector<double>(kStep));
  std::vector<double*> out;
  for (auto& channel : channels)
    out.push_back(channel.data());
  int64_t total = 0;
  uint32_t n = 0;
  // The last bytes steer a skip and a position between the reads.
  const uint8_t steer = size > 0 ? data[size - 1] : 0;
  for (int call = 0; call < 4096; ++call) {
    if (!ok(file.readSamples(out.data(), kStep, n)) || n == 0xFFFFFFFFu)
      break;
    check(n <= kStep);
    total += n;
    if (call == 1 && ok(file.skipSamples(steer, n)) && n != 0xFFFFFFFFu)
      total += n;
  }
  check(total <= frames);
  const int64_t target = steer % 2 != 0 ? frames : frames / 2;
  if (ok(file.setSamplePos(target))) {
    check(file.framePos() == target);
    (void)ok(file.readSamples(out.data(), kStep, n));
  }
  check(!ok(file.setSamplePos(frames + 1)));
  check(!reader.exhausted);
  writeAgain(file);
  return 0;
}
