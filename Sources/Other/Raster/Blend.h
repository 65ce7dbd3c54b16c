#pragma once
// The two blend forms of the rasteriser; d destination byte, c source byte,
// k factor (in units of 1/32768 unless a shift says otherwise).
//
// Form A, four channels (the fourth byte moves toward the source's):
//   d' = min(255, max(0, d + (((c - d) k + 16384) >> 15)))
// the rounding multiply of 16-bit lanes followed by an add and a saturating
// pack. The span functions below compute it four pixels at a time with SSE2
// and give the same bytes as blendA.
// Form B, three channels (the fourth byte untouched):
//   d' = d + floor((c - d) k / 2^s)
// which always lies between d and c.

#include "Sources/Other/Raster/Pixel.h"

#include <cstdint>

namespace zan {

inline uint8_t blendA(int32_t d, int32_t c, int32_t k)
{
  // >> of a negative product shifts arithmetically (toward minus infinity).
  const int32_t v = d + (((c - d) * k + 16384) >> 15);
  return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline uint8_t blendB(int32_t d, int32_t c, int32_t k, int32_t shift = 15)
{
  return uint8_t(d + (((c - d) * k) >> shift));
}

inline CPixel blendPixelA(CPixel d, CPixel c, int32_t k)
{
  return CPixel{blendA(d.r, c.r, k), blendA(d.g, c.g, k), blendA(d.b, c.b, k), blendA(d.a, c.a, k)};
}

inline void blendPixelB(CPixel& d, CPixel c, int32_t k, int32_t shift = 15)
{
  d.r = blendB(d.r, c.r, k, shift);
  d.g = blendB(d.g, c.g, k, shift);
  d.b = blendB(d.b, c.b, k, shift);
}

// Spans of count pixels (none for a count below 1); any alignment.
// Stores p in every pixel.
void fillSpan(CPixel* dst, int32_t count, CPixel p);
// Form A toward one pixel, factor 0 to 32767.
void blendSpanSolid(CPixel* dst, int32_t count, CPixel p, int32_t k);
// Form A toward src pixel by pixel, factor 0 to 32767.
void blendSpan(CPixel* dst, const CPixel* src, int32_t count, int32_t k);
// Form A toward src pixel by pixel, each with its own factor 0 to 32767.
void blendSpanFactors(CPixel* dst, const CPixel* src, const uint16_t* factors, int32_t count);
// Form B with 8 fraction bits toward src pixel by pixel, each with its own
// factor 0 to 255 (a coverage); the fourth byte stays.
void blendSpanCoverage(CPixel* dst, const CPixel* src, const uint16_t* factors, int32_t count);

} // namespace zan
