// Golden pictures of the generated "knob4" dial painted by the window
// renderer: values 0, 0.5 (hover glow at half) and 1, each without and
// with the zero tick of a -18..+6 dB range, at scales 1, 1.5 and 2; and
// knobs coloured with the pointer colour.
// Within 1 a channel.

#include "tests/ui/GoldenImage.h"
#include "tests/ui/controls/knob/KnobTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace knobtest;

const zantest::GoldenLimits kWithinOne{1, 0.0, 1};

class KnobGolden : public KnobWorld, public testing::WithParamInterface<double>
{
};

TEST_P(KnobGolden, DialValuesFadeAndZeroTick)
{
  const double s = GetParam();
  setScale(s);
  renderer->paintCount = 1; // past the first paint, which takes the native view's scale
  box("face", 0, 0, 240, 160, "Back");
  struct Dial
  {
    double value;
    double fade;
  } dials[] = {{0.0, 0.0}, {0.5, 0.5}, {1.0, 0.0}};
  std::vector<zan::CKnob*> knobs;
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 3; ++i) {
      const std::string name = "k" + std::to_string(row) + std::to_string(i);
      knobs.push_back(knob(name.c_str(), 4 + 78 * i, 4 + 78 * row,
                           {{"color-index", i == 1 ? "1" : "0"}, {"is-knob-labels", "false"}}));
    }
  layout(240, 160);
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 3; ++i) {
      zan::CKnob* k = knobs[size_t(row * 3 + i)];
      k->setShownValue(dials[i].value);
      k->setFadeLevel(dials[i].fade);
      if (row == 1)
        k->placeZeroTick(-18.0, 6.0);
    }
  ASSERT_EQ(paintEvent(0, 0, 240, 160), "");
  const std::vector<uint8_t> picture = frame();
  const std::string name = s == 1.0 ? "knob4_scale1" : (s == 1.5 ? "knob4_scale1_5" : "knob4_scale2");
  EXPECT_TRUE(zantest::matchesGoldenWithin(name, picture.data(), width, height, width * 4, kWithinOne));
}

// "is-use-knob-pointer-color": the LED arc and the colour ring in the
// highlight ramps of the test's two swatch colours, at two values, one
// knob with its glow at half.
TEST_P(KnobGolden, PointerColour)
{
  const double s = GetParam();
  setScale(s);
  renderer->paintCount = 1;
  box("face", 0, 0, 320, 82, "Back");
  struct Dial
  {
    const char* colorIndex;
    double value;
    double fade;
  } dials[] = {{"0", 0.25, 0.0}, {"0", 0.75, 0.5}, {"1", 0.25, 0.0}, {"1", 0.75, 0.0}};
  std::vector<zan::CKnob*> knobs;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "p" + std::to_string(i);
    knobs.push_back(knob(name.c_str(), 4 + 78 * i, 4,
                         {{"color-index", dials[i].colorIndex},
                          {"is-knob-labels", "false"},
                          {"is-use-knob-pointer-color", "true"}}));
  }
  layout(320, 82);
  for (int i = 0; i < 4; ++i) {
    knobs[size_t(i)]->setShownValue(dials[i].value);
    knobs[size_t(i)]->setFadeLevel(dials[i].fade);
  }
  ASSERT_EQ(paintEvent(0, 0, 320, 82), "");
  const std::vector<uint8_t> picture = frame();
  const std::string name =
      s == 1.0 ? "knob4_pointer_scale1" : (s == 1.5 ? "knob4_pointer_scale1_5" : "knob4_pointer_scale2");
  EXPECT_TRUE(zantest::matchesGoldenWithin(name, picture.data(), width, height, width * 4, kWithinOne));
}

