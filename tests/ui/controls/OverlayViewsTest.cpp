// The colour fill, the gradient overlay and the spotlight drawn into tiles.

#include "tests/ui/controls/OverlayTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using overlaytest::firstLine;
using zan::CPixel;

// Helpers that put a gradient or a spotlight over the whole root, over the background that
// window() has made.
class OverlayViewsTest : public overlaytest::OverlayWorld
{
protected:
  // The product's overlay: multipliers 0.9, 1.0, 1.2.
  zan::CGradientBase* gradient(std::vector<std::pair<const char*, const char*>> more)
  {
    std::vector<std::pair<const char*, const char*>> attrs = {
        {"is-rgb-mode", "false"}, {"mult-top", "0.9"}, {"mult-center", "1.0"}, {"mult-bottom", "1.2"}};
    // Appended after the defaults, so a test's mult-top replaces 0.9; the negative and huge factor
    // cases below depend on that.
    attrs.insert(attrs.end(), more.begin(), more.end());
    return static_cast<zan::CGradientBase*>(make(rootView, "ui:gradient-base", "gradient", full(attrs)));
  }

  // A spotlight over the whole window, its centre in the middle.
  zan::CSpotlightBase* spotlight(std::vector<std::pair<const char*, const char*>> more)
  {
    std::vector<std::pair<const char*, const char*>> attrs = {{"center-x", "50%"},
                                                              {"center-y", "50%"},
                                                              {"offset-x", "0"},
                                                              {"offset-y", "0"},
                                                              {"use-window-size-center", "true"}};
    // Likewise, the test's radius, brightness or colour follow the centring defaults.
    attrs.insert(attrs.end(), more.begin(), more.end());
    return static_cast<zan::CSpotlightBase*>(make(rootView, "ui:spotlight-base", "light", full(attrs)));
  }
};

TEST_F(OverlayViewsTest, GradientMultipliesRowsByTheirFactor)
{
  window(240, 200);
  zan::CGradientBase* g = gradient({{"draw-opacity", "0.66"}});
  // Factors are fixed point with 65536 as 1, moved from 1 by the opacity and truncated: at the top
  // 1 + (0.9 - 1) * 0.66 = 0.934, and 0.934 * 65536 = 61210.6 gives 61210; at the bottom 1.132
  // gives 74186; at opacity 1 the top is 0.9, which gives 58982.
  EXPECT_EQ(g->rowFactor(0.0, 0.66), 61210);
  EXPECT_EQ(g->rowFactor(0.5, 0.66), 65536);
  EXPECT_EQ(g->rowFactor(1.0, 0.66), 74186);
  EXPECT_EQ(g->rowFactor(0.0, 1.0), 58982);
  render();
  // Left half 200, right half 255.
  EXPECT_EQ(pixel(10, 0), (CPixel{186, 186, 186, 77}));
  EXPECT_EQ(pixel(200, 0), (CPixel{238, 238, 238, 77}));
  EXPECT_EQ(pixel(10, 100), (CPixel{200, 200, 200, 77}));
  EXPECT_EQ(pixel(200, 100), (CPixel{255, 255, 255, 77}));
  // Near the bottom 200 * 1.13 is about 226, while 255 on the right cannot rise and stays 255.
  EXPECT_EQ(pixel(10, 199), (CPixel{226, 226, 226, 77}));
  EXPECT_EQ(pixel(200, 199), (CPixel{255, 255, 255, 77}));
  // Rows darken from the top and brighten towards the bottom, monotonically.
  for (int32_t y = 1; y < 200; ++y)
    ASSERT_GE(pixel(10, y).r, pixel(10, y - 1).r) << y;
}

