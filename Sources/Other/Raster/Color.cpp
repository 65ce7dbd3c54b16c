#include "Sources/Other/Raster/Color.h"

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"
#include "Sources/Other/Raster/Opacity.h"

#include <cassert>
#include <cmath>

namespace zan {

namespace {

// 1/255 as the ramps have always used it; shades depend on its exact bits.
constexpr double kInv255 = 0.00392156862745098;

uint8_t channelByte(double v)
{
  double x = v * kInv255;
  if (!(x >= 0))
    x = 0;
  if (x > 1)
    x = 1;
  return uint8_t(roundHalfAway(x * 255));
}

double labRatio(double f)
{
  const double cube = f * f * f;
  return cube > 0.008856 ? cube : (f - 16.0 / 116.0) / 7.787;
}

double labF(double t)
{
  return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

double linearise(double c)
{
  const double v = c / 255;
  return v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : c / (255 * 12.92);
}

double gammaEncode(double v)
{
  return (v > 0.0031308 ? 1.055 * std::pow(v, 1 / 2.4) - 0.055 : 12.92 * v) * 255;
}

} // namespace

CColor::~CColor()
{
  if (mRamp)
    CMemPool::free(mRamp);
}

CPixel* CColor::ramp()
{
  if (!mRamp)
    mRamp = static_cast<CPixel*>(CMemPool::allocateOrAbort(kShadeCount * sizeof(CPixel)));
  return mRamp;
}

void CColor::setLinear(int32_t r, int32_t g, int32_t b)
{
  assert(r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255);
  ++mChangeCount;
  CPixel* shades = ramp();
  mOpacity = 1.0;
  for (uint32_t i = 0; i < kShadeCount; ++i) {
    const double t = i * kInv255;
    shades[i] = CPixel::opaque(uint8_t(roundHalfAway(t * r)), uint8_t(roundHalfAway(t * g)),
                               uint8_t(roundHalfAway(t * b)));
  }
}

void CColor::setCurved(int32_t r, int32_t g, int32_t b, double contrast, double opacity, double brightness)
{
  ++mChangeCount;
  CPixel* shades = ramp();
  mOpacity = opacity;
  double lightness = 0;
  double a = 0;
  double bStar = 0;
  rgbToLab(r, g, b, lightness, a, bStar);
  lightness += brightness;
  const double e = (2 - 2 * contrast) * (2 - 2 * contrast);
  for (uint32_t i = 0; i < kShadeCount; ++i) {
    const double f = (i < 8 ? 8 : i) * kInv255;
    double vr = 0;
    double vg = 0;
    double vb = 0;
    labToRgb(lightness * std::pow(f, e), a, bStar, vr, vg, vb);
    shades[i] = CPixel::opaque(channelByte(vr), channelByte(vg), channelByte(vb));
  }
}

void CColor::setFlat(uint8_t r, uint8_t g, uint8_t b)
{
  CPixel* shades = ramp();
  for (uint32_t i = 0; i < kShadeCount; ++i)
    shades[i] = CPixel::opaque(r, g, b);
}

void CColor::setShade(uint32_t shade, uint8_t r, uint8_t g, uint8_t b)
{
  if (shade < kShadeCount)
    ramp()[shade] = CPixel::opaque(r, g, b);
}

void CColor::rgbToLab(double r, double g, double b, double& lightness, double& a, double& bStar)
{
  const double lr = linearise(r);
  const double lg = linearise(g);
  const double lb = linearise(b);
  const double x = 41.24 * lr + 35.76 * lg + 18.05 * lb;
  const double y = 21.26 * lr + 71.52 * lg + 7.22 * lb;
  const double z = 1.93 * lr + 11.92 * lg + 95.05 * lb;
  const double fx = labF(x / 95.047);
  const double fy = labF(y / 100);
  const double fz = labF(z / 108.883);
  lightness = 116 * fy - 16;
  a = 500 * (fx - fy);
  bStar = 200 * (fy - fz);
}

void CColor::labToRgb(double lightness, double a, double bStar, double& r, double& g, double& b)
{
  const double fy = (lightness + 16) / 116;
  const double fx = fy + a / 500;
  const double fz = fy - bStar / 200;
  const double x = 0.95047 * labRatio(fx);
  const double y = labRatio(fy);
  const double z = 1.08883 * labRatio(fz);
  r = gammaEncode(3.2406 * x - 1.5372 * y - 0.4986 * z);
  g = gammaEncode(-0.9689 * x + 1.8758 * y + 0.0415 * z);
  b = gammaEncode(0.0557 * x - 0.2040 * y + 1.0570 * z);
}

void CColor::fromHue(double hue, double& r, double& g, double& b)
{
  double h = std::isnan(hue) ? 1 : hue;
  h = h < 0 ? 0 : (h > 1 ? 1 : h);
  const double s = 6 * h;
  const double whole = std::floor(s);
  const int32_t k = int32_t(whole) % 6;
  const double f = s - whole;
  const double rest = 1 - f;
  switch (k) {
  case 0: r = 1, g = f, b = 0; break;
  case 1: r = rest, g = 1, b = 0; break;
  case 2: r = 0, g = 1, b = f; break;
  case 3: r = 0, g = rest, b = 1; break;
  case 4: r = f, g = 0, b = 1; break;
  default: r = 1, g = 0, b = rest; break;
  }
}

CError* CColor::read(CInputStream& stream)
{
  if (CError* e = stream.readValue(mOpacity))
    return ZAN_ERROR_PASS(e, gEmptyString);
  uint8_t planes[3 * kShadeCount];
  if (CError* e = stream.read(planes, int32_t(sizeof(planes))))
    return ZAN_ERROR_PASS(e, gEmptyString);
  CPixel* shades = ramp();
  for (uint32_t i = 0; i < kShadeCount; ++i)
    shades[i] = CPixel::opaque(planes[i], planes[kShadeCount + i], planes[2 * kShadeCount + i]);
  return nullptr;
}

CError* CColor::write(COutputStream& stream) const
{
  assert(mRamp && "only colours with a built or read ramp are written");
  uint8_t planes[3 * kShadeCount];
  for (uint32_t i = 0; i < kShadeCount; ++i) {
    planes[i] = mRamp[i].r;
    planes[kShadeCount + i] = mRamp[i].g;
    planes[2 * kShadeCount + i] = mRamp[i].b;
  }
  if (CError* e = stream.write(&mOpacity, int32_t(sizeof(mOpacity))))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.write(planes, int32_t(sizeof(planes))))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace zan
