// Every tone read into the picker's model and written back keeps its text.

#include "Sources/Other/Raster/Color.h"
#include "Sources/UI/Controls/ColorPickerMath.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Parses all 16,777,216 six-digit lowercase hex tones into hue, saturation and value, rebuilds the
// pure hue, writes the tone back as text and expects the same digits.
TEST(ColorToneRoundTrip, EveryToneSurvivesTextToModelToText)
{
  int32_t failures = 0;
  char digits[8];
  for (uint32_t tone = 0; tone < (1u << 24); ++tone) {
    std::snprintf(digits, sizeof digits, "%06x", tone);
    zan::CHSV hsv;
    ASSERT_TRUE(zan::hsvFromToneText(digits, hsv));
    zan::CRGB hue;
    zan::CColor::fromHue(hsv.h, hue.r, hue.g, hue.b);
    zan::CString text;
    zan::toneFromModel(hue, hsv.s, hsv.v, &text);
    // Every mismatch counts, but only the first ten are reported.
    if (text != digits && ++failures <= 10)
      ADD_FAILURE() << digits << " came back as " << text.narrow();
  }
  EXPECT_EQ(failures, 0);
}

} // namespace
