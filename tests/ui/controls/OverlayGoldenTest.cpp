// A grey ramp under the gradient overlay and under the spotlight at pixel
// scales 1 and 2, against committed goldens; and the same tiles drawn by
// several threads at once (as the renderer's workers draw them) give the
// same pixels.

#include "tests/ui/GoldenImage.h"
#include "tests/ui/controls/OverlayTestUtil.h"

#include <gtest/gtest.h>


namespace {

using overlaytest::firstLine;

class OverlayGolden : public overlaytest::OverlayWorld, public testing::WithParamInterface<double>
{
protected:
  void ramp(int32_t w, int32_t h)
  {
    window(w, h, GetParam());
    back->ramp = true;
    back->fourth = 255;
  }

  std::string name(const char* base) const { return std::string(base) + (GetParam() == 2.0 ? "_scale2" : "_scale1"); }

  // Every tile cleared and drawn again, one thread a tile, with what the
  // last render prepared; then the tiles must hold what they held.
  void redrawInParallel() { EXPECT_EQ(viewtest::redrawTilesInParallel(rootView), std::vector<size_t>{}); }
};

TEST_P(OverlayGolden, GradientOverAGreyRamp)
{
  ramp(256, 128);
  make(rootView, "ui:gradient-base", "gradient",
       full({{"is-rgb-mode", "false"},
             {"mult-top", "0.9"},
             {"mult-center", "1.0"},
             {"mult-bottom", "1.2"},
             {"color-top", "0"},
             {"color-center", "0"},
             {"color-bottom", "0"},
             {"draw-opacity", "0.66"}}));
  render();
  ASSERT_EQ(width, int32_t(256 * GetParam()));
  EXPECT_TRUE(zantest::matchesGolden(name("overlay_gradient"), picture.data(), width, height, width * 4));
  redrawInParallel();
}

TEST_P(OverlayGolden, SpotlightOverAGreyRamp)
{
  paint("SpotlightColor", 0.8, 255, 236, 200);
  // What the views' colour records look up besides.
  paint("Panel", 1.0);
  paint("Disabled", 1.0);
  paint("DisabledText", 1.0);
  ramp(256, 128);
  std::string border;
  zan::CObject* panel = make(rootView, "ui:view", "panel", box(border, 64, 32, "192", "96"));
  make(panel, "ui:spotlight-base", "light",
       full({{"brightness", "1.0"},
             {"color", "SpotlightColor"},
             {"use-window-size-center", "true"},
             {"center-x", "30%"},
             {"center-y", "20%"},
             {"offset-x", "-75%"},
             {"offset-y", "-75%"},
             {"radius", "80"}}));
  render();
  EXPECT_EQ(console.lines, std::vector<std::string>{}); // every colour was found
  EXPECT_TRUE(zantest::matchesGoldenWithin(name("overlay_spotlight"), picture.data(), width, height, width * 4,
                                           zantest::GoldenLimits{1, 0.0, 1}));
  redrawInParallel();
}

INSTANTIATE_TEST_SUITE_P(PixelScales, OverlayGolden, testing::Values(1.0, 2.0));

} // namespace
