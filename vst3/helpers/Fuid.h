#pragma once
// Identifiers as values: comparing the 16 bytes of interface and class ids,
// and a class id a host can keep, compare and print.

#include "vst3/Base.h"

#include <cstring>

namespace Steinberg {

inline bool iidEqual(const void* a, const void* b)
{
  return std::memcmp(a, b, sizeof(TUID)) == 0;
}

// Any thread; a plain value.
class FUID
{
public:
  FUID() : mBytes{} {}
  explicit FUID(const TUID bytes) { std::memcpy(mBytes, bytes, sizeof mBytes); }

  bool operator==(const FUID& other) const { return iidEqual(mBytes, other.mBytes); }
  bool operator!=(const FUID& other) const { return !(*this == other); }

  const char* data() const { return mBytes; }
  void toTUID(TUID out) const { std::memcpy(out, mBytes, sizeof mBytes); }
  // 32 upper-case hexadecimal digits, the bytes in order, and a zero.
  void toString(char (&out)[33]) const;

private:
  TUID mBytes;
};
static_assert(sizeof(FUID) == 16, "an id and nothing else");

} // namespace Steinberg
