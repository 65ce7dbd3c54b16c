// The main of every test program, in place of GoogleTest's. Its exit status
// tells ctest whether a case lacked a right or a device
// (tests/LackingSkip.h):
//   0   every case that ran passed, and none lacked anything (a skip by
//       design counts as passed);
//   77  none failed, and at least one skipped with ZAN_SKIP_LACKING;
//   1   a case failed, or a NEEDS test (ZAN_TEST_NEEDS set) ran no case: a
//       filter that matches nothing would pass unseen.

#include "tests/LackingSkip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class LackingSkips : public ::testing::EmptyTestEventListener
{
public:
  const std::vector<std::string>& cases() const { return mCases; }

private:
  // Named here: GoogleTest reports a part holding the lock that
  // current_test_info() takes.
  void OnTestStart(const ::testing::TestInfo& test) override
  {
    mRunning = std::string(test.test_suite_name()) + "." + test.name();
  }

  void OnTestEnd(const ::testing::TestInfo&) override { mRunning = kOutsideCases; }

  void OnTestPartResult(const ::testing::TestPartResult& part) override
  {
    if (part.skipped() && zantest::isLackingSkip(part.message()))
      mCases.push_back(mRunning + ": " + part.message());
  }

  static constexpr const char* kOutsideCases = "(set-up or tear-down)";
  std::string mRunning = kOutsideCases;
  std::vector<std::string> mCases;
};

} // namespace

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  auto* lacking = new LackingSkips; // the listener list owns it
  unit.listeners().Append(lacking);
  if (RUN_ALL_TESTS() != 0)
    return 1;
  const char* needs = std::getenv("ZAN_TEST_NEEDS");
  if (needs && unit.test_to_run_count() == 0 && !GTEST_FLAG_GET(list_tests)) {
    std::printf("No case matches the filter of the cases that need %s.\n", needs);
    return 1;
  }
  if (lacking->cases().empty())
    return 0;
  std::printf("Exit status 77 (skipped): %zu case(s) lacked a right or a device, none failed:\n",
              lacking->cases().size());
  for (const std::string& line : lacking->cases())
    std::printf("  %s\n", line.c_str());
  if (!needs)
    std::printf("Such cases belong in their program's NEEDS (zan_add_test), a ctest test of their own.\n");
  return 77;
}
