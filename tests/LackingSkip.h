#pragma once
// A case that cannot run for a right or a device this machine lacks (root,
// SCHED_FIFO, a seccomp policy, a mount namespace, a file system with ACLs,
// a processor feature, a second processor) ends with
//
//   ZAN_SKIP_LACKING("SCHED_FIFO") << "refused: " << std::strerror(error);
//
// naming what it lacks, then why; it returns from the case as GTEST_SKIP
// does. The test programs' main (tests/TestMain.cpp) then exits 77 where no
// case failed, which ctest shows as "Skipped": zan_add_test's NEEDS gives
// such cases a ctest test of their own, which carries SKIP_RETURN_CODE 77,
// so the skip never stands for the program's other cases. A skip by design
// (a build without the sanitizer a case needs, an opt-in large file) stays a
// plain GTEST_SKIP, which counts as passed.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace zantest {

// How a skip's message starts when the case lacked a right or a device.
inline constexpr char kLackingMark[] = "[lacking ";

inline bool isLackingSkip(const std::string& message)
{
  return message.rfind(kLackingMark, 0) == 0;
}

// What a case lacks, from (lacking, name) pairs: "ACLs and root"; empty
// where it lacks nothing.
inline std::string lackingNames(std::initializer_list<std::pair<bool, const char*>> needs)
{
  std::string names;
  for (const auto& [lacking, name] : needs)
    if (lacking)
      names += (names.empty() ? "" : " and ") + std::string(name);
  return names;
}

} // namespace zantest

#define ZAN_SKIP_LACKING(what) GTEST_SKIP() << ::zantest::kLackingMark << (what) << "] "
