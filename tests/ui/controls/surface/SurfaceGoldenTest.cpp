// Golden pictures of the product's slider row on the product's "csurface"
// set (capsule knobs across round-ended pits, a selected knob with a bold
// rim, soft shadows): 16 sliders, one selected and one hovered, with their
// hairlines, at scales 1 and 2, and 64 sliders at scale 1. Tiles painted as
// the renderer paints them, and the 64 again by a thread a tile (threaded).
// The plot's insets are half the set's knobs.

#include "tests/core/StreamTestUtil.h"
#include "tests/ui/GoldenImage.h"
#include "tests/ui/PngImage.h"
#include "tests/ui/controls/surface/SurfaceImageWorld.h"
#include "tests/ui/views/ViewTestUtil.h"


#include <cmath>

#include <gtest/gtest.h>

namespace {

using surfacetest::CStructs;
using surfacetest::firstLine;
using zan::CControlSurface;
using CPointRef = CStructs::CPointRef;

const zantest::GoldenLimits kWithinOne{1, 0.0, 1};

class SurfaceGolden : public surfacetest::SurfaceImageWorld
{
protected:
  void SetUp() override
  {
    SurfaceImageWorld::SetUp();
    childTemplates();
    const struct
    {
      const char* name;
      double opacity;
      int r, g, b;
    } shades[] = {{"Off", 1.0, 214, 196, 150},  {"Off_Hover", 1.0, 250, 236, 196}, {"CSSliderBarPit", 1.0, 52, 58, 70},
                   {"Shadow", 0.6, 0, 0, 0},     {"Hair", 0.7, 150, 160, 180}};
    for (const auto& c : shades)
      paint(c.name, c.opacity, c.r, c.g, c.b);
    // The generated set in place of the world's test images.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(zantest::readFileBytes(std::string(ZAN_IMAGESET_DIR) + "/csurface.is", bytes));
    ASSERT_EQ(firstLine(set.loadFromMemory(zantest::bufferOf(bytes))), "");
    ASSERT_NE(set.getImage(100), nullptr);
  }

  // A row of sliders at scale s: count of them, point 5 selected and point
  // 9 hovered; painted by tiles.
  std::vector<uint8_t> row(double s, int32_t count, int32_t w, int32_t h, bool vertical = true)
  {
    viewtest::setWindowScale(panel, s);
    EXPECT_EQ(firstLine(panel->setAttribute("width", std::to_string(w).c_str(), true)), "");
    EXPECT_EQ(firstLine(panel->setAttribute("height", std::to_string(h).c_str(), true)), "");
    const std::string width = std::to_string(w - 20);
    const std::string height = std::to_string(h - 20);
    CControlSurface* surface =
        this->surface({{"is-slider-mode", "true"}, {"placement", "overlay"}, {"outer-border", "l10 t10"},
                       {"width", width}, {"height", height}, {"hairlines-tag", "test:hairlines"},
                       {"ruler-stepping", "10%/20%"}},
                      {}, false);
    // count sliders rising from 0.05 to 0.95.
    std::string values = "0.5";
    for (int32_t k = 0; k < count; ++k)
      values = (k ? values + "," : "") + std::to_string(0.05 + 0.9 * k / std::max(1, count - 1));
    // Parameters and bridges of their own for each row size.
    const std::string n = std::to_string(count);
    const std::string row = "plugin.modMain.row" + n, rowCount = "plugin.modMain.row-count" + n;
    describedParam(row.c_str(), "Row", "0", "1", values.c_str(), "shared::real", false);
    describedParam(rowCount.c_str(), "Row count", "0", "64", n.c_str(), "shared::real", false);
    bridge(("row-bridge" + n).c_str(), row.c_str());
    bridge(("row-count-bridge" + n).c_str(), rowCount.c_str());
    makeLayer(surface, "layer",
              {{"is-vertical", vertical ? "true" : "false"}, {"is-balanced", "true"}, {"is-editable", "true"}},
              {bound("ui-param-count", ("row-count-bridge" + n).c_str()),
               bound("ui-param-y", ("row-bridge" + n).c_str())});
    if (count > 5)
      surface->currentSelection()->select(CPointRef{0, 5}, true);
    surface->hoveredPoint = CPointRef{0, 9};
    surface->draggedPoints = {CPointRef{0, 9}};
    EXPECT_EQ(firstLine(panel->updateLayout()), "");
    EXPECT_EQ(firstLine(panel->updateLayout()), ""); // the hairlines views placed
    const zan::CLayoutRect& r = panel->area()->clipRect();
    pixelsW = int32_t(r.width);
    pixelsH = int32_t(r.height);
    panel->sectorMap()->resize(panel, r.width, r.height, s);
    if (vertical) {
      EXPECT_EQ(surface->hairlineViews().size(), size_t(count));
    }
    lastSurface = surface;
    return viewtest::paintTiles(panel, shared(), 0, s, pixelsW, pixelsH);
  }

