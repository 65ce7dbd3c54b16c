#pragma once
// The colour picker's model as pure functions: hue, saturation and value
// against RGB and the six-digit tone text, pointer positions on the
// saturation/value square (256 x 256 units) and the hue strip (256 units
// high) against the model, where the two selector pictures stand, and the
// sliders of a palette colour's brightness, contrast and opacity. Positions
// arrive in pixels and are divided by the window's UI scale S. Any thread.

#include "Sources/Core/Runtime/String.h"

#include <cstdint>

namespace zan {

// Hue 0..1 (0 and 1 both red), saturation and value 0..1.
struct CHSV
{
  double h = 0.0;
  double s = 0.0;
  double v = 0.0;
};

// Red, green and blue 0..1.
struct CRGB
{
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
};

static_assert(sizeof(CHSV) == 24 && sizeof(CRGB) == 24, "three doubles each");

// Saturation (max - min) / max and value max; hue and saturation 0 for a grey.
CHSV convertRGBToHSV(const CRGB& rgb);

// The tone of a hue colour (CColor::fromHue of the hue) mixed towards white
// by 1 - s and scaled by v: 0xRRGGBB, and its "%02x%02x%02x" text when asked.
uint32_t toneFromModel(const CRGB& hueColor, double s, double v, CString* text = nullptr);
// The model of a tone text (hexadecimal digits; bits above 23 ignored);
// false, hsv untouched, when the text holds no tone.
bool hsvFromToneText(const CString& text, CHSV& hsv);

// A pointer at (x, y) pixels from the square's top-left corner: saturation
// grows to the right, value upwards; outside the square the edge's value.
void squarePointToModel(double x, double y, double uiScale, double& s, double& v);
// A pointer y pixels below the strip's top: hue 1 at the top, 0 at the bottom.
double stripPointToHue(double y, double uiScale);
// Where the square's point of (s, v) and the strip's point of h lie, in pixels.
void squarePointOfModel(double s, double v, double uiScale, double& x, double& y);
double stripPointOfHue(double h, double uiScale);

// Outer left and top borders (units) of the square's selector, whose
// top-left corner stands 15 units left of and above the point.
void squareSelectorBorders(double s, double v, double& left, double& top);
// Outer top border (units) of the strip's 512-unit selector: its middle row
// on the strip's point of h.
double stripSelectorTop(double h);

// Brightness b in the editable range min..max to the slider's 0..1; an empty
// range shows the slider in the middle.
double brightnessToSlider(double b, double min, double max);
// Back: the brightness rounded half away from zero.
int32_t sliderToBrightness(double n, double min, double max);
inline double contrastToSlider(double c) { return 1.0 - c; }
inline double sliderToContrast(double n) { return 1.0 - n; }
inline double opacityToSlider(double o) { return o; }
inline double sliderToOpacity(double n) { return n; }

} // namespace zan
