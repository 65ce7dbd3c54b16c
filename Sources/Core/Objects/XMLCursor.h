#pragma once
// A read position in definition data with the end it may not pass: every
// count, index and length of a node record is checked against it.

#include <cstdint>

namespace zan {

struct CXMLCursor
{
  // Deeper node nesting is refused: each level is a frame of the reader.
  static constexpr int32_t kMaxDepth = 256;

  const uint8_t* at = nullptr;
  const uint8_t* end = nullptr;
  int32_t depth = 0;

  CXMLCursor() = default;
  CXMLCursor(const uint8_t* start, const uint8_t* stop) : at(start), end(stop) {}

  uint64_t left() const { return uint64_t(end - at); }

  bool skip(uint64_t n)
  {
    if (left() < n)
      return false;
    at += n;
    return true;
  }
  bool readU8(uint32_t& v)
  {
    if (left() < 1)
      return false;
    v = at[0];
    at += 1;
    return true;
  }
  bool readU16(uint32_t& v)
  {
    if (left() < 2)
      return false;
    v = uint32_t(at[0]) | uint32_t(at[1]) << 8;
    at += 2;
    return true;
  }
  bool readU32(uint32_t& v)
  {
    if (left() < 4)
      return false;
    v = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    at += 4;
    return true;
  }
};

} // namespace zan
