// The response graph painted tile by tile as render workers paint it:
// golden pictures of three colorized bands with stacked fills, one band
// fading, at two scales; and hostile bands, ranges and grids that must be
// evaluated, prepared and painted without a sanitizer report.

#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/SectorMap.h"
#include "tests/ui/GoldenImage.h"
#include "tests/ui/analysis/GraphTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using zan::CGraph;
using zantest::firstLine;

class GraphPaint : public graphtest::GraphWorld
{
protected:
  void SetUp() override
  {
    GraphWorld::SetUp();
    auto* palette = dynamic_cast<zan::CDynamicPalette*>(editor.top->findChild("palette"));
    ASSERT_NE(palette, nullptr);
    const struct
    {
      const char* name;
      int r, g, b;
    } named[] = {{"GraphCurrentLines", 250, 250, 250}, {"GraphCurrentAltLines", 120, 200, 250},
                 {"GraphSummaryLines", 250, 210, 60},  {"GraphSummaryAltLines", 200, 120, 60},
                 {"GraphWeightedLines", 90, 220, 120}, {"GraphLines", 128, 128, 128},
                 {"BandTint", 0, 255, 255}};
    for (const auto& n : named) {
      colours.push_back(std::make_unique<zan::CColor>());
      colours.back()->setLinear(n.r, n.g, n.b);
      colours.back()->setOpacity(1.0);
      palette->registerColor(colours.back().get(), n.name, "");
    }
    console.lines.clear();
  }

  int gainLimit() const override { return 12; }

  void setScale(double s)
  {
    zan::CViewAreaScale& scale = *panel->area()->scaleRecord();
    scale.pixelScale = scale.drawingScale = s;
    scale.invPixelScale = scale.invDrawingScale = 1.0 / s;
    panel->area()->setPixelScale(s, s);
    EXPECT_EQ(firstLine(panel->updateLayout()), "");
  }