// The knob draws its colour track after its LED dot: the dot must lie off
// the track to show. At values 0, 0.5 and 1 the pixels in the middle of
// the dot differ from those a knob at another value draws there.
TEST_P(KnobGolden, TheLedDotShowsAtEveryValue)
{
  const double s = GetParam();
  setScale(s);
  renderer->paintCount = 1;
  box("face", 0, 0, 240, 160, "Back");
  struct Pair
  {
    double value;
    double other; // the dot elsewhere
  } pairs[] = {{0.0, 0.5}, {0.5, 0.0}, {1.0, 0.5}};
  std::vector<zan::CKnob*> knobs;
  for (int i = 0; i < 3; ++i)
    for (int row = 0; row < 2; ++row) {
      const std::string name = "k" + std::to_string(row) + std::to_string(i);
      knobs.push_back(knob(name.c_str(), 4 + 78 * i, 4 + 78 * row, {{"is-knob-labels", "false"}}));
    }
  layout(240, 160);
  for (int i = 0; i < 3; ++i) {
    knobs[size_t(2 * i)]->setShownValue(pairs[i].value);
    knobs[size_t(2 * i + 1)]->setShownValue(pairs[i].other);
  }
  ASSERT_EQ(paintEvent(0, 0, 240, 160), "");
  const std::vector<uint8_t> picture = frame();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(pairs[i].value);
    zan::CKnob* shown = knobs[size_t(2 * i)];
    zan::CKnob* other = knobs[size_t(2 * i + 1)];
    // The LED frame the knob queued, and the middle of its rendition.
    const zan::CKnobRange& led = shown->range(zan::CKnob::kLed);
    int32_t x = -1, y = -1;
    for (int32_t k = 0; k < shown->drawnLayers().count(); ++k) {
      const zan::CKnob::CDrawnLayer& drawn = shown->drawnLayers()[k];
      if (drawn.image < led.first || drawn.image > led.last)
        continue;
      zan::CImageLayer* rendition = shown->imageSet()->getImage(drawn.image)->layers[drawn.layer].getRendition(
          shown->drawingScale() * shown->imageFit());
      ASSERT_NE(rendition, nullptr);
      x = shown->drawList()[k].x + rendition->offsetX + rendition->width / 2;
      y = shown->drawList()[k].y + rendition->offsetY + rendition->height / 2;
    }
    ASSERT_GE(x, 0) << "no LED frame drawn";
    const int32_t ox = other->imageX() - shown->imageX(), oy = other->imageY() - shown->imageY();
    const uint8_t* p = &picture[size_t(y * width + x) * 4];
    const uint8_t* q = &picture[size_t((y + oy) * width + x + ox) * 4];
    int32_t difference = 0;
    for (int c = 0; c < 3; ++c)
      difference = std::max(difference, std::abs(int32_t(p[c]) - int32_t(q[c])));
    EXPECT_GE(difference, 48) << "at " << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, KnobGolden, testing::Values(1.0, 1.5, 2.0));

class KnobFit : public KnobWorld
{
};

// A knob smaller than its set draws the set shrunk to its size: at pixel
// scale 2 the dials of half size (37 points) give exactly the pixels of the
// full-size ones at scale 1, geometry and zero tick included.
TEST_F(KnobFit, HalfSizeDialsAtScaleTwoAreTheFullSizeDialsAtScaleOne)
{
  setScale(2.0);
  renderer->paintCount = 1;
  box("face", 0, 0, 120, 80, "Back");
  const double values[] = {0.0, 0.5, 1.0};
  std::vector<zan::CKnob*> knobs;
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 3; ++i) {
      const std::string name = "k" + std::to_string(row) + std::to_string(i);
      knobs.push_back(knob(name.c_str(), 2 + 39 * i, 2 + 39 * row,
                           {{"width", "37"},
                            {"height", "37"},
                            {"color-index", i == 1 ? "1" : "0"},
                            {"is-knob-labels", "false"}}));
    }
  layout(120, 80);
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 3; ++i) {
      zan::CKnob* k = knobs[size_t(row * 3 + i)];
      EXPECT_DOUBLE_EQ(k->imageFit(), 0.5);
      k->setShownValue(values[i]);
      k->setFadeLevel(i == 1 ? 0.5 : 0.0);
      if (row == 1)
        k->placeZeroTick(-18.0, 6.0);
    }
  ASSERT_EQ(paintEvent(0, 0, 120, 80), "");
  const std::vector<uint8_t> picture = frame();
  EXPECT_TRUE(zantest::matchesGoldenWithin("knob4_scale1", picture.data(), width, height, width * 4, kWithinOne));
}

// A knob of its set's size, or larger, draws the set at the drawing scale.
TEST_F(KnobFit, KnobsOfTheSetsSizeOrLargerAreNotScaled)
{
  setScale(1.25);
  zan::CKnob* same = knob("same", 0, 0);
  zan::CKnob* large = knob("large", 80, 0, {{"width", "90"}, {"height", "90"}});
  zan::CKnob* narrow = knob("narrow", 0, 100, {{"width", "60"}});
  layout(200, 200);
  EXPECT_EQ(same->imageFit(), 1.0);
  EXPECT_EQ(large->imageFit(), 1.0);
  EXPECT_DOUBLE_EQ(narrow->imageFit(), 60.0 / 74.0);
}

} // namespace
