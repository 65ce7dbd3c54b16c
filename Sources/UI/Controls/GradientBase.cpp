/*
 * Draws a three-stop vertical gradient over what lies beneath. init reads the stops and
 * multipliers once. draw maps each clipped row to t (0 at the top of the view's total rect, 1 at
 * the bottom). In RGB mode it overwrites the row with rowColor. Otherwise it scales each channel
 * in place by rowFactor, a 16.16 fixed-point multiplier.
 */
#include "Sources/UI/Controls/GradientBase.h"

#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/Other/Raster/Opacity.h"
#include "Sources/UI/Layout/ViewArea.h"

#include <cmath>

namespace zan {

namespace {

CPixel pixelOf(int32_t rgb)
{
  // Only the low 24 bits count, as 0xRRGGBB.
  return CPixel::opaque(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

uint8_t mixByte(uint8_t a, uint8_t b, double u)
{
  // Linear mix: a 0, b 200, u 0.25 gives 50.
  return uint8_t(roundClamped(a * (1 - u) + b * u, 0, 255));
}

// Any factor from 2^24 on saturates every channel, so the products stay
// within 32 bits.
constexpr int64_t kMaxUsefulFactor = int64_t(1) << 24;

} // namespace

CObject* CGradientBase::createObject()
{
  return createInPool<CGradientBase>();
}

CError* CGradientBase::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mRgbMode = getAttrBool("is-rgb-mode");
  mTop = pixelOf(getAttrInt("color-top"));
  mCenter = pixelOf(getAttrInt("color-center"));
  mBottom = pixelOf(getAttrInt("color-bottom"));
  mMultTop = getAttrDouble("mult-top");
  mMultCenter = getAttrDouble("mult-center");
  mMultBottom = getAttrDouble("mult-bottom");
  return nullptr;
}

int64_t CGradientBase::rowFactor(double t, double o) const
{
  // Piecewise linear through the three stops. Example: top 1, centre 2, t 0.25 gives m 1.5.
  const double m = t < 0.5 ? mMultTop + (mMultCenter - mMultTop) * 2 * t
                           : mMultCenter * (2 - 2 * t) + mMultBottom * (2 * t - 1);
  // Opacity weights the change from 1. Example: m 1.5, o 0.5 gives 0.5 x 32768 + 65536 = 81920, a
  // factor of 1.25.
  const double f = (m - 1) * (o * 65536) + 65536;
  // NaN leaves the pixels as they are (a factor of 1).
  if (std::isnan(f))
    return 65536;
  if (f >= double(INT32_MAX))
    return INT32_MAX;
  if (f <= double(INT32_MIN))
    return INT32_MIN;
  return int64_t(f);
}

CPixel CGradientBase::rowColor(double t) const
{
  if (t < 0.5) {
    const double u = 2 * t;
    return CPixel::opaque(mixByte(mTop.r, mCenter.r, u), mixByte(mTop.g, mCenter.g, u), mixByte(mTop.b, mCenter.b, u));
  }
  const double u = 2 * t - 1;
  return CPixel::opaque(mixByte(mCenter.r, mBottom.r, u), mixByte(mCenter.g, mBottom.g, u), mixByte(mCenter.b, mBottom.b, u));
}

void CGradientBase::draw(CSector* context)
{
  const double o = effectiveDrawOpacity();
  // Also returns for a NaN opacity.
  if (!(o > 0))
    return;
  CIntRect r;
  if (!clipSlotToContext(clipSlot(0), context, r))
    return;
  const CLayoutRect& box = area()->totalRect();
  if (!(box.height > 0))
    return;
  CLinearBitmap& target = *context->target;
  for (int32_t y = r.y; y < r.bottom(); ++y) {
    // originY moves the context's row into the coordinates of box, so t follows the view, not the
    // tile.
    const double t = (y + context->originY - box.y) / box.height;
    CPixel* p = target.row(y) + r.x;
    if (mRgbMode) {
      const CPixel colour = rowColor(t);
      for (int32_t x = 0; x < r.width; ++x)
        p[x] = colour;
      continue;
    }
    int64_t f = rowFactor(t, o);
    // A factor of exactly 1 leaves the row untouched, so the pixel loop is skipped.
    if (f == 65536)
      continue;
    // A factor at or below 0 leaves black.
    f = f < 0 ? 0 : (f > kMaxUsefulFactor ? kMaxUsefulFactor : f);
    const uint32_t k = uint32_t(f);
    for (int32_t x = 0; x < r.width; ++x) {
      // Example: k 81920, red 200 gives 200 x 81920 >> 16 = 250; results above 255 saturate.
      const uint32_t red = (p[x].r * k) >> 16;
      const uint32_t green = (p[x].g * k) >> 16;
      const uint32_t blue = (p[x].b * k) >> 16;
      p[x].r = uint8_t(red < 255 ? red : 255);
      p[x].g = uint8_t(green < 255 ? green : 255);
      p[x].b = uint8_t(blue < 255 ? blue : 255);
    }
  }
}

} // namespace zan
