// The hit test of the render tile grid: an 858 x 168 editor at pixel scale 2
// (1716 x 336 window pixels, 8 x 3 tiles) with 300 views, the pointer moved
// over a fixed walk of points. findViewAt looks in one tile from the top
// z-index down (under 1 us); the reference scans all 300 views from the last
// registered with the same checks, as a grid-less window would.

#include "bench/BenchObjects.h"
#include "Sources/Core/Objects/ObjectTree.h"
#include "Sources/UI/Views/SectorMap.h"
#include "Sources/UI/Views/ViewBase.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct BenchView : zan::CViewBase
{
  static zan::CObject* createObject() { return createInPool<BenchView>(); }
  void updateSectorPlacement(const zan::CLayoutRect&, zan::CViewBasePlacement*) override {}
  zan::CError* refreshHover() override { return nullptr; }
};

using zanbench::make;

void check(zan::CError* e)
{
  zanbench::must(e);
}

struct Editor
{
  Editor()
  {
    static const zan::CCreatorEntry table[] = {
        {"bench:view", &BenchView::createObject, &zan::CViewBaseCtlEvents::initObjectClass},
        {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    zanbench::openObjectWorld(shared, root, table);
    zan::CObject* ui = make(root, "content", "ui", {});
    make(ui, "ui:window-shared-data", "window-shared-data", {});
    main = static_cast<BenchView*>(make(ui, "bench:view", "main", {{"is-root-view", "1"}}));
    main->area()->scaleRecord()->drawingScale = 1.0;
    main->area()->setPixelScale(2.0, 2.0);
    check(main->setAttribute("width", "1716", true));
    check(main->setAttribute("height", "336", true));
    // 12 panels of 24 knobs (two rows of 12) and a label each: 300 views.
    for (int p = 0; p < 12; ++p) {
      const int px = (p % 6) * 286;
      const int py = (p / 6) * 168;
      auto* panel = make(main, "bench:view", ("p" + std::to_string(p)).c_str(),
                         {{"placement", "overlay"},
                          {"outer-border", "l" + std::to_string(px) + " t" + std::to_string(py)},
                          {"width", "280"},
                          {"height", "164"}});
      views.push_back(static_cast<zan::CViewBase*>(panel));
      views.push_back(static_cast<zan::CViewBase*>(
          make(panel, "bench:view", "label", {{"placement", "overlay"}, {"width", "280"}, {"height", "20"}})));
      for (int k = 0; k < 23; ++k) {
        const int kx = (k % 12) * 23;
        const int ky = 24 + (k / 12) * 70;
        views.push_back(static_cast<zan::CViewBase*>(
            make(panel, "bench:view", ("k" + std::to_string(k)).c_str(),
                 {{"placement", "overlay"},
                  {"outer-border", "l" + std::to_string(kx) + " t" + std::to_string(ky)},
                  {"width", "22"},
                  {"height", "66"}})));
      }
    }
    check(main->updateLayout());
    if (views.back()->area()->clipRect().x < 1400) {
      std::fprintf(stderr, "the editor was not laid out\n");
      std::abort();
    }
    map.resize(main, 1716, 336, 2.0);
    for (int i = 0; i < 4096; ++i)
      points.emplace_back(double((i * 7919) % 1716) + 0.25, double((i * 104729) % 336) + 0.5);
  }

  ~Editor()
  {
    zan::CObject::destroyObject(root);
    zan::CObject::destroyObject(shared);
    zan::CObject::setSharedObject(nullptr);
    zan::CCreatorRegistry::reset();
  }

  // All views share one z-index here, so the last registered on top wins.
  zan::CViewBase* scan(double x, double y) const
  {
    for (size_t i = views.size(); i-- > 0;) {
      zan::CViewBase* v = views[i];
      zan::CViewArea* area = v->area();
      if (!area->isEffectivelyVisible() || v->effectiveOpacity() == 0.0 || v->isDecorative())
        continue;
      const zan::CLayoutRect& c = area->clipRect();
      if (c.x <= x && x < c.x + c.width && c.y <= y && y < c.y + c.height)
        return v;
    }
    return main;
  }

  zan::CObject* shared = nullptr;
  zan::CObject* root = nullptr;
  BenchView* main = nullptr;
  std::vector<zan::CViewBase*> views;
  std::vector<std::pair<double, double>> points;
  zan::CSectorMap map;
};

Editor& editor()
{
  static Editor e;
  return e;
}

void BM_FindViewAt(benchmark::State& state)
{
  Editor& e = editor();
  size_t i = 0;
  for (auto _ : state) {
    const auto& p = e.points[i++ & 4095];
    benchmark::DoNotOptimize(e.map.findViewAt(false, false, p.first, p.second));
  }
}
BENCHMARK(BM_FindViewAt);

void BM_LinearScanReference(benchmark::State& state)
{
  Editor& e = editor();
  // The two answer alike at every point of the walk.
  for (const auto& p : e.points)
    if (e.map.findViewAt(false, false, p.first, p.second) != e.scan(p.first, p.second)) {
      state.SkipWithError("the grid and the scan disagree");
      return;
    }
  size_t i = 0;
  for (auto _ : state) {
    const auto& p = e.points[i++ & 4095];
    benchmark::DoNotOptimize(e.scan(p.first, p.second));
  }
}
BENCHMARK(BM_LinearScanReference);

} // namespace

BENCHMARK_MAIN();
