// Rulers. The scale's build: a log 20..20000 Hz scale over 800 pixels and a
// linear -18..18 dB scale over 120 pixels, each under 20 us. Three rulers
// (top log, left linear, bottom linear) around a 400 x 200 ruled view: the
// layout each runs when the ruled view is resized, under 100 us, and the
// drawing of their hairlines into one tile at scale 2, under 20 us. The build's
// reference is a plain loop placing the same number of ticks, the floor of
// any scale.

#include "bench/BenchObjects.h"
#include "Sources/Core/Objects/ObjectTree.h"
#include "Sources/UI/Controls/Ruler/Ruler.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/SectorMap.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using zanbench::make;
using zanbench::must;

void configure(zan::CRulerScale& scale, bool log)
{
  scale.minValue = log ? 20.0 : -18.0;
  scale.maxValue = log ? 20000.0 : 18.0;
  scale.isLog = log ? 1 : 0;
  scale.labelFormat = "%.0f";
  scale.labelSize = 40.0;
  scale.labelSpacing = 64.0;
  const double pixels = log ? 800.0 : 120.0;
  scale.startPos = log ? pixels - 1.0 : 0.0;
  scale.endPos = log ? 0.0 : pixels - 1.0;
  scale.visibleStart = 0.0;
  scale.visibleEnd = pixels;
  zan::CRulerStepSet set{{0, 0, 0}, {1.0, 3.0, 6.0}, {0, 0, 0}};
  scale.stepping.add(set);
}

