#pragma once
// The product started once per test suite (the module's start-up list, its
// data embedded as gResourceTable), its settings in a temporary folder, and
// helpers for hosts that render through it.

#include "Sources/Audio/Graph/FFTSetup.h"
#include "Sources/Core/Runtime/Error.h"
#include "tests/core/ObjectTestUtil.h"
#include "tools/graphhost/GraphHost.h"
#include "tools/graphhost/ProductRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zantest {

class ProductWorld : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    char pattern[] = "/tmp/zan_product_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    settingsFolder() = pattern;
    setenv("XDG_CONFIG_HOME", pattern, 1);
    // Setups that earlier tests of the program built on first use were made
    // for the FFT build in effect then; start-up may select another.
    zan::teardownFFTSetupCache();
    runtime() = std::make_unique<zan::CProductRuntime>();
    ASSERT_TRUE(runtime()->started());
  }

  static void TearDownTestSuite()
  {
    runtime().reset();
    std::error_code ignored;
    std::filesystem::remove_all(settingsFolder(), ignored);
  }

  // A host of the product's instance (or the audio object at audioPath).
  static std::unique_ptr<zan::CGraphHost> makeHost(double rate = 44100.0, int32_t program = 0,
                                                   const char* audioPath = "shared::audio")
  {
    auto host = std::make_unique<zan::CGraphHost>();
    zan::CGraphHost::COptions options;
    options.audioPath = audioPath;
    options.sampleRate = rate;
    options.program = program;
    const std::string report = firstLine(host->init(options));
    EXPECT_EQ(report, "") << audioPath << " at " << rate;
    return report.empty() ? std::move(host) : nullptr;
  }

  static std::unique_ptr<zan::CProductRuntime>& runtime()
  {
    static std::unique_ptr<zan::CProductRuntime> r;
    return r;
  }
  static std::string& settingsFolder()
  {
    static std::string folder;
    return folder;
  }
};

// Two channels of samples.
using Stereo = std::vector<std::vector<double>>;

inline Stereo silence(size_t frames)
{
  return Stereo(2, std::vector<double>(frames, 0.0));
}

// The whole of input through host in host blocks of `block` frames.
inline Stereo render(zan::CGraphHost& host, const Stereo& input, size_t block)
{
  Stereo out = silence(input[0].size());
  for (size_t at = 0; at < input[0].size(); at += block) {
    const size_t n = std::min(block, input[0].size() - at);
    const double* in[2] = {input[0].data() + at, input[1].data() + at};
    double* o[2] = {out[0].data() + at, out[1].data() + at};
    host.process(in, o, uint32_t(n));
  }
  return out;
}

} // namespace zantest