  // Half the knob image n at scale s, in layout pixels, as the surface
  // measures it.
  double halfKnob(int32_t n, bool width, double s)
  {
    const zan::CImageLayer& layer = set.getImage(n)->layers[0];
    const int32_t size = width ? layer.width + layer.extraWidth : layer.height + layer.extraHeight;
    return std::trunc(size / layer.scale * s) / 2.0;
  }

  CControlSurface* lastSurface = nullptr;
  int32_t pixelsW = 0;
  int32_t pixelsH = 0;
};

class SurfaceRowGolden : public SurfaceGolden, public testing::WithParamInterface<double>
{
};

TEST_P(SurfaceRowGolden, SixteenSlidersOneSelectedOneHovered)
{
  const double s = GetParam();
  const std::vector<uint8_t> picture = row(s, 16, 340, 100);
  EXPECT_TRUE(zantest::matchesGoldenWithin(s == 1.0 ? "surface_sliders16_scale1" : "surface_sliders16_scale2",
                                           picture.data(), pixelsW, pixelsH, pixelsW * 4, kWithinOne));
  // Vertical sliders: the plot is inset by half the knob image 100 both
  // ways, so the end knobs stay inside the surface.
  ASSERT_NE(lastSurface, nullptr);
  EXPECT_EQ(lastSurface->plotRect.x, halfKnob(100, true, s));
  EXPECT_EQ(lastSurface->plotRect.y, halfKnob(100, false, s));
}

INSTANTIATE_TEST_SUITE_P(Scales, SurfaceRowGolden, testing::Values(1.0, 2.0));

// Horizontal sliders: the plot is inset by half the knob image 200.
TEST_F(SurfaceGolden, HorizontalSlidersInsetThePlotByHalfTheirKnob)
{
  for (double s : {1.0, 2.0}) {
    // Rows of their own parameters: 4 sliders, then 5.
    row(s, s == 1.0 ? 4 : 5, 200, 120, false);
    ASSERT_NE(lastSurface, nullptr);
    EXPECT_EQ(lastSurface->plotRect.x, halfKnob(200, true, s)) << s;
    EXPECT_EQ(lastSurface->plotRect.y, halfKnob(200, false, s)) << s;
    zan::CObject::destroyObject(lastSurface);
  }
}

TEST_F(SurfaceGolden, SixtyFourSliders)
{
  const std::vector<uint8_t> picture = row(1.0, 64, 858, 120);
  EXPECT_TRUE(zantest::matchesGoldenWithin("surface_sliders64_scale1", picture.data(), pixelsW, pixelsH, pixelsW * 4,
                                           kWithinOne));

  // The list that prepare left, replayed into every tile by a thread of its
  // own at once, gives the tiles they had.
  ASSERT_GT(panel->sectorMap()->columns(), 1);
  EXPECT_EQ(viewtest::redrawTilesInParallel(panel), std::vector<size_t>{});
}

} // namespace

namespace {

// A surface of 1 x 1 pixel with 64 sliders, and one whose layer is empty,
// paint without a fault (the sanitizers watch).
TEST_F(SurfaceGolden, TinyAndEmptySurfacesPaint)
{
  for (int32_t count : {64, 0}) {
    const std::vector<uint8_t> picture = row(1.0, count, count ? 21 : 200, 21);
    EXPECT_EQ(picture.size(), size_t(pixelsW) * pixelsH * 4);
    zan::CObject::destroyObject(panel->findChild("surface"));
  }
}

} // namespace
