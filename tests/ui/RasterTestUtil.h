/*
 * Gives googletest printers for CPixel and CIntRect, so failed comparisons show components, and
 * builds test bitmaps. Helpers resize and fill a bitmap with one pixel or with a pattern that
 * differs at nearly every position, and pixelsOf flattens a bitmap into a vector for comparing
 * whole images.
 */
#pragma once
// Small bitmaps with known contents and readable pixel output for the raster
// tests.

#include "Sources/Other/Raster/IntRect.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/Other/Raster/Pixel.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace zan {

// Sits in namespace zan so googletest finds it by argument-dependent lookup; int casts print bytes
// as numbers, not characters.
inline void PrintTo(const CPixel& p, std::ostream* os)
{
  *os << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

inline void PrintTo(const CIntRect& r, std::ostream* os)
{
  *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

} // namespace zan

namespace zantest {

const zan::CPixel kBlack{0, 0, 0, 255};

// A distinct pixel for every position, so a misplaced copy shows.
inline zan::CPixel patternPixel(int32_t x, int32_t y, int32_t seed = 0)
{
  // Each channel wraps modulo 256; (1, 0) with seed 0 gives (7, 13, 1, 1).
  return zan::CPixel{uint8_t(x * 7 + y * 3 + seed), uint8_t(x * 13 + seed * 5), uint8_t(y * 11 + 1), uint8_t(x + y * 17 + seed)};
}

inline void fillPattern(zan::CLinearBitmap& bitmap, int32_t seed = 0)
{
  for (int32_t y = 0; y < int32_t(bitmap.getHeight()); ++y)
    for (int32_t x = 0; x < int32_t(bitmap.getWidth()); ++x)
      bitmap.row(y)[x] = patternPixel(x, y, seed);
}

inline void fillWith(zan::CLinearBitmap& bitmap, zan::CPixel p)
{
  for (int32_t y = 0; y < int32_t(bitmap.getHeight()); ++y)
    for (int32_t x = 0; x < int32_t(bitmap.getWidth()); ++x)
      bitmap.row(y)[x] = p;
}

// Resized (cleared) and filled with p.
inline void prepare(zan::CLinearBitmap& bitmap, uint32_t width, uint32_t height, zan::CPixel p)
{
  zan::CError* e = bitmap.resize(width, height, true);
  // EXPECT rather than ASSERT, so a failed resize is recorded and the fill still runs.
  EXPECT_EQ(e, nullptr);
  fillWith(bitmap, p);
}

// Resized and filled with patternPixel.
inline void preparePattern(zan::CLinearBitmap& bitmap, uint32_t width, uint32_t height, int32_t seed = 0)
{
  zan::CError* e = bitmap.resize(width, height, false);
  EXPECT_EQ(e, nullptr);
  fillPattern(bitmap, seed);
}

// Row-major, so pixel (x, y) lands at index y*width + x.
inline std::vector<zan::CPixel> pixelsOf(const zan::CLinearBitmap& bitmap)
{
  std::vector<zan::CPixel> out;
  for (int32_t y = 0; y < int32_t(bitmap.getHeight()); ++y)
    for (int32_t x = 0; x < int32_t(bitmap.getWidth()); ++x)
      out.push_back(bitmap.getPixel(x, y));
  return out;
}

} // namespace zantest
