#pragma once
// Per-bitmap coverage buffer of the anti-aliased strokes: made by the first
// stroke into a bitmap, remade when the bitmap's size changes, destroyed with
// the bitmap. Used only by the one worker drawing that bitmap.
//
// (height + 32) rows of rowLength = width + 40 bytes: an i32 start and an
// i32 end (the covered columns [start, end); start -1 for an empty row), then
// width + 32 coverage bytes. Coverage column X, row Y is bitmap pixel
// (X - 16, Y - 16): a margin of 16 on every side holds any stamp centred on
// a point of the bitmap.

#include "Sources/Core/Runtime/MemPool.h"

#include <cstdint>
#include <cstring>

namespace zan {

class CStrokeCoverage : public CZanMemAllocator
{
public:
  static constexpr int32_t kMargin = 16;
  static constexpr uint32_t kRowHeader = 8;

  CStrokeCoverage() = default;
  virtual ~CStrokeCoverage()
  {
    if (data)
      CMemPool::free(data);
  }
  CStrokeCoverage(const CStrokeCoverage&) = delete;
  CStrokeCoverage& operator=(const CStrokeCoverage&) = delete;

  // New rows for a bitmap of this size (both at least 1); the old ones go.
  void resize(uint32_t bitmapWidth, uint32_t bitmapHeight)
  {
    if (data)
      CMemPool::free(data);
    width = bitmapWidth;
    height = bitmapHeight;
    rowLength = bitmapWidth + 2 * kMargin + kRowHeader;
    data = static_cast<uint8_t*>(CMemPool::allocateOrAbort(uint64_t(rowLength) * rowCount()));
  }

  // Takes the pen's stamps and geometry for the next stroke.
  void setPen(const uint8_t* penStamps, uint32_t size, uint32_t bits)
  {
    stamps = penStamps;
    stampSize = size;
    subPixelBits = bits;
    stampRowLength = (uint32_t(1) << bits) * size;
    subPixelMask = (uint32_t(1) << bits) - 1;
    fractionShift = 20 - bits;
  }

  uint32_t rowCount() const { return height + 2 * kMargin; }
  uint8_t* row(int32_t y) { return data + size_t(y) * rowLength; }
  const uint8_t* row(int32_t y) const { return data + size_t(y) * rowLength; }
  static uint8_t* bytes(uint8_t* row) { return row + kRowHeader; }
  static const uint8_t* bytes(const uint8_t* row) { return row + kRowHeader; }
  // Rows may start at any byte, so the two ends are copied, not loaded.
  static int32_t start(const uint8_t* row) { return load(row); }
  static int32_t end(const uint8_t* row) { return load(row + 4); }
  static void setSpan(uint8_t* row, int32_t start, int32_t end)
  {
    std::memcpy(row, &start, 4);
    std::memcpy(row + 4, &end, 4);
  }
  void clearRows()
  {
    for (uint32_t y = 0; y < rowCount(); ++y)
      setSpan(row(int32_t(y)), -1, -1);
  }

  const uint8_t* stamps = nullptr; // the current pen's stamps
  uint32_t stampRowLength = 0;
  uint32_t stampSize = 0;
  uint32_t subPixelBits = 0;
  uint32_t subPixelMask = 0;
  uint32_t fractionShift = 0;
  uint32_t width = 0;  // the bitmap size the buffer was made for
  uint32_t height = 0;
  uint8_t* data = nullptr; // pool block of (height + 32) rows
  uint32_t rowLength = 0;

private:
  static int32_t load(const uint8_t* p)
  {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
};

} // namespace zan
