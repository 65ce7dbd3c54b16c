#pragma once
// Fixed-width fields of outside formats in a stated byte order, whatever the
// host's, and four-character codes.

#include <cstdint>

namespace zan {

inline uint16_t loadU16LE(const uint8_t* p)
{
  return uint16_t(p[0] | p[1] << 8);
}
inline uint16_t loadU16BE(const uint8_t* p)
{
  return uint16_t(p[0] << 8 | p[1]);
}
inline uint32_t loadU32LE(const uint8_t* p)
{
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t loadU32BE(const uint8_t* p)
{
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// A block or chunk ID whose bytes in the file spell the code: compared as
// this number, the four bytes are compared in file order.
constexpr uint32_t makeBlockId(const char (&code)[5])
{
  return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
         uint32_t(uint8_t(code[3])) << 24;
}

} // namespace zan
