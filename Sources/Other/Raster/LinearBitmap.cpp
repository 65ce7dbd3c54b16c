/*
 * A bitmap of 4-byte pixels with rows exactly width x 4 bytes, plus drawing primitives. resize
 * reallocates the pixel block from the memory pool; the copy calls first use matchSize, so both
 * bitmaps share a stride and a whole copy is one memcpy. Rectangle fills and straight lines go
 * through paintRect, which stores spans at kOpacityStore or above and blends below it. fillRect,
 * blendRect and blendFrom skip opacities under kOpacityMin. The column calls blend one column with
 * a per-row opacity, and blendColumnPixel asserts that each value lies in 0..kOpacityOne.
 * Coordinates are checked only by assertions, so callers must keep them inside the bitmap.
 */
#include "Sources/Other/Raster/LinearBitmap.h"

#include "Sources/Other/Raster/Blend.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/Opacity.h"
#include "Sources/Other/Raster/StrokeCoverage.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

namespace zan {

namespace {

// The one-pixel line walk shared by drawLine and drawLineBlend. The end pixel
// is left out (a polyline's next segment starts there), except where it lies
// on the first or last column (row) of the major axis.
template <class Plot>
void walkLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t lastX, int32_t lastY, Plot plot)
{
  const int32_t dx = std::abs(x2 - x1);
  const int32_t dy = std::abs(y2 - y1);
  const int32_t sx = x2 >= x1 ? 1 : -1;
  const int32_t sy = y2 >= y1 ? 1 : -1;
  const bool xMajor = dx > dy;
  const int32_t major = xMajor ? dx : dy;
  const int32_t minor = xMajor ? dy : dx;
  const int32_t endMajor = xMajor ? x2 : y2;
  // The end pixel is dropped unless it lies on the first or last major-axis column or row. For
  // (0,0) to (5,2) in a 10-wide bitmap, major is 5 and the end x is 5, so steps is 4. For a single
  // point, major is 0 and the loop never runs, so one pixel is plotted.
  const int32_t steps = (endMajor == 0 || endMajor == (xMajor ? lastX : lastY)) ? major : major - 1;
  int32_t x = x1;
  int32_t y = y1;
  // Bresenham error term. Tracing dx=5, dy=2: e starts at -1 and goes 3, -3, 1, -5, plotting
  // (0,0), (1,0), (2,1), (3,1), (4,2).
  int32_t e = 2 * minor - major;
  plot(x, y);
  for (int32_t i = 0; i < steps; ++i) {
    if (xMajor)
      x += sx;
    else
      y += sy;
    if (e >= 0) {
      if (xMajor)
        y += sy;
      else
        x += sx;
      e += 2 * minor - 2 * major;
    } else {
      e += 2 * minor;
    }
    plot(x, y);
  }
}

inline void blendColumnPixel(CPixel& d, CPixel c, int64_t k)
{
  // Ramp callers compute k themselves, so they must keep it within 0..kOpacityOne.
  assert(k >= 0 && k <= kOpacityOne);
  d = blendPixelA(d, c, int32_t(k));
}

} // namespace

// The row table starts in the inline array and moves to pool memory only when reserveRowTable
// outgrows it.
CLinearBitmap::CLinearBitmap() : mRowTable(mRowInline) {}

CLinearBitmap::~CLinearBitmap()
{
  if (mPixels)
    CMemPool::free(mPixels);
  delete mCoverage;
  // Only a table moved to pool memory is freed; the inline array belongs to the object.
  if (mRowTable != mRowInline)
    CMemPool::free(mRowTable);
}

CError* CLinearBitmap::resize(uint32_t width, uint32_t height, bool clear)
{
  // Same size returns at once: pixels and content are kept, and clear is ignored.
  if (width == mWidth && height == mHeight)
    return nullptr;
  if (mPixels)
    CMemPool::free(mPixels);
  mPixels = nullptr;
  // If either size is 0, both sizes become 0 and the bitmap holds no pixels.
  if (width == 0 || height == 0) {
    mWidth = 0;
    mHeight = 0;
    mStride = 0;
    return nullptr;
  }
  // Keeps width x 4 within int32_t for the stride.
  assert(width <= uint32_t(INT32_MAX / 4));
  mWidth = width;
  mHeight = height;
  mStride = int32_t(width * 4);
  const uint64_t bytes = uint64_t(mStride) * height;
  mPixels = static_cast<uint8_t*>(CMemPool::allocateOrAbort(bytes));
  // Without clear, the new pixels are left as allocated.
  if (clear)
    std::memset(mPixels, 0, bytes);
  return nullptr;
}

