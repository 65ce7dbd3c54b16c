// The run-length image blit of CLinearBitmap: the span operations of each
// pixel size and opacity class, and the row walk that feeds them.

#include "Sources/Other/Raster/LinearBitmap.h"

#include "Sources/Other/Raster/Blend.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/ImageLayerData.h"
#include "Sources/Other/Raster/Opacity.h"
#include "Sources/Other/Raster/RunLength.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace zan {

namespace {

CPixel loadPixel(const uint8_t* p)
{
  return CPixel{p[0], p[1], p[2], p[3]};
}

// Runs whose source pixels or factors vary go to the vector blends in
// pieces gathered on the stack.
constexpr int32_t kPiece = 64;

template <class Piece>
inline void inPieces(int32_t count, Piece piece)
{
  for (int32_t done = 0; done < count; done += kPiece)
    piece(done, count - done < kPiece ? count - done : kPiece);
}

// Glyph runs are mostly a few pixels long: those are stored in place, the
// longer ones by the vector fill.
inline void storeSpan(CPixel* dst, int32_t count, CPixel c)
{
  if (count >= 8) {
    fillSpan(dst, count, c);
    return;
  }
  for (int32_t i = 0; i < count; ++i)
    dst[i] = c;
}

// The span operations of one pixel size and opacity class, one per run
// kind but transparent: (payload, destination, pixel count, o, ramp) for a
// run or its visible part. kBytes is P, kOpaqueBytes Q. Each family's row
// walk is compiled with its spans inline; drawImage picks the walk once per
// image.

// One byte per pixel: coverage of the colour's full shade.
struct CMaskBlend
{
  static constexpr int32_t kBytes = 1;
  static constexpr int32_t kOpaqueBytes = 0;
  static void alpha(const uint8_t* payload, CPixel* dst, int32_t count, int32_t o, const CPixel* ramp)
  {
    const CPixel c = ramp[255];
    for (int32_t i = 0; i < count; ++i)
      blendPixelB(dst[i], c, int32_t(payload[i]) * o, 23);
  }
  static void opaque(const uint8_t*, CPixel* dst, int32_t count, int32_t o, const CPixel* ramp)
  {
    const CPixel c = ramp[255];
    for (int32_t i = 0; i < count; ++i)
      blendPixelB(dst[i], c, o);
  }
  static void repeat(const uint8_t* payload, CPixel* dst, int32_t count, int32_t o, const CPixel* ramp)
  {
    opaque(payload, dst, count, o, ramp);
  }
};

struct CMaskFull
{
  static constexpr int32_t kBytes = 1;
  static constexpr int32_t kOpaqueBytes = 0;
  static void alpha(const uint8_t* payload, CPixel* dst, int32_t count, int32_t, const CPixel* ramp)
  {
    const CPixel c = ramp[255];
    if (count < 4) { // a glyph's edge
      for (int32_t i = 0; i < count; ++i)
        blendPixelB(dst[i], c, payload[i], 8);
      return;
    }
    inPieces(count, [&](int32_t done, int32_t n) {
      CPixel colours[kPiece];
      uint16_t factors[kPiece];
      for (int32_t i = 0; i < n; ++i) {
        colours[i] = c;
        factors[i] = payload[done + i];
      }
      blendSpanCoverage(dst + done, colours, factors, n);
    });
  }
  static void opaque(const uint8_t*, CPixel* dst, int32_t count, int32_t, const CPixel* ramp)
  {
    storeSpan(dst, count, ramp[255]);
  }
  static void repeat(const uint8_t* payload, CPixel* dst, int32_t count, int32_t o, const CPixel* ramp)
  {
    opaque(payload, dst, count, o, ramp);
  }
};

// Two bytes per pixel: a shade of the colour and an alpha. Runs with alpha
// gather their shades and factors (alpha x scale) for a vector blend.
using CFactorBlend = void (*)(CPixel* dst, const CPixel* src, const uint16_t* factors, int32_t count);

template <CFactorBlend blend>
void blendShades(const uint8_t* payload, CPixel* dst, int32_t count, const CPixel* ramp, int32_t scale)
{
  inPieces(count, [&](int32_t done, int32_t n) {
    CPixel shades[kPiece];
    uint16_t factors[kPiece];
    const uint8_t* p = payload + 2 * done;
    for (int32_t i = 0; i < n; ++i) {
      shades[i] = ramp[p[2 * i]];
      factors[i] = uint16_t(p[2 * i + 1] * scale);
    }
    blend(dst + done, shades, factors, n);
  });
}

struct CShadeBlend
{
  static constexpr int32_t kBytes = 2;
  static constexpr int32_t kOpaqueBytes = 1;
  static void alpha(const uint8_t* payload, CPixel* dst, int32_t count, int32_t o, const CPixel* ramp)
  {
    blendShades<blendSpanFactors>(payload, dst, count, ramp, o >> 8);
  }
  static void opaque(const uint8_t* payload, CPixel* dst, int32_t count, int32_t o, const CPixel* ramp)
  {
    inPieces(count, [&](int32_t done, int32_t n) {
      CPixel shades[kPiece];
      for (int32_t i = 0; i < n; ++i)
        shades[i] = ramp[payload[done + i]];
      blendSpan(dst + done, shades, n, o);
    });
  }
  static void repeat(const uint8_t* payload, CPixel* dst, int32_t count, int32_t o, const CPixel* ramp)
  {
    const CPixel c = ramp[payload[0]];
    for (int32_t i = 0; i < count; ++i)
      blendPixelB(dst[i], c, o);
  }
};

struct CShadeFull
{
  static constexpr int32_t kBytes = 2;
  static constexpr int32_t kOpaqueBytes = 1;
  static void alpha(const uint8_t* payload, CPixel* dst, int32_t count, int32_t, const CPixel* ramp)
  {
    blendShades<blendSpanCoverage>(payload, dst, count, ramp, 1);
  }
  static void opaque(const uint8_t* payload, CPixel* dst, int32_t count, int32_t, const CPixel* ramp)
  {
    for (int32_t i = 0; i < count; ++i)
      dst[i] = ramp[payload[i]];
  }
  static void repeat(const uint8_t* payload, CPixel* dst, int32_t count, int32_t, const CPixel* ramp)
  {
    storeSpan(dst, count, ramp[payload[0]]);
  }
};

// Four bytes per pixel: the pixel itself, weighted by its own alpha.
// k = alpha x scale.
void blendOwnAlpha(const uint8_t* payload, CPixel* dst, int32_t count, int32_t scale)
{
  inPieces(count, [&](int32_t done, int32_t n) {
    uint16_t factors[kPiece];
    const uint8_t* p = payload + 4 * done;
    for (int32_t i = 0; i < n; ++i)
      factors[i] = uint16_t(p[4 * i + 3] * scale);
    blendSpanFactors(dst + done, reinterpret_cast<const CPixel*>(p), factors, n);
  });
}

struct CColorBlend
{
  static constexpr int32_t kBytes = 4;
  static constexpr int32_t kOpaqueBytes = 4;
  static void alpha(const uint8_t* payload, CPixel* dst, int32_t count, int32_t o, const CPixel*)
  {
    blendOwnAlpha(payload, dst, count, o >> 8);
  }
  static void opaque(const uint8_t* payload, CPixel* dst, int32_t count, int32_t o, const CPixel*)
  {
    blendSpan(dst, reinterpret_cast<const CPixel*>(payload), count, o);
  }
  static void repeat(const uint8_t* payload, CPixel* dst, int32_t count, int32_t o, const CPixel*)
  {
    blendSpanSolid(dst, count, loadPixel(payload), o);
  }
};

struct CColorFull
{
  static constexpr int32_t kBytes = 4;
  static constexpr int32_t kOpaqueBytes = 4;
  static void alpha(const uint8_t* payload, CPixel* dst, int32_t count, int32_t, const CPixel*)
  {
    blendOwnAlpha(payload, dst, count, 128);
  }
  static void opaque(const uint8_t* payload, CPixel* dst, int32_t count, int32_t, const CPixel*)
  {
    std::memcpy(dst, payload, size_t(count) * sizeof(CPixel));
  }
  static void repeat(const uint8_t* payload, CPixel* dst, int32_t count, int32_t, const CPixel*)
  {
    storeSpan(dst, count, CPixel::opaque(payload[0], payload[1], payload[2]));
  }
};

// The visible part of a drawn image: rows top to bottom - 1 of the bitmap,
// columns left to right - 1, the image's top-left pixel at (imageX, imageY).
struct CBlitArea
{
  int64_t imageX;
  int64_t imageY;
  int64_t left;
  int64_t right;
  int64_t top;
  int64_t bottom;
};

template <class F>
struct CRunWalk
{
  // Payload bytes of n pixels of a run; a repeated pixel's come once.
  static int32_t pixelBytes(uint32_t kind, int32_t n)
  {
    return kind == runlength::kAlpha ? n * F::kBytes : (kind == runlength::kOpaque ? n * F::kOpaqueBytes : 0);
  }
  static int32_t runBytes(uint32_t kind, int32_t n)
  {
    return kind == runlength::kRepeat ? F::kOpaqueBytes : pixelBytes(kind, n);
  }
  static void span(uint32_t kind, const uint8_t* p, CPixel* dst, int32_t count, int32_t o, const CPixel* ramp)
  {
    if (kind == runlength::kAlpha)
      F::alpha(p, dst, count, o, ramp);
    else if (kind == runlength::kOpaque)
      F::opaque(p, dst, count, o, ramp);
    else if (kind == runlength::kRepeat)
      F::repeat(p, dst, count, o, ramp);
  }

