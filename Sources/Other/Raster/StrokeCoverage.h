#pragma once
// Per-bitmap coverage buffer of the anti-aliased strokes: made by the first
// stroke into a bitmap, remade when the bitmap's size changes, destroyed with
// the bitmap. Used only by the one worker drawing that bitmap.

#include "Sources/Core/Runtime/MemPool.h"

#include <cstdint>

namespace zan {

class CStrokeCoverage : public CZanMemAllocator
{
public:
  CStrokeCoverage() = default;
  virtual ~CStrokeCoverage()
  {
    if (data)
      CMemPool::free(data);
  }
  CStrokeCoverage(const CStrokeCoverage&) = delete;
  CStrokeCoverage& operator=(const CStrokeCoverage&) = delete;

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
};

} // namespace zan