bool CLinearBitmap::holds(const CIntRect& rect) const
{
  // An empty rectangle counts as held wherever it lies.
  return rect.isEmpty() ||
         (rect.x >= 0 && rect.y >= 0 && rect.right() <= int64_t(mWidth) && rect.bottom() <= int64_t(mHeight));
}

bool CLinearBitmap::holdsPoint(int32_t x, int32_t y) const
{
  return x >= 0 && y >= 0 && uint32_t(x) < mWidth && uint32_t(y) < mHeight;
}

bool CLinearBitmap::holdsColumn(int32_t x, int32_t y1, int32_t y2) const
{
  // y2 is an exclusive end, so it may equal the height.
  return holdsPoint(x, y1) && y2 >= 0 && uint32_t(y2) <= mHeight;
}

uint32_t* CLinearBitmap::reserveRowTable(uint32_t count)
{
  if (count <= mRowCapacity)
    return mRowTable;
  uint64_t capacity = mRowCapacity;
  // Grows by about 1.6x plus 1: from 0 to cover 10 rows, the capacity goes 1, 2, 4, 7, 12.
  while (capacity < count)
    capacity += capacity * 10 / 16 + 1;
  const uint64_t bytes = capacity * sizeof(uint32_t);
  if (mRowTable == mRowInline) {
    uint32_t* table = static_cast<uint32_t*>(CMemPool::allocateOrAbort(bytes));
    // The first move to pool memory copies the whole inline table, so existing entries survive.
    std::memcpy(table, mRowInline, sizeof(mRowInline));
    mRowTable = table;
  } else {
    mRowTable = static_cast<uint32_t*>(CMemPool::reallocateOrAbort(mRowTable, bytes));
  }
  mRowCapacity = uint32_t(capacity);
  return mRowTable;
}

void CLinearBitmap::paintRect(const CIntRect& rect, CPixel p, int32_t o)
{
  assert(holds(rect));
  for (int32_t y = rect.y; y < rect.y + rect.height; ++y) {
    if (o >= kOpacityStore)
      fillSpan(row(y) + rect.x, rect.width, p);
    else
      blendSpanSolid(row(y) + rect.x, rect.width, p, o);
  }
}

void CLinearBitmap::fillRect(const CIntRect& rect, const CColor& color, uint32_t shade, double opacity)
{
  const int32_t o = opacityUnits(opacity, color.getOpacity());
  if (o < kOpacityMin)
    return;
  const CPixel p = color.getShade(shade);
  // The shade is fetched before the empty check, but nothing is drawn for an empty rectangle.
  if (rect.isEmpty())
    return;
  paintRect(rect, p, o);
}

void CLinearBitmap::drawHLine(int32_t x1, int32_t x2, int32_t y, uint8_t r, uint8_t g, uint8_t b, int32_t o)
{
  if (x2 < x1)
    return;
  assert(holdsPoint(x1, y) && holdsPoint(x2, y));
  // Both ends are inclusive, hence the +1; reversed ends draw nothing.
  paintRect(CIntRect{x1, y, x2 - x1 + 1, 1}, CPixel::opaque(r, g, b), o);
}

void CLinearBitmap::drawVLine(int32_t x, int32_t y1, int32_t y2, uint8_t r, uint8_t g, uint8_t b, int32_t o)
{
  if (y2 < y1)
    return;
  assert(holdsPoint(x, y1) && holdsPoint(x, y2));
  paintRect(CIntRect{x, y1, 1, y2 - y1 + 1}, CPixel::opaque(r, g, b), o);
}

void CLinearBitmap::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t r, uint8_t g, uint8_t b)
{
  assert(holdsPoint(x1, y1) && holdsPoint(x2, y2));
  const CPixel p = CPixel::opaque(r, g, b);
  // Plain stores with no blending.
  walkLine(x1, y1, x2, y2, int32_t(mWidth) - 1, int32_t(mHeight) - 1,
           [&](int32_t x, int32_t y) { row(y)[x] = p; });
}

