#include "PerBuild.h"

#include "fft/BuildName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NamedBuild
{
  const char* name;
  decltype(&zan::fftBuildNameSse3) suffix;
};

const NamedBuild kNamedBuilds[] = {
  {"Sse3", zan::fftBuildNameSse3},
  {"Ssse3", zan::fftBuildNameSsse3},
  {"Sse41", zan::fftBuildNameSse41},
  {"Avx", zan::fftBuildNameAvx},
};

using FftBuilds = zan::test::PerFftBuild<NamedBuild>;

TEST_P(FftBuilds, LinksUnderItsOwnSuffix)
{
  EXPECT_EQ(std::string(build.suffix()), build.name);
}

ZAN_FFT_BUILD_CASES(FftBuilds, kNamedBuilds);

} // namespace
