#pragma once
// Audio fixtures for the spectrum analysis: float WAV files written by the
// audio-file writer, one plane of samples per channel.

#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace analysistest {

// The file's path; 32-bit float samples at rate.
inline std::string writeWave(const zantest::TempFolder& folder, const std::string& name,
                             const std::vector<std::vector<double>>& channels, double rate = 48000.0)
{
  const std::string file = folder.path() + "/" + name;
  zan::CWaveFile writer;
  writer.setFormat(rate, int32_t(channels.size()), 32, 32, true);
  EXPECT_EQ(zantest::takeMessage(writer.createFile(zan::CString(file.c_str()))), "");
  std::vector<const double*> planes;
  for (const auto& c : channels)
    planes.push_back(c.data());
  if (!channels.empty() && !channels[0].empty()) {
    EXPECT_EQ(zantest::takeMessage(writer.writeSamples(planes.data(), int32_t(channels[0].size()))), "");
  }
  EXPECT_EQ(zantest::takeMessage(writer.finishFile()), "");
  return file;
}

} // namespace analysistest
