// The spectrum display painted tile by tile as render workers paint it:
// a live display with its gradient fill and anti-aliased line beside a
// secondary curve, golden pictures at two scales.

#include "Sources/Other/Raster/BrushCache.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/SectorMap.h"
#include "tests/ui/GoldenImage.h"
#include "tests/ui/analysis/SpectrumTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using analysistest::SpectrumPacket;
using zantest::firstLine;

// Paints spectrum displays at the scale given by the test parameter. SetUp registers the five
// named palette colours, creates the brush cache if none exists, and binds mix-bridge to the mix
// parameter.
class SpectrumPaint : public analysistest::SpectrumWorld, public testing::WithParamInterface<double>
{
protected:
  void SetUp() override
  {
    SpectrumWorld::SetUp();
    auto* palette = dynamic_cast<zan::CDynamicPalette*>(editor.top->findChild("palette"));
    ASSERT_NE(palette, nullptr);
    const struct
    {
      const char* name;
      int r, g, b;
      double opacity;
    } named[] = {{"SpecLive", 80, 200, 250, 1.0},
                 {"SpecSecond", 250, 170, 60, 1.0},
                 {"SpectrumFillOpacity", 0, 0, 0, 0.45},
                 {"SpectrumLineOpacity", 0, 0, 0, 1.0},
                 {"SpectrumSecondaryOpacity", 0, 0, 0, 0.7}};
    for (const auto& n : named) {
      // The fixture owns the colours while the palette holds only raw pointers to them, so they
      // live as long as the test.
      colours.push_back(std::make_unique<zan::CColor>());
      colours.back()->setLinear(n.r, n.g, n.b);
      colours.back()->setOpacity(n.opacity);
      palette->registerColor(colours.back().get(), n.name, "");
    }
    // ownsBrushes makes TearDown destroy only a cache that this fixture created.
    if (!zan::gBrushCache) {
      zan::createBrushCache();
      ownsBrushes = true;
    }
    bridge("mix-bridge", "plugin.modMain.mix"); // 1.0: filled, anti-aliased
  }

  void TearDown() override
  {
    // The world and its displays go first, and the brush cache after them.
    SpectrumWorld::TearDown();
    if (ownsBrushes)
      zan::destroyBrushCache();
  }

  // Maps color-index 0 and 1 to the live and secondary palette colours.
  std::vector<std::pair<int, std::string>> swatchColours() const override
  {
    return {{0, "SpecLive"}, {1, "SpecSecond"}};
  }

  // The display at scale s over w x h layout units.
  static void placeScaled(zan::CSpectrum* d, double s, double w, double h)
  {
    // Both the pixel and the drawing scale and their inverses are set before the area's pixel
    // scale. The area is given w × h layout units in pixels, for example 400 × 200 at scale 2.
    zan::CViewAreaScale& scale = *d->area()->scaleRecord();
    scale.pixelScale = scale.drawingScale = s;
    scale.invPixelScale = scale.invDrawingScale = 1.0 / s;
    d->area()->setPixelScale(s, s);
    zan::CLayoutRect total;
    total.width = w * s;
    total.height = h * s;
    ASSERT_EQ(firstLine(d->handleViewAreaUpdate(total, total)), "");
  }

  // The displays' draw items painted into w x h pixels in tiles of 64,
  // each its own bitmap with its origin and clip, in the order given.
  static std::vector<uint8_t> paintTiles(const std::vector<zan::CSpectrum*>& displays, int32_t w, int32_t h)
  {
    constexpr int32_t kTile = 64;
    std::vector<uint8_t> picture(size_t(w) * h * 4, 0);
    for (int32_t ty = 0; ty < h; ty += kTile)
      for (int32_t tx = 0; tx < w; tx += kTile) {
        // Tiles at the right and bottom edges are cut down, for example a width of 200 gives tiles
        // of 64, 64, 64 and 8.
        const int32_t tw = std::min(kTile, w - tx), th = std::min(kTile, h - ty);
        zan::CSector tile;
        zan::CLinearBitmap bitmap;
        EXPECT_EQ(firstLine(bitmap.resize(uint32_t(tw), uint32_t(th), true)), "");
        tile.target = &bitmap;
        // The tile's origin places it in picture coordinates, and its clip covers only the tile's
        // own bitmap.
        tile.originX = tx;
        tile.originY = ty;
        tile.clip = zan::CIntRect{0, 0, tw, th};
        // Displays draw in the order given, so the secondary curve lands over the live display.
        for (zan::CSpectrum* d : displays)
          d->draw(&tile);
        // Copies each of the tile's rows, 4 bytes per pixel, into the picture at the tile's
        // position.
        for (int32_t y = 0; y < th; ++y)
          std::memcpy(&picture[(size_t(ty + y) * w + tx) * 4], bitmap.row(y), size_t(tw) * 4);
      }
    return picture;
  }

