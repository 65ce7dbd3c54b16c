#pragma once
// The rasteriser's drawing surface: width x height pixels of 4 bytes (see
// CPixel), rows top-down, pixel (x, y) at byte y x stride + 4x, stride always
// width x 4, in one pool block.
//
// Opacity convention (Opacity.h): primitives taking an f64 opacity convert it
// once with opacityUnits; below kOpacityMin they draw nothing, from
// kOpacityStore they store, in between they blend with form A (Blend.h).
//
// No primitive clips except blitRect and drawImage: rectangles, lines and
// columns must lie inside the bitmap (the views' drawing helpers clip
// first); assertion builds check it. One thread draws a bitmap at a time (a render worker per tile).

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Other/Raster/ImageDrawInfo.h"
#include "Sources/Other/Raster/IntRect.h"
#include "Sources/Other/Raster/Pixel.h"

#include <cstdint>

namespace zan {

class CBrush;
class CColor;
class CStrokeCoverage;
struct CCurveInfo;
struct CCurvePoint;
struct CImageLayerData;

class CLinearBitmap : public CZanMemAllocator
{
public:
  static constexpr uint32_t kInlineRows = 16;

  CLinearBitmap();
  // Frees the pixels, the coverage buffer and a row table in the pool.
  virtual ~CLinearBitmap();
  CLinearBitmap(const CLinearBitmap&) = delete;
  CLinearBitmap& operator=(const CLinearBitmap&) = delete;

  // Same size: nothing, the pixels stay. Otherwise new pixels (zeroed with
  // clear, else undefined), or none when either size is 0. Never fails.
  [[nodiscard]] virtual CError* resize(uint32_t width, uint32_t height, bool clear);

  uint8_t* getPixels() { return mPixels; }
  const uint8_t* getPixels() const { return mPixels; }
  uint32_t getWidth() const { return mWidth; }
  uint32_t getHeight() const { return mHeight; }
  int32_t getStride() const { return mStride; }
  CPixel* row(int32_t y) { return reinterpret_cast<CPixel*>(mPixels + int64_t(y) * mStride); }
  const CPixel* row(int32_t y) const { return reinterpret_cast<const CPixel*>(mPixels + int64_t(y) * mStride); }
  CPixel getPixel(int32_t x, int32_t y) const { return row(y)[x]; }
  // True when the rectangle is empty or lies wholly inside the bitmap.
  bool holds(const CIntRect& rect) const;

  // Per-row scratch values of the gradient fill: at least count entries, the
  // 16 inline ones until more are needed, then a pool block grown to
  // n + 10n/16 + 1 entries at a time (contents kept).
  uint32_t* reserveRowTable(uint32_t count);
  uint32_t getRowTableCapacity() const { return mRowCapacity; }

  // The colour's shade (white beyond the ramp or without one) at
  // opacityUnits(opacity, colour opacity).
  void fillRect(const CIntRect& rect, const CColor& color, uint32_t shade, double opacity);
  // Both ends included; nothing when the end lies before the start. (r, g,
  // b, 255) stored when o >= kOpacityStore, else form A with k = o; o is
  // already in units (the caller applies the lower limit).
  void drawHLine(int32_t x1, int32_t x2, int32_t y, uint8_t r, uint8_t g, uint8_t b, int32_t o);
  void drawVLine(int32_t x, int32_t y1, int32_t y2, uint8_t r, uint8_t g, uint8_t b, int32_t o);
  // One-pixel Bresenham lines, the end pixel left out unless its major
  // coordinate is 0 or the last column (row); equal lengths walk along y.
  // drawLine stores (r, g, b, 255); drawLineBlend blends bytes 0 to 2 with
  // form B at k = o and leaves the fourth byte.
  void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t r, uint8_t g, uint8_t b);
  void drawLineBlend(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t r, uint8_t g, uint8_t b, int32_t o);
  // Exclusive-or with the pattern (r, g, b, a); the fourth byte comes first.
  void xorRect(const CIntRect& rect, uint8_t a, uint8_t r, uint8_t g, uint8_t b);

  // Copies resize this bitmap (virtually) to the source's size first.
  void copyFrom(const CLinearBitmap& source);
  void copyRect(const CLinearBitmap& source, const CIntRect& rect);
  // Every pixel of rect (inside the bitmap) to transparent black.
  void clearRect(const CIntRect& rect);
  // The source rectangle to the rectangle moved by (dx, dy), clipped to this
  // bitmap; the source rectangle must lie inside the source.
  void blitRect(const CLinearBitmap& source, int32_t dx, int32_t dy, const CIntRect& rect);
  // Form A of the source's pixels at opacityUnits(opacity); copies from
  // kOpacityStore. Nothing for a source of another size.
  void blendRect(const CLinearBitmap& source, const CIntRect& rect, double opacity);
  void blendFrom(const CLinearBitmap& source, double opacity);
  // Every byte up to 239, the fourth included, raised by 16.
  void lighten();

  // Run-length images (RunLength.h). prepareImageDraw fills the record of
  // one encoded layer (a rendition) for a colour and an opacity: nothing
  // will be drawn below an effective opacity of 0.005 or for an empty
  // layer; below kOpacityStore the blending span operations are used. The
  // colour needs its ramp for 1 and 2 bytes per pixel.
  static void prepareImageDraw(CImageDrawInfo& record, const CImageLayerData& rendition, const CColor& color,
                               bool ignoreColorOpacity, double opacity);
  // The layer's top-left pixel at (x + x offset, y + y offset), clipped to
  // clip and to the bitmap. Any thread drawing its own bitmap; it only
  // reads the record, the block and the ramp.
  void drawImage(const CImageDrawInfo& record, int32_t x, int32_t y, const CIntRect& clip);