TEST_F(OverlayViewsTest, GradientEdgeCases)
{
  const struct
  {
    const char* what;
    std::vector<std::pair<const char*, const char*>> attrs;
    CPixel top;    // at (10, 0), over 200
    CPixel middle; // at (10, 100)
  } cases[] = {
      {"opacity 0, multipliers", {{"draw-opacity", "0"}}, {200, 200, 200, 77}, {200, 200, 200, 77}},
      {"opacity 0, RGB", {{"draw-opacity", "0"}, {"is-rgb-mode", "true"}, {"color-top", "16711680"}},
       {200, 200, 200, 77}, {200, 200, 200, 77}},
      // Colours as 0xRRGGBB; rows opaque whatever the opacity above 0.
      {"RGB rows",
       {{"draw-opacity", "0.3"},
        {"is-rgb-mode", "true"},
        {"color-top", "16711680"},
        {"color-center", "65280"},
        {"color-bottom", "255"}},
       {255, 0, 0, 255},
       {0, 255, 0, 255}},
      // A factor below 0 leaves black; a huge one saturates.
      {"negative factor", {{"draw-opacity", "1"}, {"mult-top", "-5"}}, {0, 0, 0, 77}, {200, 200, 200, 77}},
      {"huge factor", {{"draw-opacity", "1"}, {"mult-top", "1e300"}}, {255, 255, 255, 77}, {200, 200, 200, 77}},
      {"no number", {{"draw-opacity", "1"}, {"mult-top", "abc"}}, {0, 0, 0, 77}, {200, 200, 200, 77}},
  };
  // Opacity 0 leaves the background even in RGB mode; RGB rows replace the pixel, fourth byte
  // included, with 255; a factor that does not parse acts as 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window(240, 200);
    zan::CGradientBase* g = gradient(c.attrs);
    render();
    EXPECT_EQ(pixel(10, 0), c.top);
    EXPECT_EQ(pixel(10, 100), c.middle);
    // window() makes a new background every time, so this case's gradient and background go before
    // the next case builds its own.
    zan::CObject::destroyObject(g);
    zan::CObject::destroyObject(back);
  }
}

TEST_F(OverlayViewsTest, GradientInRgbModeBlendsBetweenItsStops)
{
  window(240, 200);
  gradient({{"draw-opacity", "1"},
            {"is-rgb-mode", "true"},
            {"color-top", "16711680"},
            {"color-center", "65280"},
            {"color-bottom", "255"}});
  // The stops sit at the top, middle and bottom rows, and RGB mode writes an opaque fourth byte
  // where multiplier mode keeps 77.
  render();
  // A quarter of the way: halfway from red to green, rounded half away.
  EXPECT_EQ(pixel(100, 50), (CPixel{128, 128, 0, 255}));
  // Three quarters of the way down: halfway from green to blue.
  EXPECT_EQ(pixel(100, 150), (CPixel{0, 128, 128, 255}));
}

TEST_F(OverlayViewsTest, ColorFillFillsOnlyItsVisiblePart)
{
  window(200, 200);
  std::string border;
  // The holder spans 0 to 100 and the fill starts at (50, 50) inside it, so only the fill's square
  // from 50 to 99 is visible.
  zan::CObject* holder = make(rootView, "ui:view", "holder", box(border, 0, 0, "100", "100"));
  std::string inner;
  auto* fill = static_cast<zan::CColorFill*>(make(holder, "ui:color-fill", "fill", box(inner, 50, 50, "100", "100")));
  render();
  EXPECT_EQ(pixel(75, 75), CPixel::white()); // no colour set yet
  EXPECT_EQ(pixel(99, 99), CPixel::white());
  // At x = 120 the background's right half is 255; at x = 40 and x = 75 the left half is 200.
  EXPECT_EQ(pixel(120, 120), (CPixel{255, 255, 255, 77})); // the background, outside the holder
  EXPECT_EQ(pixel(40, 40), (CPixel{200, 200, 200, 77}));
  EXPECT_EQ(pixel(75, 120), (CPixel{200, 200, 200, 77}));

  // Setting the colour needs only another render to show.
  fill->fillColor().setLinear(10, 20, 30);
  render();
  EXPECT_EQ(pixel(75, 75), CPixel::opaque(10, 20, 30));
  EXPECT_EQ(pixel(120, 120), (CPixel{255, 255, 255, 77}));
}

