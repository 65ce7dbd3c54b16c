#pragma once
// The run-length block every drawn layer holds (glyphs included):
//
//   u16 row count (drawing takes the height from the layer, not from here)
//   u32 row offset per row r at 2 + 4r: where row r's runs start, counted
//       from the block's start; 0 = the row is wholly transparent
//   the rows' runs, each row's lengths adding up to the width exactly
//
// A run is a header and a payload. Header byte b0 with bit 2 set starts a
// two-byte header h = b0 + 256 b1, else h = b0; kind = h & 3, length h >> 3.
// Payload by kind, for pixels of P bytes whose opaque form has Q bytes
// (Q = 0, 1, 4 for P = 1, 2, 4):
//
//   0 transparent                 nothing
//   1 pixels with their own alpha n x P bytes
//   2 opaque pixels               n x Q bytes
//   3 one opaque pixel n times    Q bytes
//
// P = 1 pixels are a coverage byte; P = 2 a shade index and an alpha byte;
// P = 4 red, green, blue and alpha (opaque forms: shade; red, green, blue
// and 255).

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/ByteOrder.h"

#include <cstdint>

namespace zan::runlength {

enum Kind : uint32_t { kTransparent = 0, kAlpha = 1, kOpaque = 2, kRepeat = 3 };

constexpr uint32_t kTwoByteFlag = 4;
constexpr uint32_t kMaxShortLength = 31;
constexpr uint32_t kMaxLength = 8191;

inline int64_t headerBytes(int32_t height)
{
  return 2 + 4 * int64_t(height);
}

inline int32_t opaqueBytes(int32_t bytesPerPixel)
{
  return bytesPerPixel == 1 ? 0 : (bytesPerPixel == 2 ? 1 : 4);
}

// Read as a signed value, as the blitter does: a damaged offset cannot pass
// the check by wrapping.
inline int32_t rowOffset(const uint8_t* block, int32_t row)
{
  return int32_t(loadU32LE(block + 2 + 4 * int64_t(row)));
}

// The header at p; p moves past it.
inline uint32_t readHeader(const uint8_t*& p)
{
  uint32_t h = *p++;
  if (h & kTwoByteFlag)
    h |= uint32_t(*p++) << 8;
  return h;
}

// Every row of width pixels inside the block of size bytes, with runs of P
// bytes per pixel that end exactly at the width and payloads inside the
// block. A report names the first row that is not.
[[nodiscard]] CError* checkBlock(const uint8_t* block, uint32_t size, int32_t width, int32_t height,
                                 int32_t bytesPerPixel);

} // namespace zan::runlength
