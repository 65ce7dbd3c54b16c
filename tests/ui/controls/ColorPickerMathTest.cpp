// The colour picker's model: RGB to HSV, tones and their text, pointer
// positions, selector placements and the slider maps.

#include "Sources/Other/Raster/Color.h"
#include "Sources/UI/Controls/ColorPickerMath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zan::CHSV;
using zan::CRGB;

std::string toneText(double h, double s, double v)
{
  CRGB hue;
  zan::CColor::fromHue(h, hue.r, hue.g, hue.b);
  zan::CString text;
  zan::toneFromModel(hue, s, v, &text);
  return text.narrow();
}

TEST(ColorPickerMath, RgbToHsv)
{
  const struct
  {
    CRGB rgb;
    CHSV hsv;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 1}},
      {{1, 0, 0.5}, {11.0 / 12, 1, 1}}, // -1/12 wrapped
      {{0, 1, 0}, {1.0 / 3, 1, 1}},
      {{0, 0, 1}, {2.0 / 3, 1, 1}},
      {{0.5, 0.25, 0}, {1.0 / 12, 1, 0.5}},
      {{0.4, 0.4, 0.4}, {0, 0, 0.4}},
      {{0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rgb.r << " " << c.rgb.g << " " << c.rgb.b);
    const CHSV hsv = zan::convertRGBToHSV(c.rgb);
    // A tolerance rather than exact equality, since thirds and twelfths are not exact in binary.
    EXPECT_NEAR(hsv.h, c.hsv.h, 1e-12);
    EXPECT_NEAR(hsv.s, c.hsv.s, 1e-12);
    EXPECT_NEAR(hsv.v, c.hsv.v, 1e-12);
  }
}

TEST(ColorPickerMath, ToneOfTheModel)
{
  EXPECT_EQ(toneText(0, 1, 1), "ff0000");
  // Hue 1 is a full turn and gives the same red as hue 0.
  EXPECT_EQ(toneText(1, 1, 1), "ff0000");
  // Value 0 gives black whatever the hue and saturation.
  EXPECT_EQ(toneText(0.3, 0.7, 0), "000000");
  // No saturation: a grey of the value (0.5 x 255 = 127.5 rounds up).
  EXPECT_EQ(toneText(0.3, 0, 0.5), "808080");
  EXPECT_EQ(toneText(0.6, 0, 1), "ffffff");
  // Half saturation mixes the hue halfway to white.
  EXPECT_EQ(toneText(1.0 / 3, 0.5, 1), "80ff80");
  CRGB red{1, 0, 0};
  // Without a text pointer the tone comes back packed as 0xRRGGBB.
  EXPECT_EQ(zan::toneFromModel(red, 1, 1), 0xff0000u);
}