  // Column operations on rows y1 to y2 - 1 of column x (nothing when y2 <=
  // y1), form A of P = (r, g, b, 255) or of a pixel table entry per row;
  // every factor must come out within 0 to 32768.
  // k(i) = (weights[i] x (o + i x dO)) >> 15
  void columnWeightedRamp(int32_t x, int32_t y1, int32_t y2, uint8_t r, uint8_t g, uint8_t b,
                          const uint16_t* weights, int32_t o, int32_t dO);
  // pixels[i] at k(i) = o + i x dO
  void columnPixelRamp(int32_t x, int32_t y1, int32_t y2, const CPixel* pixels, int32_t o, int32_t dO);
  // k(i) = o1 + i x step, step = (o2 - o1) / max(n - 1, 1) (integer
  // division), n the row count
  void columnLinearRamp(int32_t x, int32_t y1, int32_t y2, uint8_t r, uint8_t g, uint8_t b, int32_t o1,
                        int32_t o2);
  // k(i) = weights[i]
  void columnWeights(int32_t x, int32_t y1, int32_t y2, uint8_t r, uint8_t g, uint8_t b, const uint16_t* weights);
  // pixels[i] at k = o, stored from kOpacityStore
  void columnPixels(int32_t x, int32_t y1, int32_t y2, const CPixel* pixels, int32_t o);

  // Curves (CurveInfo.h): the routines a curve record's dispatcher picks,
  // each drawing the record's points shifted by the origin, cut to the clip
  // (which lies inside the bitmap). The aliased ones are here
  // (LinearBitmapCurve.cpp), the strokes of a pen below.
  void drawNothing(const CCurveInfo& curve, int32_t xOrigin, int32_t yOrigin, const CIntRect& clip);
  // Segments cut to the clip, Bresenham from the floored ends (an integer
  // point is a pixel's top-left corner), the last end pixel set as well.
  void drawPolyline(const CCurveInfo& curve, int32_t xOrigin, int32_t yOrigin, const CIntRect& clip);
  // A graph: one vertical run per column reaching halfway to each
  // neighbouring sample, so that columns join.
  void drawGraph(const CCurveInfo& curve, int32_t xOrigin, int32_t yOrigin, const CIntRect& clip);
  // The area under (or above, toward the base line, or between two) graph
  // curves with a vertical gradient of the colour (mode 0) or the opacity.
  void fillUnderCurveGradient(const CCurveInfo& curve, int32_t xOrigin, int32_t yOrigin, const CIntRect& clip);

  // Anti-aliased strokes (LinearBitmapStroke.cpp): the pen is stamped in 20-bit
  // fixed point into the coverage buffer, which keeps the largest coverage
  // per pixel, and the colour is then blended through it. Stamp positions
  // limit the buffer to bitmaps below kStrokeLimit pixels a side; a stroke
  // into a larger one draws nothing.
  static constexpr uint32_t kStrokeLimit = 2016;
  void strokeCurve(const CCurveInfo& curve, int32_t xOrigin, int32_t yOrigin, const CIntRect& clip);
  // A graph curve; the samples within the pen size of the clip are stroked.
  void strokeGraph(const CCurveInfo& curve, int32_t xOrigin, int32_t yOrigin, const CIntRect& clip);
  // The coverage buffer for the bitmap's current size, made or remade as
  // needed; null for an empty bitmap or one of kStrokeLimit pixels or more.
  CStrokeCoverage* strokeCoverage();
  // Empties the buffer and stamps the polyline (pen size and sub-pixel bits
  // as the pen's); the disc's centre follows the points.
  static void strokePolyline(CStrokeCoverage& coverage, const CCurvePoint* points, int32_t count, const CBrush& pen,
                             double xOrigin, double yOrigin);
  // count stamps from (x, y) on by (stepX, stepY), all in 20-bit fixed point
  // coverage coordinates; every pixel keeps the largest value laid on it.
  static void accumulateStrokeCoverage(CStrokeCoverage& coverage, int32_t x, int32_t y, int32_t stepX,
                                       int32_t stepY, int32_t count);
  // The colour (white for none) through the coverage: form A with k =
  // coverage x q, q = R(opacity x 128 x colour opacity) within 0 to 128;
  // coverage below 3 leaves a pixel alone.
  void applyCoverage(const CStrokeCoverage& coverage, const CIntRect& clip, const CColor* color, uint32_t shade,
                     double opacity);
  // The pen stamped straight into the pixels within the clip, form B per
  // stamp byte, so overlapping stamps compound. Nothing calls it.
  void strokePolylineDirect(const CCurvePoint* points, int32_t count, const CBrush& pen, double xOrigin,
                            double yOrigin, const CIntRect& clip, const CColor* color, uint32_t shade, double opacity);

private:
  // Form A of P, or a store from kOpacityStore, on every pixel of a rectangle.
  void paintRect(const CIntRect& rect, CPixel p, int32_t o);
  // Whether source fits after the copies' resize; false when resizing failed.
  bool matchSize(const CLinearBitmap& source);
  bool holdsColumn(int32_t x, int32_t y1, int32_t y2) const;
  bool holdsPoint(int32_t x, int32_t y) const;

  uint8_t* mPixels = nullptr;
  uint32_t mWidth = 0;
  uint32_t mHeight = 0;
  int32_t mStride = 0;
  CStrokeCoverage* mCoverage = nullptr;
  uint32_t mRowCapacity = kInlineRows;
  uint32_t* mRowTable;
  uint32_t mRowInline[kInlineRows];
};

using CCurveRoutine = void (CLinearBitmap::*)(const CCurveInfo& curve, int32_t xOrigin, int32_t yOrigin,
                                              const CIntRect& clip);

} // namespace zan
