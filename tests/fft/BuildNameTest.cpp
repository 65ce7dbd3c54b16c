#include "fft/BuildName.h"

#include <gtest/gtest.h>

#include <string>

TEST(FftBuilds, EveryBuildLinksUnderItsOwnSuffix)
{
  EXPECT_EQ(std::string(zan::fftBuildNameSse3()), "Sse3");
  EXPECT_EQ(std::string(zan::fftBuildNameSsse3()), "Ssse3");
  EXPECT_EQ(std::string(zan::fftBuildNameSse41()), "Sse41");
  EXPECT_EQ(std::string(zan::fftBuildNameAvx()), "Avx");
}