  // The graph in the palette's colours, 180 x 90.
  CGraph* paintedGraph(const Attrs& attrs)
  {
    Attrs all = {{"fade-time", "0.4"},
                 {"current-color", "/GraphCurrentLines"},
                 {"current-alt-color", "/GraphCurrentAltLines"},
                 {"summary-color", "/GraphSummaryLines"},
                 {"summary-alt-color", "/GraphSummaryAltLines"},
                 {"weighted-color", "/GraphWeightedLines"},
                 {"line-color", "/GraphLines"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    return graph(all, "180", "90");
  }

  // The graph's draw list painted into w x h pixels in tiles of 64, each
  // its own bitmap with its origin and clip, as render workers paint.
  static std::vector<uint8_t> paintTiles(CGraph* g, int32_t w, int32_t h)
  {
    constexpr int32_t kTile = 64;
    std::vector<uint8_t> picture(size_t(w) * h * 4, 0);
    for (int32_t ty = 0; ty < h; ty += kTile)
      for (int32_t tx = 0; tx < w; tx += kTile) {
        const int32_t tw = std::min(kTile, w - tx), th = std::min(kTile, h - ty);
        zan::CSector tile;
        zan::CLinearBitmap bitmap;
        EXPECT_EQ(firstLine(bitmap.resize(uint32_t(tw), uint32_t(th), true)), "");
        tile.target = &bitmap;
        tile.originX = tx;
        tile.originY = ty;
        tile.clip = zan::CIntRect{0, 0, tw, th};
        g->draw(&tile);
        for (int32_t y = 0; y < th; ++y)
          std::memcpy(&picture[(size_t(ty + y) * w + tx) * 4], bitmap.row(y), size_t(tw) * 4);
      }
    return picture;
  }

  std::vector<std::unique_ptr<zan::CColor>> colours;
};

class GraphGolden : public GraphPaint, public testing::WithParamInterface<double>
{
};

TEST_P(GraphGolden, ThreeColorizedBandsWithStackedFillsAndAFade)
{
  const double s = GetParam();
  setScale(s);
  zan::CControlSurface* surface = makeSurface({{"graph", "ui.panel.graph"}, {"colorized-bands-enable", "true"}});
  makeLayer(surface, "bands", {{"point-count", "3"}}, {});
  shared()->frameTime = 1.0;
  CGraph* g = paintedGraph({{"control-surface", "ui.panel.surface"},
                     {"is-stacked-fills", "true"},
                     {"colorized-bands-opacity", "0.45"},
                     {"colorized-bands-opacity-damping", "0.2"},
                     {"colorized-bands-color-modifier", "BandTint"},
                     {"current-graph", "1"}});
  // From band 1 to band 2, half-way through the fade.
  shared()->frameTime = 2.0;
  set(g, "current-graph", "2");
  shared()->frameTime = 2.2;
  ASSERT_EQ(firstLine(g->onFadeTimer()), "");
  ASSERT_DOUBLE_EQ(g->fadeFactor(), 0.5);
  g->prepareColorStates(); // as the renderer does before prepare
  ASSERT_TRUE(g->prepare());
  const int32_t w = int32_t(std::lround(g->lastTotalRect().x + g->lastTotalRect().width));
  const int32_t h = int32_t(std::lround(g->lastTotalRect().y + g->lastTotalRect().height));
  const std::vector<uint8_t> picture = paintTiles(g, w, h);
  EXPECT_TRUE(zantest::matchesGoldenWithin(s == 1.0 ? "response_graph_scale1" : "response_graph_scale2",
                                           picture.data(), w, h, w * 4));
}

INSTANTIATE_TEST_SUITE_P(Scales, GraphGolden, testing::Values(1.0, 2.0));

// Hostile band values (from host state), ranges and grids: nothing reaches
// the rasteriser that is not finite, and nothing is read out of bounds.
TEST_F(GraphPaint, HostileBandsRangesAndGridsPaintSafely)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  CGraph* g = paintedGraph({{"is-all-bands-shown", "true"}, {"is-stacked-fills", "true"}, {"current-graph", "0"},
                     {"is-use-weights", "true"}, {"is-empty-filter-response-shown", "true"}});
  const double bandValues[] = {nan, inf, -inf, 1e308, -1e308, 0.0, 1e-308};
  zan::CObject* freq = editor.top->findChild("freq-range");
  zan::CObject* gain = editor.top->findChild("gain-range");
  struct Range
  {
    const char* fmin;
    const char* fmax;
    const char* gmin;
    const char* gmax;
  };
  const Range ranges[] = {{"20", "20000", "-12", "12"},   {"0", "20000", "-12", "12"},  {"20", "20", "-12", "12"},
                          {"30000", "90000", "-12", "12"}, {"20", "20000", "3", "3"},    {"20", "20000", "-1e308", "1e308"},
                          {"20", "20000", "-1e-300", "1e-300"}, {"1e-300", "1e300", "-12", "12"}};
  for (double v : bandValues) {
    for (const char* what : {"freq", "gain", "bw"}) {
      setBand(what, 1, v);
      for (const Range& r : ranges) {
        set(freq, "min", r.fmin);
        set(freq, "max", r.fmax);
        set(gain, "min", r.gmin);
        set(gain, "max", r.gmax);
        main->getCurve(0)->activityTime = shared()->frameTime;
        main->getCurve(0)->weight = 0.5;
        main->getCurve(0)->isWeightDirty = 1;
        if (g->prepare()) {
          for (const zan::CCurveInfo* item : g->drawItems())
            for (int32_t i = 0; i < item->count; ++i)
              ASSERT_TRUE(std::isfinite(item->points[i].y)) << what << " " << v << " " << r.gmin;
          paintTiles(g, 200, 100);
        }
      }
      setBand(what, 1, what == std::string("freq") ? 1000.0 : 1.0);
    }
  }
  // Grids of 0, 1 and 2 points and one starting above half the rate.
  for (const auto& grid : {std::make_tuple(0u, 20.0, 20000.0), std::make_tuple(1u, 20.0, 20000.0),
                           std::make_tuple(2u, 20.0, 20000.0), std::make_tuple(50u, 24000.0, 40000.0),
                           std::make_tuple(50u, 22050.0, 40000.0)}) {
    main->setFrequencyRange(std::get<0>(grid), std::get<1>(grid), std::get<2>(grid));
    responsetest::valuesOf(main->getSummaryCurve(false));
    for (int32_t i = 0; i < main->getFilterCount(); ++i) {
      responsetest::valuesOf(main->getFilterCurve(i));
      responsetest::valuesOf(main->getWeightedFilterCurve(i));
    }
  }
}

} // namespace