void BM_ScaleBuild(benchmark::State& state)
{
  const bool log = state.range(0) != 0;
  zan::CRulerScale scale;
  configure(scale, log);
  for (auto _ : state) {
    scale.build(!log);
    benchmark::DoNotOptimize(scale.labels.count());
  }
  int32_t hairlines = 0;
  for (const auto& level : scale.levelHairlines)
    hairlines += level.value.count();
  state.counters["hairlines"] = hairlines;
  state.counters["labels"] = scale.labels.count();
}
// 1: log 20..20000 over 800 pixels; 0: linear -18..18 over 120 pixels.
BENCHMARK(BM_ScaleBuild)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_ScaleBuildReference(benchmark::State& state)
{
  // As many ticks as the scale places, each a log, a position and a label.
  const int ticks = int(state.range(0));
  std::vector<double> positions(static_cast<size_t>(ticks));
  std::vector<std::string> texts(static_cast<size_t>(ticks));
  char text[32];
  for (auto _ : state) {
    for (int i = 0; i < ticks; ++i) {
      const double v = 20.0 * std::pow(1000.0, double(i) / ticks);
      positions[size_t(i)] = 799.0 * std::log(v / 20.0) / std::log(1000.0);
      std::snprintf(text, sizeof text, "%.0f", v);
      texts[size_t(i)] = text;
    }
    benchmark::DoNotOptimize(positions.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScaleBuildReference)->Arg(40)->Unit(benchmark::kMicrosecond);

// The ruled view "grid" with a ruler above, left of and below it.
class Rulers
{
public:
  Rulers()
  {
    static const zan::CCreatorEntry table[] = {
        {"ui:dynamic-palette", &zan::CDynamicPalette::createObject, &zan::CObject::initObjectClass},
        {"ui:ruler", &zan::CRuler::createObject, &zan::CRuler::initObjectClass},
        {"ui:view", &zan::CView::createObject, &zan::CView::initObjectClass},
        {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    zanbench::openObjectWorld(shared, root, table);
    zan::CObject* ui = make(root, "content", "ui", {});
    make(ui, "ui:window-shared-data", "window-shared-data", {});
    make(ui, "ui:dynamic-palette", "palette", {});
    main = static_cast<zan::CView*>(make(ui, "ui:view", "main", {{"is-root-view", "1"}}));
    zan::CViewAreaScale* record = main->area()->scaleRecord();
    record->pixelScale = 2.0;
    record->invPixelScale = 0.5;
    record->drawingScale = 2.0;
    record->invDrawingScale = 0.5;
    main->area()->setPixelScale(2.0, 2.0);
    must(main->setAttribute("width", "600", true));
    must(main->setAttribute("height", "320", true));
    grid = box("grid", "l100 t50", "400", "200");
    ruler("top", box("top-strip", "l100 t30", "400", "20"), true);
    ruler("left", box("left-strip", "l70 t50", "30", "200"), false);
    ruler("bottom", box("bottom-strip", "l100 t250", "400", "20"), false);
    must(main->updateLayout());
    const zan::CLayoutRect& r = main->area()->clipRect();
    main->sectorMap()->resize(main, r.width, r.height, 2.0);
    for (zan::CRuler* ruler : rulers)
      if (ruler->hairlinePoints().count() == 0) {
        std::fprintf(stderr, "a ruler was not laid out\n");
        std::abort();
      }
  }

  ~Rulers()
  {
    zan::CObject::destroyObject(root);
    zan::CObject::destroyObject(shared);
    zan::CObject::setSharedObject(nullptr);
    zan::CCreatorRegistry::reset();
  }

  zan::CView* box(const char* name, const char* border, const char* w, const char* h)
  {
    return static_cast<zan::CView*>(make(
        main, "ui:view", name, {{"placement", "overlay"}, {"outer-border", border}, {"width", w}, {"height", h}}));
  }

  void ruler(const char* placement, zan::CView* strip, bool log)
  {
    const bool vertical = std::string(placement) == "left";
    auto* r = static_cast<zan::CRuler*>(make(strip, "ui:ruler", placement,
                                             {{"placement", placement},
                                              {vertical ? "height" : "width", "100%"},
                                              {"ruled-view", "ui.main.grid"},
                                              {"hairline-lengths", "4 5 6 8"},
                                              {"is-show-hairlines", "true"},
                                              {"ruler-size", vertical ? "30" : "20"},
                                              {"label-size", "40"},
                                              {"label-format", "%.0f"},
                                              {"ruler-stepping", log ? "1/2/5" : "1/3/6"}}));
    r->scale().minValue = log ? 20.0 : -18.0;
    r->scale().maxValue = log ? 20000.0 : 18.0;
    r->scale().isLog = log ? 1 : 0;
    rulers.push_back(r);
  }

  zan::CObject* shared = nullptr;
  zan::CObject* root = nullptr;
  zan::CView* main = nullptr;
  zan::CView* grid = nullptr;
  std::vector<zan::CRuler*> rulers;
};

void BM_RulerLayout(benchmark::State& state)
{
  // What a resize of the ruled view runs in each ruler: its whole layout.
  Rulers world;
  for (auto _ : state)
    for (zan::CRuler* ruler : world.rulers)
      must(ruler->layoutRuler());
}
BENCHMARK(BM_RulerLayout)->Unit(benchmark::kMicrosecond);

void BM_RulerHairlinesDraw(benchmark::State& state)
{
  Rulers world;
  // The tile holding the top-left corner of the ruled view at (200, 100) pixels.
  zan::CSectorMap* map = world.main->sectorMap();
  zan::CSector* tile = nullptr;
  for (int32_t row = 0; row < map->rows() && !tile; ++row)
    for (int32_t column = 0; column < map->columns() && !tile; ++column) {
      zan::CSector* t = map->tileAt(column, row);
      if (t->local.x <= 200 && 200 < t->local.x + t->local.width && t->local.y <= 100 &&
          100 < t->local.y + t->local.height)
        tile = t;
    }
  if (!tile)
    std::abort();
  tile->clip = tile->local;
  tile->target = &tile->bitmap;
  for (zan::CRuler* ruler : world.rulers)
    ruler->prepare();
  for (auto _ : state) {
    for (zan::CRuler* ruler : world.rulers)
      ruler->draw(tile);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RulerHairlinesDraw)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
