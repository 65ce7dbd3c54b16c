// Rulers. The scale's build: a log 20..20000 Hz scale over 800 pixels and a
// linear -18..18 dB scale over 120 pixels, each under 20 us. Three rulers
// (top log, left linear, bottom linear) around a 400 x 200 ruled view: the
// layout each runs when the ruled view is resized, under 100 us, and the
// drawing of their hairlines into one tile at scale 2, under 20 us. The build's
// reference is a plain loop placing the same number of ticks, the floor of
// any scale.

#include "bench/RulerWorld.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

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

// Every ruler has hairlines: its first layout ran.
void checkLaidOut(const zanbench::RulerWorld& world)
{
  for (zan::CRuler* ruler : world.rulers())
    if (ruler->hairlinePoints().count() == 0) {
      std::fprintf(stderr, "a ruler was not laid out\n");
      std::abort();
    }
}

void BM_RulerLayout(benchmark::State& state)
{
  // What a resize of the ruled view runs in each ruler: its whole layout.
  zanbench::RulerWorld world;
  checkLaidOut(world);
  const std::vector<zan::CRuler*> rulers = world.rulers();
  for (auto _ : state)
    for (zan::CRuler* ruler : rulers)
      must(ruler->layoutRuler());
}
BENCHMARK(BM_RulerLayout)->Unit(benchmark::kMicrosecond);

void BM_RulerHairlinesDraw(benchmark::State& state)
{
  zanbench::RulerWorld world;
  checkLaidOut(world);
  const std::vector<zan::CRuler*> rulers = world.rulers();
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
  for (zan::CRuler* ruler : rulers)
    ruler->prepare();
  for (auto _ : state) {
    for (zan::CRuler* ruler : rulers)
      ruler->draw(tile);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RulerHairlinesDraw)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
