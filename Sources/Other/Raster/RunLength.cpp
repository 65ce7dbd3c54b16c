#include "Sources/Other/Raster/RunLength.h"

#include "Sources/Core/Runtime/String.h"

#include <cassert>

namespace zan::runlength {

namespace {

int32_t payloadBytes(uint32_t kind, int32_t length, int32_t bytesPerPixel, int32_t opaque)
{
  switch (kind) {
  case kAlpha:
    return length * bytesPerPixel;
  case kOpaque:
    return length * opaque;
  case kRepeat:
    return opaque;
  default:
    return 0;
  }
}

// The runs of one row from offset on: inside the block and exactly width long.
bool rowFits(const uint8_t* block, uint32_t size, uint32_t offset, int32_t width, int32_t bytesPerPixel)
{
  const int32_t opaque = opaqueBytes(bytesPerPixel);
  const uint8_t* p = block + offset;
  const uint8_t* const end = block + size;
  int32_t covered = 0;
  while (covered < width) {
    if (p >= end || ((*p & kTwoByteFlag) && end - p < 2))
      return false;
    const uint32_t h = readHeader(p);
    const int32_t length = int32_t(h >> 3);
    if (length > width - covered)
      return false;
    const int32_t payload = payloadBytes(h & 3, length, bytesPerPixel, opaque);
    if (payload > end - p)
      return false;
    p += payload;
    covered += length;
  }
  return true;
}

} // namespace

CError* checkBlock(const uint8_t* block, uint32_t size, int32_t width, int32_t height, int32_t bytesPerPixel)
{
  assert(width >= 0 && height >= 0);
  assert(bytesPerPixel == 1 || bytesPerPixel == 2 || bytesPerPixel == 4);
  if (headerBytes(height) > int64_t(size))
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_RunLength_checkBlock_ShortTable Run-length block of %1 bytes cannot hold %2 rows.",
                         CString::fromInt64(size), CString::fromInt(height));
  for (int32_t row = 0; row < height; ++row) {
    const int32_t offset = rowOffset(block, row);
    if (offset == 0)
      continue;
    if (offset < 0 || uint32_t(offset) >= size || !rowFits(block, size, uint32_t(offset), width, bytesPerPixel))
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_RunLength_checkBlock_BadRow Run-length row %1 does not lie within its block "
                           "or does not cover the width %2.",
                           CString::fromInt(row), CString::fromInt(width));
  }
  return nullptr;
}

} // namespace zan::runlength