  static void draw(CLinearBitmap& bitmap, const CImageDrawInfo& record, const CBlitArea& area)
  {
    const int32_t o = record.opacity;
    const CPixel* const ramp = record.ramp;
    const uint8_t* const block = record.layer->pixels();
    for (int64_t y = area.top; y < area.bottom; ++y) {
      const int32_t offset = runlength::rowOffset(block, int32_t(y - area.imageY));
      if (offset == 0)
        continue;
      const uint8_t* p = block + offset;
      int32_t skip = int32_t(area.left - area.imageX);
      int32_t remaining = int32_t(area.right - area.left);
      CPixel* dst = bitmap.row(int32_t(y)) + area.left;
      uint32_t h = runlength::readHeader(p);
      // Runs left of the clip are passed over whole; the one the clip
      // starts in is entered (a repeated pixel stays where it is).
      while (skip > 0) {
        const int32_t n = int32_t(h >> 3);
        if (n > skip) {
          p += pixelBytes(h & 3, skip);
          h -= uint32_t(skip) << 3;
          break;
        }
        p += runBytes(h & 3, n);
        skip -= n;
        h = runlength::readHeader(p);
      }
      for (;;) {
        const int32_t n = int32_t(h >> 3);
        if (remaining <= n) {
          span(h & 3, p, dst, remaining, o, ramp);
          break;
        }
        span(h & 3, p, dst, n, o, ramp);
        p += runBytes(h & 3, n);
        dst += n;
        remaining -= n;
        h = runlength::readHeader(p);
      }
    }
  }
};

using CRowWalk = void (*)(CLinearBitmap& bitmap, const CImageDrawInfo& record, const CBlitArea& area);

CRowWalk chooseWalk(int32_t bytesPerPixel, bool translucent)
{
  if (bytesPerPixel == 2)
    return translucent ? &CRunWalk<CShadeBlend>::draw : &CRunWalk<CShadeFull>::draw;
  if (bytesPerPixel == 1)
    return translucent ? &CRunWalk<CMaskBlend>::draw : &CRunWalk<CMaskFull>::draw;
  return translucent ? &CRunWalk<CColorBlend>::draw : &CRunWalk<CColorFull>::draw;
}

} // namespace