void CLinearBitmap::drawLineBlend(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t r, uint8_t g, uint8_t b,
                                  int32_t o)
{
  assert(holdsPoint(x1, y1) && holdsPoint(x2, y2));
  assert(o >= 0 && o <= kOpacityOne);
  const CPixel p = CPixel::opaque(r, g, b);
  walkLine(x1, y1, x2, y2, int32_t(mWidth) - 1, int32_t(mHeight) - 1,
           [&](int32_t x, int32_t y) { blendPixelB(row(y)[x], p, o); });
}

void CLinearBitmap::xorRect(const CIntRect& rect, uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
  if (rect.isEmpty())
    return;
  assert(holds(rect));
  // XOR with the same pattern twice restores the original pixels.
  const uint32_t pattern = CPixel{r, g, b, a}.word();
  for (int32_t y = rect.y; y < rect.y + rect.height; ++y) {
    CPixel* p = row(y) + rect.x;
    for (int32_t i = 0; i < rect.width; ++i)
      p[i] = CPixel::fromWord(p[i].word() ^ pattern);
  }
}

bool CLinearBitmap::matchSize(const CLinearBitmap& source)
{
  if (source.mWidth == mWidth && source.mHeight == mHeight)
    return true;
  // Resizing without clearing is enough, because the caller overwrites the pixels. The result
  // reports whether the sizes now match.
  if (CError* e = resize(source.mWidth, source.mHeight, false)) {
    CError::destroy(e);
    return false;
  }
  return source.mWidth == mWidth && source.mHeight == mHeight;
}

// After matchSize the strides are equal (always width x 4), so whole-bitmap
// copies are one block copy.
void CLinearBitmap::copyFrom(const CLinearBitmap& source)
{
  // An empty source leaves this bitmap empty with null pixels, so nothing is copied.
  if (!matchSize(source) || !mPixels)
    return;
  std::memcpy(mPixels, source.mPixels, uint64_t(mStride) * mHeight);
}

void CLinearBitmap::copyRect(const CLinearBitmap& source, const CIntRect& rect)
{
  if (!matchSize(source) || !mPixels || rect.isEmpty())
    return;
  if (rect == CIntRect{0, 0, int32_t(mWidth), int32_t(mHeight)}) {
    std::memcpy(mPixels, source.mPixels, uint64_t(mStride) * mHeight);
    return;
  }
  assert(holds(rect));
  for (int32_t y = rect.y; y < rect.y + rect.height; ++y)
    std::memcpy(row(y) + rect.x, source.row(y) + rect.x, size_t(rect.width) * sizeof(CPixel));
}

void CLinearBitmap::clearRect(const CIntRect& rect)
{
  if (!mPixels || rect.isEmpty())
    return;
  assert(holds(rect));
  for (int32_t y = rect.y; y < rect.y + rect.height; ++y)
    std::memset(static_cast<void*>(row(y) + rect.x), 0, size_t(rect.width) * sizeof(CPixel));
}

void CLinearBitmap::blitRect(const CLinearBitmap& source, int32_t dx, int32_t dy, const CIntRect& rect)
{
  if (rect.isEmpty())
    return;
  assert(source.holds(rect));
  // 64 bits: an offset near the 32-bit limits must not wrap into the bitmap.
  const int64_t left = int64_t(dx) + rect.x;
  const int64_t top = int64_t(dy) + rect.y;
  const int64_t leftCut = left < 0 ? -left : 0;
  const int64_t topCut = top < 0 ? -top : 0;
  int64_t width = rect.width;
  int64_t height = rect.height;
  const int64_t rightOver = left + width - int64_t(mWidth);
  if (rightOver > 0)
    width -= rightOver;
  const int64_t bottomOver = top + height - int64_t(mHeight);
  if (bottomOver > 0)
    height -= bottomOver;
  // Nothing remains after cutting both sides, or the target lies wholly outside.
  if (width <= leftCut || height <= topCut)
    return;
  const size_t bytes = size_t(width - leftCut) * sizeof(CPixel);
  for (int64_t i = 0; i < height - topCut; ++i) {
    const CPixel* from = source.row(int32_t(rect.y + topCut + i)) + (rect.x + leftCut);
    std::memcpy(row(int32_t(top + topCut + i)) + (left + leftCut), from, bytes);
  }
}

