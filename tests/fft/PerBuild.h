#pragma once
// Cases of one FFT build each, named after it ("Builds/FftMemory.Case/Avx"),
// so that a processor without a build's instruction sets skips that build's
// cases and runs the others'. Each program's NEEDS (tests/fft/CMakeLists.txt)
// gives the cases of the builds above Sse3 a ctest test of their own,
// needs_ssse3, needs_sse41 and needs_avx. A case comparing a build with lower
// ones is a case of that build; one whose rows run several builds runs the rows
// it can, then skips naming the builds it left out (FftBuildRows), and goes
// under the NEEDS of the highest of them.

#include "tests/LackingSkip.h"
#include "tests/fft/BuildRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Ends the case, as ZAN_SKIP_LACKING does, unless this processor runs the
// build (named as its functions are suffixed).
#define ZAN_SKIP_UNLESS_FFT_BUILD_RUNS(build)                                                                     \
  if (const std::string zanLacks = ::zan::test::fftBuildLacks(build); zanLacks.empty()) {                          \
  } else                                                                                                           \
    ZAN_SKIP_LACKING("a processor with " + zanLacks) << "the " << (build) << " build is compiled for it"

// Ends a case whose rows are of several builds with the skip for those it
// left out (FftBuildRows below), after the rows that ran.
#define ZAN_SKIP_FFT_ROWS_LEFT_OUT(rows)                                                                          \
  if ((rows).leftOut().empty()) {                                                                                  \
  } else                                                                                                           \
    ZAN_SKIP_LACKING("a processor with " + (rows).lacking()) << "rows of " << (rows).leftOut() << " left out"

namespace zan::test {

// A case of the build GetParam() points to, a row of a build table with the
// build's name; skipped where this processor cannot run it.
template <typename Build>
class PerFftBuild : public ::testing::TestWithParam<const Build*>
{
protected:
  const Build& build = *this->GetParam();

  void SetUp() override { ZAN_SKIP_UNLESS_FFT_BUILD_RUNS(build.name); }
};

// The rows [first, end) of a build table, one case each. A case comparing a
// build with lower ones is a case of the build alone: where it runs, so do they.
template <typename Build, size_t N>
auto eachFftBuild(const Build (&table)[N], size_t first = 0, size_t end = N)
{
  std::vector<const Build*> rows;
  for (size_t i = first; i < end && i < N; ++i)
    rows.push_back(&table[i]);
  return ::testing::ValuesIn(rows);
}

struct NamedAfterFftBuild
{
  template <typename Info>
  std::string operator()(const Info& info) const
  {
    return info.param->name;
  }
};

// Which rows of a several-build case this processor runs; those it cannot
// are remembered for ZAN_SKIP_FFT_ROWS_LEFT_OUT.
class FftBuildRows
{
public:
  bool run(const std::string& build)
  {
    const std::string lacks = fftBuildLacks(build);
    if (lacks.empty())
      return true;
    if (std::find(mBuilds.begin(), mBuilds.end(), build) == mBuilds.end()) {
      mBuilds.push_back(build);
      mLeftOut += (mLeftOut.empty() ? "" : ", ") + build;
    }
    // A higher build lacks all that a lower one does, and more.
    if (lacks.size() > mLacking.size())
      mLacking = lacks;
    return false;
  }
  const std::string& leftOut() const { return mLeftOut; }
  const std::string& lacking() const { return mLacking; }

private:
  std::vector<std::string> mBuilds;
  std::string mLeftOut, mLacking;
};

} // namespace zan::test

#define ZAN_FFT_BUILD_CASES(suite, ...)                                                                            \
  INSTANTIATE_TEST_SUITE_P(Builds, suite, ::zan::test::eachFftBuild(__VA_ARGS__), ::zan::test::NamedAfterFftBuild())
