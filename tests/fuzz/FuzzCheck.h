#pragma once
// Checks of the fuzz targets: a broken property aborts, so libFuzzer keeps
// the input.

#include "Sources/Core/Runtime/Error.h"

#include <cstdlib>

namespace zanfuzz {

inline void check(bool condition)
{
  if (!condition)
    std::abort();
}

// True on success; a report is consumed.
inline bool ok(zan::CError* report)
{
  zan::CError::destroy(report);
  return report == nullptr;
}

} // namespace zanfuzz