void CLinearBitmap::blendRect(const CLinearBitmap& source, const CIntRect& rect, double opacity)
{
  // Mismatched sizes do nothing; at full opacity the call becomes a copy, which skips the
  // per-pixel blend.
  if (rect.width < 1 || source.mWidth != mWidth || source.mHeight != mHeight)
    return;
  const int32_t o = opacityUnits(opacity);
  if (o < kOpacityMin)
    return;
  if (o >= kOpacityStore) {
    copyRect(source, rect);
    return;
  }
  assert(holds(rect));
  for (int32_t y = rect.y; y < rect.y + rect.height; ++y)
    blendSpan(row(y) + rect.x, source.row(y) + rect.x, rect.width, o);
}

void CLinearBitmap::blendFrom(const CLinearBitmap& source, double opacity)
{
  if (mWidth < 1 || source.mWidth != mWidth || source.mHeight != mHeight)
    return;
  const int32_t o = opacityUnits(opacity);
  if (o < kOpacityMin)
    return;
  if (o >= kOpacityStore) {
    copyFrom(source);
    return;
  }
  for (int32_t y = 0; y < int32_t(mHeight); ++y)
    blendSpan(row(y), source.row(y), int32_t(mWidth), o);
}

void CLinearBitmap::lighten()
{
  const uint64_t bytes = uint64_t(mStride) * mHeight;
  // Every byte, including the fourth of each pixel, rises by 16. Bytes above 239 are left alone
  // rather than wrapping, so 239 becomes 255 and 240 stays 240.
  for (uint64_t i = 0; i < bytes; ++i)
    if (mPixels[i] <= 239)
      mPixels[i] = uint8_t(mPixels[i] + 16);
}

void CLinearBitmap::columnWeightedRamp(int32_t x, int32_t y1, int32_t y2, uint8_t r, uint8_t g, uint8_t b,
                                       const uint16_t* weights, int32_t o, int32_t dO)
{
  if (y2 <= y1)
    return;
  assert(holdsColumn(x, y1, y2));
  const CPixel p = CPixel::opaque(r, g, b);
  for (int32_t i = 0; i < y2 - y1; ++i)
    blendColumnPixel(row(y1 + i)[x], p, (int64_t(weights[i]) * (o + int64_t(i) * dO)) >> 15);
}

void CLinearBitmap::columnPixelRamp(int32_t x, int32_t y1, int32_t y2, const CPixel* pixels, int32_t o, int32_t dO)
{
  if (y2 <= y1)
    return;
  assert(holdsColumn(x, y1, y2));
  for (int32_t i = 0; i < y2 - y1; ++i)
    blendColumnPixel(row(y1 + i)[x], pixels[i], o + int64_t(i) * dO);
}

void CLinearBitmap::columnLinearRamp(int32_t x, int32_t y1, int32_t y2, uint8_t r, uint8_t g, uint8_t b, int32_t o1,
                                     int32_t o2)
{
  if (y2 <= y1)
    return;
  assert(holdsColumn(x, y1, y2));
  const int32_t n = y2 - y1;
  // The divisor is n - 1 only when that exceeds 1, so a 2-pixel column steps straight from o1 to
  // o2. Truncating division can stop the ramp short: n=4, o1=0 and o2=100 give 0, 33, 66, 99.
  const int64_t step = (int64_t(o2) - o1) / (n - 1 > 1 ? n - 1 : 1);
  const CPixel p = CPixel::opaque(r, g, b);
  for (int32_t i = 0; i < n; ++i)
    blendColumnPixel(row(y1 + i)[x], p, o1 + int64_t(i) * step);
}

void CLinearBitmap::columnWeights(int32_t x, int32_t y1, int32_t y2, uint8_t r, uint8_t g, uint8_t b,
                                  const uint16_t* weights)
{
  if (y2 <= y1)
    return;
  assert(holdsColumn(x, y1, y2));
  const CPixel p = CPixel::opaque(r, g, b);
  // Each weight is used as the opacity itself, with no further scaling.
  for (int32_t i = 0; i < y2 - y1; ++i)
    blendColumnPixel(row(y1 + i)[x], p, weights[i]);
}

void CLinearBitmap::columnPixels(int32_t x, int32_t y1, int32_t y2, const CPixel* pixels, int32_t o)
{
  if (y2 <= y1)
    return;
  assert(holdsColumn(x, y1, y2));
  for (int32_t i = 0; i < y2 - y1; ++i) {
    CPixel& d = row(y1 + i)[x];
    // At kOpacityStore or above the pixel is stored; below it, it is blended.
    if (o >= kOpacityStore)
      d = pixels[i];
    else
      blendColumnPixel(d, pixels[i], o);
  }
}

} // namespace zan
