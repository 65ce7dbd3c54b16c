#pragma once
// A round pen for the anti-aliased strokes: coverage stamps of a disc, one
// per sub-pixel position, so that stroking does no geometry per pixel.
//
// Stamp layout: N x N stamps (N = 2^k sub-positions per axis) of s x s bytes
// (0 to 255), stored as one image N x s bytes wide and N x s rows high; stamp
// (i, j), x sub-position i and y sub-position j, is the tile in column i and
// row j, so its row r starts at byte (j x s + r) x (N x s) + i x s.
//
// A pen read from a stream that holds its bytes in memory uses the stamps
// where they lie; that memory must outlive the pen. Pens from the cache
// (BrushCache.h) are built once and never change, so any thread reads them.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"

#include <cstdint>

namespace zan {

class CInputStream;
class COutputStream;

class CBrush
{
public:
  // A pen is at most this many pixels a side (15 pixels wide).
  static constexpr uint32_t kMaxSize = 16;
  static constexpr uint32_t kMaxSubPixelBits = 8;

  CBrush() = default;
  CBrush(const CBrush&) = delete;
  CBrush& operator=(const CBrush&) = delete;

  // s = min(ceil(1 + width), 16); the disc's radius r is width / 2, or 7.5
  // above 15 pixels. A width that is not a number or below 0 builds the
  // empty disc of width 0. subPixelBits 0 to 8.
  void build(uint32_t subPixelBits, double width);
  // Frees the own stamps and zeroes every field.
  void clear();

  // The record: f64 radius, f64 width, u32 size, u32 sub-pixel bits, u32
  // stamp byte count, the stamps. A size outside 1 to 16, sub-pixel bits
  // above 8, a radius or width that is not finite or does not fit the size
  // (radius -0.5 to (s - 1) / 2, width 0 to s - 1, or more at s = 16) or a
  // count other than N^2 x s^2 is refused; a failed read leaves the pen
  // cleared.
  [[nodiscard]] CError* read(CInputStream& stream);
  // Writes the stamps in use, those read in place included.
  [[nodiscard]] CError* write(COutputStream& stream) const;

  // One s x s stamp of a disc of radius r centred at (cx, cy) in stamp
  // coordinates (pixel x covers x to x + 1): 40 sample lines per pixel row,
  // each adding the length of its chord inside the pixel.
  static void buildStamp(uint8_t* stamp, uint32_t rowStride, uint32_t size, double cx, double cy, double r);

  // r - 0.5, so that a stamp's corner lies at a point minus this radius.
  double getRadius() const { return mRadius; }
  double getWidth() const { return mWidth; }
  uint32_t getSize() const { return mSize; }
  uint32_t getSubPixelBits() const { return mSubPixelBits; }
  // The stamps in use: in place when read so, else the own ones; null for a
  // cleared pen.
  const uint8_t* getStamps() const;
  uint32_t getStampBytes() const { return stampBytes(mSize, mSubPixelBits); }
  bool isInPlace() const { return mExternal != nullptr; }

  static uint32_t stampBytes(uint32_t size, uint32_t subPixelBits)
  {
    return (uint32_t(1) << (2 * subPixelBits)) * size * size;
  }

private:
  double mRadius = 0;
  CByteBuffer mStamps;
  const uint8_t* mExternal = nullptr;
  double mWidth = 0;
  uint32_t mSize = 0;
  uint32_t mSubPixelBits = 0;
};

} // namespace zan