// The window is 800 x 600 and the panel sits at (200, 100), 300 x 200. With the window centre, 50%
// is 400, and -75% of the panel's x moves it by 150 to 250. At scale 1.5, 100 - 10 units give 135
// and the radius is 480. With the panel centre, 50% and 10% of its 300 width give 150 and 30.
// Values that do not parse give 0.
TEST_F(OverlayViewsTest, SpotlightGeometry)
{
  const struct
  {
    const char* what;
    double scale;
    const char* centerX;
    const char* offsetX;
    const char* radius;
    const char* windowCentre; // use-window-size-center
    double x;
    double r;
  } cases[] = {
      {"half the window", 1.0, "50%", "0", "320", "true", 400, 320},
      {"moved by -75% of the panel's x", 1.0, "50%", "-75%", "320", "true", 250, 320},
      {"units at the window scale", 1.5, "100", "-10", "320", "true", 135, 480},
      {"half the panel", 1.0, "50%", "0", "10%", "false", 150, 30},
      {"no number", 1.0, "abc", "x%", "abc", "true", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window(800, 600, c.scale);
    std::string border;
    zan::CObject* panel = make(rootView, "ui:view", "panel", box(border, 200, 100, "300", "200"));
    auto* light = static_cast<zan::CSpotlightBase*>(make(panel, "ui:spotlight-base", "light",
                                                         full({{"center-x", c.centerX},
                                                               {"center-y", "20%"},
                                                               {"offset-x", c.offsetX},
                                                               {"offset-y", "-75%"},
                                                               {"radius", c.radius},
                                                               {"use-window-size-center", c.windowCentre}})));
    ASSERT_EQ(firstLine(rootView->updateLayout()), "");
    // prepare() works out the geometry from the laid-out tree without a render.
    EXPECT_TRUE(light->prepare());
    EXPECT_DOUBLE_EQ(light->centerX(), c.x);
    EXPECT_DOUBLE_EQ(light->radius(), c.r);
    // In these cases y is 20% of 600 less 75% of the panel's 100: 45.
    if (c.windowCentre == std::string("true") && c.scale == 1.0 && c.offsetX == std::string("-75%")) {
      EXPECT_DOUBLE_EQ(light->centerY(), 0.2 * 600 - 75);
    }
    zan::CObject::destroyObject(panel);
    zan::CObject::destroyObject(back);
  }
}

TEST_F(OverlayViewsTest, SpotlightFalloff)
{
  window(400, 400);
  // A black background, so the pixels show the light alone.
  back->left = back->right = 0;
  zan::CSpotlightBase* light = spotlight({{"radius", "100"}, {"brightness", "1.0"}});
  zan::CColor white;
  white.setLinear(255, 255, 255);
  light->setColor(&white);
  render();
  // The full level for an opaque white light at brightness 1; it scales with the colour's opacity,
  // as the palette test checks.
  const double L = 32768;
  EXPECT_EQ(light->lastLevel(), L);
  EXPECT_EQ(light->level(0), L);
  EXPECT_NEAR(light->level(14) / L, 0.376, 0.001);
  // level() falls steeply: index 14 is about 38% of L and index 100 is under 0.2%.
  EXPECT_NEAR(light->level(100) / L, 0.0017196962734455372, 1e-15);

  EXPECT_EQ(pixel(200, 200), (CPixel{255, 255, 255, 77})); // the full level at the centre
  EXPECT_NEAR(pixel(300, 200).r, 0.105 * 255, 1.0);      // about a tenth at the radius
  EXPECT_NEAR(pixel(200, 300).g, 0.105 * 255, 1.0);
  EXPECT_EQ(pixel(350, 200).r, 1);                       // 1.5 radii: a trace
  EXPECT_EQ(pixel(390, 200).r, 0);                       // the far level adds nothing to black
  // The red channel never rises moving away from the centre along the row.
  for (int32_t x = 201; x < 400; ++x)
    ASSERT_LE(pixel(x, 200).r, pixel(x - 1, 200).r) << x;

  // The table follows L: a new opacity rebuilds it at the next prepare.
  white.setOpacity(0.5);
  EXPECT_TRUE(light->prepare());
  // Opacity 0.5 halves the level to 16384.
  EXPECT_EQ(light->level(0), L / 2);
}

TEST_F(OverlayViewsTest, SpotlightBlendsTowardsItsColour)
{
  // Over 200: a black light darkens, rounding towards the light; a colour
  // without ramp lightens towards white.
  zan::CColor black;
  black.setLinear(0, 0, 0);
  zan::CColor noRamp;
  zan::CColor half;
  half.setLinear(100, 150, 250);
  half.setOpacity(0.5);
  const struct
  {
    const char* what;
    const zan::CColor* colour;
    CPixel centre;
  } cases[] = {
      {"black", &black, {0, 0, 0, 77}},
      {"no ramp", &noRamp, {255, 255, 255, 77}},
      // Half strength: 200 - ceil(100 / 2), 200 - ceil(50 / 2), 200 + floor(50 / 2).
      {"half a colour", &half, {150, 175, 225, 77}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh 200-valued background; the light and that background are destroyed at
    // the end of the case.
    window(400, 400);
    back->left = back->right = 200;
    zan::CSpotlightBase* light = spotlight({{"radius", "100"}, {"brightness", "1"}});
    light->setColor(c.colour);
    render();
    EXPECT_EQ(pixel(200, 200), c.centre);
    zan::CObject::destroyObject(light);
    zan::CObject::destroyObject(back);
  }
}

TEST_F(OverlayViewsTest, SpotlightBadInputDrawsNothingOrALimitedLevel)
{
  zan::CColor white;
  white.setLinear(255, 255, 255);
  window(400, 400);
  back->left = back->right = 40;
  render();
  // The background alone at 40, kept so each case that must draw nothing can be compared with it
  // byte for byte.
  const std::vector<uint8_t> plain = picture;
  // Each case's window() makes its own background, so this one goes.
  zan::CObject::destroyObject(back);

  const struct
  {
    const char* what;
    const char* radius;
    const char* brightness;
    bool colour;
    bool drawsNothing;
  } cases[] = {
      {"radius 0", "0", "1", true, true},
      {"radius abc", "abc", "1", true, true},
      {"negative radius", "-5", "1", true, true},
      {"brightness 0", "100", "0", true, true},
      {"no colour", "100", "1", false, true},
      {"brightness 3", "100", "3", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window(400, 400);
    back->left = back->right = 40;
    zan::CSpotlightBase* light = spotlight({{"radius", c.radius}, {"brightness", c.brightness}});
    light->setColor(c.colour ? &white : nullptr);
    render();
    if (c.drawsNothing) {
      EXPECT_TRUE(picture == plain);
    } else {
      // Brightness 3 does not lift the level above 32768, the full level of opaque white; the
      // centre saturates to 255 and a point a radius away stays dark.
      EXPECT_EQ(light->lastLevel(), 32768.0);
      EXPECT_EQ(pixel(200, 200), (CPixel{255, 255, 255, 77}));
      EXPECT_LT(pixel(300, 200).r, 80);
    }
    zan::CObject::destroyObject(light);
    zan::CObject::destroyObject(back);
  }
}

TEST_F(OverlayViewsTest, SpotlightTakesItsColourFromThePalette)
{
  // A palette colour at opacity 0.5, which the spotlight finds by its name.
  const zan::CColor* colour = paint("SpotlightColor", 0.5, 255, 255, 255);
  window(200, 200);
  zan::CSpotlightBase* light = spotlight({{"radius", "50"}, {"brightness", "1.0"}, {"color", "SpotlightColor"}});
  EXPECT_TRUE(light->prepare());
  // The level is that opacity times 32768, which is 16384, and an empty console shows the name was
  // found.
  EXPECT_EQ(light->lastLevel(), colour->getOpacity() * 32768);
  EXPECT_TRUE(console.lines.empty());
}

} // namespace