  // 257 bins of an FFT of 512 at 48 kHz: a falling slope with a resonance
  // at f0 and a ripple, as magnitudes.
  static std::vector<double> shape(double f0, double tilt, double ripple)
  {
    std::vector<double> values(257);
    for (size_t k = 0; k < values.size(); ++k) {
      // Bin 0 is taken as 0.5 so that the logarithms stay finite. Bins are 48000 / 512 = 93.75 Hz
      // apart.
      const double f = std::max(double(k), 0.5) * 48000.0 / 512.0;
      const double octaves = std::log2(f / 1000.0);
      const double peak = 18.0 * std::exp(-std::pow(std::log2(f / f0) * 2.5, 2.0));
      // -55 dB at 1 kHz, tilting by tilt dB per octave, plus an 18 dB bump whose width is measured
      // in octaves around f0.
      const double dB = -55.0 + tilt * octaves + peak + ripple * std::sin(double(k) * 0.9);
      values[k] = std::pow(10.0, dB / 20.0);
    }
    return values;
  }

  std::vector<std::unique_ptr<zan::CColor>> colours;
  bool ownsBrushes = false;
};

TEST_P(SpectrumPaint, LiveFillAndLineBesideASecondaryCurve)
{
  const double s = GetParam();
  zan::CSpectrum* live = display({{"viz-name", "spectrum"},
                                  {"export-slot", "-1"},
                                  {"color-index", "0"},
                                  {"antialias-bridge", "ui.mix-bridge"},
                                  {"group-selector-base", "ui.groups"}},
                                 {"1"}, nullptr, {{"ui-param-filled-display", "ui.mix-bridge"}});
  zan::CSpectrum* second = display({{"viz-name", "spectrum2"},
                                    {"export-slot", "-1"},
                                    {"is-secondary", "1"},
                                    {"color-index", "1"},
                                    {"antialias-bridge", "ui.mix-bridge"},
                                    {"group-selector-base", "ui.groups"}},
                                   {"1"});
  // Both hold because mix-bridge carries 1.0 into the filled-display parameter and the antialias
  // bridge.
  ASSERT_TRUE(live->isFilled());
  ASSERT_TRUE(live->isAntialiased());
  SpectrumPacket a{0};
  a.values = shape(120.0, -4.5, 1.5);
  a.fftSize = 512;
  SpectrumPacket b{0};
  b.values = shape(3000.0, -3.0, 0.8);
  b.fftSize = 512;
  sendSpectra({a});
  sendSpectra({b}, "spectrum2");
  placeScaled(live, s, 200.0, 100.0);
  placeScaled(second, s, 200.0, 100.0);
  ASSERT_TRUE(live->prepare());
  ASSERT_TRUE(second->prepare());
  // The filled live display has two draw items and the secondary curve one.
  EXPECT_EQ(live->itemCount(), 2);
  EXPECT_EQ(second->itemCount(), 1);
  // The picture is 200 × 100 pixels at scale 1 and 400 × 200 at scale 2.
  const int32_t w = int32_t(std::lround(200.0 * s));
  const int32_t h = int32_t(std::lround(100.0 * s));
  const std::vector<uint8_t> picture = paintTiles({live, second}, w, h);
  // The golden picture is chosen by scale, and rows are w × 4 bytes apart.
  EXPECT_TRUE(zantest::matchesGoldenWithin(s == 1.0 ? "spectrum_display_scale1" : "spectrum_display_scale2",
                                           picture.data(), w, h, w * 4));
}

INSTANTIATE_TEST_SUITE_P(Scales, SpectrumPaint, testing::Values(1.0, 2.0));

} // namespace
