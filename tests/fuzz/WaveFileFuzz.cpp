// Outside bytes as an audio file through a positioned memory stream: the
// open either fails with a report or leaves a consistent reader, the chunk
// walk never goes back, and reading, skipping and positioning stay inside
// the data.

#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/other/WaveTestUtil.h"

#include <cstdint>
#include <vector>

using zanfuzz::check;
using zanfuzz::ok;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 1 << 20)
    return 0;
  zantest::WatchedReader reader(zantest::Bytes(data, data + size));
  zan::CWaveFile file;
  const bool opened = ok(file.openFile(&reader));
  check(!reader.exhausted);
  check(zantest::backwardWalkSeeks(reader, opened) == 0);
  if (!opened)
    return 0;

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
  return 0;
}
