// The overlays that work on what lies beneath them, over one 240 x 144 tile
// on one core: the gradient's multiplier rows (target at least 300 Mpx/s)
// and the spotlight's table falloff (target at least 100 Mpx/s). References
// in the same run: the gradient's row factor applied in floating point per
// channel, and the spotlight's falloff with one exp per pixel.

#include "bench/BenchObjects.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/UI/Controls/GradientBase.h"
#include "Sources/UI/Controls/SpotlightBase.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/ui/window/ShellRenderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int32_t kWidth = 240;
constexpr int32_t kHeight = 144;

// One window of one tile, its pixels a grey ramp, with a gradient and a
// spotlight over it as the product lays them.
class OverlayWindow
{
public:
  OverlayWindow()
  {
    static const zan::CCreatorEntry table[] = {
        {"bench:renderer", &viewtest::ShellRenderer::createObject, &zan::CWindowRenderer::initObjectClass},
        {"ui:dynamic-palette", &zan::CDynamicPalette::createObject, &zan::CObject::initObjectClass},
        {"ui:gradient-base", &zan::CGradientBase::createObject, &zan::CView::initObjectClass},
        {"ui:param-data", &zan::CObject::createObject, &zan::CObject::initObjectClass},
        {"ui:spotlight-base", &zan::CSpotlightBase::createObject, &zan::CView::initObjectClass},
        {"ui:view", &zan::CView::createObject, &zan::CView::initObjectClass},
        {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    zanbench::openObjectWorld(shared, root, table);
    zan::CObject* ui = zanbench::make(root, "content", "ui", {});
    zanbench::make(ui, "ui:window-shared-data", "window-shared-data", {});
    zanbench::make(ui, "ui:dynamic-palette", "palette", {});
    main = static_cast<zan::CView*>(zanbench::make(
        ui, "ui:view", "main",
        {{"is-root-view", "1"}, {"window", "ui.main.renderer"}, {"width", "240"}, {"height", "144"}}));
    zanbench::make(main, "bench:renderer", "renderer", {});
    const std::vector<std::pair<std::string, std::string>> overlay = {
        {"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}};
    auto with = [&](std::vector<std::pair<std::string, std::string>> more) {
      more.insert(more.end(), overlay.begin(), overlay.end());
      return more;
    };
    gradient = static_cast<zan::CView*>(zanbench::make(
        main, "ui:gradient-base", "gradient",
        with({{"mult-top", "0.9"}, {"mult-center", "1.0"}, {"mult-bottom", "1.2"}, {"draw-opacity", "0.66"}})));
    light = static_cast<zan::CSpotlightBase*>(zanbench::make(
        main, "ui:spotlight-base", "spotlight",
        with({{"brightness", "1.0"},
              {"use-window-size-center", "true"},
              {"center-x", "30%"},
              {"center-y", "20%"},
              {"radius", "120"}})));
    spotlight = light;
    colour.setLinear(255, 240, 210);
    light->setColor(&colour);
    zanbench::must(main->updateLayout());
    main->sectorMap()->resize(main, kWidth, kHeight, 1.0);
    if (main->sectorMap()->rows() != 1 || main->sectorMap()->columns() != 1) {
      std::fprintf(stderr, "the window is not one tile\n");
      std::abort();
    }
    tile = main->sectorMap()->tileAt(0, 0);
    tile->clip = tile->local;
    tile->target = &tile->bitmap;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const uint8_t v = uint8_t(x * 255 / (kWidth - 1));
        tile->bitmap.row(y)[x] = zan::CPixel::opaque(v, v, v);
      }
    light->prepare();
  }

  ~OverlayWindow()
  {
    zan::CObject::destroyObject(root);
    zan::CObject::destroyObject(shared);
    zan::CObject::setSharedObject(nullptr);
    zan::CCreatorRegistry::reset();
  }

  zan::CObject* shared = nullptr;
  zan::CObject* root = nullptr;
  zan::CView* main = nullptr;
  zan::CView* gradient = nullptr;
  zan::CView* spotlight = nullptr;
  zan::CSpotlightBase* light = nullptr;
  zan::CColor colour;
  zan::CSector* tile = nullptr;
};

void pixelsPerSecond(benchmark::State& state)
{
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

// Draws of one overlay into the tile, again and again: the work of each
// draw does not depend on the pixels it finds.
void timeDraws(benchmark::State& state, zan::CView* OverlayWindow::*overlay)
{
  OverlayWindow window;
  zan::CView* view = window.*overlay;
  for (auto _ : state) {
    view->draw(window.tile);
    benchmark::ClobberMemory();
  }
  pixelsPerSecond(state);
}

void BM_GradientTile(benchmark::State& state)
{
  timeDraws(state, &OverlayWindow::gradient);
}
BENCHMARK(BM_GradientTile);

// The reference: each row's factor 1 + (m - 1) x o applied in doubles.
void BM_GradientTileFloatReference(benchmark::State& state)
{
  OverlayWindow window;
  zan::CLinearBitmap& bitmap = window.tile->bitmap;
  for (auto _ : state) {
    for (int32_t y = 0; y < kHeight; ++y) {
      const double t = double(y) / kHeight;
      const double m = t < 0.5 ? 0.9 + 0.2 * t : 2 - 2 * t + 1.2 * (2 * t - 1);
      const double k = 1 + (m - 1) * 0.66;
      zan::CPixel* p = bitmap.row(y);
      for (int32_t x = 0; x < kWidth; ++x) {
        p[x].r = uint8_t(std::fmin(255.0, p[x].r * k));
        p[x].g = uint8_t(std::fmin(255.0, p[x].g * k));
        p[x].b = uint8_t(std::fmin(255.0, p[x].b * k));
      }
    }
    benchmark::ClobberMemory();
  }
  pixelsPerSecond(state);
}
BENCHMARK(BM_GradientTileFloatReference);

void BM_SpotlightTile(benchmark::State& state)
{
  timeDraws(state, &OverlayWindow::spotlight);
}
BENCHMARK(BM_SpotlightTile);

// The reference: the level L e^(-(1.5 d / radius)^2) computed per pixel.
void BM_SpotlightTileExpReference(benchmark::State& state)
{
  OverlayWindow window;
  zan::CLinearBitmap& bitmap = window.tile->bitmap;
  const double cx = window.light->centerX();
  const double cy = window.light->centerY();
  const double q = (1.5 / window.light->radius()) * (1.5 / window.light->radius());
  const zan::CPixel c = window.colour.getShade(255);
  for (auto _ : state) {
    for (int32_t y = 0; y < kHeight; ++y) {
      zan::CPixel* p = bitmap.row(y);
      for (int32_t x = 0; x < kWidth; ++x) {
        const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        const uint32_t o = uint32_t(32768 * std::exp(-d2 * q));
        p[x].r = uint8_t((((uint32_t(c.r) - p[x].r) * o) >> 15) + p[x].r);
        p[x].g = uint8_t((((uint32_t(c.g) - p[x].g) * o) >> 15) + p[x].g);
        p[x].b = uint8_t((((uint32_t(c.b) - p[x].b) * o) >> 15) + p[x].b);
      }
    }
    benchmark::ClobberMemory();
  }
  pixelsPerSecond(state);
}
BENCHMARK(BM_SpotlightTileExpReference);

} // namespace