TEST(ColorPickerMath, ToneTexts)
{
  CHSV lower;
  // The lowercase parse is the reference, and the accepted spellings below must match it exactly.
  ASSERT_TRUE(zan::hsvFromToneText("ff8000", lower));
  const struct
  {
    const char* text;
    bool ok;
  } cases[] = {{"FF8000", true}, {"1ff8000", true}, {"abcdff8000", true},
               {"", false},      {"12g4", false},   {"#ff8000", false}, {"0xff8000", false}, {"ffffffff", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The preset 0.25 lets a refused text be checked for leaving the model untouched.
    CHSV hsv{0.25, 0.25, 0.25};
    EXPECT_EQ(zan::hsvFromToneText(c.text, hsv), c.ok);
    if (c.ok) {
      EXPECT_EQ(hsv.h, lower.h);
      EXPECT_EQ(hsv.s, lower.s);
      EXPECT_EQ(hsv.v, lower.v);
    } else {
      EXPECT_EQ(hsv.h, 0.25); // the picker stays as it was
    }
  }
}

TEST(ColorPickerMath, PointerPositionsAndSelectors)
{
  // At scale 1.5 the 256-unit square spans 384 pointer units, so (192, 96) gives s 192/384 = 0.5
  // and v 1 - 96/384 = 0.75. Points outside clamp to the corners.
  const double S = 1.5;
  const struct
  {
    double x, y;
    double s, v;
  } square[] = {{-10, -10, 0, 1}, {500, 500, 1, 0}, {192, 96, 0.5, 0.75}, {384, 384, 1, 0}};
  for (const auto& c : square) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    double s = -1;
    double v = -1;
    zan::squarePointToModel(c.x, c.y, S, s, v);
    EXPECT_DOUBLE_EQ(s, c.s);
    EXPECT_DOUBLE_EQ(v, c.v);
  }
  // The strip runs from hue 1 at its top to hue 0 at its bottom, clamped at both ends. At y 96,
  // the hue is 1 - 96/384 = 0.75.
  EXPECT_EQ(zan::stripPointToHue(-1, S), 1.0);
  EXPECT_EQ(zan::stripPointToHue(1000, S), 0.0);
  EXPECT_DOUBLE_EQ(zan::stripPointToHue(96, S), 0.75);

  // The selectors: the square's corner 15 units off its point, the strip's
  // middle row on its point.
  double left = 0;
  double top = 0;
  // Saturation 1 and value 1 put the 30-unit selector's corner at 256 - 15 = 241 and 0 - 15 = -15.
  // For (0.25, 0.5) the corner is at 64 - 15 = 49 and 128 - 15 = 113.
  zan::squareSelectorBorders(1, 1, left, top);
  EXPECT_EQ(left, 241);
  EXPECT_EQ(top, -15);
  zan::squareSelectorBorders(0.25, 0.5, left, top);
  EXPECT_EQ(left, 49);
  EXPECT_EQ(top, 113);
  // Hue 1 lifts the strip's selector by the strip's 256 units.
  EXPECT_EQ(zan::stripSelectorTop(0), 0);
  EXPECT_EQ(zan::stripSelectorTop(1), -256);

  // From the model to the pointer and back.
  for (double value : {0.0, 0.2, 0.5, 1.0}) {
    double x = 0;
    double y = 0;
    // Placing a model point and reading it back must return the same saturation, value and hue.
    zan::squarePointOfModel(value, 1 - value, S, x, y);
    double s = -1;
    double v = -1;
    zan::squarePointToModel(x, y, S, s, v);
    EXPECT_NEAR(s, value, 1e-12);
    EXPECT_NEAR(v, 1 - value, 1e-12);
    EXPECT_NEAR(zan::stripPointToHue(zan::stripPointOfHue(value, S), S), value, 1e-12);
  }
}

TEST(ColorPickerMath, SliderMaps)
{
  // Brightness maps linearly onto the slider, so 0 in -25..25 is the middle. Values outside the
  // range clamp to 0 or 1.
  EXPECT_EQ(zan::brightnessToSlider(0, -25, 25), 0.5);
  EXPECT_EQ(zan::brightnessToSlider(-40, -25, 25), 0.0);
  EXPECT_EQ(zan::brightnessToSlider(40, -25, 25), 1.0);
  // Equal ends yield the middle of the slider instead of a division by zero.
  EXPECT_EQ(zan::brightnessToSlider(3, 7, 7), 0.5); // an empty range
  // The slider 0.51 gives -25 + 0.51 × 50 = 0.5, and 0.49 gives -0.5. Both round away from zero.
  EXPECT_EQ(zan::sliderToBrightness(0.51, -25, 25), 1); // 0.5 away from zero
  EXPECT_EQ(zan::sliderToBrightness(0.49, -25, 25), -1);
  EXPECT_EQ(zan::sliderToBrightness(0, -25, 25), -25);
  // The contrast slider runs inverted, as 1 - contrast. Opacity maps through unchanged.
  EXPECT_DOUBLE_EQ(zan::contrastToSlider(0.3), 0.7);
  EXPECT_DOUBLE_EQ(zan::sliderToContrast(0.7), 0.3);
  EXPECT_EQ(zan::opacityToSlider(0.4), 0.4);
  EXPECT_EQ(zan::sliderToOpacity(0.4), 0.4);
}

} // namespace