void CLinearBitmap::prepareImageDraw(CImageDrawInfo& record, const CImageLayerData& rendition, const CColor& color,
                                     bool ignoreColorOpacity, double opacity)
{
  record.requestedOpacity = opacity;
  record.requestedColor = &color;
  record.ignoreColorOpacity = ignoreColorOpacity ? 1 : 0;
  const double a = ignoreColorOpacity ? opacity : opacity * color.getOpacity();
  record.opacity = 0;
  record.translucent = 0;
  if (!(a >= 0.005)) // NaN included
    return;
  record.width = rendition.width;
  record.height = rendition.height;
  record.xOffset = rendition.offsetX;
  record.yOffset = rendition.offsetY;
  if (rendition.width <= 0 || rendition.height <= 0)
    return;
  assert(rendition.encoded);
  record.bytesPerPixel = rendition.bytesPerPixel;
  record.ramp = color.getRamp();
  record.layer = &rendition;
  record.opacity = opacityUnits(a);
  record.translucent = record.opacity < kOpacityStore ? 1 : 0;
}

void CLinearBitmap::drawImage(const CImageDrawInfo& record, int32_t x, int32_t y, const CIntRect& clip)
{
  if (record.opacity <= 0)
    return;
  assert(record.ramp || record.bytesPerPixel == 4);
  const CIntRect visible = clip.intersect(CIntRect{0, 0, int32_t(mWidth), int32_t(mHeight)});
  // Edges in 64 bits: a far position plus an offset may pass the 32-bit range.
  CBlitArea area;
  area.imageX = int64_t(x) + record.xOffset;
  area.imageY = int64_t(y) + record.yOffset;
  area.left = std::max<int64_t>(area.imageX, visible.x);
  area.right = std::min(area.imageX + record.width, visible.right());
  area.top = std::max<int64_t>(area.imageY, visible.y);
  area.bottom = std::min(area.imageY + record.height, visible.bottom());
  if (area.left >= area.right || area.top >= area.bottom)
    return;
  chooseWalk(record.bytesPerPixel, record.translucent != 0)(*this, record, area);
}

} // namespace zan
