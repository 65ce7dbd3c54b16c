/*
 * Converts between the colour picker's HSV model, RGB, six-digit hex tone text, and positions on
 * the square, the strip and their selectors. Pointer positions in pixels are divided by the UI
 * scale and by 256 units, then clamped to 0..1. The reverse functions multiply back without
 * clamping. A tone text is turned back into HSV by splitting it into channels and passing them
 * through convertRGBToHSV. Nothing is stored between calls.
 */
#include "Sources/UI/Controls/ColorPickerMath.h"

#include "Sources/Other/Raster/Opacity.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace zan {

namespace {

// Side of the square and height of the strip, in layout units; at UI scale 2 they span 512 pixels.
constexpr double kSquareUnits = 256.0;
// The selector picture's corner stands this far from the point it marks.
constexpr double kSelectorOffset = 15.0;

double clampChannel(double x)
{
  // Pulls a channel into 0..1, so mixing and the pointer maths never leave the model's range.
  return x < 0 ? 0 : std::min(x, 1.0);
}

// Equal up to the last bit or so of the larger one: the maximum was picked
// from these very channels, but may have passed through arithmetic.
bool nearlyEqualToMax(double a, double m)
{
  return std::fabs(a - m) <= (std::fabs(a) + std::fabs(m)) * 2.2204461e-16;
}

uint32_t pickerChannelByte(double c)
{
  return uint32_t(roundClamped(c * 255.0, 0, 255));
}

} // namespace

CHSV convertRGBToHSV(const CRGB& rgb)
{
  CHSV hsv;
  const double max = std::max(rgb.r, std::max(rgb.g, rgb.b));
  const double min = std::min(rgb.r, std::min(rgb.g, rgb.b));
  const double d = max - min;
  hsv.v = max;
  // For a grey (black included), d is 0, so h and s stay 0 and the division by max below is never
  // reached.
  if (d == 0)
    return hsv;
  hsv.s = d / max;
  // Each channel's offset from max, as a fraction of d. Example (1, 0.5, 0): d 1, dr 0.5, dg
  // 0.5833, db 0.6667; red is max, so h = db - dg = 1/12, which is 30 degrees.
  const double dr = ((max - rgb.r) / 6 + d / 2) / d;
  const double dg = ((max - rgb.g) / 6 + d / 2) / d;
  const double db = ((max - rgb.b) / 6 + d / 2) / d;
  if (nearlyEqualToMax(rgb.r, max))
    hsv.h = db - dg;
  else if (nearlyEqualToMax(rgb.g, max))
    hsv.h = 1.0 / 3 + dr - db;
  else if (nearlyEqualToMax(rgb.b, max))
    hsv.h = 2.0 / 3 + dg - dr;
  // Wraps h into 0..1. Example (1, 0, 0.5): h = 0.5833 - 0.6667 = -0.0833, which becomes 0.9167.
  if (hsv.h < 0)
    hsv.h += 1;
  if (hsv.h > 1)
    hsv.h -= 1;
  return hsv;
}

uint32_t toneFromModel(const CRGB& hueColor, double s, double v, CString* text)
{
  const double white = 1 - s;
  // Mixes the hue colour towards white by 1 - s, then scales by v. Example: hue (1, 0, 0), s 0.6,
  // v 1 gives white 0.4, so green is 0.4 x 255 = 102, and the tone is 0xFF6666.
  const uint32_t r = pickerChannelByte(clampChannel(hueColor.r + (1 - hueColor.r) * white) * v);
  const uint32_t g = pickerChannelByte(clampChannel(hueColor.g + (1 - hueColor.g) * white) * v);
  const uint32_t b = pickerChannelByte(clampChannel(hueColor.b + (1 - hueColor.b) * white) * v);
  if (text) {
    char digits[8];
    // Each channel is at most 255, so six digits plus the terminator fit in the eight bytes.
    std::snprintf(digits, sizeof digits, "%02x%02x%02x", r, g, b);
    *text = digits;
  }
  return (r << 16) | (g << 8) | b;
}

bool hsvFromToneText(const CString& text, CHSV& hsv)
{
  // -1 is the parser's "no tone" result; the masks below drop any bits above 23.
  const int32_t tone = parseHexInt(text);
  if (tone == -1)
    return false;
  CRGB rgb;
  rgb.r = double((tone >> 16) & 255) / 255;
  rgb.g = double((tone >> 8) & 255) / 255;
  rgb.b = double(tone & 255) / 255;
  hsv = convertRGBToHSV(rgb);
  return true;
}

void squarePointToModel(double x, double y, double uiScale, double& s, double& v)
{
  // Example: uiScale 2, x 256 gives 256 / 2 / 256 = 0.5 saturation; y grows downwards, so value is
  // inverted.
  s = clampChannel(x / uiScale / kSquareUnits);
  v = 1 - clampChannel(y / uiScale / kSquareUnits);
}

double stripPointToHue(double y, double uiScale)
{
  return 1 - clampChannel(y / uiScale / kSquareUnits);
}

void squarePointOfModel(double s, double v, double uiScale, double& x, double& y)
{
  // No clamping here, so a model outside 0..1 lands outside the square.
  x = kSquareUnits * s * uiScale;
  y = kSquareUnits * (1 - v) * uiScale;
}

double stripPointOfHue(double h, double uiScale)
{
  return kSquareUnits * (1 - h) * uiScale;
}

void squareSelectorBorders(double s, double v, double& left, double& top)
{
  left = kSquareUnits * s - kSelectorOffset;
  top = kSquareUnits * (1 - v) - kSelectorOffset;
}

double stripSelectorTop(double h)
{
  // Negative because the selector moves up by h units; h 0.5 gives -128.
  return -kSquareUnits * h;
}

double brightnessToSlider(double b, double min, double max)
{
  // With equal bounds the division below would be by zero, so the slider sits in the middle.
  if (!(max != min))
    return 0.5;
  return clampChannel((b - min) / (max - min));
}

int32_t sliderToBrightness(double n, double min, double max)
{
  // Clamped to the int32 range, so an overflowing product cannot wrap.
  return roundClamped(min + n * (max - min), INT32_MIN, INT32_MAX);
}

} // namespace zan
