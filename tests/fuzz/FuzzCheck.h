#pragma once
// Checks of the fuzz targets: a broken property names its place and aborts,
// so libFuzzer keeps the input.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/MemoryReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zanfuzz {

inline void check(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
  if (condition)
    return;
  std::fprintf(stderr, "check failed: %s( %d )\n", file, line);
  std::abort();
}

// True on success; a report is consumed.
inline bool ok(zan::CError* report)
{
  zan::CError::destroy(report);
  return report == nullptr;
}

inline uint64_t positionOf(zan::CMemoryReader& reader)
{
  uint64_t position = 0;
  check(ok(reader.getPosition(position)));
  return position;
}

} // namespace zanfuzz
